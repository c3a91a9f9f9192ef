#pragma once

#include "core/journal/journal.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class GridModel;

// Keeps the journal of one open category up to date without making typing
// wait: a change starts a short timer (about a second; longer when the last
// write took long, as for a category of a million rows); when it fires, the
// rows are copied (a row shares its bytes) a slice at a time between
// keystrokes, so that even a million rows never hold a keystroke up for a
// frame, and a thread of its own writes them durably. Rows typed into during
// the copy are copied again at its end; a sort, or rows added or removed,
// drops the copy and starts the timer again. So the journal is never more
// than about two seconds behind the grid.
//
// The keeper writes only while needsJournal() says the rows differ from the
// file; flushNow() writes at once and waits (the end of the program, the end
// of the session, a termination signal); discard() removes the journal once
// the rows are stored.
class JournalKeeper : public QObject {
    Q_OBJECT
public:
    JournalKeeper(GridModel &rows, const QString &journalPath, const QString &categoryPath,
                  const QString &caption);
    ~JournalKeeper() override;

    const QString &path() const { return m_path; }
    const QString &caption() const { return m_caption; }

    // The file state the rows are typed over (after a load or a store), by
    // its bytes; or by its length and SHA-1 alone (knownHash), as a journal
    // taken back gives it, so that the next journal keeps that base.
    void setBase(qint64 size, const QByteArray &recordBytes, const QByteArray &knownHash = QByteArray());
    // Tells whether the rows differ from the file; nothing is written while
    // it answers false. Unset: always.
    std::function<bool()> needsJournal;

    // The rows changed: {first, last} the data rows edited in place, {0, 0}
    // when rows moved, came or went. The owner of the rows tells every
    // change here.
    void rowsChanged(int first, int last);

    // Writes the rows now and waits for the write. False with a French error
    // text when it failed.
    bool flushNow(QString *error);
    // Waits for a write under way, cancels the one planned, and removes the
    // journal. False with a French error text when it could not be removed.
    bool discard(QString *error = nullptr);

    // The last write's failure, empty after a success.
    QString lastError() const;
    // When the last write that succeeded was made (invalid: none yet).
    QDateTime lastGoodWrite() const;
    // How many journals were written (tests, benchmarks).
    int writes() const;
    // Whether rows are being copied for a write (tests).
    bool copying() const { return m_copy.has_value(); }

signals:
    // The journal could not be written (error says why), after it could;
    // or it could again after it could not. Sent on the keeper's thread of
    // the window, once per change of state.
    void writeFailed(const QString &error);
    void writeRecovered();

private:
    struct Job {
        journal::Snapshot snapshot;
        QByteArray baseBytes;
        QByteArray baseHash; // given: not made from baseBytes
    };
    void writeSoon();
    // The journal's header, and all the rows when asked (a write at once).
    Job makeJob(bool withRows) const;
    // The rows of a copy under way, one slice per turn of the event loop.
    void copySlice(quint64 copy);
    void dropCopy();
    void run();
    // Hands a job to the thread (replacing one not yet started).
    void post(Job job);
    // Waits until nothing is planned or under way.
    void waitIdle(std::unique_lock<std::mutex> &lock);

    GridModel &m_rows;
    QString m_path;
    QString m_categoryPath;
    QString m_caption;
    qint64 m_baseSize = 0;
    QByteArray m_baseBytes;
    QByteArray m_baseKnownHash;
    QTimer m_timer;
    // The copy under way (between keystrokes), and which one it is.
    std::optional<Job> m_copy;
    quint64 m_copyNumber = 0;
    size_t m_copied = 0;
    // The data rows edited in place during the copy (0: none).
    int m_editFirst = 0;
    int m_editLast = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<Job> m_pending;
    bool m_busy = false;
    bool m_stop = false;
    QString m_lastError;
    QDateTime m_lastGoodWrite;
    int m_writes = 0;
    std::atomic<qint64> m_lastWriteMs{0};
    // The SHA-1 of the base, made once by the thread.
    QByteArray m_hashedBase;
    QByteArray m_baseHash;
    std::thread m_thread;
};
