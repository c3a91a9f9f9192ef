#pragma once

#include <QString>

// Whether this account may change a file or a folder, asked of the system
// before anything is typed rather than learnt at the first write.
namespace platform {

// True when the running account may write the file at path, or create and
// remove entries in the folder at path. Returns false with an errno-like
// code: EACCES (or EPERM) when refused, EROFS on a read-only disk, ENOENT
// when there is nothing at path.
//
// POSIX: faccessat() with the effective ids, so that the system's own rules
// (owner, group, others, access lists, read-only mounts, an administrator's
// rights) decide. Windows: a file marked read-only is refused (it cannot be
// replaced either); otherwise the file is opened for writing, or the folder
// for adding files, and closed at once. A file open elsewhere without
// sharing counts as writable: that is no question of rights.
bool canWrite(const QString &path, int *code);

} // namespace platform
