#include "core/platform/groupshare.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {
// Read and write of one class (owner, group or others), shifted down.
constexpr unsigned kReadWrite = 06;

unsigned groupBits(unsigned mode)
{
    return (mode >> 3) & kReadWrite;
}

unsigned otherBits(unsigned mode)
{
    return mode & kReadWrite;
}
} // namespace

bool keepsAccess(const FileRights &before, const FileRights &after)
{
    const auto covers = [](unsigned now, unsigned was) { return (was & ~now) == 0; };
    if (!covers(otherBits(after.mode), otherBits(before.mode)))
        return false;
    if (after.group == before.group)
        return covers(groupBits(after.mode), groupBits(before.mode));
    // Another group: those of the old one keep only what the others have.
    return covers(otherBits(before.mode), groupBits(before.mode));
}

#ifdef Q_OS_WIN

bool sharedWithGroup(const QString &)
{
    return false;
}

bool shareWithGroup(QFileDevice &, int *code)
{
    *code = 0;
    return true;
}

bool shareFolderWithGroup(const QString &, int *code)
{
    *code = 0;
    return true;
}

bool fitReplacement(const QString &, QFileDevice &, int *code)
{
    *code = 0;
    return true;
}

#else

bool sharedWithGroup(const QString &folder)
{
    struct stat st;
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & S_IWGRP);
}

bool shareWithGroup(QFileDevice &file, int *code)
{
    *code = 0;
    const int fd = file.handle();
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        *code = fd < 0 ? EBADF : errno;
        return false;
    }
    // The group first (a change of group may clear set-id bits); refused
    // when this account is not in the folder's group.
    struct stat folder;
    const QString folderPath = QFileInfo(file.fileName()).absolutePath();
    if (::stat(QFile::encodeName(folderPath).constData(), &folder) == 0 && folder.st_gid != st.st_gid
        && ::fchown(fd, uid_t(-1), folder.st_gid) == 0)
        ::fstat(fd, &st);
    const mode_t wanted = (st.st_mode & 07777) | S_IRGRP | S_IWGRP;
    if (wanted == (st.st_mode & 07777) || ::fchmod(fd, wanted) == 0)
        return true;
    *code = errno;
    return false;
}

bool shareFolderWithGroup(const QString &folder, int *code)
{
    *code = 0;
    const QByteArray name = QFile::encodeName(folder);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        *code = errno;
        return false;
    }
    // The group of the folder it was made in, where the system did not
    // give it already (that folder not set-group-id); refused when this
    // account is not in that group.
    struct stat parent;
    if (::stat(QFile::encodeName(QFileInfo(folder).absolutePath()).constData(), &parent) == 0
        && parent.st_gid != st.st_gid && ::chown(name.constData(), uid_t(-1), parent.st_gid) == 0)
        ::stat(name.constData(), &st);
    const mode_t wanted = (st.st_mode & 07777) | S_IRWXG | S_ISGID;
    if (wanted == (st.st_mode & 07777) || ::chmod(name.constData(), wanted) == 0)
        return true;
    *code = errno;
    return false;
}

bool fitReplacement(const QString &target, QFileDevice &file, int *code)
{
    *code = 0;
    struct stat old;
    if (::stat(QFile::encodeName(target).constData(), &old) != 0) {
        if (errno != ENOENT) {
            *code = errno;
            return false;
        }
        return !sharedWithGroup(QFileInfo(target).absolutePath()) || shareWithGroup(file, code);
    }
    const int fd = file.handle();
    struct stat now;
    if (fd < 0 || ::fstat(fd, &now) != 0) {
        *code = fd < 0 ? EBADF : errno;
        return false;
    }
    // The group first: a change of group may clear set-id bits. Either call
    // may be refused (a group this account is not in, a file system without
    // modes); what counts is the outcome, judged below. Calls that would
    // change nothing are not made, so that such file systems are not asked.
    if (now.st_gid != old.st_gid && ::fchown(fd, uid_t(-1), old.st_gid) == 0)
        ::fstat(fd, &now);
    const mode_t wanted = old.st_mode & 0777;
    if ((now.st_mode & 07777) != wanted && ::fchmod(fd, wanted) == 0)
        ::fstat(fd, &now);
    if (!keepsAccess({unsigned(old.st_mode), unsigned(old.st_gid)}, {unsigned(now.st_mode), unsigned(now.st_gid)})) {
        *code = EPERM;
        return false;
    }
    return true;
}

#endif

} // namespace platform
