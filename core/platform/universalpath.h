#pragma once

#include <QString>

// The name of a file on a network share that does not depend on where the
// share is mounted: on Windows, a path on a drive letter mapped to a share
// ("Z:/MERVANDES/2026/fpigeons6") becomes its UNC form
// ("//SERVEUR/club/MERVANDES/2026/fpigeons6"), so that a portable copy
// started once from the drive and once from the share names its files
// alike.
namespace platform {

// The UNC form of path when it lies on a mapped network drive
// (WNetGetUniversalNameW), with '/' separators; path unchanged otherwise
// (a local drive, a path already in UNC form, a drive no longer
// connected). POSIX: path unchanged, a share there being mounted into the
// one tree of folders.
QString universalPath(const QString &path);

} // namespace platform
