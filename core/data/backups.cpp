#include "core/data/backups.h"

#include "core/data/categoryfile.h"
#include "core/data/durablewrite.h"
#include "core/platform/filesize.h"
#include "core/platform/filesync.h"
#include "core/platform/groupshare.h"
#include "core/platform/hardlink.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace categoryfile {

namespace {

bool g_linksRefused = false;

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


QString backupFailed(const QString &reason)
{
    return QStringLiteral("la copie de sauvegarde n'a pas pu être faite (%1)").arg(reason);
}

// The names a new copy tries, in turn: the next sequence, then the ones
// after it when another saver took that name in between.
constexpr int kNameTries = 1000;

// The sequence of the next copy: one more than the highest kept, whatever
// the clock says.
qint64 nextBackupSequence(const QString &folder, const QString &fileName)
{
    const std::vector<BackupName> found = findBackups(folder, fileName);
    return found.empty() || found.front().sequence < 0 ? 1 : found.front().sequence + 1;
}

} // namespace

QString backupFolderFor(const QString &path)
{
    return QFileInfo(path).dir().filePath(QStringLiteral("sauvegardes"));
}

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

namespace testing {
void setHardLinksRefused(bool refused)
{
    g_linksRefused = refused;
}
} // namespace testing

// Copies the file at from into a new file of folder, first under a hidden
// temporary name, synced, then renamed to the first free name of the next
// sequence. The copy appears whole or not at all.
static bool copyBackup(const QString &from, const QString &folder, const QString &fileName, const QString &stamp,
                QString *backupPath, QString *error)
{
    QFile source(from);
    QTemporaryFile copy(QDir(folder).filePath(QStringLiteral(".") + fileName + QStringLiteral("-XXXXXX")));
    QString refused;
    if (!openDataFile(source, QIODevice::ReadOnly, &refused)) {
        *error = backupFailed(refused);
        return false;
    }
    errno = 0;
    if (!copy.open()) {
        *error = backupFailed(describeError(copy));
        return false;
    }
    int code = 0;
    if (platform::sharedWithGroup(folder) && !platform::shareWithGroup(copy, &code)) {
        *error = backupFailed(describeErrno(code));
        return false;
    }
    QByteArray chunk;
    while (!source.atEnd()) {
        errno = 0;
        chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            *error = backupFailed(describeError(source));
            return false;
        }
        errno = 0;
        if (copy.write(chunk) != chunk.size()) {
            *error = backupFailed(describeError(copy));
            return false;
        }
    }
    if (!platform::syncFile(copy, &code)) {
        *error = describeSyncFailure(code);
        return false;
    }
    const qint64 first = nextBackupSequence(folder, fileName);
    for (qint64 sequence = first; sequence < first + kNameTries; ++sequence) {
        const QString candidate = backupName(folder, fileName, sequence, stamp);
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
        *error = backupFailed(describeError(copy));
        return false;
    }
    *error = backupFailed(QStringLiteral("trop de copies portent ce nom"));
    return false;
}

// Makes a link to the file at path in folder under the first free name of
// the next sequence. False with linksRefused set when the file system makes
// no hard links at all (the caller copies instead).
static bool linkBackup(const QString &path, const QString &folder, const QString &fileName, const QString &stamp,
                QString *backupPath, bool *linksRefused, QString *error)
{
    *linksRefused = false;
    const qint64 first = nextBackupSequence(folder, fileName);
    for (qint64 sequence = first; sequence < first + kNameTries; ++sequence) {
        const QString candidate = backupName(folder, fileName, sequence, stamp);
        // Never replaces a name that exists (another saver's copy); follows
        // a symbolic link: the copy is of the file's content.
        int code = 0;
        if (platform::makeHardLink(path, candidate, &code)) {
            *backupPath = candidate;
            return true;
        }
        if (code == EEXIST)
            continue;
        if (linksUnsupported(code)) {
            *linksRefused = true;
            return false;
        }
        *error = backupFailed(describeErrno(code));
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
        *error = backupFailed(describeErrno(code));
        return false;
    }
    if (size == 0)
        return true;
    const bool folderExisted = QFileInfo(folder).isDir();
    errno = 0;
    if (!QDir().mkpath(folder)) {
        *error = backupFailed(describeErrno(errno ? errno : EACCES));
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
    const QString stamp = nameTimeStamp();
    bool linksRefused = g_linksRefused;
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

// Removes the copies of the category that are neither among the keep
// newest nor recent (never the one just made, which is kept whatever the
// names of the others say), and temporary copies left over by an
// interrupted save more than an hour ago. Returns false with the disk's
// cause when the removals cannot be put on the disk.
bool pruneBackups(const QString &folder, const QString &fileName, int keep, const QString &justMade,
                  QString *error, const QDateTime &now)
{
    const QDateTime at = now.isValid() ? now : QDateTime::currentDateTime();
    const QDateTime recentFrom = at.addDays(-kRecentBackupDays);
    // The stamps are local times: a day ahead still covers two stations in
    // other time zones or on either side of a change of summer time.
    const QDateTime aheadUntil = at.addDays(1);
    std::vector<BackupName> others = findBackups(folder, fileName);
    std::erase_if(others, [&](const BackupName &b) { return b.path == justMade; });
    bool removed = false;
    // The one just made is the first kept, of the newest and of the recent.
    for (size_t i = 0; i < others.size(); ++i) {
        const qsizetype kept = qsizetype(i) + 1;
        if (kept < keep)
            continue;
        const QDateTime made = QDateTime::fromString(others[i].stamp, QStringLiteral("yyyy-MM-dd HH-mm-ss"));
        if (kept < kRecentBackupsKept && made.isValid() && made > recentFrom && made <= aheadUntil)
            continue;
        removed |= QFile::remove(others[i].path);
    }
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

} // namespace categoryfile
