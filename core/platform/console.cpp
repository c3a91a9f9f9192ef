#include "core/platform/console.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <cstdio>
#include <windows.h>
#endif

namespace platform {

void joinParentConsole()
{
#ifdef Q_OS_WIN
    const auto missing = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h == nullptr || h == INVALID_HANDLE_VALUE;
    };
    const bool out = missing(STD_OUTPUT_HANDLE);
    const bool err = missing(STD_ERROR_HANDLE);
    if (!out && !err)
        return; // redirected, or a console program's own
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return; // started from the desktop: nobody to tell
    SetConsoleOutputCP(CP_UTF8);
    if (out)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (err)
        (void)std::freopen("CONOUT$", "w", stderr);
#endif
}

} // namespace platform
