// Not a test by itself: the other program of tst_holder. It opens category
// 0 of the folder given as its argument in an entry window, says "held" on
// standard output, and stays open until it is killed.

#include "loggeddialogs.h"
#include "gui/entry/saisie.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
#ifndef Q_OS_WIN // Windows has no offscreen platform: the one given by the test
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: holder_helper <folder holding fpigeons0>\n");
        return 2;
    }
    LoggedDialogs dialogs;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    saisie w(0, QStringLiteral("CATEGORIE"), QDir(folder).filePath(QStringLiteral("fpigeons0")));
    if (!w.load())
        return 3;
    w.show();
    std::printf("held\n");
    std::fflush(stdout);
    return app.exec();
}
