#include "core/data/durablewrite.h"

#include "core/data/categoryfile.h"
#include "core/data/documentdevice.h"
#include "core/platform/fileerror.h"
#include "core/platform/filesync.h"
#include "core/platform/groupshare.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <cerrno>
#include <mutex>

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

namespace {

struct DocumentFailure {
    QString nameEnd;
    qint64 afterBytes = 0;
    int code = 0;
};
std::mutex g_documentFailureMutex;
DocumentFailure g_documentFailure;

} // namespace

namespace testing {
void setDocumentFailure(const QString &nameEnd, qint64 afterBytes, int code)
{
    std::lock_guard lock(g_documentFailureMutex);
    g_documentFailure = {nameEnd, afterBytes, code};
}
} // namespace testing

bool writeDocument(const QString &path, const std::function<bool(QIODevice &)> &fill, QString *error,
                   const DocumentOptions &options)
{
    DocumentFailure failure;
    {
        std::lock_guard lock(g_documentFailureMutex);
        if (!g_documentFailure.nameEnd.isEmpty() && path.endsWith(g_documentFailure.nameEnd))
            failure = g_documentFailure;
    }
    // Unbuffered: every piece the device hands on reaches the system at
    // once, so that its failure is heard with its cause (a buffered file
    // would fail at a later write, or at its closing, unheard).
    QSaveFile file(path);
    platform::clearFileError();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        errno = platform::lastFileError();
        *error = describeError(file);
        return false;
    }
    if (options.ownerOnly) {
        // As far as the file system keeps rights (not all do: the content
        // is written all the same, as it was before).
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else if (!fitReplacement(path, file, error)) {
        return false;
    }
    DocumentDevice device(file, failure.code != 0 ? failure.afterBytes : -1, failure.code);
    device.open(QIODevice::WriteOnly);
    const bool filled = fill(device);
    if (!device.finish()) {
        *error = describeErrno(device.failure());
        file.cancelWriting();
        return false;
    }
    if (!filled) {
        *error = QStringLiteral("le document n'a pas pu être composé");
        file.cancelWriting();
        return false;
    }
    // The commit syncs too, but does not tell when that fails: a disk or a
    // share that takes the bytes and refuses them only there would be
    // heard nowhere.
    int code = 0;
    if (options.sync && !platform::syncFile(file, &code)) {
        *error = describeErrno(code);
        file.cancelWriting();
        return false;
    }
    platform::clearFileError();
    if (!file.commit()) {
        errno = platform::lastFileError();
        *error = describeError(file);
        return false;
    }
    return true;
}

bool writeDocument(const QString &path, const QByteArray &bytes, QString *error, const DocumentOptions &options)
{
    return writeDocument(
        path, [&bytes](QIODevice &device) { return device.write(bytes) == bytes.size(); }, error, options);
}

QString makeDocumentFolder(const QString &folder)
{
    const bool existed = QFileInfo(folder).isDir();
    platform::clearFileError();
    if (QDir().mkpath(folder)) {
        // Made in a folder the accounts of a group share: theirs too.
        int code = 0;
        if (!existed && platform::sharedWithGroup(QFileInfo(QDir(folder).absolutePath()).absolutePath()))
            platform::shareFolderWithGroup(folder, &code);
        return QString();
    }
    const int code = platform::lastFileError();
    return QStringLiteral("Le dossier « %1 » ne peut pas être créé (%2).")
        .arg(QDir::toNativeSeparators(QDir(folder).absolutePath()), describeErrno(code ? code : EACCES));
}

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
