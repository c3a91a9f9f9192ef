/*
 * Carries one chosen spelling through a year's category files while one of those categories may be
 * open with rows not yet stored. openIndex decides whether the open category belongs to the year
 * folder, and the rest follows its answer: exhibitors counts that category from its rows and apply
 * rewrites it there, the others being handled through their files. question only builds the text
 * and the choices; it rewrites nothing.
 */
#include "core/category/yearharmonise.h"

#include "core/category/category.h"
#include "core/data/yearfiles.h"
#include "core/register/registeroverlay.h"
#include "core/register/spellinggroups.h"

#include <QDir>
#include <QFileInfo>

namespace yearharmonise {

namespace {

QString harmoniseSpelled(const QString &name, const QString &locality)
{
    return locality.isEmpty() ? QStringLiteral("« %1 » (sans localité)").arg(name)
                              : QStringLiteral("« %1 » (%2)").arg(name, locality);
}

QString harmoniseEntries(int count)
{
    return count == 1 ? QStringLiteral("1 fiche") : QStringLiteral("%1 fiches").arg(count);
}

} // namespace

int openIndex(const Category *open, const QString &yearFolder)
{
    // A category opened read-only counts as not open, so apply does not set its file apart from
    // the others.
    if (!open || open->readOnly() || yearFolder.isEmpty())
        return -1;
    const QFileInfo file(open->path());
    // Compared as cleaned text first, which needs nothing to exist on disk: "/d/2026/" and
    // "/d/x/../2026" both become "/d/2026".
    bool same = QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(QFileInfo(yearFolder).absoluteFilePath());
    if (!same) {
        // The same folder reached another way (a link).
        const QString canonical = file.dir().canonicalPath();
        // canonicalPath is empty for a folder that does not exist; without the isEmpty test two
        // missing folders would compare equal.
        same = !canonical.isEmpty() && canonical == QFileInfo(yearFolder).canonicalFilePath();
    }
    if (!same)
        return -1;
    return YearFiles::categoryOf(file.fileName());
}

YearExhibitors exhibitors(const QString &yearFolder, const Category *open)
{
    const int here = openIndex(open, yearFolder);
    if (here < 0)
        return readYearExhibitors(yearFolder);
    const GridModel &rows = open->rows();
    const RegisterOverlay overlay(here, rows);
    return readYearExhibitors(yearFolder, &overlay);
}

Question question(const QString &year, const SpellingGroup &group, const QString &keepName,
                  const QString &keepLocality, bool openHere)
{
    const Harmonisation h(group, keepName, keepLocality);
    QStringList others;
    int entries = 0;
    // Only the spellings h applies to are listed and counted: two of them with counts 3 and 1 make
    // the question say "4 fiches".
    for (const SpellingGroupMember::Spelling &s : group.spellings()) {
        if (!h.applies(s.name, s.locality))
            continue;
        others << QStringLiteral("  %1, %2").arg(harmoniseSpelled(s.name, s.locality), harmoniseEntries(s.count));
        entries += s.count;
    }
    const QString kept = harmoniseSpelled(h.name, h.locality);
    // The text's places are all filled by one arg call, in a single pass, so a "%2" inside a name
    // is not expanded.
    return {.title = QStringLiteral("Harmoniser %1").arg(kept),
            .text = QStringLiteral("Écrire %1 à la place de ces orthographes, dans toutes les catégories "
                                   "de %2 (%3) :\n%4\n\n"
                                   "Chaque fichier réécrit est d'abord gardé dans le dossier « sauvegardes ». "
                                   "Une catégorie ouverte sur un autre poste est laissée telle quelle et "
                                   "nommée.%5\n\n« Ne rien changer » (Entrée, Échap) laisse toutes les "
                                   "orthographes.")
                        .arg(kept, year, harmoniseEntries(entries), others.join(QLatin1Char('\n')),
                             openHere ? QStringLiteral(" Dans la catégorie ouverte dans la fenêtre de saisie, "
                                                       "le changement est fait dans la grille : « Menu » "
                                                       "l'enregistre, Ctrl+Z l'annule.")
                                      : QString()),
            .icon = Question::Icon::Question,
            .choices = {{Question::Answer::Harmonise, QStringLiteral("&Harmoniser")},
                        {Question::Answer::KeepSpellings, QStringLiteral("&Ne rien changer")}},
            .safe = Question::Answer::KeepSpellings};
}

HarmoniseResult apply(const QString &yearFolder, const Harmonisation &harmonisation, Category *open)
{
    const int here = openIndex(open, yearFolder);
    // The files come first, with the open category left out by the predicate; its rows are
    // rewritten below whatever the result for the files.
    HarmoniseResult result = harmonise(yearFolder, harmonisation, [here](int c) { return c == here; });
    // Past this test open is not null, since openIndex gives -1 for a null one.
    if (here < 0)
        return result;
    // The open category: in its rows, not in its file. It counts even
    // when its file is not there yet (created at the opening, always).
    std::erase(result.openHere, here);
    if (const int rewritten = open->harmonise(harmonisation); rewritten > 0)
        result.changedOpen.push_back({here, rewritten});
    return result;
}

} // namespace yearharmonise
