#include "core/register/yearregister.h"

#include "core/platform/allocator.h"
#include "core/register/registerbuilder.h"
#include "core/threads/backgroundwork.h"

#include <QPointer>
#include <QTimer>

#include <condition_variable>
#include <mutex>

// The builds run on the pool of background work, one at a time: a year
// asked for (or a refresh) while one runs is built by that same piece of
// work once it is done; nothing waits on a thread between builds.
struct YearRegister::Worker {
    std::mutex mutex;
    std::condition_variable idle;
    // What is asked for; guarded by mutex.
    QString year;
    QString folder;
    bool asked = false;
    bool busy = false; // a piece of work builds, or is about to
    bool stop = false;
    RegisterSnapshotPtr snapshot = std::make_shared<const RegisterSnapshot>();
    QStringList unreadable;
    std::unique_ptr<RegisterBuilder> builder; // used by the one running build alone
};

YearRegister::YearRegister(const QString &cacheFolder, QObject *parent)
    : QObject(parent), m_worker(std::make_unique<Worker>())
{
    m_worker->builder = std::make_unique<RegisterBuilder>(cacheFolder);
}

YearRegister::~YearRegister()
{
    // The build under way ends first (it reads files; it is not cut short).
    std::unique_lock<std::mutex> lock(m_worker->mutex);
    m_worker->stop = true;
    m_worker->idle.wait(lock, [this] { return !m_worker->busy; });
}

void YearRegister::ask(bool newYear, const QString &year, const QString &yearFolder)
{
    Worker *w = m_worker.get();
    {
        std::lock_guard<std::mutex> lock(w->mutex);
        if (newYear) {
            w->year = year;
            w->folder = yearFolder;
        }
        w->asked = true;
        if (w->busy || w->stop)
            return; // the running build takes it up when done
        w->busy = true;
    }
    background::run([this] { build(); });
}

void YearRegister::build()
{
    Worker *w = m_worker.get();
    std::unique_lock<std::mutex> lock(w->mutex);
    while (w->asked && !w->stop) {
        const QString year = w->year;
        const QString folder = w->folder;
        w->asked = false;
        lock.unlock();
        bool changed = false;
        RegisterSnapshotPtr made;
        if (!year.isEmpty())
            made = w->builder->build(year, folder, &changed);
        const QStringList unreadable = w->builder->unreadable();
        lock.lock();
        // A snapshot of another year asked for since is left out: the next
        // build brings the right one. One of the same year is taken even
        // when a refresh was asked meanwhile (the builder has moved on to
        // it: the next build may find nothing more to change).
        if (changed && made && year == w->year && folder == w->folder) {
            w->snapshot = std::move(made);
            w->unreadable = unreadable;
            QMetaObject::invokeMethod(this, &YearRegister::snapshotReady, Qt::QueuedConnection);
        }
        // The earlier years kept for the next start, once the snapshot is
        // out; the working room of the build given back.
        lock.unlock();
        made.reset();
        w->builder->saveCache();
        if (changed)
            platform::returnFreedMemory();
        lock.lock();
    }
    w->busy = false;
    w->idle.notify_all();
}

void YearRegister::setYear(const QString &year, const QString &yearFolder)
{
    ask(true, year, yearFolder);
}

void YearRegister::refresh()
{
    ask(false, QString(), QString());
}

void YearRegister::setPolling(int intervalMs)
{
    if (intervalMs <= 0) {
        delete m_poll;
        m_poll = nullptr;
        return;
    }
    if (!m_poll) {
        // The timer is made and connected once; a later call only restarts it with the new
        // interval, so refresh() is not connected twice.
        m_poll = new QTimer(this);
        connect(m_poll, &QTimer::timeout, this, &YearRegister::refresh);
    }
    m_poll->start(intervalMs);
}

RegisterSnapshotPtr YearRegister::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_worker->mutex);
    return m_worker->snapshot;
}

QStringList YearRegister::unreadable() const
{
    std::lock_guard<std::mutex> lock(m_worker->mutex);
    return m_worker->unreadable;
}

void YearRegister::waitForIdle()
{
    std::unique_lock<std::mutex> lock(m_worker->mutex);
    m_worker->idle.wait(lock, [this] { return !m_worker->busy; });
}
