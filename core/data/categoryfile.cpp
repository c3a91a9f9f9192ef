#include "core/data/categoryfile.h"

#include "core/data/backups.h"
#include "core/data/durablewrite.h"
#include "core/data/largepages.h"
#include "core/platform/filesize.h"
#include "core/platform/filesync.h"
#include "core/platform/groupshare.h"
#include "core/platform/hardlink.h"
#include "core/platform/regularfile.h"
#include "core/platform/writeaccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {
void (*g_beforeReplace)(const QString &) = nullptr;
} // namespace

namespace categoryfile {

QString fileName(int numcat)
{
    return QStringLiteral("fpigeons") + QString::number(numcat);
}

qint64 maxFileSize()
{
    const qint64 records = kMaxRecords * FICHE::kSize;
    const qint64 memory = platform::physicalMemory() / 4;
    return memory > 0 ? std::min(records, memory) : records;
}

bool openDataFile(QFile &file, QIODevice::OpenMode mode, QString *error, Refused *why, qint64 maxBytes)
{
    Refused ignored;
    if (!why)
        why = &ignored;
    *why = Refused::None;
    platform::FileKind kind = platform::FileKind::Regular;
    int code = 0;
    if (!platform::openRegularFile(file, mode, &kind, &code)) {
        switch (kind) {
        case platform::FileKind::Folder:
            *why = Refused::Kind;
            *error = QStringLiteral("un dossier porte ce nom");
            break;
        case platform::FileKind::NotRegular:
            *why = Refused::Kind;
            *error = QStringLiteral("ce n'est pas un fichier ordinaire (un tube, un périphérique ou un autre "
                                    "objet du système porte ce nom)");
            break;
        case platform::FileKind::Missing:
            *why = Refused::Missing;
            *error = describeErrno(code ? code : ENOENT);
            break;
        case platform::FileKind::Regular:
            *why = Refused::System;
            errno = code;
            *error = describeError(file);
            break;
        }
        return false;
    }
    const qint64 size = file.size();
    if (size > maxBytes) {
        file.close();
        *why = Refused::TooLarge;
        const qint64 limit = kMaxRecords * FICHE::kSize;
        *error = maxBytes >= limit
                   ? QStringLiteral("le fichier est trop grand pour être une catégorie : %1 octets, au-delà de "
                                    "10 000 000 fiches")
                         .arg(size)
                   : QStringLiteral("le fichier est trop grand pour être lu : %1 octets, plus que la mémoire de "
                                    "cet ordinateur ne le permet")
                         .arg(size);
        return false;
    }
    return true;
}

// readRecordBytes, which may throw std::bad_alloc.
static bool readWhole(QIODevice &device, QByteArray *bytes, QString *error)
{
    bytes->clear();
    if (!device.isReadable()) {
        *error = QStringLiteral("le fichier n'est pas ouvert en lecture");
        return false;
    }
    const qint64 size = device.isSequential() ? -1 : device.size() - device.pos();
    if (size >= 0) {
        const qint64 whole = size - size % FICHE::kSize;
        bytes->resize(whole);
        adviseLargePages(bytes->data(), bytes->size());
        qint64 done = 0;
        while (done < whole) {
            const qint64 got = device.read(bytes->data() + done, whole - done);
            if (got < 0) {
                *error = QStringLiteral("erreur de lecture");
                bytes->clear();
                return false;
            }
            if (got == 0)
                break; // shorter than announced: keep the whole records read
            done += got;
        }
        bytes->resize(done - done % FICHE::kSize);
        return true;
    }
    QByteArray all = device.readAll();
    bytes->swap(all);
    bytes->resize(bytes->size() - bytes->size() % FICHE::kSize);
    return true;
}

bool readRecordBytes(QIODevice &device, QByteArray *bytes, QString *error)
{
    try {
        return readWhole(device, bytes, error);
    } catch (const std::bad_alloc &) {
        QByteArray().swap(*bytes);
        *error = describeErrno(ENOMEM); // errno is left at ENOMEM
        return false;
    }
}

QString describeError(const QFileDevice &file)
{
    switch (errno) {
    case ENOSPC:
        return QStringLiteral("le disque est plein");
    case EACCES:
    case EPERM:
        return QStringLiteral("l'accès est refusé");
    case EROFS:
        return QStringLiteral("le disque est en lecture seule");
    case ENOENT:
        return QStringLiteral("le dossier n'existe plus");
    case EFBIG:
        return QStringLiteral("le fichier dépasse la taille permise");
    case EISDIR:
        return QStringLiteral("un dossier porte ce nom");
    case EEXIST: // a folder to make, where a file stands
        return QStringLiteral("un fichier porte ce nom");
    case ENOTDIR:
        return QStringLiteral("un fichier porte le nom d'un des dossiers du chemin");
    case EIO:
        return QStringLiteral("le disque signale une erreur d'entrée-sortie");
    case ENOMEM:
        return QStringLiteral("la mémoire ne suffit pas pour lire le fichier");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("le quota de disque est dépassé");
#endif
    default:
        break;
    }
    switch (file.error()) {
    case QFileDevice::ReadError:
        return QStringLiteral("erreur de lecture");
    case QFileDevice::WriteError:
        return QStringLiteral("erreur d'écriture");
    case QFileDevice::OpenError:
        return QStringLiteral("le fichier ne peut pas être ouvert");
    case QFileDevice::PermissionsError:
        return QStringLiteral("l'accès est refusé");
    case QFileDevice::ResourceError:
        return QStringLiteral("ressources insuffisantes (disque plein ?)");
    case QFileDevice::RenameError:
        return QStringLiteral("le nouveau fichier n'a pas pu remplacer l'ancien");
    default:
        return QStringLiteral("erreur du système de fichiers");
    }
}

QString describeErrno(int code)
{
    const QFile none;
    errno = code;
    return describeError(none);
}

QString describeSyncFailure(int code)
{
    return QStringLiteral("les données n'ont pas pu être écrites sur le disque (%1)").arg(describeErrno(code));
}

bool linksUnsupported(int code)
{
    return code == EPERM || code == EXDEV || code == EOPNOTSUPP || code == ENOTSUP || code == EMLINK
        || code == ENOSYS;
}

QString nameTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
}

QString whyCannotStore(const QString &path)
{
    const auto refused = [](const QString &what, const QString &where, int code) {
        return QStringLiteral("%1\n%2\nne peut pas être modifié par votre compte (%3).")
            .arg(what, QDir::toNativeSeparators(where), describeErrno(code));
    };
    int code = 0;
    const QFileInfo file(path);
    if (file.exists() && !platform::canWrite(path, &code))
        return refused(QStringLiteral("son fichier"), file.absoluteFilePath(), code);
    const QString backups = backupFolderFor(path);
    const QFileInfo backupInfo(backups);
    if (backupInfo.exists() && !backupInfo.isDir()) {
        return QStringLiteral("le dossier de ses copies de sauvegarde\n%1\nne peut pas être créé : un "
                              "fichier porte ce nom.")
            .arg(QDir::toNativeSeparators(backups));
    }
    if (backupInfo.isDir()) {
        if (!platform::canWrite(backups, &code))
            return refused(QStringLiteral("le dossier de ses copies de sauvegarde"), backups, code);
    } else if (!platform::canWrite(file.absolutePath(), &code)) {
        return refused(QStringLiteral("son dossier"), file.absolutePath(), code).chopped(1)
             + QStringLiteral(" : le dossier de ses copies de sauvegarde ne peut pas y être créé.");
    }
    return QString();
}

QString fileNameSafe(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return safe;
}

namespace testing {
void setBeforeReplace(void (*hook)(const QString &path))
{
    g_beforeReplace = hook;
}
} // namespace testing

} // namespace categoryfile

namespace {
CategoryStore *g_store = nullptr;

enum class OnDisk { Different, Same, SameNotSynced };

// Whether the file at path holds exactly bytes (same length, same bytes,
// read back); when it does, it is put on the disk too, so that a save
// repeated after a failed sync makes it durable. SameNotSynced with the
// disk's cause when that fails.
OnDisk compareOnDisk(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    QString unused;
    if (!categoryfile::openDataFile(file, QIODevice::ReadOnly, &unused) || file.size() != bytes.size())
        return OnDisk::Different;
    constexpr qint64 kChunk = 1 << 20;
    QByteArray chunk;
    for (qint64 done = 0; done < bytes.size();) {
        chunk = file.read(std::min(kChunk, bytes.size() - done));
        if (chunk.isEmpty() || std::memcmp(chunk.constData(), bytes.constData() + done, size_t(chunk.size())) != 0)
            return OnDisk::Different;
        done += chunk.size();
    }
    int code = 0;
    if (!platform::syncFile(file, &code)) {
        *error = categoryfile::describeErrno(code);
        return OnDisk::SameNotSynced;
    }
    return categoryfile::confirmFolder(QFileInfo(path).absolutePath(), error) ? OnDisk::Same : OnDisk::SameNotSynced;
}

} // namespace

CategoryStore &CategoryStore::instance()
{
    static CategoryStore real;
    return g_store ? *g_store : real;
}

void CategoryStore::setInstance(CategoryStore *store)
{
    g_store = store;
}

bool CategoryStore::load(const QString &path, QByteArray *recordBytes, QString *error)
{
    QFile file(path);
    const bool existed = QFileInfo::exists(path);
    categoryfile::Refused refused = categoryfile::Refused::None;
    if (categoryfile::openDataFile(file, QIODevice::ReadWrite, error, &refused)) {
        // Made here, in a folder the accounts of a group share: theirs too.
        // Should that fail, the other accounts are told at their opening.
        int code = 0;
        if (!existed && platform::sharedWithGroup(QFileInfo(path).absolutePath()))
            platform::shareWithGroup(file, &code);
    } else {
        // A file that exists but cannot be written can still be read.
        if (refused != categoryfile::Refused::System)
            return false;
        const QString first = *error;
        if (!categoryfile::openDataFile(file, QIODevice::ReadOnly | QIODevice::ExistingOnly, error, &refused)) {
            if (refused == categoryfile::Refused::Missing)
                *error = first; // it could not be made
            return false;
        }
    }
    errno = 0;
    if (!categoryfile::readRecordBytes(file, recordBytes, error)) {
        *error = categoryfile::describeError(file);
        return false;
    }
    return true;
}

SaveResult CategoryStore::save(const QString &path, const QByteArray &recordBytes, const SaveOptions &options,
                               QString *error)
{
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("un dossier porte ce nom");
        return SaveResult::Failed;
    }
    // The same records again (a category opened only to look at it) are no
    // new version: nothing is written and no copy pushes an older one out.
    switch (compareOnDisk(path, recordBytes, error)) {
    case OnDisk::Same:
        return SaveResult::Stored;
    case OnDisk::SameNotSynced:
        return SaveResult::Unconfirmed;
    case OnDisk::Different:
        break;
    }
    QSaveFile file(path);
    if (!categoryfile::openAndWrite(file, recordBytes, error) || !categoryfile::fitReplacement(path, file, error))
        return SaveResult::Failed;
    // The commit syncs the new file too, but does not tell when that fails:
    // a disk that reports an error only now would leave a short file in the
    // old one's place.
    int code = 0;
    if (!platform::syncFile(file, &code)) {
        *error = categoryfile::describeSyncFailure(code);
        file.cancelWriting();
        return SaveResult::Failed;
    }
    // The old file is kept only now that the new content is whole and on
    // the disk, just before it takes the old one's place.
    QString backup;
    if (!options.backupFolder.isEmpty() && !categoryfile::makeBackup(path, options.backupFolder, &backup, error)) {
        file.cancelWriting();
        return SaveResult::Failed;
    }
    if (g_beforeReplace)
        g_beforeReplace(path);
    errno = 0;
    if (!file.commit()) {
        *error = categoryfile::describeError(file);
        // The copy goes again only while the category's name still leads to
        // the file it is a link to. A rename reported failed may have been
        // made all the same (a network share that lost the answer), or the
        // old name may be gone: the copy is then the old version's only
        // name, and stays. A copy made where links are refused is never the
        // same file, and stays too.
        if (!backup.isEmpty() && platform::sameFile(path, backup))
            QFile::remove(backup);
        return SaveResult::Failed;
    }
    // The records are in the file from here on. The new name in the year
    // folder, then the copies kept; while the disk fails, no copy is removed.
    if (!categoryfile::confirmRename(path, error))
        return SaveResult::Unconfirmed;
    if (!backup.isEmpty() && options.keepBackups > 0
        && !categoryfile::pruneBackups(options.backupFolder, QFileInfo(path).fileName(), options.keepBackups, backup, error))
        return SaveResult::Unconfirmed;
    return SaveResult::Stored;
}
