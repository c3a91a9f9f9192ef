/*
 * Sets up a PDF writer, a painter and a page painter sharing one scale, then lends them to the
 * callback for the drawing.
 */
#include "core/print/pdfpainting.h"

#include <QPainter>
#include <QPdfWriter>

bool paintPdf(QIODevice &device, const QString &title, const QPageLayout &layout, int resolution,
              const std::function<bool(PdfPainting &)> &paint)
{
    QPdfWriter writer(&device);
    if (resolution > 0)
        writer.setResolution(resolution);
    writer.setPageLayout(layout);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("MERVANDES"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // Device units per millimetre: a resolution of 254 gives 10.
    const double unitsPerMm = writer.resolution() / 25.4;
    const double pageHeight = writer.pageLayout().paintRectPixels(writer.resolution()).height();
    PagePainter pages(painter, unitsPerMm, pageHeight, [&writer] { return writer.newPage(); });
    PdfPainting painting{writer, painter, pages, unitsPerMm};
    const bool painted = paint(painting);
    // end() stands first so that it runs even when paint() returned false; && would otherwise skip
    // it.
    return painter.end() && painted;
}
