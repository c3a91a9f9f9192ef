#include "core/platform/lockedremoval.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_WIN

namespace {
// Reads up to size bytes from the start of the file.
QByteArray readStart(HANDLE file, qsizetype size)
{
    QByteArray bytes(size, '\0');
    OVERLAPPED at = {};
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, &at))
        return QByteArray();
    bytes.resize(qsizetype(got));
    return bytes;
}
} // namespace

void removeFileIfUnchanged(const QString &path, const QByteArray &content)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return; // gone already: another taker was first
    OVERLAPPED whole = {};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        // A file marked for deletion by a taker before us still reads the
        // same; marking it again changes nothing.
        if (readStart(file, content.size() + 1) == content) {
            FILE_DISPOSITION_INFO disposition = {};
            disposition.DeleteFile = TRUE;
            SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
        }
        UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    }
    CloseHandle(file);
}

#else

void removeFileIfUnchanged(const QString &path, const QByteArray &content)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // gone already: another taker was first
    if (::flock(fd, LOCK_EX) == 0) {
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            QByteArray now(content.size() + 1, '\0');
            const ssize_t got = ::pread(fd, now.data(), size_t(now.size()), 0);
            if (got == content.size() && now.left(got) == content)
                ::unlink(name.constData());
        }
    }
    ::close(fd);
}

#endif

} // namespace platform
