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
//
// On Windows the folder is opened for writing with backup semantics (the
// way to a folder's handle) and flushed with FlushFileBuffers, which NTFS
// and FAT do for a folder, though Windows documents it for files and
// volumes only. Where the folder cannot be opened so or its handle not
// flushed (refused, or not a function of that file system or share), only
// errors of a failing or vanished disk count: for the rest there is nothing
// more to do for the folder alone (see syncRenamed()).
bool syncFolder(const QString &path, int *code);

// After a rename gave the file at path its name (replacing the file that
// had it): the rename on the disk before anything relies on it (such as the
// removal of the journal of what the file now holds). On POSIX, the sync of
// its folder. On Windows, the folder's flush above, then the file itself
// flushed through a handle opened for writing: a file's flush writes its
// own entry on FAT, and on NTFS the file system's log up to it, which holds
// the rename; so the rename is flushed even where a folder cannot be.
// Returns false with an errno-like code when a flush fails.
bool syncRenamed(const QString &path, int *code);

namespace testing {
// Makes every syncFile fail with that errno-like code; 0: no failure.
void setSyncFailure(int code);
// Makes every syncRenamed fail with that code once its flushes are done
// (the disk fails the flush after a replacing rename); 0: no failure.
void setRenamedSyncFailure(int code);
// Makes every syncFolder of the folder at path fail with that errno-like
// code; an empty path or 0: no failure.
void setFolderSyncFailure(const QString &path, int code);
} // namespace testing

} // namespace platform
