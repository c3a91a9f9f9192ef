#pragma once

#include "core/show/labelsheet.h"
#include "core/show/sheetpage.h"
#include "core/show/showentries.h"

#include <QList>

// The cage labels of a show as page data: one label per entry, in category
// then card-number order, filling the sheets row by row from the label
// firstLabel (from 1) of the first sheet, so that a sheet partly used can
// be finished. Each label: the card number in large type, the category and
// the ring, then the show's name in small type when exposition.ini gives
// one, inside the label with a margin of kLabelPaddingMm.
namespace show {

constexpr double kLabelPaddingMm = 3.0;

// The texts of one label in its rectangle.
void layoutLabel(SheetPage &page, const QRectF &label, const QString &category,
                 const RowCells &cells, const QString &showName = {});

QList<SheetPage> labelPages(const ShowEntries &entries, const LabelSheet &sheet, int firstLabel);

} // namespace show
