/*
 * Keeps a whole copy of the typed row before and after, and the grid's row count before and after,
 * so that a run of keystrokes folds into one step by moving only the "after" side forward.
 */
#include "core/category/commands/celltyping.h"

#include "core/rows/gridmodel.h"

#include <utility>

namespace {
const char *const kText = "Saisie\nla saisie";
}

CellTyping::CellTyping(GridModel &rows, int row, int col, GridRow before, GridRow after, bool joins)
    : QUndoCommand(QString::fromUtf8(kText))
    , m_rows(rows)
    , m_row(row)
    , m_col(col)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_joins(joins)
{
}

CellTyping::CellTyping(GridModel &rows, int from, int to, bool joins)
    : QUndoCommand(QString::fromUtf8(kText))
    , m_rows(rows)
    , m_rowsFrom(from)
    , m_rowsTo(to)
    , m_joins(joins)
{
}

bool CellTyping::mergeWith(const QUndoCommand *other)
{
    const auto *next = dynamic_cast<const CellTyping *>(other);
    if (!next || !next->m_joins)
        return false;
    if (next->m_row > 0) {
        // Characters go on in the cell this step types into, none other.
        if (next->m_row != m_row || next->m_col != m_col)
            return false;
        // m_before stays the row from ahead of the first keystroke, so one undo takes back the
        // whole run.
        m_after = next->m_after;
    }
    if (next->m_rowsTo > next->m_rowsFrom) {
        // The first start is kept: 5 to 6, then 6 to 7, merge into 5 to 7.
        if (m_rowsTo == m_rowsFrom)
            m_rowsFrom = next->m_rowsFrom;
        m_rowsTo = next->m_rowsTo;
    }
    return true;
}

void CellTyping::redo()
{
    if (m_row > 0)
        m_rows.replaceRows(m_row, 1, {m_after});
    if (m_rowsTo > m_rowsFrom)
        m_rows.setRows(m_rowsTo);
}

void CellTyping::undo()
{
    // The reverse of redo: added rows go first, then the typed row is restored.
    if (m_rowsTo > m_rowsFrom)
        m_rows.setRows(m_rowsFrom);
    if (m_row > 0)
        m_rows.replaceRows(m_row, 1, {m_before});
}
