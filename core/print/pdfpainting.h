#pragma once

#include "core/print/pagepainter.h"

#include <QPageLayout>
#include <QString>

#include <functional>

class QIODevice;
class QPainter;
class QPdfWriter;

// A document painted by Qt's PDF writer, as the printout's PDF, the
// palmarès (when its texts need painting), the catalogue and the show's
// sheets are: what paint() is given.
struct PdfPainting {
    QPdfWriter &writer;
    QPainter &painter;
    PagePainter &pages; // over the printable area, turning pages by the writer
    double unitsPerMm;
};

// Paints a document onto device: titled, the program as its creator, on
// layout at resolution dots per inch (0: the writer's own). False when the
// painter could not begin or end, or paint() said so.
bool paintPdf(QIODevice &device, const QString &title, const QPageLayout &layout, int resolution,
              const std::function<bool(PdfPainting &)> &paint);
