#include "core/rows/rowmarker.h"

#include "core/rows/completion.h"
#include "core/rows/gridmodel.h"

#include <algorithm>

RowMarker::RowMarker(GridModel &rows)
    : m_rows(rows)
{
}

void RowMarker::setHelp(const TypingHelp *help)
{
    m_help = help;
    m_valid = false;
}

int RowMarker::refresh(int first, int last, int most)
{
    if (!m_valid || m_generation != m_rows.generation() || m_rowCount != m_rows.Rows()) {
        // The rows or the help changed: what was asked says nothing now.
        // The notes on the model stay until the rows in sight are asked
        // again below, so that a mark does not blink while typing.
        m_asked.clear();
        m_notes.clear();
        m_valid = true;
        m_generation = m_rows.generation();
        m_rowCount = m_rows.Rows();
    }
    first = std::max(first, 1);
    last = std::min(last, m_rows.Rows() - 1);
    int asked = 0;
    if (m_help) {
        for (int row = first; row <= last && asked < most; ++row) {
            if (m_asked.contains(row))
                continue;
            m_asked.insert(row);
            ++asked;
            bool mark = false;
            const QString text = m_help->remark(m_rows, row, &mark);
            if (mark)
                m_notes.insert(row, text);
        }
    }
    m_rows.setRowNotes(m_notes);
    return asked;
}
