/*
 * Passes arguments in and messages out as Unicode text, through wide-character calls on Windows
 * and as UTF-8 elsewhere. joinParentConsole() has to come before the first writeText() on a stream
 * that started without a handle, since writeText() takes its handle from that stream. Off Windows,
 * unreadableArgument() decodes argv as commandLineArguments() does, so the text it returns is also
 * an entry of that list.
 */
#include "core/platform/console.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <algorithm>
#include <io.h>
#include <string>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

namespace platform {

void joinParentConsole()
{
#ifdef Q_OS_WIN
    const auto missing = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h == nullptr || h == INVALID_HANDLE_VALUE;
    };
    // Both are looked up before AttachConsole(), which may set the standard handles itself and so
    // hide that one was missing.
    const bool out = missing(STD_OUTPUT_HANDLE);
    const bool err = missing(STD_ERROR_HANDLE);
    if (!out && !err)
        return; // redirected, or a console program's own
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return; // started from the desktop: nobody to tell
    // writeText() writes wide characters to the console: its code page
    // stays the one its user set.
    if (out)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (err)
        (void)std::freopen("CONOUT$", "w", stderr);
#endif
}

QStringList commandLineArguments(int argc, char **argv)
{
    QStringList args;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    if (LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            args << QString::fromWCharArray(wide[i]);
        // The array and its strings are one block, freed by one call.
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        args << QString::fromUtf8(argv[i]);
#endif
    return args;
}

QString unreadableArgument(int argc, char **argv)
{
#ifndef Q_OS_WIN
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString text = QString::fromUtf8(bytes);
        // A lone byte E9 decodes to U+FFFD, which encodes back as EF BF BD: the difference gives
        // it away.
        if (text.toUtf8() != bytes)
            return text;
    }
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
    return QString();
}

void writeText(std::FILE *stream, const QString &text)
{
#ifdef Q_OS_WIN
    // What stdio still holds goes out first, as WriteConsoleW bypasses its buffer.
    std::fflush(stream);
    const int fd = _fileno(stream);
    const HANDLE handle = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
    DWORD mode = 0;
    // GetConsoleMode() fails on a file or pipe, which then gets the UTF-8 bytes below.
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
        const std::wstring wide = text.toStdWString();
        const wchar_t *next = wide.data();
        size_t left = wide.size();
        while (left > 0) {
            DWORD written = 0;
            // 20000 units go as 8192, 8192 and 3616; a partial write resumes after what was
            // written.
            const DWORD chunk = DWORD(std::min<size_t>(left, 8192));
            if (!WriteConsoleW(handle, next, chunk, &written, nullptr) || written == 0)
                return;
            next += written;
            left -= written;
        }
        return;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace platform
