// Not a test by itself: the child process of tst_killsave. It loads category
// 0 of the folder given as its argument into the entry window and stores it
// with "Menu", the real save path, telling its parent on standard output how
// far it has come, each line with the microseconds since the save began:
//
//   go 0          "Menu" is about to start (sort, records, store)
//   store <us>    the category store is about to write the file
//   stored <us>   the category store has returned
//   done <us>     "Menu" has returned
//
// The parent kills it with SIGKILL at chosen moments of that save.

#include "loggeddialogs.h"
#include "core/data/categoryfile.h"
#include "gui/entry/saisie.h"

#include <QApplication>
#include <QDir>
#include <QLocale>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

long long g_start = 0;

long long nowMicro()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// One unbuffered line to the parent.
void say(const char *what)
{
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%s %lld\n", what, nowMicro() - g_start);
    if (::write(STDOUT_FILENO, line, static_cast<size_t>(n)) != n)
        _exit(4);
}

class TimedStore : public CategoryStore {
public:
    SaveResult save(const QString &path, const QByteArray &recordBytes, const SaveOptions &options,
                    QString *error) override
    {
        say("store");
        const SaveResult result = CategoryStore::save(path, recordBytes, options, error);
        say("stored");
        return result;
    }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: killsave_helper <folder holding fpigeons0>\n");
        return 2;
    }
    LoggedDialogs dialogs;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    saisie w(0, QStringLiteral("CATEGORIE"), QDir(folder).filePath(QStringLiteral("fpigeons0")));
    if (!w.load())
        return 3;
    TimedStore store;
    CategoryStore::setInstance(&store);

    g_start = nowMicro();
    say("go");
    const bool ok = w.menuClick();
    say("done");
    CategoryStore::setInstance(nullptr);
    return ok ? 0 : 1;
}
