/*
 * Asks the system whether a path can be written, without writing to it. Both versions first find
 * out whether the path is a folder, since that decides which right to ask for, and then put the
 * question: Windows by opening the path, POSIX by a permission check. The answer holds for that
 * moment only, so a later write can still fail.
 */
#include "core/platform/writeaccess.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#ifdef Q_OS_WIN
#include "core/platform/winerror.h"

#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_WIN

bool canWrite(const QString &path, int *code)
{
    *code = 0;
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        *code = errnoOfWindowsError(GetLastError());
        return false;
    }
    const bool folder = attributes & FILE_ATTRIBUTE_DIRECTORY;
    // On a folder the attribute means nothing to Windows itself (Explorer
    // uses it for customised folders).
    if (!folder && (attributes & FILE_ATTRIBUTE_READONLY)) {
        *code = EACCES;
        return false;
    }
    // OPEN_EXISTING keeps the trial from creating or emptying a file; a folder can be opened only
    // with FILE_FLAG_BACKUP_SEMANTICS.
    const HANDLE handle = CreateFileW(name.c_str(), folder ? FILE_ADD_FILE : GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return true;
        *code = errnoOfWindowsError(error);
        return false;
    }
    CloseHandle(handle);
    return true;
}

#else

bool canWrite(const QString &path, int *code)
{
    *code = 0;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // stat() follows symbolic links, so a link whose target is gone gives ENOENT.
    if (::stat(name.constData(), &st) != 0) {
        *code = errno;
        return false;
    }
    // Entries are made in a folder only by an account that may also pass
    // through it.
    const int wanted = S_ISDIR(st.st_mode) ? W_OK | X_OK : W_OK;
    // Without AT_EACCESS the real ids would be checked, not the effective ones.
    if (::faccessat(AT_FDCWD, name.constData(), wanted, AT_EACCESS) == 0)
        return true;
    *code = errno;
    return false;
}

#endif

} // namespace platform
