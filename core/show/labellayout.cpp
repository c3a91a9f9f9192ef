/*
 * Places the texts of the cage labels on sheets: labelPages walks the entries in the order given,
 * opens a sheet whenever the current one is full, and has layoutLabel fill each label's rectangle.
 * No entries give no sheets.
 */
#include "core/show/labellayout.h"

#include <algorithm>

namespace show {

void layoutLabel(SheetPage &page, const QRectF &label, const QString &category,
                 const RowCells &cells, const QString &showName)
{
    // Card number, category and ring; the show's name below them.
    const double kContentMm = showName.isEmpty() ? 27.0 : 30.0;
    const double inner = label.width() - 2 * kLabelPaddingMm;
    const double x = label.left() + kLabelPaddingMm;
    // Centres the block of texts, but never closer to the edge than the padding: a 37 mm label
    // with a show name starts at (37 - 30) / 2 = 3.5 mm.
    const double top = label.top() + std::max(kLabelPaddingMm, (label.height() - kContentMm) / 2);
    const QString &card = cells[Column::Numero];
    page.texts.append(SheetText{x, top, fittingSize(card, inner, 28, 8), card});
    page.texts.append(SheetText{x, top + 14, fittingSize(category, inner, 9, 5), category});
    const QString ring = QStringLiteral("Bague : ") + cells[Column::Pigeon];
    page.texts.append(SheetText{x, top + 20, fittingSize(ring, inner, 11, 5), ring});
    if (!showName.isEmpty())
        page.texts.append(SheetText{x, top + 26, fittingSize(showName, inner, 7, 4), showName});
}

QList<SheetPage> labelPages(const ShowEntries &entries, const LabelSheet &sheet, int firstLabel)
{
    QList<SheetPage> pages;
    // Starting as if a sheet were full makes the first entry open one.
    int position = sheet.perSheet();
    bool first = true;
    for (const ShowCategory &cat : entries.categories) {
        for (const ShowEntry &e : cat.entries) {
            if (position == sheet.perSheet()) {
                pages.append(SheetPage{});
                // firstLabel counts from 1 and shifts the first sheet only: 5 gives position 4,
                // later sheets start at 0.
                position = first ? std::clamp(firstLabel, 1, sheet.perSheet()) - 1 : 0;
                first = false;
            }
            layoutLabel(pages.last(), sheet.label(position), cat.name, e.cells, entries.show.shortHeading());
            ++position;
        }
    }
    return pages;
}

} // namespace show
