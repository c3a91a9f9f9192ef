/*
 * Keeps two stacks of steps, one that can be undone and one that can be redone, and moves a step
 * between them as its changes are applied to the grid backwards or forwards. Recording fills the
 * open step on the first stack and empties the second. Changes name rows by position only, so they
 * fit only rows standing exactly as the neighbouring step left them.
 */
#include "core/category/edithistory.h"

#include "core/rows/gridmodel.h"

#include <utility>

namespace {

void apply(GridModel &rows, const EditHistory::Change &change, bool forward)
{
    if (const auto *r = std::get_if<EditHistory::Replace>(&change)) {
        const std::vector<GridRow> &from = forward ? r->before : r->after;
        const std::vector<GridRow> &to = forward ? r->after : r->before;
        rows.replaceRows(r->row, static_cast<int>(from.size()), to);
        return;
    }
    const std::vector<int> &order = std::get<EditHistory::Reorder>(change).order;
    if (forward) {
        rows.permute(order);
        return;
    }
    // The inverse order: the row now at i goes back to where it came from.
    std::vector<int> back(order.size());
    // With order {2, 0, 1}, back becomes {1, 2, 0}. Each value serves as an index, so order must
    // hold 0 to size - 1 once each.
    for (size_t i = 0; i < order.size(); ++i)
        back[static_cast<size_t>(order[i])] = static_cast<int>(i);
    rows.permute(back);
}

} // namespace

void EditHistory::dropEmpty()
{
    if (!m_done.empty() && m_done.back().changes.empty())
        m_done.pop_back();
}

void EditHistory::begin(int typedRow, int typedCol)
{
    dropEmpty();
    m_done.push_back(Step{{}, typedRow, typedCol});
    m_open = true;
}

bool EditHistory::continuesTyping(int row, int col) const
{
    return m_open && !m_done.empty() && m_done.back().typedRow == row && m_done.back().typedCol == col
        && row > 0;
}

void EditHistory::record(Change change)
{
    if (!m_open)
        begin();
    // Undone steps describe rows as they were before this change and would no longer fit.
    m_undone.clear();
    Step &step = m_done.back();
    // Typing into one cell: the step keeps the row as it was before the
    // first character and as it is after the last.
    if (auto *now = std::get_if<Replace>(&change); now && !step.changes.empty()) {
        // Equal row counts are required, so a change that adds rows stays separate within the
        // step.
        if (auto *last = std::get_if<Replace>(&step.changes.back());
            last && last->row == now->row && last->after.size() == now->before.size()
            && now->before.size() == now->after.size() && step.typedRow > 0) {
            last->after = std::move(now->after);
            return;
        }
    }
    step.changes.push_back(std::move(change));
}

bool EditHistory::undo(GridModel &rows)
{
    close();
    if (m_done.empty())
        return false;
    Step step = std::move(m_done.back());
    m_done.pop_back();
    // Later changes were recorded over the result of earlier ones, so the last goes back first.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it)
        apply(rows, *it, false);
    m_undone.push_back(std::move(step));
    return true;
}

bool EditHistory::redo(GridModel &rows)
{
    close();
    if (m_undone.empty())
        return false;
    Step step = std::move(m_undone.back());
    m_undone.pop_back();
    for (const Change &c : step.changes)
        apply(rows, c, true);
    m_done.push_back(std::move(step));
    return true;
}

void EditHistory::clear()
{
    m_done.clear();
    m_undone.clear();
    m_open = false;
}
