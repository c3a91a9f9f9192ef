#pragma once

#include <QString>

class QFileDevice;

// Making written data durable: a file's content and a folder's entries
// reach the disk before the program goes on, and a disk that reports an
// error at that moment is heard (a failed sync is a failed write).
namespace platform {

// Flushes the file's buffers and asks the system to put its content on the
// disk. Returns false with an errno-like code when either fails.
bool syncFile(QFileDevice &file, int *code);

// Puts the entries of the folder at path (files created, renamed, linked or
// removed in it) on the disk. A file system that cannot sync a folder at all
// counts as success. Returns false with an errno-like code otherwise.
bool syncFolder(const QString &path, int *code);

namespace testing {
// Makes every syncFile fail with that errno-like code; 0: no failure.
void setSyncFailure(int code);
// Makes every syncFolder of the folder at path fail with that errno-like
// code; an empty path or 0: no failure.
void setFolderSyncFailure(const QString &path, int code);
} // namespace testing

} // namespace platform
