#include "app/commandline.h"
#include "app/program.h"
#include "app/qtfrench.h"
#include "core/platform/allocator.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// True when a windowing system can be reached: a platform chosen by hand
// (offscreen, wayland, ...) or an X display. Windows always has its own.
bool displayAvailable()
{
#ifdef Q_OS_WIN
    return true;
#else
    const auto set = [](const char *name) {
        const char *v = std::getenv(name);
        return v && *v;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#endif
}

} // namespace

int main(int argc, char **argv)
{
    platform::keepFreedMemory();
    // mervandes --palmares, --help, --version: no window, no display.
    if (commandline::wanted(argc, argv))
        return commandline::run(argc, argv);
    if (!displayAvailable()) {
        std::fputs("mervandes : aucun écran disponible (ni DISPLAY ni WAYLAND_DISPLAY) ; "
                   "lancez le programme depuis une session graphique.\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MERVANDES"));
    QApplication::setQuitOnLastWindowClosed(false);
    qtfrench::install(app);
    Program program;
    program.handleTermination();
    program.show();
    return app.exec();
}
