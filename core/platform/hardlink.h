#pragma once

#include <QString>

// Hard links: a second name for the same file, without copying its data.
// NTFS makes them (CreateHardLinkW; QFile::link would make a shortcut
// there), as do the Linux file systems; FAT and some network shares do not.
namespace platform {

// Gives the file at from the new name to, which must not exist: never
// replaces a file. A symbolic link at from is followed (the new name is of
// the file's content). Returns false with an errno-like code: EEXIST when
// to exists; one for which categoryfile::linksUnsupported() holds when the
// file system makes no hard links at all.
bool makeHardLink(const QString &from, const QString &to, int *code);

// How many names the file at path has; -1 where unknown.
int hardLinkCount(const QString &path);

// Whether the names a and b lead to one and the same file (two hard links,
// or one name twice): POSIX, the same device and inode; Windows, the same
// volume serial number and file index. False when either cannot be looked
// at (a missing name among them), so that a caller removing one name only
// when the other still leads to the file never removes a file's last name.
bool sameFile(const QString &a, const QString &b);

} // namespace platform
