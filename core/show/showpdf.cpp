/*
 * Paints the show's documents as PDF in two ways: sections of text lines that flow over pages, and
 * sheets whose rules, boxes and texts have fixed places in millimetres. Both functions hand
 * paintPdf a lambda that draws through the PdfPainting it receives, and the lambda returns false
 * as soon as a page cannot be made.
 */
#include "core/show/showpdf.h"

#include "core/print/pagepainter.h"
#include "core/print/pdfpainting.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

namespace {

QPageLayout a4(const QMarginsF &marginsPt)
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, marginsPt, QPageLayout::Point);
}

} // namespace

namespace show {

bool writeSectionsPdf(QIODevice &device, const QString &title,
                      const QList<CatalogueSection> &sections)
{
    const QPageLayout layout = a4(QMarginsF(kCatalogueMarginLeftPt, kCatalogueMarginTopPt, kCatalogueMarginRightPt,
                                            kCatalogueMarginBottomPt));
    return paintPdf(device, title, layout, 0, [&](PdfPainting &pdf) {
        bool ok = true;
        for (const CatalogueSection &section : sections) {
            // Once ok is false the && chain calls neither breakPage() nor paint() for the sections
            // that remain.
            ok = ok && pdf.pages.breakPage() && pdf.pages.paint(section.lines);
        }
        return ok;
    });
}

bool writeSheetsPdf(QIODevice &device, const QString &title, const QList<SheetPage> &sheets)
{
    return paintPdf(device, title, a4(QMarginsF(0, 0, 0, 0)), 0, [&](PdfPainting &pdf) {
        QPainter &painter = pdf.painter;
        const double unitsPerMm = pdf.unitsPerMm;
        QPen pen(Qt::black);
        // The painter works in its own units, so the width is scaled like the positions.
        pen.setWidthF(0.2 * unitsPerMm);
        bool ok = true;
        QList<QLineF> lines;
        QList<QRectF> rects;
        QList<PagePainter::PlacedText> placed;
        for (qsizetype i = 0; ok && i < sheets.size(); ++i) {
            // The writer starts with a page open, so three sheets need only two newPage() calls.
            if (i > 0)
                ok = pdf.writer.newPage();
            if (!ok)
                break;
            const SheetPage &sheet = sheets.at(i);
            // Set for each sheet again, so that nothing depends on the painter state left by the
            // previous sheet's texts.
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // The lists outlive the loop: without clearing, a sheet would repeat the rules of
            // those before it.
            lines.clear();
            for (const QLineF &rule : sheet.rules)
                lines.append(QLineF(rule.p1() * unitsPerMm, rule.p2() * unitsPerMm));
            painter.drawLines(lines);
            rects.clear();
            for (const QRectF &box : sheet.boxes)
                rects.append(QRectF(box.topLeft() * unitsPerMm, box.size() * unitsPerMm));
            painter.drawRects(rects);
            // Texts keep their millimetres and points here, unlike the rules and boxes scaled
            // above.
            placed.clear();
            for (const SheetText &t : sheet.texts)
                placed.append(PagePainter::PlacedText{t.xMm, t.topMm, t.sizePt, t.text});
            // Texts at their places: no page is turned by them.
            pdf.pages.paintTextsAt(placed);
        }
        return ok;
    });
}

} // namespace show
