#include "core/data/categoryfile.h"

#include "core/data/largepages.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool linksUnsupported(int code)
{
    return code == EPERM || code == EXDEV || code == EOPNOTSUPP || code == ENOTSUP || code == EMLINK
        || code == ENOSYS;
}

QString nameTimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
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

namespace {

bool g_linksRefused = false;
void (*g_beforeReplace)(const QString &) = nullptr;

// "<file> <yyyy-MM-dd HH-mm-ss>" with an optional "-<n>": the stamp and n
// (1 without a suffix).
struct BackupName {
    QString path;
    QString stamp;
    int n = 1;
};

} // namespace

QStringList listBackups(const QString &folder, const QString &fileName)
{
    const QRegularExpression pattern(
        QStringLiteral("^%1 (\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d)(?:-(\\d{1,6}))?$")
            .arg(QRegularExpression::escape(fileName)));
    const QDir dir(folder);
    std::vector<BackupName> found;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue;
        found.push_back({dir.filePath(name), m.captured(1),
                         m.captured(2).isEmpty() ? 1 : m.captured(2).toInt()});
    }
    std::sort(found.begin(), found.end(), [](const BackupName &a, const BackupName &b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.n > b.n;
    });
    QStringList paths;
    for (const BackupName &b : found)
        paths << b.path;
    return paths;
}

// The first number after those of the copies named base, base-2, ... so
// that a new copy sorts after every copy of the same second, even when older
// ones of that second were removed.
static int nextBackupNumber(const QString &base)
{
    const QFileInfo info(base);
    int last = 0;
    for (const QString &path : listBackups(info.path(), info.fileName().section(QLatin1Char(' '), 0, 0))) {
        const QString name = QFileInfo(path).fileName();
        if (name == info.fileName())
            last = std::max(last, 1);
        else if (name.startsWith(info.fileName() + QLatin1Char('-')))
            last = std::max(last, name.mid(info.fileName().size() + 1).toInt());
    }
    return last + 1;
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

} // namespace categoryfile

namespace {
CategoryStore *g_store = nullptr;

// The n-th copy of one second: base itself, then base-2, base-3, ...
QString backupName(const QString &base, int n)
{
    return n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
}

QString backupFailed(const QString &reason)
{
    return QStringLiteral("la copie de sauvegarde n'a pas pu être faite (%1)").arg(reason);
}

// Copies the file at from into a new file of folder, first under a hidden
// temporary name, then renamed to the first free candidate name. The copy
// appears whole or not at all.
bool copyBackup(const QString &from, const QString &folder, const QString &fileName,
                const QString &base, QString *backupPath, QString *error)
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
    errno = 0;
    if (!copy.flush() || ::fsync(copy.handle()) != 0) {
        *error = backupFailed(categoryfile::describeError(copy));
        return false;
    }
    const int first = categoryfile::nextBackupNumber(base);
    for (int n = first; n < first + 1000; ++n) {
        const QString candidate = backupName(base, n);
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

// Keeps the file at path, as it is now, in folder. No copy (and an empty
// backupPath) when there is no file or it is empty.
bool makeBackup(const QString &path, const QString &folder, QString *backupPath, QString *error)
{
    backupPath->clear();
    const QByteArray from = QFile::encodeName(path);
    struct stat st;
    if (::stat(from.constData(), &st) != 0) {
        if (errno == ENOENT)
            return true;
        *error = backupFailed(categoryfile::describeErrno(errno));
        return false;
    }
    if (st.st_size == 0)
        return true;
    errno = 0;
    if (!QDir().mkpath(folder)) {
        *error = backupFailed(categoryfile::describeErrno(errno ? errno : EACCES));
        return false;
    }
    const QString fileName = QFileInfo(path).fileName();
    const QString base = QDir(folder).filePath(
        fileName + QLatin1Char(' ')
        + categoryfile::nameTimeStamp());
    if (!categoryfile::g_linksRefused) {
        const int first = categoryfile::nextBackupNumber(base);
        for (int n = first; n < first + 1000; ++n) {
            const QString candidate = backupName(base, n);
            const QByteArray to = QFile::encodeName(candidate);
            // Follows a symbolic link: the copy is of the file's content.
            if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0) {
                *backupPath = candidate;
                return true;
            }
            if (errno == EEXIST)
                continue;
            if (categoryfile::linksUnsupported(errno))
                break; // no links here: copy
            *error = backupFailed(categoryfile::describeErrno(errno));
            return false;
        }
    }
    return copyBackup(path, folder, fileName, base, backupPath, error);
}

// Removes the oldest copies of the category beyond keep, and temporary
// copies left over by an interrupted save more than an hour ago.
void pruneBackups(const QString &folder, const QString &fileName, int keep)
{
    const QStringList backups = categoryfile::listBackups(folder, fileName);
    for (qsizetype i = keep; i < backups.size(); ++i)
        QFile::remove(backups[i]);
    const QDir dir(folder);
    const QRegularExpression temporary(QStringLiteral("^\\.%1-[A-Za-z0-9]{6}$")
                                           .arg(QRegularExpression::escape(fileName)));
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (temporary.match(info.fileName()).hasMatch() && info.lastModified() < hourAgo)
            QFile::remove(info.filePath());
    }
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
    errno = 0;
    if (!file.open(QIODevice::ReadWrite)) {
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

bool CategoryStore::save(const QString &path, const QByteArray &recordBytes, const SaveOptions &options,
                         QString *error)
{
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("un dossier porte ce nom");
        return false;
    }
    QSaveFile file(path);
    if (!categoryfile::openAndWrite(file, recordBytes, error))
        return false;
    // The old file is kept only now that the new content is whole, just
    // before it takes the old one's place.
    QString backup;
    if (!options.backupFolder.isEmpty() && !makeBackup(path, options.backupFolder, &backup, error)) {
        file.cancelWriting();
        return false;
    }
    if (categoryfile::g_beforeReplace)
        categoryfile::g_beforeReplace(path);
    errno = 0;
    if (!file.commit()) {
        *error = categoryfile::describeError(file);
        if (!backup.isEmpty())
            QFile::remove(backup);
        return false;
    }
    if (!backup.isEmpty() && options.keepBackups > 0)
        pruneBackups(options.backupFolder, QFileInfo(path).fileName(), options.keepBackups);
    return true;
}
