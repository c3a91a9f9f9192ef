#pragma once

#include "core/rows/completion.h"
#include "core/register/registersnapshot.h"

#include <functional>
#include <memory>

class RegisterOverlay;

// The help given while typing into a category, drawn from the year's
// register: the known owners under the name cell (from the second
// character), the known localities under the locality cell, the owner's
// rings under the pigeon cell; and the notes on the row under the cursor.
class RegisterTypingHelp : public TypingHelp {
public:
    // snapshot gives the register's snapshot of the moment (never null);
    // category is the open category's index (0 to 23).
    RegisterTypingHelp(std::function<RegisterSnapshotPtr()> snapshot, int category);

    QList<Completion> complete(const GridModel &rows, int row, int column) const override;
    QString remark(const GridModel &rows, int row, bool *mark) const override;

private:
    std::function<RegisterSnapshotPtr()> m_snapshot;
    int m_category;
    // The open rows as the notes count them, made again only when the rows
    // changed: moving the cursor over an unchanged grid of many rows must
    // not index them all at each row.
    mutable std::shared_ptr<const RegisterOverlay> m_open;
    mutable const GridModel *m_openRows = nullptr;
    mutable quint64 m_openGeneration = 0;
    mutable int m_openCount = -1;
};
