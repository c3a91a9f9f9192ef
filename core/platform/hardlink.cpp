/*
 * Gives a file a second name, counts a file's names and tells whether two paths lead to one file,
 * with a Windows and a POSIX version of each. No state is shared: each call asks the file system
 * afresh, so an answer holds only for that moment. makeHardLink() alone reports a cause; the
 * queries fold failure into their result, -1 or false.
 */
#include "core/platform/hardlink.h"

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

bool makeHardLink(const QString &from, const QString &to, int *code)
{
    *code = 0;
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    // The new name comes first here, the reverse of this function's own order. An existing target
    // makes the call fail; it is not replaced.
    if (CreateHardLinkW(target.c_str(), source.c_str(), nullptr))
        return true;
    *code = errnoOfWindowsError(GetLastError());
    return false;
}

int hardLinkCount(const QString &path)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Asking for attributes only, and sharing everything, lets the count be read while other
    // programs have the file open.
    const HANDLE file = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    BY_HANDLE_FILE_INFORMATION info;
    const int count = GetFileInformationByHandle(file, &info) ? int(info.nNumberOfLinks) : -1;
    CloseHandle(file);
    return count;
}

namespace {

// The volume serial number and file index of the file at path.
bool fileIdentity(const QString &path, BY_HANDLE_FILE_INFORMATION *info)
{
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // Backup semantics lets a folder be opened too (it then differs from
    // any file).
    const HANDLE file = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool got = GetFileInformationByHandle(file, info) != 0;
    CloseHandle(file);
    return got;
}

} // namespace

bool sameFile(const QString &a, const QString &b)
{
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    // False can also mean that a path could not be opened, so it does not prove two distinct
    // files.
    if (!fileIdentity(a, &first) || !fileIdentity(b, &second))
        return false;
    // A file index is unique only within its volume, hence the serial number; the index comes in
    // two halves, and both must match.
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber
        && first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

#else

bool makeHardLink(const QString &from, const QString &to, int *code)
{
    *code = 0;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // With AT_SYMLINK_FOLLOW, a symbolic link at from is resolved and its file gets the new name,
    // not the link itself. An existing target fails with EEXIST.
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    *code = errno;
    return false;
}

int hardLinkCount(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_nlink);
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    if (::stat(QFile::encodeName(a).constData(), &first) != 0
        || ::stat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    // Inode numbers repeat across devices, so both must match. As stat() follows symbolic links, a
    // link and its file count as the same.
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

#endif

} // namespace platform
