/*
 * Turns the show's entries into pages of judging cards, as texts, boxes and cut marks in
 * millimetres. cardPages runs through the entries in the order given, fills a page from left to
 * right and then downwards, and opens a new one when it is full. layoutCard draws one card
 * relative to its top left corner, and the cut marks are worked out once from the grid and given
 * to each page.
 */
#include "core/show/cardlayout.h"

namespace {

constexpr double kMarkFromMm = 4.0; // cut marks at the edges: from here
constexpr double kMarkToMm = 7.0;   // to here, inside the page
constexpr double kCrossMm = 3.0;    // half a cross where cutting lines meet
constexpr double kJudgeInsetMm = 2.0; // the judge's name from its box's sides

} // namespace

namespace show {

// A6 cards measure 105 × 148.5 mm and A5 cards 210 × 148.5 mm. The height is the same, which lets
// layoutCard use one set of vertical offsets for both: its last box ends at 121 + 18 = 139 mm.
CardGrid cardGrid(CardFormat format)
{
    if (format == CardFormat::A5)
        return CardGrid{1, 2, kPageWidthMm, kPageHeightMm / 2};
    return CardGrid{2, 2, kPageWidthMm / 2, kPageHeightMm / 2};
}

// On false, *format is left as it was, so a default set by the caller survives.
bool parseCardFormat(const QString &text, CardFormat *format)
{
    const QString t = text.trimmed().toUpper();
    if (t == QLatin1String("A6"))
        *format = CardFormat::A6;
    else if (t == QLatin1String("A5"))
        *format = CardFormat::A5;
    else
        return false;
    return true;
}

void layoutCard(SheetPage &page, double leftMm, double topMm, const CardGrid &grid,
                const QString &year, const QString &category, const RowCells &cells,
                const QStringList &heading, const QString &judge)
{
    const double x = leftMm + kCardMarginMm;
    // The margin counts on both sides: 105 − 16 = 89 mm for A6 and 210 − 16 = 194 mm for A5.
    const double inner = grid.widthMm - 2 * kCardMarginMm;
    const auto text = [&](double top, int size, const QString &t) {
        page.texts.append(SheetText{x, topMm + top, size, t});
    };
    const auto box = [&](double top, double height) {
        page.boxes.append(QRectF(x, topMm + top, inner, height));
    };
    if (heading.isEmpty()) {
        const QString year_ = QStringLiteral("EXPOSITION ") + year;
        text(8, fittingSize(year_, inner, 11, 6), year_);
    } else {
        // The name above, the place and dates below, both before the
        // category's line.
        text(heading.size() > 1 ? 3.5 : 8, fittingSize(heading.first(), inner, 10, 5), heading.first());
        // There is room for two heading lines, at 3.5 and 8.5 mm, before the category at 14 mm; a
        // single line sits at 8 mm instead.
        if (heading.size() > 1)
            text(8.5, fittingSize(heading.at(1), inner, 9, 5), heading.at(1));
    }
    text(14, fittingSize(category, inner, 11, 6), category);
    text(24, 9, QStringLiteral("Carte n°"));
    const QString &card = cells[Column::Numero];
    // The card number starts from 48 points and may shrink towards 12, so that a long one still
    // fits the card's width.
    text(28, fittingSize(card, inner, 48, 12), card);
    const QString ring = QStringLiteral("Bague : ") + cells[Column::Pigeon];
    text(52, fittingSize(ring, inner, 11, 6), ring);
    text(58, 11, QStringLiteral("Région : ") + cells[Column::Region]);
    text(68, 9, QStringLiteral("Points"));
    box(73, 18);
    text(95, 9, QStringLiteral("Nom du juge"));
    box(100, 12);
    // The judge's name inside its box, clear of its lines.
    if (!judge.isEmpty())
        page.texts.append(SheetText{x + kJudgeInsetMm, topMm + 103,
                                    fittingSize(judge, inner - 2 * kJudgeInsetMm, 11, 6), judge});
    text(116, 9, QStringLiteral("Signature du juge"));
    box(121, 18);
}

QList<QLineF> cutMarks(const CardGrid &grid)
{
    QList<QLineF> marks;
    // Counting from 1 leaves out the page's own edges. A5 has one column and so no vertical line
    // and no cross, just the two marks at mid-height.
    for (int c = 1; c < grid.columns; ++c) {
        const double x = c * grid.widthMm;
        marks << QLineF(x, kMarkFromMm, x, kMarkToMm)
              << QLineF(x, kPageHeightMm - kMarkToMm, x, kPageHeightMm - kMarkFromMm);
    }
    for (int r = 1; r < grid.rows; ++r) {
        const double y = r * grid.heightMm;
        marks << QLineF(kMarkFromMm, y, kMarkToMm, y)
              << QLineF(kPageWidthMm - kMarkToMm, y, kPageWidthMm - kMarkFromMm, y);
        for (int c = 1; c < grid.columns; ++c) {
            const double x = c * grid.widthMm;
            // Each arm is 3 mm long, so on an A6 page the cross spans 6 mm around (105, 148.5).
            marks << QLineF(x - kCrossMm, y, x + kCrossMm, y)
                  << QLineF(x, y - kCrossMm, x, y + kCrossMm);
        }
    }
    return marks;
}

QList<SheetPage> cardPages(const ShowEntries &entries, CardFormat format)
{
    const CardGrid grid = cardGrid(format);
    const int perPage = grid.columns * grid.rows;
    const QList<QLineF> marks = cutMarks(grid);
    QList<SheetPage> pages;
    // Starting as if a page were full makes the first entry open one, and a show without entries
    // gives no page. The slot runs on from one category to the next, so a page can hold cards of
    // both.
    int slot = perPage;
    const QStringList heading = entries.show.headingLines();
    for (const ShowCategory &cat : entries.categories) {
        for (const ShowEntry &e : cat.entries) {
            if (slot == perPage) {
                pages.append(SheetPage{{}, marks, {}});
                slot = 0;
            }
            // With two columns, slot 3 is column 1 and row 1, so its corner is at (105, 148.5).
            const int column = slot % grid.columns;
            const int row = slot / grid.columns;
            layoutCard(pages.last(), column * grid.widthMm, row * grid.heightMm, grid,
                       entries.year, cat.name, e.cells, heading, entries.show.judgeOf(cat.index));
            ++slot;
        }
    }
    return pages;
}

} // namespace show
