#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// An A4 sheet of adhesive labels: its grid and where each label lies, in
// millimetres from the sheet's top left corner.
//
// The three sheets offered, with the margins and gaps their makers publish:
//   "3x8"  70 x 37 mm, 24 labels: the labels fill the width (no side
//          margin, no gaps); 8 x 37 = 296 mm leaves 1 mm, split as 0.5 mm
//          above and below. (A top margin of 4.5 mm belongs to the 70 x 36
//          sheets: 8 x 36 + 2 x 4.5 = 297.)
//   "3x7"  70 x 42.3 mm, 21 labels: no side margin, no gaps; 7 x 42.3 =
//          296.1 mm leaves 0.9 mm, 0.45 mm above (makers print 0.3 to 0.5,
//          within a printer's own placement error).
//   "2x7"  99.1 x 38.1 mm, 14 labels: 15.15 mm top margin, 4.65 mm side
//          margins, 2.5 mm between the columns, none between the rows.
struct LabelSheet {
    QString name;
    int columns = 0;
    int rows = 0;
    double widthMm = 0.0;
    double heightMm = 0.0;
    double leftMm = 0.0; // sheet edge to the first column
    double topMm = 0.0;  // sheet edge to the first row
    double columnGapMm = 0.0;
    double rowGapMm = 0.0;

    int perSheet() const { return columns * rows; }
    // The label at a position on the sheet, from 0, row by row.
    QRectF label(int position) const;

    // The sheets offered, by name.
    static const QList<LabelSheet> &all();
    // The sheet of a name ("3x8", "3X8", "3×8"); false when none has it.
    static bool byName(const QString &name, LabelSheet *sheet);
};
