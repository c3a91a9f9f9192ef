// Not a test by itself: the program of tst_typedkept, on the program folder
// given. "type" opens a category, types the rows given (six cells each) with
// key presses into its grid, says "typed" on standard output and runs until
// it is ended (a signal or a kill). "show" opens the category, answers the
// questions with their safe answers (so a journal found is taken back), and
// prints the grid's rows, one line each, cells between "|". "store" types
// the rows given and chooses "Menu" (another station storing); "menu"
// opens the category the same way as "show" and chooses "Menu". Both print
// "stored" or "not stored".

#include "entryfixture.h"
#include "loggeddialogs.h"

#include <QLocale>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MERVANDES"));
    QApplication::setQuitOnLastWindowClosed(false);
    // A French desk: points are shown with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    if (argc < 4) {
        std::fprintf(stderr, "usage: journal_helper type|show <program folder> <category> [cells...]\n");
        return 2;
    }
    const QByteArray mode = argv[1];
    setProgramFolderOverride(QString::fromLocal8Bit(argv[2]));
    setProgramFolderWritableOverride(true);
    LoggedDialogs dialogs;
    Program program;
    program.handleTermination();
    program.show();
    program.start()->Command1(QByteArray(argv[3]).toInt())->click();
    saisie *w = program.entry();
    if (!w)
        return 3;
    Grid *g = w->current();
    if (mode == "type" || mode == "store") {
        QStringList cells;
        for (int i = 4; i < argc; ++i)
            cells << QString::fromUtf8(argv[i]);
        g->setRow(g->Rows() - 1);
        g->setCol(0);
        for (qsizetype i = 0; i + 6 <= cells.size(); i += 6)
            typeRow(g, cells.mid(i, 6));
        if (mode == "store") {
            std::printf(w->menuClick() ? "stored\n" : "not stored\n");
            return 0;
        }
        std::printf("typed\n");
        std::fflush(stdout);
        return app.exec();
    }
    if (mode == "menu") {
        std::printf(w->menuClick() ? "stored\n" : "not stored\n");
        return 0;
    }
    for (int r = 1; r < g->Rows(); ++r)
        std::printf("%s\n", rowCells(g, r).join(QLatin1Char('|')).toUtf8().constData());
    std::fflush(stdout);
    return 0;
}
