#include "core/threads/backgroundwork.h"

#include <QtTest>

#include <atomic>
#include <stdexcept>

// The one pool of background work: work that waits on work never holds it
// up, a Task borrowing the caller's data is waited for however its scope
// ends, and an exception of the work reaches whoever asks for its result.
class TestBackgroundWork : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { background::pool().setMaxThreadCount(QThread::idealThreadCount()); }
    void workWaitingOnWorkWithEveryThreadBusy();
    void taskWaitedForAtScopeExit();
    void exceptionGivenToTheAsker();
};

// Every thread of the pool busy with work that waits for more work: each
// lends its place while it waits, without which the work waited for would
// never start.
void TestBackgroundWork::workWaitingOnWorkWithEveryThreadBusy()
{
    const int threads = 2;
    background::pool().setMaxThreadCount(threads);
    QList<QFuture<int>> outer;
    for (int i = 0; i < threads; ++i) {
        outer << background::run([i] {
            QThread::msleep(50); // all of them started before any waits
            QFuture<int> inner = background::run([i] { return 20 + i; });
            return background::result(inner) + 1;
        });
    }
    for (int i = 0; i < threads; ++i) {
        QTRY_VERIFY_WITH_TIMEOUT(outer[i].isFinished(), 20000);
        QCOMPARE(outer[i].result(), 21 + i);
    }
}

void TestBackgroundWork::taskWaitedForAtScopeExit()
{
    std::atomic<int> done{0};
    try {
        background::Task<void> task = background::start([&done] {
            QThread::msleep(50);
            done = 1;
        });
        throw std::runtime_error("left early");
    } catch (const std::runtime_error &) {
    }
    // The work touched done before the scope was left.
    QCOMPARE(done.load(), 1);
}

void TestBackgroundWork::exceptionGivenToTheAsker()
{
    background::Task<int> task = background::start([]() -> int { throw std::runtime_error("plus de mémoire"); });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, task.get());
}

QTEST_GUILESS_MAIN(TestBackgroundWork)
#include "tst_backgroundwork.moc"
