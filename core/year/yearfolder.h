#pragma once

#include <QString>
#include <QStringList>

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

// Same as setProgramFolderWritableOverride, for the year folders found
// inside a program folder that cannot be written.
void setYearFolderWritableOverride(std::optional<bool> writable);

// The folder the program is installed into by its package (for example
// /usr/bin), or an empty text when the build does not say. On Windows: the
// program folder when the installer put it there (its uninstaller
// "uninstall.exe" lies beside the program), otherwise an empty text. Year folders are
// never put there, even by a user who could write into it.
QString installedProgramFolder();

// The folder that receives the year folders: the program folder when it can
// be written and is not the installed program folder, otherwise the user's
// application data folder (created when missing).
QString baseFolder();

// The names of the year folders inside a folder, sorted: folders whose names
// are 4 characters long and that hold at least one category file
// (fpigeons0 to fpigeons23).
QStringList yearFoldersIn(const QString &folder);

// Where the folder of a year goes, and what the user should be told.
struct YearFolderPlace {
    // The folder that receives the year folder (empty when none can).
    QString base;
    // A French text for the user, empty when there is nothing to say: set
    // when the year goes into the user's data folder for the first time
    // while the program folder holds year folders that cannot be used.
    QString notice;
};

// baseFolder(), except for a program folder that cannot be written but
// already holds year folders (a club's shared folder): the year's own folder
// there is used when it can be written; otherwise the year goes into the
// user's data folder, with a notice when that starts it empty.
YearFolderPlace yearFolderPlace(const QString &year);

// False for a year text that cannot name one folder level: empty, "." or
// "..", or holding '/', '\\' or a NUL character; on Windows also one that
// ends with a blank or a dot, holds a control character or one of <>:"|?*,
// or is the name of a device (CON, COM1, LPT1, ...).
bool isSafeYearText(const QString &year);

// Builds yearFolderPlace(year).base joined with the year, creates that one
// folder level when it is missing (never the levels above it) and makes it
// the process's current folder. Sets *folder (when given) to the folder, in
// native separators, even on failure. On failure returns false, leaves the
// current folder unchanged and sets *error (when given) to a French text
// naming the folder. On success sets *notice (when given) to the place's
// notice, which the caller shows.
bool enterYearFolder(const QString &year, QString *folder, QString *error,
                     QString *notice = nullptr);

// The folder of a year where the start window would find it
// (yearFolderPlace(year).base joined with the year), when it exists;
// otherwise an empty text. Creates nothing there.
QString existingYearFolder(const QString &year);
