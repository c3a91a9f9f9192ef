/*
 * Lays out the show's catalogue as sections of page lines: one per category with its entries, then
 * a closing list of the exhibitors with their card numbers. catalogueSections drives the work and
 * takes the closing list from catalogueExhibitors, which gathers the entries of all categories by
 * owner key. Apart from titles and empty lines, the lines go through appendRow, which wraps each
 * cell within its column and adds as many lines as the longest cell needs.
 */
#include "core/show/cataloguelayout.h"

#include "core/rows/sortkey.h"
#include "core/palmares/exhibitorranking.h"
#include "core/register/ownerkey.h"

#include <QCollator>
#include <QHash>

#include <algorithm>

namespace {

constexpr int kCatalogueSize = 10;


// A cell: parts wrapped within their column (xMm to nextMm), each part
// starting a line of its own.
struct CatalogueCell {
    double xMm = 0.0;
    // Where the next column starts, which is the limit for wrapping this one.
    double nextMm = 0.0;
    QStringList parts;
};

// A row and its continuation lines, as an entry of the printout wraps.
void appendRow(QList<PageLine> &lines, QList<CatalogueCell> cells)
{
    const double pitch = characterWidthMm(kCatalogueSize);
    bool first = true;
    // Each pass makes one printed line from what the cells still hold, and the loop ends when no
    // cell has a part left. A name on one line beside two short card parts gives two lines, the
    // second holding just the card part. The cells are a copy, so using them up leaves the
    // caller's data alone.
    for (;;) {
        PageLine line;
        line.fontSizePt = kCatalogueSize;
        // Marks the lines after the first as belonging to the same entry.
        line.continuesEntry = !first;
        bool more = false;
        for (CatalogueCell &cell : cells) {
            if (cell.parts.isEmpty())
                continue;
            // A reference, so that wrapToColumn can leave in it the text still to be printed. It
            // must not be used after removeFirst below, which destroys the part.
            QString &rest = cell.parts.first();
            PageItem item;
            item.text = wrapToColumn(rest, cell.xMm, cell.nextMm, pitch);
            item.xMm = cell.xMm;
            item.positioned = true;
            line.items.append(item);
            // The next part waits for the next pass, which is what makes it start on a line of its
            // own.
            if (rest.isEmpty())
                cell.parts.removeFirst();
            more = more || !cell.parts.isEmpty();
        }
        if (!line.items.isEmpty())
            line.items.last().endsLine = true;
        lines.append(line);
        first = false;
        if (!more)
            break;
    }
}

// An empty text still counts as one part, so a row with an empty field, or with nothing but empty
// fields, gets its line.
CatalogueCell cell(double xMm, double nextMm, const QString &text)
{
    return CatalogueCell{xMm, nextMm, {text}};
}

// The show's name, then its place and dates, one line each (none without
// settings).
void appendShowHeading(QList<PageLine> &lines, const ShowSettings &show)
{
    for (const QString &line : show.headingLines())
        appendRow(lines, {cell(0, show::kCatEndMm, line)});
}

} // namespace

namespace show {

QList<CatalogueExhibitor> catalogueExhibitors(const ShowEntries &entries)
{
    struct Owner {
        CatalogueExhibitor shown;
        // Keyed by the position in entries.categories, not by the category's own index, since the
        // name is looked up by position further down.
        QHash<int, QStringList> cards; // category position -> card numbers
        QList<int> order;              // category positions, in order
    };
    QList<Owner> owners;
    // Positions rather than pointers, as appending an owner can move those already in the list.
    QHash<QString, qsizetype> byKey;
    for (qsizetype c = 0; c < entries.categories.size(); ++c) {
        for (const ShowEntry &e : entries.categories.at(c).entries) {
            const QString &name = e.cells[Column::Nom];
            const QString &locality = e.cells[Column::Localite];
            const QString key = ownerkey::key(name, locality);
            auto it = byKey.constFind(key);
            qsizetype id;
            if (it == byKey.cend()) {
                id = owners.size();
                byKey.insert(key, id);
                Owner o;
                // The spelling shown is the one met first; later entries with the same key add
                // their cards but do not change it.
                o.shown.name = name;
                o.shown.locality = locality;
                owners.append(o);
            } else {
                id = *it;
            }
            Owner &o = owners[id];
            // Must come before the append below, because the [] there creates the category's
            // entry, and contains would then find it each time. QHash keeps no order of its own,
            // hence the separate list.
            if (!o.cards.contains(int(c)))
                o.order.append(int(c));
            o.cards[int(c)].append(e.cells[Column::Numero]);
        }
    }
    QList<CatalogueExhibitor> out;
    out.reserve(owners.size());
    for (Owner &o : owners) {
        for (int c : o.order) {
            // Gives one text per category, such as "name : 12, 15" for two cards, and each becomes
            // a part of its own in the exhibitors' list.
            o.shown.cards << QStringLiteral("%1 : %2").arg(entries.categories.at(c).name,
                                                          o.cards.value(c).join(QStringLiteral(", ")));
        }
        out.append(o.shown);
    }
    const QCollator &collator = frenchCollator();
    // Names decide first and localities settle equal names, in French collation; if both compare
    // equal, the order of first appearance stays.
    std::stable_sort(out.begin(), out.end(),
                     [&collator](const CatalogueExhibitor &a, const CatalogueExhibitor &b) {
                         const int byName = collator.compare(a.name, b.name);
                         if (byName != 0)
                             return byName < 0;
                         return collator.compare(a.locality, b.locality) < 0;
                     });
    return out;
}

QList<CatalogueSection> catalogueSections(const ShowEntries &entries)
{
    QList<CatalogueSection> sections;
    for (const ShowCategory &cat : entries.categories) {
        CatalogueSection section;
        section.category = cat.index;
        QList<PageLine> &lines = section.lines;
        appendPageTitle(lines, cat.name);
        lines.append(emptyPageLine(kCatalogueSize));
        appendShowHeading(lines, entries.show);
        appendRow(lines, {cell(0, kCatEndMm,
                               QStringLiteral("Catalogue %1 - %2 engagé(s)")
                                   .arg(entries.year)
                                   .arg(cat.entries.size()))});
        lines.append(emptyPageLine(kCatalogueSize));
        // Heads and entries take their columns from the same constants, so they stay aligned when
        // a column is moved there.
        appendRow(lines, {cell(kCatCardMm, kCatNameMm, QStringLiteral("Carte")),
                          cell(kCatNameMm, kCatLocalityMm, QStringLiteral("NOM et Prénom")),
                          cell(kCatLocalityMm, kCatRingMm, QStringLiteral("Localité")),
                          cell(kCatRingMm, kCatEndMm, QStringLiteral("Bague"))});
        lines.append(emptyPageLine(kCatalogueSize));
        for (const ShowEntry &e : cat.entries) {
            appendRow(lines, {cell(kCatCardMm, kCatNameMm, e.cells[Column::Numero]),
                              cell(kCatNameMm, kCatLocalityMm, e.cells[Column::Nom]),
                              cell(kCatLocalityMm, kCatRingMm, e.cells[Column::Localite]),
                              cell(kCatRingMm, kCatEndMm, e.cells[Column::Pigeon])});
        }
        sections.append(section);
    }

    CatalogueSection list;
    QList<PageLine> &lines = list.lines;
    appendPageTitle(lines, QStringLiteral("LISTE DES EXPOSANTS ") + entries.year);
    lines.append(emptyPageLine(kCatalogueSize));
    // Without a heading, the empty line after it is left out too, or two would follow the title.
    // The category pages need no such test, as their "Catalogue" line comes in any case.
    if (!entries.show.headingLines().isEmpty()) {
        appendShowHeading(lines, entries.show);
        lines.append(emptyPageLine(kCatalogueSize));
    }
    appendRow(lines, {cell(kExhNameMm, kExhLocalityMm, QStringLiteral("NOM et Prénom")),
                      cell(kExhLocalityMm, kExhCardsMm, QStringLiteral("Localité")),
                      cell(kExhCardsMm, kCatEndMm, QStringLiteral("Cartes par catégorie"))});
    lines.append(emptyPageLine(kCatalogueSize));
    for (const CatalogueExhibitor &e : catalogueExhibitors(entries)) {
        // The cards are passed as a list rather than as one text, so that each category starts a
        // new line in the last column while name and locality are not repeated.
        appendRow(lines, {cell(kExhNameMm, kExhLocalityMm, e.name),
                          cell(kExhLocalityMm, kExhCardsMm, e.locality),
                          CatalogueCell{kExhCardsMm, kCatEndMm, e.cards}});
    }
    sections.append(list);
    return sections;
}

} // namespace show
