#pragma once

#include "core/rows/completion.h"
#include "core/register/registeroverlay.h"
#include "core/register/registersnapshot.h"

#include <functional>
#include <memory>

template <typename T>
class QFutureWatcher;

// The help given while typing into a category, drawn from the year's
// register: the known owners under the name cell (from the second
// character), the known localities under the locality cell, the owner's
// rings under the pigeon cell; and the notes on the row under the cursor.
//
// The open rows are indexed (RegisterOverlay) when first asked about; a
// category of many rows is read on a thread of the pool, so that opening
// it does not wait: until the index is there, no note is given and the
// owners offered are counted from the register alone. answersChanged()
// tells when it is there.
class RegisterTypingHelp : public TypingHelp {
public:
    // Categories of at least this many rows are read on another thread.
    static constexpr int kReadInBackgroundFrom = 2000;

    // snapshot gives the register's snapshot of the moment (never null);
    // category is the open category's index (0 to 23); rows from
    // readInBackgroundFrom on are read on another thread.
    RegisterTypingHelp(std::function<RegisterSnapshotPtr()> snapshot, int category,
                       int readInBackgroundFrom = kReadInBackgroundFrom);
    ~RegisterTypingHelp() override;

    // The racing season the rings' years are checked against for the
    // category's age class (showsettings::seasonFor); 0, the default: not checked.
    void setSeason(int season) { m_season = season; }

    QList<Completion> complete(const GridModel &rows, int row, int column) const override;
    QString remark(const GridModel &rows, int row, bool *mark) const override;

    // Whether the open rows are indexed, as far as the last question saw
    // (false while they are read on another thread).
    bool rowsIndexed() const { return m_indexed; }

private:
    using OverlayPtr = std::shared_ptr<RegisterOverlay>;
    // The open rows as the register's queries count them, brought up to
    // date from the rows' changes when asked: a keystroke reads one row
    // again, a sort or its undo only renumbers them. Null while they are
    // being read on another thread.
    const RegisterOverlay *overlay(const GridModel &rows) const;
    void startReading(const GridModel &rows) const;
    void readingDone() const;
    void stopReading() const;

    std::function<RegisterSnapshotPtr()> m_snapshot;
    int m_category;
    int m_backgroundFrom;
    int m_season = 0;
    mutable RegisterOverlay m_overlay;
    mutable bool m_indexed = false;
    // The reading under way: its result, the rows and the change count it
    // was read at.
    mutable std::unique_ptr<QFutureWatcher<OverlayPtr>> m_reading;
    mutable const GridModel *m_readingOf = nullptr;
    mutable quint64 m_readingAt = 0;
    mutable std::shared_ptr<std::atomic<bool>> m_stop;
};
