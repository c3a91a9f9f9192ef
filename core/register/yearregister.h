#pragma once

#include "core/register/registersnapshot.h"

#include <QObject>
#include <QString>

#include <memory>

class QTimer;

// The register of the working year, kept current on the pool of background
// work (one build at a time) so that neither the start window nor typing waits for it. The object lives
// in the GUI thread; snapshot() can be asked at any time (an empty snapshot
// while the first build runs) and snapshotReady() tells, in the thread of
// this object, that a newer one is there.
//
// A build reads only what changed since the previous one (registerbuilder.h):
// refresh() after this program stored a category, or from time to time
// (setPolling) to notice another station's stores.
class YearRegister : public QObject {
    Q_OBJECT
public:
    // cacheFolder: where the earlier years are kept once read, for the next
    // start (registercache.h); empty: they are read at every start.
    explicit YearRegister(const QString &cacheFolder = QString(), QObject *parent = nullptr);
    // Waits for a build under way to end.
    ~YearRegister() override;

    // The working year and its folder: a build starts on the pool.
    void setYear(const QString &year, const QString &yearFolder);
    // Looks again at the files of the year (size and time of change) on the
    // pool and builds a new snapshot when one changed.
    void refresh();
    // Calls refresh() every intervalMs milliseconds; 0 stops it.
    void setPolling(int intervalMs);

    // The newest snapshot; never null.
    RegisterSnapshotPtr snapshot() const;
    // French lines naming the files the last build could not read.
    QStringList unreadable() const;

    // Blocks until no build is asked for or running (tests, benchmarks).
    void waitForIdle();

signals:
    void snapshotReady();

private:
    // Asks for a build (of another year when newYear), started on the pool
    // unless one runs, which then takes it up.
    void ask(bool newYear, const QString &year, const QString &yearFolder);
    // The builds asked for, one after the other, on a thread of the pool.
    void build();

    struct Worker;
    std::unique_ptr<Worker> m_worker;
    QTimer *m_poll = nullptr;
};
