#include "core/category/commands/reorderrows.h"

#include "core/rows/gridmodel.h"

#include <utility>

ReorderRows::ReorderRows(GridModel &rows, std::vector<int> order)
    : QUndoCommand(QStringLiteral("Tri\nle tri"))
    , m_rows(rows)
    , m_order(std::move(order))
{
}

void ReorderRows::redo()
{
    if (!m_order.empty())
        m_rows.permute(m_order);
    QUndoCommand::redo();
}

void ReorderRows::undo()
{
    QUndoCommand::undo();
    if (m_order.empty())
        return;
    // The inverse order: the row now at i goes back to where it came from.
    std::vector<int> back(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        back[static_cast<size_t>(m_order[i])] = static_cast<int>(i);
    m_rows.permute(back);
}
