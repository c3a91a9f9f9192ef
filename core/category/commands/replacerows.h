#pragma once

#include "core/rows/gridrow.h"

#include <QUndoCommand>

#include <vector>

class GridModel;

// Data rows replaced: from `row` on (1 and up; the grid's row count to
// append), the rows `before` become the rows `after`, either list possibly
// empty (rows added, rows removed). Undone, the very rows come back: a
// loaded row stays the record it was read from. The edits that rewrite
// cells (a column emptied, a paste, a completion, a cell's text set) are
// made of it, under their own text; so are the blank rows a sort drops and
// adds (children of the sort). Children are done after it and undone
// before it.
class ReplaceRows : public QUndoCommand {
public:
    ReplaceRows(GridModel &rows, int row, std::vector<GridRow> before, std::vector<GridRow> after,
                const QString &text = QString(), QUndoCommand *parent = nullptr);

    void redo() override;
    void undo() override;

protected:
    GridModel &m_rows;
    int m_row;
    std::vector<GridRow> m_before;
    std::vector<GridRow> m_after;
};
