#pragma once

#include "core/print/pageflow.h"
#include "core/print/pagelayout.h"
#include "core/print/rankingfont.h" // rankingFont

#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRawFont>

#include <functional>

class QPainter;
class QPaintDevice;

// The vertical measures of a font on a paint device, in its units.
LineMetrics lineMetrics(const QFont &font, const QPaintDevice *device);

// Paints page lines (see pagelayout.h) with a painter that has begun on a
// paged device (a printer or a PDF writer), top to bottom from the top of
// the printable area, lines that no longer fit continuing on the next page.
// An entry's continuation lines (PageLine::continuesEntry) are kept on the
// page of its first line: when they do not all fit there, the whole entry
// starts the next page (unless it is taller than a page).
//
// The painter only draws; turning the page is the device's (newPage), so
// that a printer and a PDF writer both use it. It needs a QGuiApplication
// (fonts), not a window.
class PagePainter {
public:
    // unitsPerMm: device units per millimetre; pageHeightUnits: height of the
    // printable area in device units; newPage: starts the next page, false
    // when the device cannot.
    PagePainter(QPainter &painter, double unitsPerMm, double pageHeightUnits,
                std::function<bool()> newPage);

    // Paints the lines after those painted so far. With draw false nothing
    // is drawn and no page is turned, but the pages are counted as if they
    // were (page() and top() move on): a first pass tells on which page
    // each part of a document will start. False when a page could not be
    // turned.
    bool paint(const QList<PageLine> &lines, bool draw = true);

    // Makes the next line start a new page, unless nothing has been painted
    // on the current one yet. False when the page could not be turned.
    bool breakPage(bool draw = true);

    // Draws one line with its top at topMm from the top of the painter's
    // area, its items at their xMm, whatever was painted before: for pages
    // whose parts stand at fixed places (cards, labels). Turns no page and
    // moves neither page() nor the next line of paint().
    void paintLineAt(const PageLine &line, double topMm);

    // A text of its own at a fixed place, for paintTextsAt.
    struct PlacedText {
        double xMm = 0.0;
        double topMm = 0.0; // top of its line
        int fontSizePt = 12;
        QString text;
    };
    // Draws texts at fixed places, as paintLineAt would draw each one, but
    // the plain characters of all the texts of one size go out as one run
    // of glyphs: a page of many small texts (cards, labels) paints fast.
    void paintTextsAt(const QList<PlacedText> &texts);

    // The page being painted, from 1.
    int page() const { return m_flow.page(); }
    // Goes back to the top of page 1 (after a counting pass).
    void restart();

private:
    struct SizeSetup {
        QFont font;
        QRawFont raw;       // the font's own glyphs, for whole lines at once
        double pitch = 0.0; // the layout's character width, in device units
        LineMetrics metrics;
        QHash<char16_t, quint32> glyphs; // character -> glyph (0: not plain)
    };

    SizeSetup &setupFor(int fontSizePt);
    quint32 plainGlyph(SizeSetup &setup, QChar c);
    bool appendPlainText(const QString &text, double x, double baseline, SizeSetup &setup);
    bool turnPage(bool draw);
    void drawLine(const PageLine &line, SizeSetup &setup, double baseline);

    QPainter &m_painter;
    double m_unitsPerMm;
    std::function<bool()> m_newPage;
    QMap<int, SizeSetup> m_sizes;
    int m_fontSize = -1;
    PageFlow m_flow;
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
};
