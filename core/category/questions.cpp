/*
 * Turns facts worked out elsewhere into the French text of the questions, with the answers offered
 * and the one that Enter or Escape gives. The functions only build and return text and choices;
 * acting on the Answer is left to the caller. fileChanged() varies most: its ChangedFile tells
 * whether the file changed, whether it could be compared and who holds the lock now, and these
 * choose both the wording and the buttons. Card numbers in the texts go through cardList(), which
 * cuts long lists.
 */
#include "core/category/questions.h"

#include "core/data/storerefusal.h"
#include "core/text/textutil.h"

#include <QDir>

namespace questions {

namespace {

using Answer = Question::Answer;

// Its access key is "R", which the other buttons beside it must leave free: hence "Re&mplacer" and
// "R&éessayer".
const QString kBackText = QStringLiteral("&Revenir à la saisie");
// Brings its own blank line, so it is appended directly to a finished text. It is true only while
// the safe answer is Back; journalFound() and cannotStore(), which do not offer Back, leave it
// out.
const QString kBackHint = QStringLiteral("\n\n« Revenir à la saisie » (Entrée, Échap) ne change rien.");

QString plural(qsizetype n, const QString &singular, const QString &pluralForm)
{
    // French keeps the singular for 0 as for 1: "0 ligne", "1 ligne", "2 lignes".
    return QString::number(n) + QLatin1Char(' ') + (n > 1 ? pluralForm : singular);
}

} // namespace

// Names each row by its name and locality, since it has no card number to be known by. Expects at
// least one row: the heading takes its singular form for an empty list too.
Question unnumberedRows(const QString &caption, const QList<UnnumberedRow> &rows)
{
    constexpr qsizetype kShown = 10;
    QString list;
    for (qsizetype i = 0; i < rows.size() && i < kShown; ++i) {
        const UnnumberedRow &r = rows[i];
        QString who = r.name.trimmed();
        // The comma goes in only between two parts: a blank name with the locality "Lyon" gives
        // "Lyon", not ", Lyon".
        if (!r.locality.trimmed().isEmpty())
            who += (who.isEmpty() ? QString() : QStringLiteral(", ")) + r.locality.trimmed();
        if (who.isEmpty())
            who = QStringLiteral("(sans nom ni localité)");
        // The typed text is put in last: a later arg() would take a "%1" inside a name for a
        // placeholder.
        list += QStringLiteral("\n  ligne %1 : %2").arg(r.row).arg(who);
    }
    // With 13 rows, ten are listed and the last line reads "et 3 autres lignes"; with 11 it reads
    // "et 1 autre ligne".
    if (rows.size() > kShown)
        list += QStringLiteral("\n  et %1").arg(plural(rows.size() - kShown, QStringLiteral("autre ligne"),
                                                      QStringLiteral("autres lignes")));
    const QString head =
        rows.size() > 1
            ? QStringLiteral("%1 lignes n'ont pas de numéro de fiche et ne seront pas enregistrées :").arg(rows.size())
            : QStringLiteral("Une ligne n'a pas de numéro de fiche et ne sera pas enregistrée :");
    return {.title = caption,
            .text = head + list + QStringLiteral("\n\nEnregistrer sans ces lignes ?") + kBackHint,
            .icon = Question::Icon::Warning,
            .choices = {{Answer::Store, QStringLiteral("&Enregistrer sans elles")}, {Answer::Back, kBackText}},
            .safe = Answer::Back};
}

Question fewerEntries(const QString &caption, qsizetype loaded, qsizetype storing)
{
    // One arg() fills both places of "%2", so noun and participle agree together: 1 gives "1 fiche
    // chargée", 12 gives "12 fiches chargées".
    return {.title = caption,
            .text = QStringLiteral("%1 fiche%2 chargée%2, %3 à enregistrer.\n\n"
                                   "Les fiches sans numéro de fiche ne sont pas enregistrées. "
                                   "Enregistrer quand même ?")
                        .arg(loaded)
                        .arg(loaded > 1 ? QStringLiteral("s") : QString())
                        .arg(storing)
                    + kBackHint,
            .icon = Question::Icon::Warning,
            .choices = {{Answer::Store, QStringLiteral("&Enregistrer quand même")}, {Answer::Back, kBackText}},
            .safe = Answer::Back};
}

// Expects at least one card: an empty list gives "N° " with nothing after it. Twelve cards give
// ten numbers, then "…"; exactly ten are shown without that mark.
QString cardList(const QStringList &cards)
{
    constexpr qsizetype kShown = 10;
    QStringList shown = cards.mid(0, kShown);
    if (cards.size() > kShown)
        shown.append(QStringLiteral("…"));
    return QStringLiteral("N° ") + shown.join(QStringLiteral(", "));
}

QString otherHolder(const CategoryLock::Holder &holder)
{
    // A known holder with an empty user also gets the general wording. The result must not be
    // empty when the lock is lost, because fileChanged() takes an empty holder to mean that there
    // is nothing to say about the lock.
    return holder.known && !holder.user.isEmpty() ? CategoryLock::describeHolder(holder)
                                                  : QStringLiteral("un autre programme");
}

QString lockLostMark(const CategoryLock::Holder &holder)
{
    const QString who = otherHolder(holder);
    return QStringLiteral("Verrou perdu : la catégorie est maintenant ouverte aussi par %1. Ne saisissez pas "
                          "sur les deux postes à la fois ; « Menu » demandera avant de remplacer le fichier.")
        .arg(who);
}

// replaceQuestion() comes here when the file changed, when another holder has the lock, or both,
// and each part adds its own paragraph. It also sets what.changed for a file left alone since its
// entries were taken, if the grid lacks some of them again. A file that could not be read has
// compared false: no counts are shown, and only replacing or going back is offered.
Question fileChanged(const QString &caption, const QString &path, const ChangedFile &what)
{
    QString text;
    if (!what.holder.isEmpty())
        text = QStringLiteral("Attention : la catégorie est maintenant ouverte aussi par %1. Son verrou\n%2\n"
                              "n'est plus celui de ce poste : ce qui est saisi là-bas pourrait remplacer les "
                              "fiches de cette fenêtre, ou être remplacé par elles.\n\n")
                   .arg(what.holder, QDir::toNativeSeparators(what.lockPath));
    const QString file = QDir::toNativeSeparators(path);
    if (!what.changed)
        text += QStringLiteral("Le fichier de la catégorie n'a pas changé depuis son ouverture :\n%1").arg(file);
    else
        text += QStringLiteral("Le fichier de la catégorie a été modifié depuis son ouverture "
                               "(par un autre programme ou depuis un autre ordinateur) :\n%1")
                    .arg(file);
    // Only missing entries can be added: for modified ones the grid keeps its own version, so they
    // alone give nothing to append.
    const bool offerTheirs = what.changed && what.compared && !what.missing.isEmpty();
    if (what.changed && what.compared) {
        const qsizetype missing = what.missing.size();
        const qsizetype modified = what.modified.size();
        const QString missingText =
            missing > 1 ? QStringLiteral("%1 fiches qui ne sont pas dans la grille (%2)").arg(missing).arg(cardList(what.missing))
                        : QStringLiteral("1 fiche qui n'est pas dans la grille (%1)").arg(cardList(what.missing));
        const QString modifiedText = QStringLiteral("%1 (%2)")
                                         .arg(plural(modified, QStringLiteral("fiche modifiée"),
                                                     QStringLiteral("fiches modifiées")),
                                              cardList(what.modified));
        // Missing 12 and 15 with modified 7 give "2 fiches qui ne sont pas dans la grille (N° 12,
        // 15) et 1 fiche modifiée (N° 7)". That the other entries are in the grid too is said only
        // where none is missing. With a count of 0 the matching text built above goes unused.
        if (missing > 0 && modified > 0)
            text += QStringLiteral("\n\nLe fichier contient %1 et %2.").arg(missingText, modifiedText);
        else if (missing > 0)
            text += QStringLiteral("\n\nLe fichier contient %1.").arg(missingText);
        else if (modified > 0)
            text += QStringLiteral("\n\nLe fichier contient %1 ; toutes ses autres fiches sont aussi dans la "
                                   "grille.")
                        .arg(modifiedText);
        else
            text += QStringLiteral("\n\nToutes les fiches qu'il contient sont aussi dans la grille.");
    }
    // The warning that entries would vanish from the file needs a comparison that found some
    // missing; the other branch also serves a file that was not compared, so it claims nothing of
    // the kind.
    if (offerTheirs)
        text += QStringLiteral("\n\n« Ajouter les fiches de l'autre poste » les ajoute à la fin de la grille, "
                               "sans rien enregistrer encore%1.\n"
                               "« Remplacer le fichier » enregistre les fiches de cette fenêtre à sa place : "
                               "celles qui ne sont pas dans la grille n'y seraient plus. Ce qu'il contient "
                               "maintenant sera gardé dans le dossier « sauvegardes ».")
                    .arg(what.modified.isEmpty() ? QString()
                                                 : QStringLiteral(" (les fiches modifiées gardent la version "
                                                                  "de la grille)"));
    else
        text += QStringLiteral("\n\nLe remplacer par les fiches de cette fenêtre ? Ce qu'il contient "
                               "maintenant sera gardé dans le dossier « sauvegardes ».");
    QList<Question::Choice> choices;
    // Must follow the same test as the text above, which names this button.
    if (offerTheirs)
        choices.append({Answer::AddTheirs, QStringLiteral("&Ajouter les fiches de l'autre poste")});
    choices.append({Answer::Replace, QStringLiteral("Re&mplacer le fichier")});
    choices.append({Answer::Back, kBackText});
    return {.title = caption,
            .text = text + kBackHint,
            .icon = Question::Icon::Warning,
            .choices = choices,
            .safe = Answer::Back};
}

// Reports an addition already made and offers no choice, hence a string and not a Question. The
// two lists are independent: none added and two modified gives the first sentence, then the last
// one.
QString theirsAdded(const QStringList &added, const QStringList &modified)
{
    QString text;
    if (added.isEmpty())
        text = QStringLiteral("Aucune fiche n'a été ajoutée à la grille. Rien n'est encore enregistré.");
    else if (added.size() == 1)
        text = QStringLiteral("La fiche de l'autre poste a été ajoutée à la fin de la grille (%1). Rien n'est "
                              "encore enregistré : vérifiez-la, puis choisissez « Menu » pour enregistrer la "
                              "grille.")
                   .arg(cardList(added));
    else
        text = QStringLiteral("Les %1 fiches de l'autre poste ont été ajoutées à la fin de la grille (%2). Rien "
                              "n'est encore enregistré : vérifiez-les, puis choisissez « Menu » pour enregistrer "
                              "la grille.")
                   .arg(added.size())
                   .arg(cardList(added));
    if (modified.size() == 1)
        text += QStringLiteral("\n\nLa fiche modifiée sur l'autre poste (%1) garde la version de la grille.")
                    .arg(cardList(modified));
    else if (modified.size() > 1)
        text += QStringLiteral("\n\nLes %1 fiches modifiées sur l'autre poste (%2) gardent la version de la "
                               "grille.")
                    .arg(modified.size())
                    .arg(cardList(modified));
    return text;
}

// Offers Store, not Replace: nothing is left at that path to be replaced, so no backup is promised
// either. replaceQuestion() returns this before it looks at the lock or compares anything.
Question fileGone(const QString &caption, const QString &path)
{
    return {.title = caption,
            .text = QStringLiteral("Le fichier de la catégorie n'est plus là où il a été ouvert :\n%1\n\n"
                                   "L'enregistrer de nouveau à cet endroit avec les fiches de cette fenêtre ?")
                        .arg(QDir::toNativeSeparators(path))
                    + kBackHint,
            .icon = Question::Icon::Warning,
            .choices = {{Answer::Store, QStringLiteral("&Enregistrer à cet endroit")}, {Answer::Back, kBackText}},
            .safe = Answer::Back};
}

Question storeFailed(const QString &caption, const QString &path, const QString &error)
{
    // Path and error go in by a single arg() call, which does not search the inserted text for
    // placeholders: a "%2" in a file name stays as it is.
    return {.title = caption,
            .text = QStringLiteral("Les fiches n'ont pas été enregistrées dans le fichier\n%1\n(%2).\n\n"
                                   "Rien n'est perdu : corrigez la cause puis réessayez, revenez à la "
                                   "saisie, ou quittez sans enregistrer : les fiches seront alors mises "
                                   "à l'abri dans un fichier de récupération de votre dossier personnel.")
                        .arg(QDir::toNativeSeparators(path), error),
            .icon = Question::Icon::Warning,
            .choices = {{Answer::Retry, QStringLiteral("R&éessayer")},
                        {Answer::LeaveUnstored, QStringLiteral("&Quitter sans enregistrer")},
                        {Answer::Back, kBackText}},
            .safe = Answer::Back};
}

// Explains its three answers in its own text, Back included, so kBackHint is not appended.
Question quit(const QString &caption)
{
    return {.title = caption,
            .text = QStringLiteral("Les fiches de la catégorie « %1 » ont été modifiées et ne sont pas "
                                   "enregistrées.\n\n"
                                   "« Enregistrer et quitter » fait ce que fait « Menu », puis ferme le programme.\n"
                                   "« Quitter sans enregistrer » ferme le programme ; les fiches saisies restent "
                                   "dans le journal et seront proposées à la prochaine ouverture de la catégorie.\n"
                                   "« Revenir à la saisie » (Entrée, Échap) ne change rien.")
                        .arg(caption),
            .icon = Question::Icon::Question,
            .choices = {{Answer::StoreAndQuit, QStringLiteral("&Enregistrer et quitter")},
                        {Answer::QuitUnstored, QStringLiteral("&Quitter sans enregistrer")},
                        {Answer::Back, kBackText}},
            .safe = Answer::Back};
}

Question journalFound(const QString &caption, const JournalFound &found)
{
    QString text = QStringLiteral("Des fiches saisies dans la catégorie « %1 » n'ont pas été enregistrées : "
                                  "%2, saisies jusqu'au %3 (le programme s'est arrêté ou a été fermé avant "
                                  "« Menu »).")
                       .arg(caption, plural(found.rows, QStringLiteral("ligne"), QStringLiteral("lignes")),
                            frenchDateTime(found.written));
    // The question announced is that of replaceQuestion(): once takeJournalBase() has made the
    // journal's base the reference, the file on disk no longer matches it.
    if (found.fileChanged)
        text += QStringLiteral("\n\nAttention : le fichier de la catégorie a changé depuis (il a été "
                               "enregistré ailleurs ou remplacé). Les fiches reprises le remplaceront au "
                               "prochain « Menu », après une question.");
    text += QStringLiteral("\n\n« Reprendre les fiches saisies » les affiche dans la grille, sans les "
                           "enregistrer encore.\n"
                           "« Ouvrir le fichier enregistré » les met de côté dans le dossier "
                           "« recuperation » de votre dossier personnel.");
    // TakeBack is the safe answer here: it shows the rows without storing them, while OpenStored
    // puts them aside.
    return {.title = caption,
            .text = text,
            .icon = Question::Icon::Warning,
            .choices = {{Answer::TakeBack, QStringLiteral("&Reprendre les fiches saisies")},
                        {Answer::OpenStored, QStringLiteral("&Ouvrir le fichier enregistré")}},
            .safe = Answer::TakeBack};
}

Question cannotStore(const QString &caption, const QString &reason)
{
    // DontOpen is the safe answer because a category opened for consultation still accepts typing,
    // which "Menu" will not store in its file.
    return {.title = caption,
            .text = storerefusal::text(caption, reason)
                + QStringLiteral("\n\nVous pouvez l'ouvrir pour la consulter et l'imprimer ; « Menu » la "
                                 "refermera alors sans l'enregistrer (ce qui aura été saisi sera mis à l'abri "
                                 "dans un fichier de récupération de votre dossier personnel)."),
            .icon = Question::Icon::Warning,
            .choices = {{Answer::Consult, QStringLiteral("&Consulter et imprimer")},
                        {Answer::DontOpen, QStringLiteral("&Ne pas ouvrir")}},
            .safe = Answer::DontOpen};
}

} // namespace questions
