/*
 * Turns the entries of a show into the judges' sheets as page data: a summary section first, then
 * one section per judge, built line by line from texts at fixed positions. The summary repeats the
 * texts of judgeWarnings, so a caller showing those warnings uses the same wording as the page.
 * Judges carry category indexes, which are looked up among the categories of the entries read; an
 * index not found there counts as zero entries.
 */
#include "core/show/judgesheets.h"

#include "core/data/categorynames.h"

namespace {

constexpr int kJudgeSize = 10;

void judgeLine(QList<PageLine> &lines, const QList<std::pair<double, QString>> &cells)
{
    lines.append(positionedLine(cells, kJudgeSize));
}

// Compares indexes instead of using index as a position, because readEntries leaves out categories
// without entries: with categories 0, 2 and 5 filled, index 2 stands at position 1. Null when no
// listed category has the index, which callers must test. The pointer leads into entries and must
// not outlive it.
const ShowCategory *categoryOf(const ShowEntries &entries, int index)
{
    for (const ShowCategory &cat : entries.categories) {
        if (cat.index == index)
            return &cat;
    }
    return nullptr;
}

// Categories of 35 and 50 entries plus one that is not listed give a load of 85.
int loadOf(const ShowEntries &entries, const ShowJudge &judge)
{
    int load = 0;
    for (int index : judge.categories) {
        if (const ShowCategory *cat = categoryOf(entries, index))
            load += int(cat->entries.size());
    }
    return load;
}

void appendJudgeHeading(QList<PageLine> &lines, const ShowEntries &entries)
{
    for (const QString &line : entries.show.headingLines())
        judgeLine(lines, {{0, line}});
}

} // namespace

namespace show {

QStringList judgeWarnings(const ShowEntries &entries)
{
    QStringList warnings;
    if (entries.show.judges.isEmpty())
        warnings << QStringLiteral("Aucun juge n'est inscrit dans les réglages de l'exposition.");
    for (const ShowJudge &judge : entries.show.judges) {
        const int load = loadOf(entries, judge);
        // The limit itself is accepted: 80 entries give no warning, 81 do.
        if (load > kJudgeLoad) {
            warnings << QStringLiteral("%1 a %2 pigeons à juger, plus que les %3 habituels.")
                            .arg(judge.name)
                            .arg(load)
                            .arg(kJudgeLoad);
        }
    }
    // readEntries lists only categories holding entries, so an empty category without a judge is
    // not reported.
    for (const ShowCategory &cat : entries.categories) {
        if (entries.show.judgeOf(cat.index).isEmpty()) {
            warnings << QStringLiteral("%1 (%2 engagé(s)) n'a pas de juge.")
                            .arg(cat.name)
                            .arg(cat.entries.size());
        }
    }
    return warnings;
}

QList<CatalogueSection> judgeSections(const ShowEntries &entries)
{
    QList<CatalogueSection> sections;
    CatalogueSection first;
    // -1 ties the section to no single category; the judges' own sections use it too, as one judge
    // can have several.
    first.category = -1;
    appendPageTitle(first.lines, QStringLiteral("FEUILLES DES JUGES ") + entries.year);
    first.lines.append(emptyPageLine(kJudgeSize));
    appendJudgeHeading(first.lines, entries);
    first.lines.append(emptyPageLine(kJudgeSize));
    judgeLine(first.lines, {{0, QStringLiteral("Juge")}, {110, QStringLiteral("Catégories")},
                             {150, QStringLiteral("Pigeons")}});
    first.lines.append(emptyPageLine(kJudgeSize));
    for (const ShowJudge &judge : entries.show.judges) {
        judgeLine(first.lines, {{0, judge.name},
                                 {110, QString::number(judge.categories.size())},
                                 {150, QString::number(loadOf(entries, judge))}});
    }
    const QStringList warnings = judgeWarnings(entries);
    if (!warnings.isEmpty()) {
        first.lines.append(emptyPageLine(kJudgeSize));
        judgeLine(first.lines, {{0, QStringLiteral("À vérifier")}});
        for (const QString &warning : warnings)
            judgeLine(first.lines, {{0, QStringLiteral("-")}, {5, warning}});
    }
    sections.append(first);

    for (const ShowJudge &judge : entries.show.judges) {
        CatalogueSection section;
        section.category = -1;
        QList<PageLine> &lines = section.lines;
        appendPageTitle(lines, QStringLiteral("JUGE : ") + judge.name);
        lines.append(emptyPageLine(kJudgeSize));
        appendJudgeHeading(lines, entries);
        judgeLine(lines, {{0, QStringLiteral("%1 pigeons à juger").arg(loadOf(entries, judge))}});
        for (int index : judge.categories) {
            const ShowCategory *cat = categoryOf(entries, index);
            lines.append(emptyPageLine(kJudgeSize));
            const int count = cat ? int(cat->entries.size()) : 0;
            // The name comes from the index, since cat is null for a category without entries;
            // such a category still shows its name and a count of 0.
            judgeLine(lines, {{0, categories::name(index)}, {150, QStringLiteral("%1 engagé(s)").arg(count)}});
            if (!cat)
                continue;
            judgeLine(lines, {{0, QStringLiteral("Carte")}, {30, QStringLiteral("Bague")},
                               {90, QStringLiteral("Points")}});
            // Only card and ring may be taken from the cells: an owner's name or locality here
            // would end the anonymity of the judging.
            for (const ShowEntry &e : cat->entries)
                judgeLine(lines, {{0, e.cells[Column::Numero]}, {30, e.cells[Column::Pigeon]},
                                   {90, QStringLiteral("........")}});
        }
        sections.append(section);
    }
    return sections;
}

} // namespace show
