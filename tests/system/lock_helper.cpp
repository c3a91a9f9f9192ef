// Not a test by itself: a second copy of the program for tst_lock. It locks
// the category file given as its argument and says so on standard output:
//
//   locked            the lock is held; the helper then sleeps until killed
//   refused <text>    someone else holds it; the helper ends with code 1
//
// Without arguments it ends at once (a process id that is free again).
// With "--at <ms since the epoch>" after the path it waits for that moment
// before it tries, so that several helpers try at once.

#include "core/data/categorylock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lock_helper <category file> [--at <ms since the epoch>]\n");
        return 2;
    }
    if (argc > 3 && QByteArray(argv[2]) == "--at") {
        const qint64 at = QByteArray(argv[3]).toLongLong();
        for (qint64 left; (left = at - QDateTime::currentMSecsSinceEpoch()) > 0;)
            QThread::msleep(static_cast<unsigned long>(left));
    }
    CategoryLock lock;
    if (!lock.tryLock(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused %s\n", lock.errorText().replace(QLatin1Char('\n'), QLatin1Char(' ')).toUtf8().constData());
        std::fflush(stdout);
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(3600);
}
