#pragma once

#include "core/print/pageflow.h"
#include "core/print/pagelayout.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class QIODevice;

// Page lines (see pagelayout.h) written as a PDF directly: each line's texts
// as PDF text in the standard fixed-pitch font Courier Bold, whose
// characters are 0.6 em wide like the printout's, in the Windows-1252
// characters of the records (the font's standard encoding, WinAnsi). The
// lines go on the pages as the painter (pagepainter.h) places them: the same
// page flow, the same line metrics, every character at the same place.
//
// It needs no painter and no font file: a page's text is a few bytes per
// item, compressed. Texts holding a character outside Windows-1252 (or one
// the painter would lay out rather than print alone, such as a control
// character or a soft hyphen) cannot be written this way: canWrite tells.
class TextPdf {
public:
    struct Page {
        double widthPt = 0.0;  // the whole sheet
        double heightPt = 0.0;
        double leftPt = 0.0;   // the top left corner of the printable area
        double topPt = 0.0;
        double unitsPerMm = 0.0;  // the units of positions and metrics
        double heightUnits = 0.0; // the printable area's height
    };

    // metrics gives the measures of the font at a size, in the page's units
    // (the painter's, so that lines fall where it puts them).
    TextPdf(QIODevice &device, const Page &page, std::function<LineMetrics(int fontSizePt)> metrics);

    // True when every character of text can be written.
    static bool canWrite(const QString &text);
    static bool canWrite(const QList<PageLine> &lines);

    // The document's title and its creator, before the first line.
    void setInfo(const QString &title, const QString &creator);

    // As PagePainter: writes the lines after those written so far (with
    // draw false, only counts pages), makes the next line start a new
    // page, tells the page, goes back to page 1 after counting.
    bool paint(const QList<PageLine> &lines, bool draw = true);
    bool breakPage(bool draw = true);
    int page() const { return m_flow.page(); }
    void restart() { m_flow.restart(); }

    // The pages written from here on come first in the document, before
    // those written so far: a list of contents can be written last, once
    // the pages it names are known, and still be the first page.
    void putNextPagesFirst() { m_frontFrom = int(m_pageObjects.size()); }

    // The pages of lines that start on a new page, made apart from any
    // document, on any thread: each page's text, compressed, for addPages.
    // metrics holds the measures of every font size the lines use.
    static QList<QByteArray> pagesOf(const QList<PageLine> &lines, const Page &page,
                                     const QMap<int, LineMetrics> &metrics);
    // Adds pages made by pagesOf after those written so far.
    bool addPages(const QList<QByteArray> &pages);

    // Ends the last page and writes the document's index. False when the
    // device refused bytes (then or before).
    bool finish();

private:
    const LineMetrics &metricsFor(int fontSizePt);
    void start();
    void endPage();
    void writePage(const QByteArray &packed);
    bool put(const QByteArray &bytes);
    int newObject();

    QIODevice &m_device;
    Page m_page;
    std::function<LineMetrics(int)> m_metrics;
    QMap<int, LineMetrics> m_sizes;
    PageFlow m_flow;
    QString m_title;
    QString m_creator;
    bool m_started = false;
    bool m_ok = true;
    qint64 m_written = 0;
    QList<qint64> m_offsets;   // per object, from 1
    QList<int> m_pageObjects;  // the page objects, in the order written
    int m_frontFrom = 0;       // the first of them in the document's order
    QByteArray m_content;      // the current page's text
    QByteArray m_out;          // bytes not yet given to the device
};
