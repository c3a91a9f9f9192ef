#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// The size in bytes of the file at path (a symbolic link is followed).
// Returns false with an errno-like code: ENOENT when there is no such file,
// another code when it cannot be looked at.
bool fileSize(const QString &path, qint64 *size, int *code);

} // namespace platform
