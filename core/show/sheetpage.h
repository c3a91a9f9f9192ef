#pragma once

#include "core/print/pagelayout.h"

#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>

// A page whose parts stand at fixed places (a page of judging cards, a
// sheet of labels) as data: texts, rules and boxes, in millimetres from the
// top left corner of the paper. Painting it is sheetpdf.h's job.
struct SheetText {
    double xMm = 0.0;   // left edge of the first character
    double topMm = 0.0; // top of the line the text stands on
    int sizePt = 10;    // in the printout's fixed-pitch font: 0.6 em a character
    QString text;

    // The text's right edge: its characters at the font's pitch.
    double rightMm() const { return xMm + text.size() * characterWidthMm(sizePt); }
};

struct SheetPage {
    QList<SheetText> texts;
    QList<QLineF> rules; // lines (cut marks), millimetres
    QList<QRectF> boxes; // empty boxes to write in, millimetres
};

// The largest size, from maxPt down to minPt, at which text fits in widthMm
// at the printout's pitch; minPt when none does.
int fittingSize(const QString &text, double widthMm, int maxPt, int minPt);
