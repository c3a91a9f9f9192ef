/*
 * Decides page breaks by looking ahead over an entry's continuation lines.
 */
#include "core/print/pageflow.h"

bool PageFlow::needsNewPage(const QList<PageLine> &lines, qsizetype index,
                            const LineMetrics &metrics) const
{
    // The continuation lines have the size of the first one.
    double needed = metrics.height;
    if (!lines.at(index).continuesEntry) {
        qsizetype more = 0;
        while (index + more + 1 < lines.size() && lines.at(index + more + 1).continuesEntry)
            ++more;
        // Height 5 and spacing 6 with two continuation lines give 2 * 6 + 5 = 17.
        const double entryHeight = more * metrics.lineSpacing + metrics.height;
        if (entryHeight <= m_pageHeight)
            needed = entryHeight;
    }
    // At the top of a page the answer is false, so even a line taller than the page gets placed.
    return m_top > 0.0 && m_top + needed > m_pageHeight;
}
