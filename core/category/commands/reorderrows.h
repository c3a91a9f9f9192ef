#pragma once

#include <QUndoCommand>

#include <vector>

class GridModel;

// The data rows reordered by a permutation: row i (0-based) becomes the old
// row order[i]; undone, each row goes back where it came from. A sort is
// one («Tri»), with the blank rows it drops and adds as children, done
// after the reordering and undone before it. An empty order moves nothing.
class ReorderRows : public QUndoCommand {
public:
    ReorderRows(GridModel &rows, std::vector<int> order);

    void redo() override;
    void undo() override;

private:
    GridModel &m_rows;
    std::vector<int> m_order;
};
