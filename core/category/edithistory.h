#pragma once

#include "core/rows/gridrow.h"

#include <QString>

#include <variant>
#include <vector>

class GridModel;

// The changes made to the rows of an open category since it was opened, so
// that each can be taken back (Ctrl+Z) and done again (Ctrl+Y). A step is
// what the person sees as one action: the characters typed into one cell,
// a column emptied, a paste, rows added, a sort, a completion accepted. It
// is kept as the rows it replaced and the rows that replaced them, or, for
// a sort, the order the rows were put in, so that undoing gives back the
// very rows (a loaded row stays the record it was read from).
class EditHistory {
public:
    // Data rows from `row` on (1 and up): `before` replaced by `after`.
    struct Replace {
        int row = 0;
        std::vector<GridRow> before;
        std::vector<GridRow> after;
    };
    // The data rows reordered: row i became the old row order[i].
    struct Reorder {
        std::vector<int> order;
    };
    using Change = std::variant<Replace, Reorder>;

    // What a step is, for merging: the characters typed into one cell make
    // one step, whatever their number.
    struct Step {
        std::vector<Change> changes;
        int typedRow = 0; // the cell typed into (0: not typing)
        int typedCol = -1;
    };

    // Opens a step (closing the one open); changes recorded go into it.
    void begin(int typedRow = 0, int typedCol = -1);
    // True when the last step is typing into that cell and nothing came
    // between: the next characters join it.
    bool continuesTyping(int row, int col) const;
    // Adds a change to the step being made (a new step when none is open).
    // The steps that could be done again are dropped.
    void record(Change change);
    // Ends the step being made: the next change opens another.
    void close()
    {
        dropEmpty();
        m_open = false;
    }

    bool canUndo() const { return !m_done.empty(); }
    bool canRedo() const { return !m_undone.empty(); }
    // Takes the last step back on the rows, or does the last step taken
    // back again. False when there is none.
    bool undo(GridModel &rows);
    bool redo(GridModel &rows);
    // Forgets every step (a new loading).
    void clear();

    size_t steps() const { return m_done.size(); }

private:
    // A step left without a change is no step.
    void dropEmpty();

    std::vector<Step> m_done;
    std::vector<Step> m_undone;
    bool m_open = false;
};
