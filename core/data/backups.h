#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// Format: docs/formats.md#kept-copies
// The kept copies of a category file: the version a store replaces is kept
// in the backup folder ("sauvegardes" beside the file), numbered; those of
// the last days all stay, older ones only the newest few.
namespace categoryfile {

// The backup folder of the category file at path: "sauvegardes" in its
// folder.
QString backupFolderFor(const QString &path);

// The path of a kept copy of the category file named fileName in folder:
// "<file> <sequence> <stamp>", the sequence written with at least four
// digits, e.g. "fpigeons6 0012 2026-12-15 14-03-22".
QString backupName(const QString &folder, const QString &fileName, qint64 sequence, const QString &stamp);

// The kept copies of the category file named fileName (e.g. "fpigeons6") in
// folder, newest first, as full paths: the numbered ones by their sequence
// (the clock plays no part), then those named by time alone
// ("fpigeons6 2026-12-15 14-03-22", "-2", "-3" within one second, made by
// earlier versions of the program), by their time. Other files are not
// listed.
QStringList listBackups(const QString &folder, const QString &fileName);

// Keeps the file at path, as it is now, in folder (made when missing), under
// the next numbered name, and puts the copy on the disk: a hard link, or a
// copy made whole under a temporary name where links are refused. No copy
// (and an empty backupPath) when there is no file or it is empty. False with
// the French error ("la copie de sauvegarde n'a pas pu être faite (...)").
bool makeBackup(const QString &path, const QString &folder, QString *backupPath, QString *error);

// Copies younger than this, by the time in their name, all stay (up to
// kRecentBackupsKept of one category): a few quick stores or harmonisations
// in a row never push out the copy that held entries a "Remplacer" dropped.
constexpr int kRecentBackupDays = 7;
constexpr int kRecentBackupsKept = 50;

// Removes the copies of the category file named fileName that are neither
// among the keep newest (by their order, see listBackups) nor younger than
// kRecentBackupDays at now (the newest kRecentBackupsKept of those), never
// justMade, the copy just made; and temporary copies left over by an
// interrupted store more than an hour ago. The age is read from the time in
// the copy's name, the moment the copy was made (a hard link has the old
// file's modification time); a time more than a day ahead of now (a clock
// that was far ahead) tells nothing of its age, and that copy counts by its
// number only. now: the current time when invalid. False with the disk's
// cause when the removals cannot be put on the disk.
bool pruneBackups(const QString &folder, const QString &fileName, int keep, const QString &justMade,
                  QString *error, const QDateTime &now = QDateTime());

namespace testing {
// Makes the backup act as on a file system that refuses hard links.
void setHardLinksRefused(bool refused);
} // namespace testing

} // namespace categoryfile
