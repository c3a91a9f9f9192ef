#pragma once

#include <QString>

#include <optional>

// The year folder: a folder named after the working year inside the folder
// that receives the year folders (normally the program's own folder). The
// category files of a year are opened by bare name once their year folder is
// the process's current folder.

// The folder that holds the program file, or the override when one is set.
QString programFolder();
// Replaces the program folder (tests); an empty text removes the override.
void setProgramFolderOverride(const QString &folder);

// Whether the program folder can be written is normally found out by really
// creating and removing a probe file in it; this forces the answer instead
// (tests, which run with rights that write everywhere). std::nullopt removes
// the override.
void setProgramFolderWritableOverride(std::optional<bool> writable);

// The folder that receives the year folders: the program folder when it can
// be written, otherwise the user's application data folder (created when
// missing).
QString baseFolder();

// False for a year text that cannot name one folder level: empty, "." or
// "..", or holding '/', '\\' or a NUL character.
bool isSafeYearText(const QString &year);

// Builds baseFolder() joined with the year, creates that one folder level
// when it is missing (never the levels above it) and makes it the process's
// current folder. Sets *folder (when given) to the folder, in native
// separators, even on failure. On failure returns false, leaves the current
// folder unchanged and sets *error (when given) to a French text naming the
// folder.
bool enterYearFolder(const QString &year, QString *folder, QString *error);
