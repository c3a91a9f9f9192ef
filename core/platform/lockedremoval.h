#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Removes the file at path if it still holds exactly content, deciding under
// an exclusive kernel lock on the file itself, so that of several programs
// of this computer that judged the same file stale and call this at once,
// one removes it and the others find it gone or replaced by a new file,
// which they leave alone.
//
// POSIX: flock() on the opened file, then removal by name only while the
// name still leads to the opened file. Windows: LockFileEx() on the opened
// file, then removal of that very file through its handle. Where the file
// system has no such locks, nothing is removed.
void removeFileIfUnchanged(const QString &path, const QByteArray &content);

} // namespace platform
