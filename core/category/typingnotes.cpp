/*
 * Builds the French status-line notes for a text cell, during typing and after the pigeon cell is
 * left. whileTyping starts from the column's width and, for a pigeon text that is too long, asks
 * rings::fitToField what would be stored; whenLeft words a fitting its caller has already made.
 * Both return an empty string when there is nothing to tell, and neither keeps state between
 * calls.
 */
#include "core/category/typingnotes.h"

#include "core/data/fiche.h"

namespace {

// The column's name in the notes.
QString columnName(int column)
{
    switch (column) {
    case Column::Numero: return QStringLiteral("Numéro fiche");
    case Column::Nom: return QStringLiteral("Nom et prénom");
    case Column::Localite: return QStringLiteral("Localité");
    case Column::Pigeon: return QStringLiteral("Pigeon");
    case Column::Region: return QStringLiteral("Région");
    case Column::Points: return QStringLiteral("Points");
    default: return QString();
    }
}

} // namespace

namespace typingnotes {

QString whileTyping(int column, const QString &text, bool refused)
{
    // A column with a negative width gets no note, even when a key was refused.
    const int width = textWidth(column);
    if (width < 0)
        return QString();
    if (column == Column::Pigeon) {
        const QString more = refused
            ? QStringLiteral(" (%1 caractères au plus en saisie)").arg(kPigeonTypingWidth)
            : QString();
        if (text.size() <= width)
            return refused ? QStringLiteral("Pigeon : %1 caractères au plus").arg(width) + more : QString();
        const rings::Fitted fitted = rings::fitToField(text);
        if (fitted.how == rings::Fitted::How::Compact) {
            return QStringLiteral("Pigeon : %1 caractères au plus ; la bague sera écrite « %2 » en quittant la case")
                       .arg(width)
                       .arg(fitted.text)
                + more;
        }
        // Too long and not Compact: a text that parses as a ring is told that none of its forms
        // fits, other text only what will be kept of it.
        if (Ring::parse(text)) {
            return QStringLiteral("Pigeon : %1 caractères au plus et aucune forme de cette bague n'y tient ; "
                                  "seul « %2 » sera enregistré")
                       .arg(width)
                       .arg(fitted.text)
                + more;
        }
        return QStringLiteral("Pigeon : %1 caractères au plus ; seul « %2 » sera enregistré")
                   .arg(width)
                   .arg(fitted.text)
            + more;
    }
    if (!refused && text.size() <= width)
        return QString();
    // The typed text is filled in last, so a "%2" in it is not taken for a placeholder.
    return QStringLiteral("%1 : %2 caractères au plus ; « %3 » est gardé, la suite n'est pas prise")
        .arg(columnName(column))
        .arg(width)
        .arg(text.left(width));
}

QString whenLeft(const QString &typed, const rings::Fitted &fitted)
{
    switch (fitted.how) {
    case rings::Fitted::How::AsTyped:
        return QString();
    case rings::Fitted::How::Compact:
        // The two-argument arg fills both places in one pass, so a "%2" typed in the cell stays as
        // it is.
        return QStringLiteral("Bague « %1 » écrite « %2 » (12 caractères au plus ; Ctrl+Z rend le texte tapé)")
            .arg(typed, fitted.text);
    case rings::Fitted::How::Cut:
        return QStringLiteral("Pigeon « %1 » coupé à 12 caractères : « %2 » (Ctrl+Z rend le texte tapé)")
            .arg(typed, fitted.text);
    }
    return QString();
}

} // namespace typingnotes
