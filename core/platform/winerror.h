#pragma once

// Windows only: the errno of a Windows error code (GetLastError()), so that
// the Windows sides of the platform layer report failures with the same
// errno-like codes as the POSIX sides, and the program describes them with
// the same French texts.
#include <QtGlobal>

#ifdef Q_OS_WIN

#include <cerrno>

namespace platform {

int errnoOfWindowsError(unsigned long error);

} // namespace platform

#endif
