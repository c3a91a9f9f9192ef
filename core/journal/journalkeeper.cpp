#include "core/journal/journalkeeper.h"

#include "core/rows/gridmodel.h"

#include <algorithm>

namespace {
// The wait after a change before the rows are written.
constexpr int kDelayMs = 1000;
// Rows copied per turn of the event loop: about a millisecond's work.
constexpr size_t kSliceRows = 32768;
// The wait before a failed write is tried again without a change.
constexpr int kRetryMs = 5000;
} // namespace

JournalKeeper::JournalKeeper(GridModel &rows, const QString &journalPath, const QString &categoryPath,
                             const QString &caption)
    : m_rows(rows)
    , m_path(journalPath)
    , m_categoryPath(categoryPath)
    , m_caption(caption)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &JournalKeeper::writeSoon);
    m_thread = std::thread([this] { run(); });
}

JournalKeeper::~JournalKeeper()
{
    {
        // A write planned is still made: the thread ends once idle.
        std::unique_lock lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void JournalKeeper::setBase(qint64 size, const QByteArray &recordBytes, const QByteArray &knownHash)
{
    m_baseSize = size;
    m_baseBytes = recordBytes;
    m_baseKnownHash = knownHash;
}

void JournalKeeper::rowsChanged(int first, int last)
{
    if (m_copy) {
        // Cells edited in place during the copy: those rows are copied again
        // at its end. Rows moved, added or removed, or a wide edit: the copy
        // is dropped and made again later.
        if (first < 1 || last - first >= int(kSliceRows)) {
            dropCopy();
        } else {
            m_editFirst = m_editFirst ? std::min(m_editFirst, first) : first;
            m_editLast = std::max(m_editLast, last);
            if (m_editLast - m_editFirst >= int(kSliceRows))
                dropCopy();
        }
    }
    if (!m_timer.isActive())
        m_timer.start(std::max<qint64>(kDelayMs, 3 * m_lastWriteMs.load()));
}

void JournalKeeper::writeSoon()
{
    if (needsJournal && !needsJournal())
        return;
    m_copy = makeJob(false);
    m_copy->snapshot.rows.reserve(m_rows.dataRows().size());
    m_copied = 0;
    m_editFirst = m_editLast = 0;
    copySlice(++m_copyNumber);
}

void JournalKeeper::copySlice(quint64 copy)
{
    if (!m_copy || copy != m_copyNumber)
        return; // dropped since
    const std::vector<GridRow> &rows = m_rows.dataRows();
    std::vector<GridRow> &copied = m_copy->snapshot.rows;
    // Blank rows taken off the end meanwhile leave less to copy.
    const size_t from = std::min(m_copied, rows.size());
    const size_t end = std::min(rows.size(), from + kSliceRows);
    copied.insert(copied.end(), rows.begin() + qsizetype(from), rows.begin() + qsizetype(end));
    m_copied = end;
    if (m_copied < rows.size()) {
        QTimer::singleShot(0, this, [this, copy] { copySlice(copy); });
        return;
    }
    // The rows edited since they were copied, as they are now.
    for (int r = m_editFirst; r >= 1 && r <= m_editLast; ++r) {
        const size_t i = size_t(r - 1);
        if (i < copied.size() && i < rows.size())
            copied[i] = rows[i];
    }
    post(std::move(*m_copy));
    m_copy.reset();
}

void JournalKeeper::dropCopy()
{
    m_copy.reset();
    ++m_copyNumber;
}

JournalKeeper::Job JournalKeeper::makeJob(bool withRows) const
{
    Job job;
    job.snapshot.categoryPath = m_categoryPath;
    job.snapshot.caption = m_caption;
    job.snapshot.written = QDateTime::currentDateTime();
    job.snapshot.baseSize = m_baseSize;
    // Every row: the thread leaves out those without text.
    if (withRows)
        job.snapshot.rows = m_rows.dataRows();
    job.baseBytes = m_baseBytes;
    job.baseHash = m_baseKnownHash;
    return job;
}

void JournalKeeper::post(Job job)
{
    {
        std::unique_lock lock(m_mutex);
        m_pending = std::move(job);
    }
    m_wake.notify_all();
}

void JournalKeeper::waitIdle(std::unique_lock<std::mutex> &lock)
{
    m_idle.wait(lock, [this] { return !m_busy && !m_pending; });
}

bool JournalKeeper::flushNow(QString *error)
{
    m_timer.stop();
    dropCopy();
    post(makeJob(true));
    std::unique_lock lock(m_mutex);
    waitIdle(lock);
    *error = m_lastError;
    return m_lastError.isEmpty();
}

bool JournalKeeper::discard(QString *error)
{
    m_timer.stop();
    dropCopy();
    std::unique_lock lock(m_mutex);
    m_pending.reset();
    waitIdle(lock);
    return journal::remove(m_path, error);
}

QString JournalKeeper::lastError() const
{
    std::unique_lock lock(m_mutex);
    return m_lastError;
}

QDateTime JournalKeeper::lastGoodWrite() const
{
    std::unique_lock lock(m_mutex);
    return m_lastGoodWrite;
}

int JournalKeeper::writes() const
{
    std::unique_lock lock(m_mutex);
    return m_writes;
}

void JournalKeeper::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending.has_value(); });
        if (!m_pending) {
            if (m_stop)
                return;
            continue;
        }
        Job job = std::move(*m_pending);
        m_pending.reset();
        m_busy = true;
        lock.unlock();

        QElapsedTimer clock;
        clock.start();
        std::vector<GridRow> &rows = job.snapshot.rows;
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](const GridRow &r) { return !GridModel::hasText(r); }),
                   rows.end());
        // The base is hashed once, not at every write.
        if (!job.baseHash.isEmpty()) {
            m_baseHash = job.baseHash;
            m_hashedBase = QByteArray();
        } else if (m_baseHash.isEmpty() || m_hashedBase.isNull()
                   || m_hashedBase.constData() != job.baseBytes.constData()
                   || m_hashedBase.size() != job.baseBytes.size()) {
            m_baseHash = journal::hashOf(job.baseBytes);
            m_hashedBase = job.baseBytes;
        }
        job.snapshot.baseHash = m_baseHash;
        QString error;
        const bool ok = journal::writeDurably(m_path, journal::encode(job.snapshot), &error);
        const QDateTime written = job.snapshot.written;
        job = Job(); // the rows let go here, not under the lock

        lock.lock();
        const bool wasFailing = !m_lastError.isEmpty();
        m_lastError = ok ? QString() : error;
        m_writes += ok ? 1 : 0;
        if (ok)
            m_lastGoodWrite = written;
        // A failed write is tried again a while later, typing or not (a
        // disk that was full may have room again).
        if (!ok)
            QMetaObject::invokeMethod(
                this, [this] { if (!m_timer.isActive()) m_timer.start(kRetryMs); }, Qt::QueuedConnection);
        // Told to the window's thread once per change of state.
        if (!ok && !wasFailing)
            QMetaObject::invokeMethod(this, [this, error] { emit writeFailed(error); }, Qt::QueuedConnection);
        else if (ok && wasFailing)
            QMetaObject::invokeMethod(this, [this] { emit writeRecovered(); }, Qt::QueuedConnection);
        m_lastWriteMs = clock.elapsed();
        m_busy = false;
        m_idle.notify_all();
    }
}
