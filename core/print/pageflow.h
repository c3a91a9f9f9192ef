#pragma once

#include "core/print/pagelayout.h"

#include <QList>

// The vertical measures of the page font at one size, in device units.
struct LineMetrics {
    double height = 0.0;      // a line's own height
    double ascent = 0.0;      // from a line's top to its baseline
    double lineSpacing = 0.0; // from a line's top to the next line's top
};

// Where page lines (see pagelayout.h) go, top to bottom from the top of the
// printable area: a line that no longer fits goes on at the top of the next
// page, and so does an entry whose continuation lines no longer fit with
// its first line (unless the entry is taller than a whole page). Both ways
// of making pages (the painter, pagepainter.h, and the PDF written directly,
// textpdf.h) place their lines by it, so that they break pages alike.
class PageFlow {
public:
    explicit PageFlow(double pageHeightUnits) : m_pageHeight(pageHeightUnits) {}

    // True when line index of lines, of those metrics, must start a new
    // page (the caller turns the page, then calls newPage()).
    bool needsNewPage(const QList<PageLine> &lines, qsizetype index, const LineMetrics &metrics) const;

    // The top of the next line on the current page.
    double top() const { return m_top; }
    // Something has been placed on the current page.
    bool pageStarted() const { return m_top > 0.0; }
    // The current page, from 1.
    int page() const { return m_page; }

    void advance(double lineSpacing) { m_top += lineSpacing; }
    void newPage()
    {
        m_top = 0.0;
        ++m_page;
    }
    void restart()
    {
        m_top = 0.0;
        m_page = 1;
    }

private:
    double m_pageHeight;
    double m_top = 0.0;
    int m_page = 1;
};
