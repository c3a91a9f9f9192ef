#pragma once

#include "core/rows/gridmodel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUndoStack>

#include <optional>
#include <utility>
#include <vector>

struct Harmonisation;

// The rows of an open category and their undo stack. Every change to the
// rows is made here as one command on the stack (core/category/commands/,
// one kind of edit each): typing into a cell, the cells a row command sets,
// a sort, the spellings harmonised, another station's entries added. So
// "Annuler" and "Rétablir" take each back and do it again, their menu
// entries named for the step (QUndoStack::createUndoAction), and the rows
// tell every change once, done or undone, through one stream: GridModel's
// signals and its log of changes (RowChange), which the grid, the register's
// overlay and the marks follow, and rowsChanged(), which the journal
// follows.
//
// Rows are counted as the grid counts them: row 0 is the header row, data
// rows are 1 to rows().Rows() - 1.
class CategoryDocument : public QObject {
    Q_OBJECT
public:
    CategoryDocument();
    ~CategoryDocument() override;

    GridModel &rows() { return m_rows; }
    const GridModel &rows() const { return m_rows; }
    QUndoStack *undoStack() { return &m_undo; }

    // The rows as loaded from the file: the stack emptied, and clean.
    void setLoaded(std::vector<GridRow> rows) { setRowsAnew(std::move(rows), true); }
    // Rows that are not the file's (a journal taken back): the stack
    // emptied, never clean until they are stored.
    void setUnstored(std::vector<GridRow> rows) { setRowsAnew(std::move(rows), false); }
    // The rows are what the file holds now: the stack's clean state.
    void setStored();

    // True when the rows are not what was loaded or last stored: the stack
    // is away from its clean state. A step that changes nothing the file
    // holds (a ranking that moved nothing, blank rows added at the end)
    // takes the clean state along, done or undone. Rows changed straight on
    // the model, by no command (tests), count as changed until the next
    // store. The stack's steps are done and undone through push(), undo()
    // and redo() here: one done by the stack's own slots counts so too.
    bool hasUnstoredChanges() const { return !m_undo.isClean() || m_editedOutside; }

    // The sort of Category::sortBy: one step («Tri»).
    void sortBy(int column);
    // Typing (Category::typeCharacter, eraseCharacter, growRows): the
    // characters typed into one cell one after the other, and the blank
    // rows Enter adds after them, are one step («Saisie»).
    bool typeCharacter(int row, int column, unsigned char code);
    void eraseCharacter(int row, int column);
    void growRows(int rows);
    // The row commands: each one step.
    void clearCells(int first, int last, int column);
    void setCells(int row, const QList<std::pair<int, QString>> &cells, const QString &step);
    void addRow();
    void pasteOwner(int first, int last, const QString &name, const QString &locality);
    int harmonise(const Harmonisation &harmonisation);
    // Entries of another station's file appended after the last row with
    // text, as one step; returns the first row added.
    int addTheirEntries(std::vector<GridRow> entries);

    bool undo();
    bool redo();
    bool canUndo() const { return m_undo.canUndo(); }
    bool canRedo() const { return m_undo.canRedo(); }

signals:
    // Every change to what the rows hold: {first, last} the data rows
    // edited in place, {0, 0} when rows moved, came or went.
    void rowsChanged(int first, int last);
    // An undo or a redo brought the rows back to the state they were loaded
    // or last stored in (hasUnstoredChanges() false again).
    void backToStored();

private:
    // The rows first to last as they are now (clamped to the data rows).
    std::vector<GridRow> rowsCopy(int first, int last) const;
    // A step of its own; a typing step goes on no more.
    void push(QUndoCommand *command);
    // A keystroke or blank rows added, joining the typing step under way
    // when `joins`; the step then types into cell {row, col} (row 0: none).
    void pushTyping(QUndoCommand *command, int row, int col);

    // Every row replaced, the stack emptied: clean when they are the file's.
    void setRowsAnew(std::vector<GridRow> rows, bool stored);
    // An undo (back) or a redo, false when there is none.
    bool step(bool back);
    // The stack's index moved to index (a step done or undone).
    void stepped(int index);
    // The stack emptied or made clean: its index and the rows' generation
    // there are the ones steps are measured from.
    void reset();

    struct TypedCell {
        int row = 0; // 0: blank rows added only
        int col = -1;
    };

    GridModel m_rows;
    QUndoStack m_undo;
    // The stack's index last seen, and the rows' generation then.
    int m_index = 0;
    quint64 m_indexGeneration = 0;
    bool m_unstored = false; // hasUnstoredChanges() then
    // The typing step at the top of the stack that more keystrokes join:
    // none once anything else is done, undone or done again.
    std::optional<TypedCell> m_typing;
    bool m_pushingTyping = false;
    bool m_resetting = false; // the stack being emptied
    int m_applying = 0;       // a step being done or undone from here
    bool m_editedOutside = false;
};
