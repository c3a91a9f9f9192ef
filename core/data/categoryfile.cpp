#include "core/data/categoryfile.h"

#include "core/data/largepages.h"
#include "core/platform/filesize.h"
#include "core/platform/filesync.h"
#include "core/platform/groupshare.h"
#include "core/platform/hardlink.h"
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

namespace categoryfile {

QString fileName(int numcat)
{
    return QStringLiteral("fpigeons") + QString::number(numcat);
}

bool readRecordBytes(QIODevice &device, QByteArray *bytes, QString *error)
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
    case EIO:
        return QStringLiteral("le disque signale une erreur d'entrée-sortie");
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

QString nameTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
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

QString backupFolderFor(const QString &path)
{
    return QFileInfo(path).dir().filePath(QStringLiteral("sauvegardes"));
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

namespace {

bool g_linksRefused = false;
void (*g_beforeReplace)(const QString &) = nullptr;

// A kept copy found in the backup folder. Numbered names
// "<file> <sequence> <yyyy-MM-dd HH-mm-ss>" are ordered by their sequence;
// names of earlier versions of the program, "<file> <yyyy-MM-dd HH-mm-ss>"
// with an optional "-<n>", have no sequence (-1), count as older than any
// numbered one and are ordered among themselves by their time, then n (1
// without a suffix).
struct BackupName {
    QString path;
    qint64 sequence = -1;
    QString stamp;
    int n = 1;
};

bool newerBackup(const BackupName &a, const BackupName &b)
{
    if (a.sequence != b.sequence)
        return a.sequence > b.sequence;
    if (a.stamp != b.stamp)
        return a.stamp > b.stamp;
    if (a.n != b.n)
        return a.n > b.n;
    return a.path > b.path; // two savers that took one number: any fixed order
}

// The kept copies of fileName in folder, newest first.
std::vector<BackupName> findBackups(const QString &folder, const QString &fileName)
{
    const QString file = QRegularExpression::escape(fileName);
    const QString stamp = QStringLiteral("(\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d)");
    const QRegularExpression numbered(QStringLiteral("^%1 (\\d{4,15}) %2$").arg(file, stamp));
    const QRegularExpression dated(QStringLiteral("^%1 %2(?:-(\\d{1,6}))?$").arg(file, stamp));
    const QDir dir(folder);
    std::vector<BackupName> found;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QRegularExpressionMatch m = numbered.match(name);
        if (m.hasMatch()) {
            found.push_back({dir.filePath(name), m.captured(1).toLongLong(), m.captured(2), 1});
            continue;
        }
        m = dated.match(name);
        if (m.hasMatch())
            found.push_back({dir.filePath(name), -1, m.captured(1),
                             m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    }
    std::sort(found.begin(), found.end(), newerBackup);
    return found;
}

} // namespace

QStringList listBackups(const QString &folder, const QString &fileName)
{
    QStringList paths;
    for (const BackupName &b : findBackups(folder, fileName))
        paths << b.path;
    return paths;
}

QString backupName(const QString &folder, const QString &fileName, qint64 sequence, const QString &stamp)
{
    return QDir(folder).filePath(fileName + QLatin1Char(' ')
                                 + QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'))
                                 + QLatin1Char(' ') + stamp);
}

// The sequence of the next copy: one more than the highest kept, whatever
// the clock says.
static qint64 nextBackupSequence(const QString &folder, const QString &fileName)
{
    const std::vector<BackupName> found = findBackups(folder, fileName);
    return found.empty() || found.front().sequence < 0 ? 1 : found.front().sequence + 1;
}

namespace testing {
void setHardLinksRefused(bool refused)
{
    g_linksRefused = refused;
}

void setBeforeReplace(void (*hook)(const QString &path))
{
    g_beforeReplace = hook;
}
} // namespace testing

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

QString fileNameSafe(const QString &text)
{
    QString safe = text;
    for (QChar &c : safe) {
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return safe;
}

} // namespace categoryfile

namespace {
CategoryStore *g_store = nullptr;

QString backupFailed(const QString &reason)
{
    return QStringLiteral("la copie de sauvegarde n'a pas pu être faite (%1)").arg(reason);
}

// Puts the entries of folder on the disk; false with the French error.
bool syncFolder(const QString &folder, QString *error)
{
    int code = 0;
    if (platform::syncFolder(folder, &code))
        return true;
    *error = categoryfile::describeSyncFailure(code);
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
    *error = categoryfile::describeErrno(code);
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
    *error = categoryfile::describeErrno(code);
    return false;
}

// The names a new copy tries, in turn: the next sequence, then the ones
// after it when another saver took that name in between.
constexpr int kNameTries = 1000;

// Copies the file at from into a new file of folder, first under a hidden
// temporary name, synced, then renamed to the first free name of the next
// sequence. The copy appears whole or not at all.
bool copyBackup(const QString &from, const QString &folder, const QString &fileName, const QString &stamp,
                QString *backupPath, QString *error)
{
    QFile source(from);
    QTemporaryFile copy(QDir(folder).filePath(QStringLiteral(".") + fileName + QStringLiteral("-XXXXXX")));
    errno = 0;
    if (!source.open(QIODevice::ReadOnly)) {
        *error = backupFailed(categoryfile::describeError(source));
        return false;
    }
    errno = 0;
    if (!copy.open()) {
        *error = backupFailed(categoryfile::describeError(copy));
        return false;
    }
    int code = 0;
    if (platform::sharedWithGroup(folder) && !platform::shareWithGroup(copy, &code)) {
        *error = backupFailed(categoryfile::describeErrno(code));
        return false;
    }
    QByteArray chunk;
    while (!source.atEnd()) {
        errno = 0;
        chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            *error = backupFailed(categoryfile::describeError(source));
            return false;
        }
        errno = 0;
        if (copy.write(chunk) != chunk.size()) {
            *error = backupFailed(categoryfile::describeError(copy));
            return false;
        }
    }
    if (!platform::syncFile(copy, &code)) {
        *error = categoryfile::describeSyncFailure(code);
        return false;
    }
    const qint64 first = categoryfile::nextBackupSequence(folder, fileName);
    for (qint64 sequence = first; sequence < first + kNameTries; ++sequence) {
        const QString candidate = categoryfile::backupName(folder, fileName, sequence, stamp);
        if (QFileInfo::exists(candidate))
            continue;
        // QFile::rename never replaces an existing file: a name taken in
        // between only moves on to the next one.
        errno = 0;
        if (copy.rename(candidate)) {
            copy.setAutoRemove(false);
            *backupPath = candidate;
            return true;
        }
        if (QFileInfo::exists(candidate))
            continue;
        *error = backupFailed(categoryfile::describeError(copy));
        return false;
    }
    *error = backupFailed(QStringLiteral("trop de copies portent ce nom"));
    return false;
}

// Makes a link to the file at path in folder under the first free name of
// the next sequence. False with linksRefused set when the file system makes
// no hard links at all (the caller copies instead).
bool linkBackup(const QString &path, const QString &folder, const QString &fileName, const QString &stamp,
                QString *backupPath, bool *linksRefused, QString *error)
{
    *linksRefused = false;
    const qint64 first = categoryfile::nextBackupSequence(folder, fileName);
    for (qint64 sequence = first; sequence < first + kNameTries; ++sequence) {
        const QString candidate = categoryfile::backupName(folder, fileName, sequence, stamp);
        // Never replaces a name that exists (another saver's copy); follows
        // a symbolic link: the copy is of the file's content.
        int code = 0;
        if (platform::makeHardLink(path, candidate, &code)) {
            *backupPath = candidate;
            return true;
        }
        if (code == EEXIST)
            continue;
        if (categoryfile::linksUnsupported(code)) {
            *linksRefused = true;
            return false;
        }
        *error = backupFailed(categoryfile::describeErrno(code));
        return false;
    }
    *error = backupFailed(QStringLiteral("trop de copies portent ce nom"));
    return false;
}

// Keeps the file at path, as it is now, in folder, and puts the copy on the
// disk. No copy (and an empty backupPath) when there is no file or it is
// empty.
bool makeBackup(const QString &path, const QString &folder, QString *backupPath, QString *error)
{
    backupPath->clear();
    qint64 size = 0;
    int code = 0;
    if (!platform::fileSize(path, &size, &code)) {
        if (code == ENOENT)
            return true;
        *error = backupFailed(categoryfile::describeErrno(code));
        return false;
    }
    if (size == 0)
        return true;
    const bool folderExisted = QFileInfo(folder).isDir();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        *error = backupFailed(categoryfile::describeErrno(errno ? errno : EACCES));
        return false;
    }
    // Made in a folder the accounts of a group share: theirs too. Should
    // that fail, the copy is still made; the other accounts are told at
    // their opening that they cannot store.
    if (!folderExisted && platform::sharedWithGroup(QFileInfo(folder).absolutePath()))
        platform::shareFolderWithGroup(folder, &code);
    // A new folder's own entry reaches the disk before anything relies on it.
    if (!folderExisted && !syncFolder(QFileInfo(folder).absolutePath(), error))
        return false;
    const QString fileName = QFileInfo(path).fileName();
    const QString stamp = categoryfile::nameTimeStamp();
    bool linksRefused = categoryfile::g_linksRefused;
    if (!linksRefused && !linkBackup(path, folder, fileName, stamp, backupPath, &linksRefused, error)
        && !linksRefused)
        return false;
    if (linksRefused && !copyBackup(path, folder, fileName, stamp, backupPath, error))
        return false;
    if (!syncFolder(folder, error)) {
        QFile::remove(*backupPath);
        backupPath->clear();
        return false;
    }
    return true;
}

// Removes the oldest copies of the category beyond keep (never the one
// just made, which is kept whatever the names of the others say), and
// temporary copies left over by an interrupted save more than an hour ago.
// Returns false with the disk's cause when the removals cannot be put on the
// disk.
bool pruneBackups(const QString &folder, const QString &fileName, int keep, const QString &justMade,
                  QString *error)
{
    QStringList others = categoryfile::listBackups(folder, fileName);
    others.removeAll(justMade);
    bool removed = false;
    for (qsizetype i = std::max(keep - 1, 0); i < others.size(); ++i)
        removed |= QFile::remove(others[i]);
    const QDir dir(folder);
    const QRegularExpression temporary(QStringLiteral("^\\.%1-[A-Za-z0-9]{6}$")
                                           .arg(QRegularExpression::escape(fileName)));
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (temporary.match(info.fileName()).hasMatch() && info.lastModified() < hourAgo)
            removed |= QFile::remove(info.filePath());
    }
    return !removed || confirmFolder(folder, error);
}

enum class OnDisk { Different, Same, SameNotSynced };

// Whether the file at path holds exactly bytes (same length, same bytes,
// read back); when it does, it is put on the disk too, so that a save
// repeated after a failed sync makes it durable. SameNotSynced with the
// disk's cause when that fails.
OnDisk compareOnDisk(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != bytes.size())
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
    return confirmFolder(QFileInfo(path).absolutePath(), error) ? OnDisk::Same : OnDisk::SameNotSynced;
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
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("un dossier porte ce nom");
        return false;
    }
    const bool existed = QFileInfo::exists(path);
    errno = 0;
    if (file.open(QIODevice::ReadWrite)) {
        // Made here, in a folder the accounts of a group share: theirs too.
        // Should that fail, the other accounts are told at their opening.
        int code = 0;
        if (!existed && platform::sharedWithGroup(QFileInfo(path).absolutePath()))
            platform::shareWithGroup(file, &code);
    } else {
        // A file that exists but cannot be written can still be read.
        errno = 0;
        if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
            *error = categoryfile::describeError(file);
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
    if (!options.backupFolder.isEmpty() && !makeBackup(path, options.backupFolder, &backup, error)) {
        file.cancelWriting();
        return SaveResult::Failed;
    }
    if (categoryfile::g_beforeReplace)
        categoryfile::g_beforeReplace(path);
    errno = 0;
    if (!file.commit()) {
        *error = categoryfile::describeError(file);
        if (!backup.isEmpty())
            QFile::remove(backup);
        return SaveResult::Failed;
    }
    // The records are in the file from here on. The new name in the year
    // folder, then the copies kept; while the disk fails, no copy is removed.
    if (!confirmRename(path, error))
        return SaveResult::Unconfirmed;
    if (!backup.isEmpty() && options.keepBackups > 0
        && !pruneBackups(options.backupFolder, QFileInfo(path).fileName(), options.keepBackups, backup, error))
        return SaveResult::Unconfirmed;
    return SaveResult::Stored;
}
