// Makes the README's pictures of the start window and of an entry window
// holding a few entries, offscreen. Usage: mervandes_screenshots OUTDIR
#include "core/state/module1.h"
#include "app/program.h"
#include "gui/entry/saisie.h"
#include "gui/grid/grid.h"
#include "gui/start/depart.h"
#include "core/year/yearfolder.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
#ifndef Q_OS_WIN // Windows has no offscreen platform: the one given by the test
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: mervandes_screenshots OUTDIR\n", stderr);
        return 2;
    }
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(out);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QTemporaryDir dir;
    setProgramFolderOverride(dir.path());

    Program program;
    depart *start = program.start();
    start->resize(start->sizeHint().expandedTo(QSize(700, 640)));
    start->show();
    if (!start->grab().save(out + "/start.png"))
        return 1;

    start->Command1(10)->click();
    saisie *w = program.entry();
    if (!w)
        return 1;
    w->showNormal();
    w->resize(1000, 300);
    Grid *g = w->current();
    // The offscreen screen is small; show the whole width of the columns.
    g->resize(w->width(), w->centralWidget()->height());
    const QStringList rows[] = {
        {"1021", QString::fromUtf8("DUPRÉ Jean"), QString::fromUtf8("Liège"), "BE-4412", "3", "145,5"},
        {"1007", "MARTIN Paul", "Namur", "BE-1187", "12", "120"},
        {"1033", QString::fromUtf8("LEFÈVRE Anne"), "Huy", "BE-2290", "3", "120"},
        {"1012", "DUBOIS Marc", "Dinant", "BE-0733", "7", "98,25"},
    };
    g->setRows(6);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            g->setTextMatrix(r + 1, c, rows[r][c]);
    g->setRow(5);
    g->setCol(0);
    QApplication::processEvents();
    return w->grab().save(out + "/entry.png") ? 0 : 1;
}
