#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The year folder: a folder named after the working year inside the folder
// that receives the year folders (normally the program's own folder). The
// category files of a year are opened by bare name once their year folder is
// the process's current folder. The start window and every command line
// find it by the same functions here.

// The folder that holds the program file, or the override when one is set.
QString programFolder();
// Replaces the program folder (tests); an empty text removes the override.
void setProgramFolderOverride(const QString &folder);

// Whether the program folder can be written is normally found out by really
// creating and removing a probe file in it; this forces the answer instead
// (tests, which run with rights that write everywhere). std::nullopt removes
// the override.
void setProgramFolderWritableOverride(std::optional<bool> writable);

// The folder the program is installed into by its package (for example
// /usr/bin), or an empty text when the build does not say. On Windows: the
// program folder when the installer put it there (its uninstaller
// "uninstall.exe" lies beside the program), otherwise an empty text. Year folders are
// never put there, even by a user who could write into it.
QString installedProgramFolder();

// Empty when the program folder can be named; otherwise, in French, why it
// cannot: a name on its path that is not valid in the system's encoding of
// file names (see platform::programPathReadable). No other folder is used
// in its place then.
QString programFolderProblem();

// The folder that receives the year folders, for the window and every
// command line alike: the program folder when it holds year folders
// (yearFoldersIn), whether it can be written or not (a club's folder on a
// CD or a read-only share is read there, and nothing is stored elsewhere
// in its place), or when it holds none yet and can be written (a portable
// copy's first year); never the installed program folder. Otherwise the
// user's application data folder (created when missing). Empty when
// programFolderProblem() says why no folder can be named.
QString baseFolder();

// The names of the year folders inside a folder, sorted: folders whose names
// are 4 characters long and that hold at least one category file
// (fpigeons0 to fpigeons23).
QStringList yearFoldersIn(const QString &folder);

// Where the folder of a year goes, and what the user should be told.
struct YearFolderPlace {
    // The folder that receives the year folder: baseFolder(); empty when
    // none can (problem tells why).
    QString base;
    // A French text for the user, empty when there is nothing to say: set
    // when the year folders are those of the program folder while the
    // user's data folder holds a folder of this year too, whose files are
    // not used there (and stay where they are).
    QString notice;
    // In French, why no folder can receive the year folder; empty when one
    // can.
    QString problem;
};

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
// naming the folder and the cause ("Le dossier « … » ne peut pas être créé
// (le disque est en lecture seule)."). On success sets *notice (when given)
// to the place's notice, which the caller shows.
bool enterYearFolder(const QString &year, QString *folder, QString *error,
                     QString *notice = nullptr);

// The folder of a year where the start window finds it
// (yearFolderPlace(year).base joined with the year), when it exists;
// otherwise an empty text. Creates nothing there.
QString existingYearFolder(const QString &year);

// Empty when yearFolder, the folder of year, exists; otherwise the French
// message naming it, for the documents written from a year.
QString missingYearFolder(const QString &year, const QString &yearFolder);
