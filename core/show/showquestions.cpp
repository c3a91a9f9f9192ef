/*
 * Builds the questions about the show's settings and payments, and checks a typed payment amount.
 * Each question is a filled Question value with two choices, and its safe answer is Back, the one
 * that changes nothing. Nothing is shown or stored here: the caller acts on the answer.
 */
#include "core/show/showquestions.h"

#include "core/year/showsettings.h"

namespace showquestions {

namespace {

QString settingsTitle(const QString &year)
{
    return QStringLiteral("Exposition %1").arg(year);
}

} // namespace

QString accountsTitle(const QString &year)
{
    return QStringLiteral("Comptes %1").arg(year);
}

Question replaceSettings(const QString &year)
{
    Question q;
    q.title = settingsTitle(year);
    q.text = QStringLiteral("Les réglages de l'exposition ont été enregistrés sur un autre poste "
                            "depuis l'ouverture de cette fenêtre. Les remplacer par ceux-ci ?");
    q.icon = Question::Icon::Warning;
    // The & marks the shortcut letter: M for the second choice, since R already belongs to the
    // first.
    q.choices = {{Question::Answer::Back, QStringLiteral("&Revenir aux réglages")},
                 {Question::Answer::Replace, QStringLiteral("Re&mplacer")}};
    q.safe = Question::Answer::Back;
    return q;
}

Question discardSettings(const QString &year)
{
    Question q;
    q.title = settingsTitle(year);
    q.text = QStringLiteral("Les réglages de l'exposition ont été modifiés et ne sont pas "
                            "enregistrés. Les abandonner ?");
    q.icon = Question::Icon::Warning;
    q.choices = {{Question::Answer::Back, QStringLiteral("&Continuer la saisie")},
                 {Question::Answer::Discard, QStringLiteral("&Abandonner les modifications")}};
    q.safe = Question::Answer::Back;
    return q;
}

Question removePayment(const QString &year, const Payment &payment, const QString &exhibitor)
{
    Question q;
    q.title = accountsTitle(year);
    // One arg() call with three texts replaces all the places in a single pass, so a "%1" inside
    // the exhibitor's name stays as it is.
    q.text = QStringLiteral("Retirer le paiement du %1 de %2 € de %3 ?")
                 .arg(payment.date.toString(QStringLiteral("dd/MM/yyyy")),
                      showsettings::formatAmount(payment.cents), exhibitor);
    q.icon = Question::Icon::Question;
    q.choices = {{Question::Answer::Back, QStringLiteral("&Garder le paiement")},
                 {Question::Answer::RemovePayment, QStringLiteral("&Retirer le paiement")}};
    q.safe = Question::Answer::Back;
    return q;
}

bool paymentAmount(const QString &typed, qint64 *cents, QString *error)
{
    // *cents is tested only after parseAmount() succeeded, as a refused text leaves it unwritten.
    // The parser takes no sign, so "not 0" means above 0: "0,00" parses but is refused here, with
    // *cents already set to 0.
    if (showsettings::parseAmount(typed, cents) && *cents != 0)
        return true;
    *error = QStringLiteral("Le montant « %1 » n'est pas un montant en euros "
                            "au-dessus de 0 (par exemple 9,50).")
                 .arg(typed);
    return false;
}

} // namespace showquestions
