#pragma once

#include "core/data/fiche.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include <QIODevice>

class QFile;
class QFileDevice;

// Format: docs/formats.md#the-category-file
// The data file of one category: a plain sequence of 80-byte records, no
// header. The number of records is the whole part of length / 80; a trailing
// piece shorter than a record is never read.
namespace categoryfile {

// "fpigeons" followed by the category index, no extension.
QString fileName(int numcat);

// The most records a category file may hold: a larger file is no category
// (a sparse file, a disk image copied under its name...) and is never read.
constexpr qint64 kMaxRecords = 10'000'000;
// The most bytes a category file may have here: kMaxRecords records, and
// no more than a quarter of this computer's memory (its rows take several
// times the records' bytes once open).
qint64 maxFileSize();

// Opens the category file (or the register's cache) named by file for
// reading, or for reading and writing (created when missing, unless mode
// has ExistingOnly), when it is a regular file of at most maxBytes: a
// folder, a named pipe, a device or a file too large is refused at once,
// never waited on nor read. Every reader of those files opens them here.
// False with a French error text: "un dossier porte ce nom", "ce n'est pas
// un fichier ordinaire (...)", "le fichier est trop grand pour être une
// catégorie (...)", or the system's cause; *why (when given) tells which.
enum class Refused {
    None,     // opened
    Missing,  // no file there
    Kind,     // a folder, a named pipe, a device...
    TooLarge, // more than maxBytes
    System,   // the system refused (rights, a disk error...)
};
bool openDataFile(QFile &file, QIODevice::OpenMode mode, QString *error, Refused *why = nullptr,
                  qint64 maxBytes = maxFileSize());

// The raw bytes of every whole record (length rounded down to a multiple of
// 80). Returns false with a French error text when the device fails, or
// when the memory cannot hold them (nothing is kept then).
bool readRecordBytes(QIODevice &device, QByteArray *bytes, QString *error);

// French description of a file device's last error, for messages.
QString describeError(const QFileDevice &file);
// The same for an errno of a call made outside a QFile.
QString describeErrno(int code);
// The error of data the disk did not take when asked to keep it (a failed
// sync), with the errno-like code's description.
QString describeSyncFailure(int code);
// True for the errno of a hard link that the file system does not make at
// all (rather than one that failed there): callers then copy instead.
bool linksUnsupported(int code);

// The moment of a kept or rescued copy in its file name:
// "yyyy-MM-dd HH-mm-ss", now.
QString nameTimeStamp();

// A text (a year) as it may stand in a file name: the characters a file
// system refuses become '_'.
QString fileNameSafe(const QString &text);

// Whether this account can store the category file at path, asked before
// anything is typed: the file when it is there, the backup folder when it is
// there, or else its year folder, where the backup folder is to be made.
// Empty when it can; otherwise why not, in French, naming what cannot be
// written ("son fichier\n<path>\nne peut pas être modifié par votre
// compte (l'accès est refusé)."), to follow "ne pourra pas être
// enregistrée : ".
QString whyCannotStore(const QString &path);

namespace testing {
// Called by the save between keeping the copy and replacing the file;
// nullptr: nothing.
void setBeforeReplace(void (*hook)(const QString &path));
} // namespace testing

} // namespace categoryfile

// What a save does besides replacing the file.
struct SaveOptions {
    // Folder that keeps the replaced file (the year folder's "sauvegardes");
    // empty: nothing is kept.
    QString backupFolder;
    // How many kept copies of one category stay in that folder whatever
    // their age, the newest; those of the last days stay besides (see
    // categoryfile::pruneBackups).
    int keepBackups = 5;
};

// What a save did.
enum class SaveResult {
    // Nothing stored: the file is as it was; the error tells why.
    Failed,
    // The file holds the records, and the disk confirmed it.
    Stored,
    // The file holds the records, but the disk did not confirm a step made
    // after they took its place (the year folder's sync after the rename, or
    // the backup folder's after the oldest copies were removed): they may
    // not survive a power cut. The error gives the disk's cause alone
    // ("le disque signale une erreur d'entrée-sortie").
    Unconfirmed,
};

// How the program reaches its category files. The program uses one instance
// for the whole run; tests install another to inject failures.
class CategoryStore {
public:
    virtual ~CategoryStore() = default;

    // Opens the file at path for reading and writing, creating it empty when
    // missing, and reads its whole records.
    virtual bool load(const QString &path, QByteArray *recordBytes, QString *error);

    // Replaces the content of the file at path by the records, in one step:
    // the new content is written beside the file, put on the disk (a failed
    // sync fails the save: "les données n'ont pas pu être écrites sur le
    // disque (...)") and renamed over it, then the folder's entries are put
    // on the disk. A failure or a crash before the rename leaves the old
    // file, never a mix (Failed). A failure of the folder's sync after the
    // rename is Unconfirmed: the new file is in place but may not survive a
    // power cut; saving the same records again then syncs once more.
    //
    // The new file takes the old one's mode and group; where the old group
    // cannot be kept and an account would lose a right by it, the save
    // fails ("le nouveau fichier ne peut pas garder les droits d'accès de
    // l'ancien (...)"). A new category file in a folder shared with its
    // group lets the group write it, and so do the backup folder made there
    // and the copies made in it (see platform/groupshare.h).
    //
    // Records byte for byte the same as the file (same length, same bytes,
    // read back) are no new version: the file and its kept copies stay
    // untouched and only their being on the disk is made sure of (a sync
    // that fails then is Unconfirmed: the file holds the records).
    //
    // With a backup folder, the file being replaced (when it exists and is
    // not empty) is kept there as "<file> <sequence> <yyyy-MM-dd HH-mm-ss>"
    // (see backupName: the sequence one more than the highest kept, the
    // next one when another saver took that name in between), and of the
    // copies of that category stay the one just made, the newest others up
    // to options.keepBackups and those made in the last
    // categoryfile::kRecentBackupDays days (see pruneBackups). The copy is
    // a hard link to the old file, made once the new content is fully
    // written and synced and just before the rename, so it costs no copy of
    // the data and a crash leaves at most one whole copy; where links are
    // refused the old file is copied under a temporary name in the folder,
    // synced and renamed. The backup folder is
    // synced after the copy (Failed when that fails, the copy removed) and
    // after the removals (Unconfirmed). When the copy cannot be
    // kept the save is refused ("la copie de sauvegarde n'a pas pu être
    // faite (...)") and the file is left as it was: the person can retry or
    // take the recovery path, and no save ever drops the previous version
    // silently. A copy whose rename then fails is removed again only when
    // the category's name still leads to the same file as the copy (a hard
    // link to it, see platform::sameFile): a rename reported failed yet
    // made (a network share), or an old name gone meanwhile, leaves the
    // copy as the old version's only name, and it stays.
    virtual SaveResult save(const QString &path, const QByteArray &recordBytes, const SaveOptions &options,
                            QString *error);
    // The same without keeping the replaced file.
    SaveResult save(const QString &path, const QByteArray &recordBytes, QString *error)
    {
        return save(path, recordBytes, SaveOptions{}, error);
    }

    static CategoryStore &instance();
    // Installs a replacement (not owned); nullptr restores the real one.
    static void setInstance(CategoryStore *store);
};
