#pragma once

// Test cases that rest on something Linux has and Windows has not are
// skipped there, saying what; so are the few where Wine, which runs the
// Windows tests here, is known to differ from Windows.

#include <QTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// True when the test runs under Wine rather than on Windows itself.
inline bool underWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

#ifdef Q_OS_WIN
#define SKIP_ON_WINDOWS(why) QSKIP("Linux only: " why)
#define SKIP_UNDER_WINE(why)                                                                                 \
    do {                                                                                                     \
        if (underWine())                                                                                     \
            QSKIP("Wine: " why);                                                                             \
    } while (false)
#else
#define SKIP_ON_WINDOWS(why) static_cast<void>(0)
#define SKIP_UNDER_WINE(why) static_cast<void>(0)
#endif
