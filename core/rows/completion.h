#pragma once

#include "core/rows/gridmodel.h"

#include <QList>
#include <QString>

#include <functional>

#include <utility>

// A line offered under a cell while its text is typed: what the list shows
// ("Nom — Localité"), the cells that accepting it writes into the row, and
// the column the cursor goes to then.
struct Completion {
    QString shown;
    QList<std::pair<int, QString>> cells;
    int nextColumn = -1;
};

// Where the lines offered while typing come from (the register of the
// year's exhibitors and pigeons), and what is said about a row while the
// cursor is on it. Asked on the window's thread; answers at once.
class TypingHelp {
public:
    virtual ~TypingHelp() = default;
    // The lines for what row holds in column (at most 8; none when there is
    // nothing to offer).
    virtual QList<Completion> complete(const GridModel &rows, int row, int column) const = 0;
    // What the status line says about row: a ring or a card number already
    // entered, an exhibitor close to a known one. Empty: nothing. *mark tells
    // whether the row is to be marked in the grid.
    virtual QString remark(const GridModel &rows, int row, bool *mark) const = 0;

    // Set by the window: called on its thread when answers given before
    // may have changed while the rows did not (what the help knows of the
    // rows, made on another thread, is ready), so that it asks again.
    std::function<void()> answersChanged;
};
