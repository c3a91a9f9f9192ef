#include "core/platform/fileerror.h"

#include <QtGlobal>

#include <cerrno>

#ifdef Q_OS_WIN
#include "core/platform/winerror.h"

#include <windows.h>
#endif

namespace platform {

void clearFileError()
{
    errno = 0;
#ifdef Q_OS_WIN
    SetLastError(ERROR_SUCCESS);
#endif
}

int lastFileError()
{
#ifdef Q_OS_WIN
    // Qt's file engine calls the Windows functions directly: errno is not
    // theirs.
    const DWORD error = GetLastError();
    if (error != ERROR_SUCCESS)
        return errnoOfWindowsError(error);
#endif
    return errno;
}

} // namespace platform
