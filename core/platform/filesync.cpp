#include "core/platform/filesync.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <string>

#ifdef Q_OS_WIN
#include "core/platform/winerror.h"

#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

int g_syncFailure = 0;
int g_renamedSyncFailure = 0;

#ifdef Q_OS_WIN
// Errors by which Windows says that a folder cannot be opened for writing
// or its handle not flushed, rather than that the disk failed.
bool flushRefused(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED
        || error == ERROR_INVALID_PARAMETER || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Opens path (a folder too, with backup semantics) for writing and flushes
// it. *refused: Windows would not open or flush it so.
bool flushByName(const QString &path, bool *refused, int *code)
{
    *refused = false;
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *refused = flushRefused(error);
        *code = errnoOfWindowsError(error);
        return false;
    }
    const bool flushed = FlushFileBuffers(handle);
    const DWORD error = flushed ? ERROR_SUCCESS : GetLastError();
    CloseHandle(handle);
    if (flushed)
        return true;
    *refused = flushRefused(error);
    *code = errnoOfWindowsError(error);
    return false;
}
#endif
} // namespace

bool syncFile(QFileDevice &file, int *code)
{
    *code = 0;
    const int fd = file.handle();
    if (fd < 0) {
        *code = EBADF;
        return false;
    }
    errno = 0;
    if (!file.flush()) {
        *code = errno ? errno : EIO;
        return false;
    }
    if (g_syncFailure != 0) {
        *code = g_syncFailure;
        return false;
    }
#ifdef Q_OS_WIN
    // A handle opened for reading only cannot be flushed, and has written
    // nothing of its own.
    if (!(file.openMode() & QIODevice::WriteOnly))
        return true;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        *code = EBADF;
        return false;
    }
    if (!FlushFileBuffers(handle)) {
        *code = errnoOfWindowsError(GetLastError());
        return false;
    }
    return true;
#else
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        *code = errno;
        return false;
    }
    return true;
#endif
}

bool syncFolder(const QString &path, int *code)
{
    *code = 0;
#ifdef Q_OS_WIN
    const QFileInfo folder(path);
    if (!folder.exists()) {
        *code = ENOENT;
        return false;
    }
    if (!folder.isDir()) {
        *code = ENOTDIR;
        return false;
    }
    bool refused = false;
    if (flushByName(path, &refused, code))
        return true;
    // Not flushable as a folder here: syncRenamed flushes the file instead.
    if (refused) {
        *code = 0;
        return true;
    }
    return false;
#else
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *code = errno;
        return false;
    }
    int rc = 0;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const int error = rc == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems do not sync folders at all: nothing more can be done.
    if (error == 0 || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP)
        return true;
    *code = error;
    return false;
#endif
}

bool syncRenamed(const QString &path, int *code)
{
    *code = 0;
    if (!syncFolder(QFileInfo(path).absolutePath(), code))
        return false;
#ifdef Q_OS_WIN
    bool refused = false;
    if (!flushByName(path, &refused, code))
        return false;
#endif
    if (g_renamedSyncFailure != 0) {
        *code = g_renamedSyncFailure;
        return false;
    }
    return true;
}

namespace testing {
void setSyncFailure(int code)
{
    g_syncFailure = code;
}

void setRenamedSyncFailure(int code)
{
    g_renamedSyncFailure = code;
}
} // namespace testing

} // namespace platform
