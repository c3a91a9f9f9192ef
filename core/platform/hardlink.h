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

} // namespace platform
