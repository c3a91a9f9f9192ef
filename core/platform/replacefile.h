#pragma once

#include <QString>

namespace platform {

// Gives the file at from the name to, replacing the file of that name in one
// step where there is one: the old file stays until the new one is in place
// (rename() on POSIX, MoveFileExW with MOVEFILE_REPLACE_EXISTING on
// Windows, whose own rename never replaces). Returns false with an
// errno-like code.
bool replaceFile(const QString &from, const QString &to, int *code);

} // namespace platform
