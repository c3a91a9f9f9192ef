#include "core/data/durablewrite.h"

#include "core/data/categoryfile.h"
#include "core/platform/filesync.h"
#include "core/platform/groupshare.h"

#include <QIODevice>
#include <QSaveFile>

#include <cerrno>

namespace categoryfile {

bool openAndWrite(QSaveFile &file, const QByteArray &bytes, QString *error)
{
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        *error = describeError(file);
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        *error = describeError(file);
        file.cancelWriting();
        return false;
    }
    return true;
}

bool fitReplacement(const QString &path, QSaveFile &file, QString *error)
{
    int code = 0;
    if (platform::fitReplacement(path, file, &code))
        return true;
    *error = QStringLiteral("le nouveau fichier ne peut pas garder les droits d'accès de l'ancien (%1)")
                 .arg(describeErrno(code));
    file.cancelWriting();
    return false;
}

bool writeDurably(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!openAndWrite(file, bytes, error) || !fitReplacement(path, file, error))
        return false;
    // The commit syncs too, but does not tell when that fails.
    int code = 0;
    if (!platform::syncFile(file, &code)) {
        file.cancelWriting();
        *error = describeSyncFailure(code);
        return false;
    }
    errno = 0;
    if (!file.commit()) {
        *error = describeError(file);
        return false;
    }
    if (!platform::syncRenamed(path, &code)) {
        *error = describeSyncFailure(code);
        return false;
    }
    return true;
}

bool writeDocument(const QString &path, const std::function<bool(QIODevice &)> &fill, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (!fitReplacement(path, file, error))
        return false;
    if (!fill(file)) {
        file.cancelWriting();
        *error = file.error() != QFileDevice::NoError ? file.errorString()
                                                      : QStringLiteral("le document n'a pas pu être composé");
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Puts the entries of folder on the disk; false with the French error.
bool syncFolder(const QString &folder, QString *error)
{
    int code = 0;
    if (platform::syncFolder(folder, &code))
        return true;
    *error = describeSyncFailure(code);
    return false;
}

// Puts the entries of folder on the disk once the records have taken the
// file's place: only the confirmation failed, so the error is the disk's
// cause alone.
bool confirmFolder(const QString &folder, QString *error)
{
    int code = 0;
    if (platform::syncFolder(folder, &code))
        return true;
    *error = describeErrno(code);
    return false;
}

// Puts the rename that gave the file at path its name on the disk, once
// the records have taken the file's place: the store is made and only its
// confirmation failed, so the error is the disk's cause alone.
bool confirmRename(const QString &path, QString *error)
{
    int code = 0;
    if (platform::syncRenamed(path, &code))
        return true;
    *error = describeErrno(code);
    return false;
}

} // namespace categoryfile
