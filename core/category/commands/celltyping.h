#pragma once

#include "core/rows/gridrow.h"

#include <QUndoCommand>

class GridModel;

// Typing into one cell: the characters typed and erased there one after the
// other, with the blank rows Enter added after them, make one step
// («Saisie»). Each keystroke is pushed as a command of its own, which the
// stack merges into the step under way (mergeWith) when it joins it: the
// open category says so when nothing else was done since in another cell.
class CellTyping : public QUndoCommand {
public:
    static constexpr int kId = 1;

    // Data row `row`, which was `before`, becomes `after` (one keystroke in
    // column col).
    CellTyping(GridModel &rows, int row, int col, GridRow before, GridRow after, bool joins);
    // Blank rows added at the end, from `from` grid rows to `to` (Enter on
    // the last rows).
    CellTyping(GridModel &rows, int from, int to, bool joins);

    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand *other) override;
    void redo() override;
    void undo() override;

private:
    GridModel &m_rows;
    int m_row = 0; // the data row typed into; 0: blank rows added only
    int m_col = -1;
    GridRow m_before;
    GridRow m_after;
    int m_rowsFrom = 0; // the grid's rows before and after Enter added
    int m_rowsTo = 0;   // some (equal: none added)
    bool m_joins = false;
};
