#include "core/platform/filesync.h"

#include <QFile>
#include <QFileDevice>

#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {

bool syncFile(QFileDevice &file, int *code)
{
    if (!file.flush()) {
        *code = EIO;
        return false;
    }
#ifdef Q_OS_WIN
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (h == INVALID_HANDLE_VALUE || !FlushFileBuffers(h)) {
        *code = EIO;
        return false;
    }
#else
    if (::fsync(file.handle()) != 0) {
        *code = errno;
        return false;
    }
#endif
    return true;
}

bool syncFolder(const QString &path, int *code)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(code);
    return true; // NTFS makes a rename durable with the file's own flush
#else
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *code = errno;
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    if (!ok)
        *code = errno;
    ::close(fd);
    return ok;
#endif
}

} // namespace platform
