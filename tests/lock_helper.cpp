// Not a test by itself: a second copy of the program for tst_lock. It locks
// the category file given as its argument and says so on standard output:
//
//   locked            the lock is held; the helper then sleeps until killed
//   refused <text>    someone else holds it; the helper ends with code 1
//
// With "--release" after the path it unlocks and ends at once once it has
// the lock (exit code 0).

#include "core/data/categorylock.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: lock_helper <category file> [--release]\n");
        return 2;
    }
    CategoryLock lock;
    if (!lock.tryLock(QString::fromLocal8Bit(argv[1]))) {
        std::printf("refused %s\n", qPrintable(lock.errorText().replace('\n', ' ')));
        std::fflush(stdout);
        return 1;
    }
    std::printf("locked\n");
    std::fflush(stdout);
    if (argc > 2 && QByteArray(argv[2]) == "--release")
        return 0;
    for (;;)
        ::pause();
}
