#pragma once

#include "core/show/sheetpage.h"
#include "core/show/showentries.h"

#include <QList>
#include <QString>

// The judging cards of a show as page data: one card per entry, in category
// then card-number order, cut out of A4 pages: A6 cards four to a page (two
// across, two down) or A5 cards two to a page (one above the other). Each
// card holds the year (or the show's name, place and dates when
// exposition.ini gives them), the category, the card number in large type,
// the ring and the region, then empty boxes for the points, the judge's
// name (filled with the category's judge when one is set) and the judge's
// signature. Never the owner: judging is anonymous.
//
// Cut marks are short rules on the cutting lines, at the page's edges
// (from 4 to 7 mm inside it) and as a cross where two cutting lines meet.
enum class CardFormat { A6, A5 };

struct CardGrid {
    int columns = 2;
    int rows = 2;
    double widthMm = 105.0;  // one card
    double heightMm = 148.5; // one card
};

namespace show {

constexpr double kPageWidthMm = 210.0;
constexpr double kPageHeightMm = 297.0;
// Inner margin of a card's texts and boxes.
constexpr double kCardMarginMm = 8.0;

CardGrid cardGrid(CardFormat format);

// "A6" or "A5" (any case) to a format; false for anything else.
bool parseCardFormat(const QString &text, CardFormat *format);

// One card's texts and boxes, its top left corner at (leftMm, topMm).
// heading: the show's lines (ShowSettings::headingLines), which take the
// place of "EXPOSITION <year>"; judge: the category's judge, written in the
// judge's box.
void layoutCard(SheetPage &page, double leftMm, double topMm, const CardGrid &grid,
                const QString &year, const QString &category, const RowCells &cells,
                const QStringList &heading = {}, const QString &judge = {});

// The cut marks of a page of the grid.
QList<QLineF> cutMarks(const CardGrid &grid);

QList<SheetPage> cardPages(const ShowEntries &entries, CardFormat format);

} // namespace show
