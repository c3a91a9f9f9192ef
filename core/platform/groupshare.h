#pragma once

#include <QString>

class QFileDevice;

// A year folder shared by the accounts of one group: a club sets it up
// group-writable, usually with the set-group-id bit so that what is made in
// it belongs to its group. What the program makes there then lets the group
// read and write it too, whatever the account's umask, and a file replaced
// by a new one (written beside it and renamed over it) hands its mode and
// its group on to the new one, so that the accounts of the group can each
// store in turn.
//
// POSIX modes and groups; on Windows, where the folder's access list
// decides and new files inherit it, these are no-ops (sharedWithGroup is
// false, the others succeed).
namespace platform {

// True when the folder at path lets its group write into it.
bool sharedWithGroup(const QString &folder);

// For a file just made in a folder shared with its group: gives the open
// file the folder's group (which the system gave it already where the
// folder is set-group-id; otherwise it has its maker's) when this account
// may, and adds group read and write to its mode. Returns false with an
// errno-like code when the mode cannot be set; a group this account may
// not give is left as it was (the other accounts are then told at their
// opening that they cannot store).
bool shareWithGroup(QFileDevice &file, int *code);
// For a folder just made in a folder shared with its group: gives it that
// folder's group when this account may, and adds group read, write and
// search and the set-group-id bit, keeping its other bits, so that what is
// made in it belongs to the group as well. False with an errno-like code
// when the mode cannot be set.
bool shareFolderWithGroup(const QString &folder, int *code);

// Readies the open file, written to take the name target by a rename, for
// that: when there is a file at target, the new one gets its permission bits
// and (when this account may give it) its group; when there is none and
// target's folder is shared with its group, the new one lets the group read
// and write it. Returns false with an errno-like code when target cannot be
// looked at, or (EPERM) when the group cannot be kept and the new file would
// give someone less than the old one did (see keepsAccess): the caller then
// leaves the old file in place.
bool fitReplacement(const QString &target, QFileDevice &file, int *code);

// The rights of a file that matter to the accounts sharing it: its
// permission bits and its group id.
struct FileRights {
    unsigned mode = 0;
    unsigned group = 0;
};
// Whether a new file with the rights after, in place of one with the rights
// before, lets every account read and write what it could: the others at
// least as before; the group at least as before when it is the same group;
// when the group changed, only when the old group had no read or write right
// that the others lacked (no account of it relied on it). The owner is left
// out: a new file belongs to the account that writes it.
bool keepsAccess(const FileRights &before, const FileRights &after);

} // namespace platform
