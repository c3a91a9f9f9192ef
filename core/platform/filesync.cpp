#include "core/platform/filesync.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>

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
    // Windows puts a folder's entries on the disk with the files' own
    // metadata; a folder cannot be opened to be flushed. It must still be
    // there, as a folder.
    const QFileInfo folder(path);
    if (!folder.exists()) {
        *code = ENOENT;
        return false;
    }
    if (!folder.isDir()) {
        *code = ENOTDIR;
        return false;
    }
    return true;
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

namespace testing {
void setSyncFailure(int code)
{
    g_syncFailure = code;
}

void setFolderSyncFailure(const QString &path, int code)
{
    g_failingFolder = path.isEmpty() ? QString() : cleanAbsolute(path);
    g_folderSyncFailure = path.isEmpty() ? 0 : code;
}
} // namespace testing

} // namespace platform
