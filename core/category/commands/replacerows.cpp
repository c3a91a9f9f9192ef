/*
 * Swaps one run of rows for another; the size of the list being taken out tells how many rows to
 * remove.
 */
#include "core/category/commands/replacerows.h"

#include "core/rows/gridmodel.h"

#include <utility>

ReplaceRows::ReplaceRows(GridModel &rows, int row, std::vector<GridRow> before, std::vector<GridRow> after,
                         const QString &text, QUndoCommand *parent)
    : QUndoCommand(text, parent)
    , m_rows(rows)
    , m_row(row)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
}

void ReplaceRows::redo()
{
    m_rows.replaceRows(m_row, static_cast<int>(m_before.size()), m_after);
    QUndoCommand::redo();
}

void ReplaceRows::undo()
{
    // Children go first: their row numbers count the rows as this replacement left them.
    QUndoCommand::undo();
    m_rows.replaceRows(m_row, static_cast<int>(m_after.size()), m_before);
}
