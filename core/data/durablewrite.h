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

// Writes a document made by fill (a palmarès file, a catalogue) in one
// step: the previous one stays until the new one is complete, and the new
// one keeps its mode and group, or lets the group write it in a folder the
// accounts of a group share. False with the error when it could not be.
bool writeDocument(const QString &path, const std::function<bool(QIODevice &)> &fill, QString *error);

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

} // namespace categoryfile
