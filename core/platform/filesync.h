#pragma once

#include <QString>

class QFileDevice;

// Making what was written durable: the file's data on the disk, and a
// folder's entries (a rename, a new link) too.
namespace platform {

// Flushes the file's buffers to the disk. False with an errno-like code when
// the system reports a failure.
bool syncFile(QFileDevice &file, int *code);
// Makes the entries of a folder durable. A system or file system that has
// no such thing counts as success.
bool syncFolder(const QString &path, int *code);

} // namespace platform
