/*
 * Maps Windows error codes to errno values in one switch, several codes to one value, so the exact
 * Windows code cannot be had back from the result.
 */
#include "core/platform/winerror.h"

#include <QtGlobal>

#ifdef Q_OS_WIN

#include <windows.h>

namespace platform {

int errnoOfWindowsError(unsigned long error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    // A file held open or locked elsewhere gives the same EACCES as missing rights; canWrite()
    // therefore looks at the Windows code before mapping it.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_TOO_MANY_LINKS:
        return EMLINK;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
        return ENOTSUP;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_DIRECTORY:
        return EISDIR;
    // A code not listed becomes EIO, never 0, so a failure does not read as success.
    default:
        return EIO;
    }
}

} // namespace platform

#endif
