/*
 * Lays the year out as lines of text placed in millimetres and makes A4 pages of them in one of
 * two ways. The line builders all pass their rows to appendRow, which wraps the cells of a row
 * side by side. writePdf builds the closing parts, then takes writeDirect when that way is asked
 * for and directlyWritable accepts every text, and writePainted otherwise. The first page lists
 * the page each part starts on, which is known only once the parts are laid out: writePainted goes
 * through everything twice, writeDirect makes the parts first and the list last. Both must keep
 * the same parts in the same order.
 */
#include "core/palmares/palmarespdf.h"

#include "core/palmares/palmaresreader.h"
#include "core/print/pagepainter.h"
#include "core/print/pdfpainting.h"
#include "core/print/textpdf.h"
#include "core/text/textutil.h"
#include "core/threads/backgroundwork.h"

#include <QBuffer>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

// Sizes in points. A right-aligned number takes its count of characters at the size of its row, so
// a larger size needs the column positions below checked again.
constexpr int kContentsSize = 12;
constexpr int kTableSize = 10;
constexpr double kRightEdgeMm = 188.0; // within the printable width of A4

PageItem textAt(double xMm, const QString &text)
{
    PageItem item;
    item.text = text;
    item.xMm = xMm;
    item.positioned = true;
    return item;
}


// One cell of a table row: a text wrapped within its column (from xMm to
// nextMm), or a number right-aligned to `right` characters and never
// wrapped. The parts of a wrapped cell each start on a line of their own:
// text is the one being printed, later those after it.
struct Cell {
    double xMm = 0.0;
    double nextMm = 0.0;
    QString text;
    QStringList later;
    // Width of a number in characters. 0 marks a text to be wrapped, which is how appendRow tells
    // the two kinds apart.
    int right = 0;
    bool done = false; // nothing left to print
};

Cell text(double xMm, double nextMm, const QString &t)
{
    return Cell{xMm, nextMm, t, {}, 0, false};
}
Cell text(double xMm, double nextMm, const QStringList &parts)
{
    // Without parts the cell is done from the start and puts nothing on the row, whereas an empty
    // string still puts one empty item on the first line.
    if (parts.isEmpty())
        return Cell{xMm, nextMm, QString(), {}, 0, true};
    return Cell{xMm, nextMm, parts.first(), parts.mid(1), 0, false};
}
// width must be above 0, or appendRow would take the cell for a text and wrap it to a column
// ending at 0.
Cell number(double xMm, int width, const QString &t)
{
    return Cell{xMm, 0.0, t, {}, width, false};
}

// A row and its continuation lines, as an entry of the printout wraps.
void appendRow(QList<PageLine> &lines, int size, QList<Cell> cells)
{
    const double pitch = characterWidthMm(size);
    bool first = true;
    // Each turn makes one line, and the loop goes on while a cell has something left. A number is
    // done after the first line; a text is done once it is used up and no later part waits. The
    // loop ends because wrapToColumn takes the piece it returns out of cell.text, which must
    // therefore get shorter at each call.
    for (;;) {
        PageLine line;
        line.fontSizePt = size;
        line.continuesEntry = !first;
        line.items.reserve(cells.size());
        bool more = false;
        for (Cell &cell : cells) {
            if (cell.done)
                continue;
            if (cell.right > 0) {
                line.items.append(textAt(cell.xMm, alignRight(cell.text, cell.right)));
                cell.done = true;
                continue;
            }
            line.items.append(textAt(cell.xMm, wrapToColumn(cell.text, cell.xMm, cell.nextMm, pitch)));
            // The part is used up, so the next one starts on the next line. With the parts
            // "Dupont" and "Liège", the first line prints "Dupont" and moves "Liège" into text;
            // the cell is not done, so a second line is made for it.
            if (cell.text.isEmpty()) {
                if (cell.later.isEmpty())
                    cell.done = true;
                else
                    cell.text = cell.later.takeFirst();
            }
            more = more || !cell.done;
        }
        // A row whose cells were all done from the start has no items, and last() must not be
        // called on an empty list.
        if (!line.items.isEmpty())
            line.items.last().endsLine = true;
        lines.append(std::move(line));
        first = false;
        // Tested after the line is added, so a row gives at least one line even when its cells are
        // empty.
        if (!more)
            break;
    }
}

// The place of an exhibitor: "  1" or "  1 ex aequo", up to 13 characters
// ("1234 ex aequo"), so that the place column holds 14 and a blank always
// stands before the name.
QString exhibitorPlace(int place, bool exAequo)
{
    // Padded to three characters, so that the places up to 999 line up on their last digit.
    const QString n = alignRight(QString::number(place), 3);
    return exAequo ? n + QStringLiteral(" ex aequo") : n;
}

// The first page: the categories and summaries with the pages they start on.
struct Contents {
    QList<int> categoryPages; // per category of data.categories (0: not printed)
    int exhibitorsPage = 0;
    int bestPage = 0;
    int checksPage = 0;
};

// Called twice for a document: first with the page numbers still 0, to count its lines, then with
// those found. Both calls must give the same number of lines, or the parts would start on other
// pages than the list says. They do, because a page number is a right-aligned cell, which never
// wraps.
QList<PageLine> contentsLines(const PalmaresData &data, const Contents &pages)
{
    QList<PageLine> lines = palmares::headingLines(data);
    lines.append(emptyPageLine(kContentsSize));
    appendRow(lines, kContentsSize,
              {text(0, 110, QStringLiteral("Cat\u00e9gorie")), number(110, 8, QStringLiteral("Engag\u00e9s")),
               number(132, 8, QStringLiteral("Class\u00e9s")), number(160, 5, QStringLiteral("Page"))});
    lines.append(emptyPageLine(kContentsSize));
    for (qsizetype i = 0; i < data.categories.size(); ++i) {
        const PalmaresCategory &cat = data.categories.at(i);
        // The same categories are left out where the parts are made; one listed here without a
        // part would show page 0.
        if (cat.entries.isEmpty())
            continue;
        // On the counting call of writePainted the list of pages is still empty; value(i) then
        // gives 0, where at(i) would read past the end.
        appendRow(lines, kContentsSize,
                  {text(0, 110, cat.name), number(110, 8, QString::number(cat.entries.size())),
                   number(132, 8, QString::number(cat.listed)),
                   number(160, 5, QString::number(pages.categoryPages.value(i)))});
    }
    lines.append(emptyPageLine(kContentsSize));
    const QList<QPair<QString, int>> summaries = {
        {QStringLiteral("Classement des amateurs"), pages.exhibitorsPage},
        {QStringLiteral("Meilleurs pigeons"), pages.bestPage},
        {QStringLiteral("\u00c0 v\u00e9rifier"), pages.checksPage},
    };
    for (const auto &[title, page] : summaries)
        appendRow(lines, kContentsSize, {text(0, 150, title), number(160, 5, QString::number(page))});
    return lines;
}

} // namespace

namespace palmares {

QList<PageLine> headingLines(const PalmaresData &data)
{
    QList<PageLine> lines;
    appendPageTitle(lines, QStringLiteral("PALMAR\u00c8S ") + data.year);
    const QStringList show = data.show.headingLines();
    // The blank line is added only when show lines follow it.
    if (!show.isEmpty())
        lines.append(emptyPageLine(kContentsSize));
    for (const QString &line : show)
        appendRow(lines, kContentsSize, {text(0, kRightEdgeMm, line)});
    if (data.show.prizePercent > 0) {
        lines.append(emptyPageLine(kContentsSize));
        appendRow(lines, kTableSize,
                  {text(0, kRightEdgeMm,
                        QStringLiteral("* apr\u00e8s la place : prim\u00e9 (les %1 % premiers class\u00e9s "
                                       "de chaque cat\u00e9gorie, ex aequo compris).")
                            .arg(data.show.prizePercent))});
    }
    return lines;
}

// best only words the rule under the title. The totals were summed by rankExhibitors, so it has to
// be the same count as was given there.
QList<PageLine> exhibitorLines(const QString &year, const QList<ExhibitorLine> &exhibitors, int best,
                               bool prizes)
{
    QList<PageLine> lines;
    appendPageTitle(lines, QStringLiteral("CLASSEMENT DES AMATEURS ") + year);
    const QString rule = exhibitorRule(best);
    if (!rule.isEmpty()) {
        lines.append(emptyPageLine(kTableSize));
        appendRow(lines, kContentsSize, {text(0, kRightEdgeMm, rule)});
    }
    lines.append(emptyPageLine(kTableSize));
    QString legend = QStringLiteral("Eng. : pigeons engag\u00e9s ; Cl. : pigeons class\u00e9s "
                                    "(points au-dessus de 0) ; ");
    if (prizes)
        legend += QStringLiteral("Pr. : pigeons prim\u00e9s ; ");
    legend += QStringLiteral("Meill. : meilleure place.");
    appendRow(lines, kTableSize, {text(0, kRightEdgeMm, legend)});
    lines.append(emptyPageLine(kTableSize));
    // With prizes, the locality leaves room for their column.
    const double localityEnd = prizes ? 121 : 133;
    QList<Cell> heads = {text(0, 30, QStringLiteral("Place")), text(30, 90, QStringLiteral("NOM et Pr\u00e9nom")),
                         text(90, localityEnd, QStringLiteral("Localit\u00e9"))};
    // Stands between the shortened locality, which ends at 121, and the entries' column at 133.
    if (prizes)
        heads << number(122, 4, QStringLiteral("Pr."));
    heads << number(133, 5, QStringLiteral("Eng.")) << number(144, 5, QStringLiteral("Cl."))
          << number(156, 9, QStringLiteral("Points")) << number(176, 6, QStringLiteral("Meill."));
    appendRow(lines, kTableSize, heads);
    lines.append(emptyPageLine(kTableSize));
    // Room for one line per exhibitor; a name or locality that wraps adds more, and the list
    // grows.
    lines.reserve(lines.size() + exhibitors.size());
    if (exhibitors.isEmpty())
        appendRow(lines, kTableSize, {text(30, kRightEdgeMm, QStringLiteral("Aucun engagement."))});
    for (const ExhibitorLine &e : exhibitors) {
        QList<Cell> cells = {text(0, 30, exhibitorPlace(e.place, e.exAequo)), text(30, 90, e.name),
                             text(90, localityEnd, e.locality)};
        if (prizes)
            cells << number(122, 4, QString::number(e.prizes));
        // Positions and widths repeat those of the heads and must be changed with them. A best
        // place of 0 leaves its cell blank.
        cells << number(133, 5, QString::number(e.entered)) << number(144, 5, QString::number(e.placed))
              << number(156, 9, writeNumber(e.total, QLatin1Char(',')))
              << number(176, 6, e.bestPlace ? QString::number(e.bestPlace) : QString());
        appendRow(lines, kTableSize, cells);
    }
    return lines;
}

QList<PageLine> bestPigeonLines(const QString &year, const QList<FamilyBest> &best)
{
    QList<PageLine> lines;
    appendPageTitle(lines, QStringLiteral("MEILLEURS PIGEONS ") + year);
    lines.append(emptyPageLine(kTableSize));
    appendRow(lines, kTableSize,
              {text(0, 22, QStringLiteral("Famille")), text(22, 80, QStringLiteral("Cat\u00e9gorie")),
               number(80, 4, QStringLiteral("Pl.")), text(90, 150, QStringLiteral("NOM et Pr\u00e9nom")),
               text(150, 176, QStringLiteral("Pigeon")), number(176, 6, QStringLiteral("Points"))});
    lines.append(emptyPageLine(kTableSize));
    for (const FamilyBest &family : best) {
        // A family without pigeons keeps a row that says so, with the message running over the
        // other columns.
        if (family.pigeons.isEmpty()) {
            appendRow(lines, kTableSize,
                      {text(0, 22, family.family),
                       text(22, kRightEdgeMm, QStringLiteral("aucun pigeon class\u00e9"))});
            continue;
        }
        for (const BestPigeon &p : family.pigeons) {
            // Name and locality share a column as two parts, so the locality starts a line of its
            // own under the name. An empty locality is left out, because as a part it would add a
            // blank line to the row.
            QStringList who = {p.entry.cells[Column::Nom]};
            if (!p.entry.cells[Column::Localite].isEmpty())
                who << p.entry.cells[Column::Localite];
            appendRow(lines, kTableSize,
                      {text(0, 22, family.family), text(22, 80, p.categoryName),
                       number(80, 4, p.entry.place ? QString::number(p.entry.place) : QString()),
                       text(90, 150, who), text(150, 176, p.entry.cells[Column::Pigeon]),
                       number(176, 6, p.entry.cells[Column::Points])});
        }
    }
    return lines;
}

QList<PageLine> checkLines(const PalmaresData &data)
{
    QList<PageLine> lines;
    appendPageTitle(lines, QStringLiteral("\u00c0 V\u00c9RIFIER"));
    lines.append(emptyPageLine(kTableSize));
    // The files not read come first, then the categories held open, then the checks; the line
    // saying there is nothing to report needs all three empty.
    const QStringList all = data.unreadable + data.holders + data.checks;
    if (all.isEmpty())
        appendRow(lines, kTableSize, {text(0, kRightEdgeMm, QStringLiteral("Rien \u00e0 signaler."))});
    for (const QString &check : all) {
        // The dash is a cell of its own, so a long check goes on at 5 mm, under its own text and
        // not under the dash.
        appendRow(lines, kTableSize,
                  {text(0, 5, QStringLiteral("-")), text(5, kRightEdgeMm, check)});
    }
    return lines;
}

namespace {

// Every text of the document can be written directly (see textpdf.h).
bool directlyWritable(const PalmaresData &data, const QList<QList<PageLine>> &parts)
{
    // Covers the first page together with the category names below: contentsLines adds only those,
    // fixed titles and numbers to the heading.
    if (!TextPdf::canWrite(headingLines(data)))
        return false;
    // A category's page holds its name and the texts of the entries it
    // lists, with digits and blanks.
    for (const PalmaresCategory &cat : data.categories) {
        if (!TextPdf::canWrite(cat.name))
            return false;
        // Entries after the listed ones are not printed, so their texts do not count. One refused
        // text sends the whole document the painted way.
        for (int i = 0; i < cat.listed; ++i) {
            for (const QString &text : cat.entries.at(i).cells) {
                if (!TextPdf::canWrite(text))
                    return false;
            }
        }
    }
    for (const QList<PageLine> &part : parts) {
        if (!TextPdf::canWrite(part))
            return false;
    }
    return true;
}

// Shared by both ways, so that they work with the same paper and margins.
QPageLayout pageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginLeftPt, kMarginTopPt, kMarginRightPt, kMarginBottomPt),
                       QPageLayout::Point);
}

// The document's parts after the first page, each from a new page; the
// page each starts on goes into *found.
template <typename Pages>
bool makeParts(Pages &pages, bool draw, const PalmaresData &data, const QList<PageLine> &exhibitorPart,
               const QList<PageLine> &bestPart, const QList<PageLine> &checkPart, Contents *found)
{
    // fill also gives the list its size, so each index written below exists. Categories without
    // entries keep 0.
    found->categoryPages.fill(0, data.categories.size());
    bool ok = true;
    for (qsizetype i = 0; ok && i < data.categories.size(); ++i) {
        const PalmaresCategory &cat = data.categories.at(i);
        if (cat.entries.isEmpty())
            continue;
        ok = pages.breakPage(draw);
        // Read after the page break, so that it is the page the category starts on and not the
        // last one of the part before.
        found->categoryPages[i] = pages.page();
        // The category's lines are made for this call and dropped after it, in both passes, so
        // that those of one category at most are held at a time.
        ok = ok && pages.paint(rankingPage(cat).lines, draw);
    }
    ok = ok && pages.breakPage(draw);
    found->exhibitorsPage = pages.page();
    ok = ok && pages.paint(exhibitorPart, draw);
    ok = ok && pages.breakPage(draw);
    found->bestPage = pages.page();
    ok = ok && pages.paint(bestPart, draw);
    ok = ok && pages.breakPage(draw);
    found->checksPage = pages.page();
    ok = ok && pages.paint(checkPart, draw);
    return ok;
}

bool writePainted(QIODevice &device, const PalmaresData &data, const QList<PageLine> &exhibitorPart,
                  const QList<PageLine> &bestPart, const QList<PageLine> &checkPart)
{
    return paintPdf(device, QStringLiteral("Palmar\u00e8s ") + data.year, pageLayout(), 0, [&](PdfPainting &pdf) {
        PagePainter &pages = pdf.pages;
        // A first pass finds the page each part starts on, for the first
        // page's list; the second one paints.
        Contents contents;
        // contents is still all zeros here. The list is gone through all the same, so that the
        // parts after it are counted from the right page.
        bool ok = pages.paint(contentsLines(data, contents), false)
            && makeParts(pages, false, data, exhibitorPart, bestPart, checkPart, &contents);
        pages.restart();
        // Takes the page numbers of the second pass, which nobody reads: the list has been painted
        // from contents by then.
        Contents found;
        return ok && pages.paint(contentsLines(data, contents))
            && makeParts(pages, true, data, exhibitorPart, bestPart, checkPart, &found);
    });
}

bool writeDirect(QIODevice &device, const PalmaresData &data, const QList<PageLine> &exhibitorPart,
                 const QList<PageLine> &bestPart, const QList<PageLine> &checkPart)
{
    // The painter's units and font measures: a PDF writer that paints
    // nothing gives them.
    QBuffer nowhere;
    QPdfWriter probe(&nowhere);
    probe.setPageLayout(pageLayout());
    const QPageLayout layout = probe.pageLayout();
    const int resolution = probe.resolution();
    TextPdf::Page page;
    page.widthPt = layout.fullRectPoints().width();
    page.heightPt = layout.fullRectPoints().height();
    page.leftPt = layout.paintRectPoints().left();
    page.topPt = layout.paintRectPoints().top();
    // The resolution is in units per inch and an inch is 25.4 mm: 1200 per inch would give about
    // 47.24 per millimetre.
    page.unitsPerMm = resolution / 25.4;
    page.heightUnits = layout.paintRectPixels(resolution).height();
    // The measures of the font at every size, taken here: the parts are
    // laid out on other threads.
    QMap<int, LineMetrics> metrics;
    // A size outside 6 to 24 is not in the map, and value() would then hand back a default
    // LineMetrics; a line in another size needs this range widened.
    for (int size = 6; size <= 24; ++size)
        metrics.insert(size, lineMetrics(QFont(rankingFont(size), &probe), &probe));
    TextPdf pages(device, page, [&metrics](int size) { return metrics.value(size); });
    pages.setInfo(QStringLiteral("Palmar\u00e8s ") + data.year, QStringLiteral("MERVANDES"));

    // Each part after the first page starts a new page, so that its pages
    // can be made apart, on the pool's threads, a few parts ahead of the one
    // being written; the pages each part starts on are known as they are
    // written. The first page's list is only counted first (its length does
    // not depend on the page numbers it gives), then written last with the
    // parts' pages and put in front.
    Contents contents;
    // Sized before the loop takes pointers to its elements: resizing the list later would leave
    // those pointers dangling.
    contents.categoryPages.fill(0, data.categories.size());
    // Each part is the place its starting page goes to and a function making its lines. The
    // functions hold references to data and to the three closing parts, which outlive them.
    std::vector<std::pair<int *, std::function<QList<PageLine>()>>> parts;
    for (qsizetype i = 0; i < data.categories.size(); ++i) {
        const PalmaresCategory &cat = data.categories.at(i);
        if (!cat.entries.isEmpty())
            parts.emplace_back(&contents.categoryPages[i], [&cat] { return rankingPage(cat).lines; });
    }
    parts.emplace_back(&contents.exhibitorsPage, [&] { return exhibitorPart; });
    parts.emplace_back(&contents.bestPage, [&] { return bestPart; });
    parts.emplace_back(&contents.checksPage, [&] { return checkPart; });

    bool ok = pages.paint(contentsLines(data, contents), false);
    // The counting has stopped on the last page of the list, so the first part starts on the one
    // after: page 2 for a list of one page.
    int next = pages.page() + 1;
    // At least two, so that another part can be in the making while the front one is waited for
    // and written.
    const size_t ahead = std::max<size_t>(2, size_t(background::threads()));
    std::deque<background::Task<QList<QByteArray>>> making;
    size_t launched = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        // launched counts the parts started, making holds those not yet taken. With ahead at 4 and
        // 10 parts, the first turn starts 4 and each later one starts one more until all 10 are
        // under way. At turn i at least i + 1 have been started and i taken, so front() has a
        // task.
        while (launched < parts.size() && making.size() < ahead) {
            const auto &make = parts[launched++].second;
            making.push_back(background::start([&make, &page, &metrics] {
                return TextPdf::pagesOf(make(), page, metrics);
            }));
        }
        // Taken in the order of the parts, whichever is finished first, so the pages go out in
        // document order.
        const QList<QByteArray> made = making.front().get();
        making.pop_front();
        *parts[i].first = next;
        // A part of 3 pages that starts on page 2 puts the next one on page 5.
        next += int(made.size());
        // addPages stands first so that it is called even after a failure. The loop has no early
        // way out: the tasks refer to page, metrics and parts, which are local here, so each one
        // started must be waited for.
        ok = pages.addPages(made) && ok;
    }
    pages.restart();
    pages.putNextPagesFirst();
    ok = ok && pages.paint(contentsLines(data, contents));
    // finish stands first so that it is called whether or not the steps before it succeeded.
    return pages.finish() && ok;
}

} // namespace

bool writePdf(QIODevice &device, const PalmaresData &data, const QList<ExhibitorLine> &exhibitors,
              const QList<FamilyBest> &best, PdfWay way)
{
    // The closing parts are laid out once, before the way is chosen, because directlyWritable has
    // to look at their texts and both ways then use the same lines.
    const QList<PageLine> exhibitorPart =
        exhibitorLines(data.year, exhibitors, data.show.bestCount, data.show.prizePercent > 0);
    const QList<PageLine> bestPart = bestPigeonLines(data.year, best);
    const QList<PageLine> checkPart = checkLines(data);
    if (way == PdfWay::Direct && directlyWritable(data, {exhibitorPart, bestPart, checkPart}))
        return writeDirect(device, data, exhibitorPart, bestPart, checkPart);
    return writePainted(device, data, exhibitorPart, bestPart, checkPart);
}

} // namespace palmares
