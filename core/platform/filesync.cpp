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
// Errors by which Windows says that the disk failed or went (or the folder
// went), rather than that a folder cannot be opened for writing or its
// handle flushed on that file system or share.
bool diskFailed(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_IO_DEVICE:
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_DISK_OPERATION_FAILED:
    case ERROR_FILE_CORRUPT:
    case ERROR_DISK_CORRUPT:
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
        return true;
    default:
        return false;
    }
}

// Opens path (a folder too, with backup semantics) for writing and flushes
// its buffers with FlushFileBuffers. False with the Windows error.
bool flushByName(const QString &path, DWORD *error)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    HANDLE handle = INVALID_HANDLE_VALUE;
    // A program that has just opened the file without sharing it for
    // writing (a virus scanner) lets it go soon.
    for (int attempt = 0; attempt < 10; ++attempt) {
        handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION)
            break;
        Sleep(20);
    }
    if (handle == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    const bool flushed = FlushFileBuffers(handle);
    *error = flushed ? ERROR_SUCCESS : GetLastError();
    CloseHandle(handle);
    return flushed;
}
#endif
QString g_failingFolder;
int g_folderSyncFailure = 0;

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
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
    if (g_folderSyncFailure != 0 && cleanAbsolute(path) == g_failingFolder) {
        *code = g_folderSyncFailure;
        return false;
    }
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
    DWORD error = ERROR_SUCCESS;
    if (flushByName(path, &error))
        return true;
    // Any other error: a folder this file system or share does not open for
    // writing or flush (Windows documents the flush for files and volumes
    // only); syncRenamed() flushes the renamed file instead.
    if (!diskFailed(error))
        return true;
    *code = errnoOfWindowsError(error);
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
    DWORD error = ERROR_SUCCESS;
    if (!flushByName(path, &error)) {
        *code = errnoOfWindowsError(error);
        return false;
    }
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

void setFolderSyncFailure(const QString &path, int code)
{
    g_failingFolder = path.isEmpty() ? QString() : cleanAbsolute(path);
    g_folderSyncFailure = path.isEmpty() ? 0 : code;
}
} // namespace testing

} // namespace platform
