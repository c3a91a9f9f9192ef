#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QIODevice;
class QSaveFile;

// Files written in one step that survive a power cut: the new content is
// written beside the old file, put on the disk, renamed over it, and the
// folder's entry put on the disk too.
namespace categoryfile {

// Opens a QSaveFile and writes the bytes into it (not yet committed).
// Returns false with a French error text, the writing cancelled, when
// either fails.
bool openAndWrite(QSaveFile &file, const QByteArray &bytes, QString *error);

// Readies a new file opened on path (written beside it, to be renamed over
// it) to take its place: see platform::fitReplacement. Returns false with a
// French error text, the writing cancelled, when the old file's rights
// cannot be handed on.
bool fitReplacement(const QString &path, QSaveFile &file, QString *error);

// Writes a whole file that must survive a power cut: the bytes into a new
// file beside it, synced with the result checked, renamed over the old one,
// then its folder synced so that the name lasts too. The new file gets the
// old one's mode and group, or lets the group write where the folder is
// shared with its group (see platform/groupshare.h). Returns false with a
// French error text; until the rename the old file stays as it was (a
// failure at the folder's sync leaves the new file in place).
bool writeDurably(const QString &path, const QByteArray &bytes, QString *error);

// How a document is written (see writeDocument).
struct DocumentOptions {
    // Readable and writable by this account alone (a cache holding the
    // exhibitors' names), whatever the folder or the previous file, where
    // the file system keeps rights.
    bool ownerOnly = false;
    // The new file put on the disk before it takes the name, the sync's
    // result checked. Off for a cache, which is checked at its reading and
    // made again when damaged: its size would cost a sync's wait for
    // nothing.
    bool sync = true;
};

// Writes a file that is not a category file (a palmarès file, a catalogue,
// a printout's PDF, a note, a cache) in one step, every write checked: fill
// writes the content into a device that hands it on to a new file beside
// path in large pieces, each one checked (see DocumentDevice); then the new
// file is put on the disk, the result checked (unless options say not to
// sync), and renamed over the old one. On any failure (a write, the sync,
// the rename) the new file is removed, the previous one stays byte for
// byte, and the result is false with the French cause ("le disque est
// plein", "l'accès est refusé"...; "le document n'a pas pu être composé"
// when fill returns false for a reason of its own). The new file keeps the
// previous one's mode and group, or lets the group write it in a folder
// the accounts of a group share, unless options say it is this account's
// alone.
bool writeDocument(const QString &path, const std::function<bool(QIODevice &)> &fill, QString *error,
                   const DocumentOptions &options = {});
// The same for a content already made.
bool writeDocument(const QString &path, const QByteArray &bytes, QString *error,
                   const DocumentOptions &options = {});

// Makes the folder a document goes into, and its parents: empty, or the
// French message naming the folder and the cause ("Le dossier « … » ne
// peut pas être créé (le disque est en lecture seule)."). A folder made in
// one the accounts of a group share is shared with the group too.
QString makeDocumentFolder(const QString &folder);

// Puts the entries of folder on the disk; false with the French error of a
// failed sync.
bool syncFolder(const QString &folder, QString *error);

// The same once the new content has taken the old file's place: only the
// confirmation failed, so the error is the disk's cause alone.
bool confirmFolder(const QString &folder, QString *error);

// Puts the rename that gave the file at path its name on the disk, once the
// new content has taken the old file's place; the error is the disk's cause
// alone.
bool confirmRename(const QString &path, QString *error);

namespace testing {
// Makes the writes of every document whose path ends with nameEnd fail with
// the errno-like code once afterBytes of it have reached the disk (a disk
// that fills up while it is written); an empty nameEnd: no failure.
void setDocumentFailure(const QString &nameEnd, qint64 afterBytes, int code);
} // namespace testing

} // namespace categoryfile
