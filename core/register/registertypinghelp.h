#pragma once

#include "core/rows/completion.h"
#include "core/register/registeroverlay.h"
#include "core/register/registersnapshot.h"

#include <functional>

// The help given while typing into a category, drawn from the year's
// register: the known owners under the name cell (from the second
// character), the known localities under the locality cell, the owner's
// rings under the pigeon cell; and the notes on the row under the cursor.
class RegisterTypingHelp : public TypingHelp {
public:
    // snapshot gives the register's snapshot of the moment (never null);
    // category is the open category's index (0 to 23).
    RegisterTypingHelp(std::function<RegisterSnapshotPtr()> snapshot, int category);

    // The racing season the rings' years are checked against for the
    // category's age class (showsettings::seasonFor); 0, the default: not checked.
    void setSeason(int season) { m_season = season; }

    QList<Completion> complete(const GridModel &rows, int row, int column) const override;
    QString remark(const GridModel &rows, int row, bool *mark) const override;

private:
    // The open rows as the register's queries count them, brought up to
    // date from the rows' changes when asked: a keystroke reads one row
    // again, a sort or its undo only renumbers them.
    const RegisterOverlay &overlay(const GridModel &rows) const;

    std::function<RegisterSnapshotPtr()> m_snapshot;
    int m_category;
    int m_season = 0;
    mutable RegisterOverlay m_overlay;
};
