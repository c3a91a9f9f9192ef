/*
 * Opens a file only when it proves to be a regular one, and separately reads the amount of
 * physical memory. On POSIX a probe descriptor settles the type first, then the QFile opens the
 * same name and is tested again; on Windows the QFile opens once and its handle is tested. A
 * refusal after a successful open closes the file again, so the caller holds an open file only on
 * true.
 */
#include "core/platform/regularfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include "core/platform/winerror.h"

#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

bool openRegularFile(QFile &file, QIODevice::OpenMode mode, FileKind *kind, int *code)
{
    *kind = FileKind::Regular;
    *code = 0;
    // ReadWrite contains the WriteOnly bit, so this holds for it and not for ReadOnly.
    const bool writing = mode & QIODevice::WriteOnly;
#ifdef Q_OS_WIN
    const QFileInfo info(file.fileName());
    if (info.isDir()) {
        *kind = FileKind::Folder;
        return false;
    }
    if (!writing && !info.exists()) {
        *kind = FileKind::Missing;
        *code = ENOENT;
        return false;
    }
    // Cleared so that a value left by an earlier call is not reported as this failure.
    errno = 0;
    if (!file.open(mode)) {
        *code = errno ? errno : GetLastError() ? errnoOfWindowsError(GetLastError()) : EACCES;
        if (!QFileInfo::exists(file.fileName()))
            *kind = FileKind::Missing;
        return false;
    }
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) {
        file.close();
        *kind = FileKind::NotRegular;
        return false;
    }
    return true;
#else
    // O_NOCTTY keeps a terminal at this path from becoming the program's controlling terminal.
    int flags = (writing ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    if (writing && !(mode & QIODevice::ExistingOnly))
        flags |= O_CREAT;
    const QByteArray name = QFile::encodeName(file.fileName());
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *code = errno;
        // open() fails on a socket, or on a folder when writing, so the type is asked by name;
        // stat() may overwrite errno, hence *code is set before.
        struct stat st;
        if (::stat(name.constData(), &st) != 0)
            *kind = errno == ENOENT ? FileKind::Missing : FileKind::Regular;
        else if (S_ISDIR(st.st_mode))
            *kind = FileKind::Folder;
        else if (!S_ISREG(st.st_mode))
            *kind = FileKind::NotRegular;
        if (*kind == FileKind::Folder || *kind == FileKind::NotRegular)
            *code = 0;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *code = errno;
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        *kind = S_ISDIR(st.st_mode) ? FileKind::Folder : FileKind::NotRegular;
        return false;
    }
    // A regular file: the QFile opens it by its name (which it keeps for
    // what it tells), and it must still be one.
    ::close(fd);
    errno = 0;
    const bool opened = file.open(mode);
    const int openCode = errno;
    struct stat now;
    if (!opened || ::fstat(file.handle(), &now) != 0 || !S_ISREG(now.st_mode)) {
        if (opened) {
            file.close();
            *kind = FileKind::NotRegular; // put in its place in between
        } else {
            *code = openCode ? openCode : EACCES;
        }
        return false;
    }
    return true;
#endif
}

qint64 physicalMemory()
{
#ifdef Q_OS_WIN
    // The call fails unless dwLength holds the structure's size beforehand.
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? qint64(status.ullTotalPhys) : 0;
#else
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // Widened before multiplying, so a 32-bit long cannot overflow: 4194304 pages of 4096 bytes
    // give 17179869184.
    return pages > 0 && pageSize > 0 ? qint64(pages) * qint64(pageSize) : 0;
#endif
}

} // namespace platform
