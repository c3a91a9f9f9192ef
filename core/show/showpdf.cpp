/*
 * Paints two kinds of A4 PDF into a caller's device: catalogue sections that flow over pages, and
 * sheets whose rules, boxes and texts have fixed places. Both writers set up the QPdfWriter before
 * the painter begins on it, then leave the text to a PagePainter. After a failure nothing more is
 * drawn.
 */
#include "core/show/showpdf.h"

#include "core/print/pagepainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>

namespace {

void setUp(QPdfWriter &writer, const QString &title, const QMarginsF &marginsPt)
{
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("MERVANDES"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, marginsPt,
                                     QPageLayout::Point));
}

} // namespace

namespace show {

bool writeSectionsPdf(QIODevice &device, const QString &title,
                      const QList<CatalogueSection> &sections)
{
    QPdfWriter writer(&device);
    setUp(writer, title,
          QMarginsF(kCatalogueMarginLeftPt, kCatalogueMarginTopPt, kCatalogueMarginRightPt,
                    kCatalogueMarginBottomPt));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // An inch is 25.4 mm, so at 1200 dots per inch one millimetre is about 47.2 units.
    const double unitsPerMm = writer.resolution() / 25.4;
    const double pageHeight = writer.pageLayout().paintRectPixels(writer.resolution()).height();
    PagePainter pages(painter, unitsPerMm, pageHeight, [&writer] { return writer.newPage(); });
    bool ok = true;
    for (const CatalogueSection &section : sections) {
        // Once a section fails, the short-circuit skips the later ones.
        ok = ok && pages.breakPage() && pages.paint(section.lines);
    }
    // end() stands first so that it runs even when ok is already false.
    return painter.end() && ok;
}

bool writeSheetsPdf(QIODevice &device, const QString &title, const QList<SheetPage> &sheets)
{
    QPdfWriter writer(&device);
    setUp(writer, title, QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double unitsPerMm = writer.resolution() / 25.4;
    const double pageHeight = writer.pageLayout().paintRectPixels(writer.resolution()).height();
    // Its page callback refuses, since the loop below starts the pages itself, one for each sheet.
    PagePainter texts(painter, unitsPerMm, pageHeight, [] { return false; });
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * unitsPerMm);
    bool ok = true;
    QList<QLineF> lines;
    QList<QRectF> rects;
    QList<PagePainter::PlacedText> placed;
    for (qsizetype i = 0; ok && i < sheets.size(); ++i) {
        // begin() has already opened the first page, so three sheets need two newPage() calls.
        if (i > 0)
            ok = writer.newPage();
        if (!ok)
            break;
        const SheetPage &sheet = sheets.at(i);
        painter.setPen(pen);
        // Without a brush the boxes are outlines and do not cover the rules drawn before them.
        painter.setBrush(Qt::NoBrush);
        lines.clear();
        for (const QLineF &rule : sheet.rules)
            lines.append(QLineF(rule.p1() * unitsPerMm, rule.p2() * unitsPerMm));
        painter.drawLines(lines);
        rects.clear();
        for (const QRectF &box : sheet.boxes)
            rects.append(QRectF(box.topLeft() * unitsPerMm, box.size() * unitsPerMm));
        painter.drawRects(rects);
        // Text positions stay in millimetres, unlike the rules and boxes.
        placed.clear();
        for (const SheetText &t : sheet.texts)
            placed.append(PagePainter::PlacedText{t.xMm, t.topMm, t.sizePt, t.text});
        texts.paintTextsAt(placed);
    }
    return painter.end() && ok;
}

} // namespace show
