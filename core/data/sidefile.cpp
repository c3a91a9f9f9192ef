/*
 * Reads, locks and stores a small file whole, turning refusals into French sentences that begin
 * with subject. A caller that changes the file takes the lock first and then calls store, which
 * neither takes nor checks it. store copies the old file aside, writes the new bytes durably and
 * only then prunes the old copies, so a failed copy stops it before the file is touched.
 */
#include "core/data/sidefile.h"

#include "core/data/backups.h"
#include "core/data/categoryfile.h"
#include "core/data/categorylock.h"
#include "core/data/durablewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kBackupsKept = 5;

} // namespace

namespace sidefile {

bool read(const QString &path, const QString &subject, QByteArray *bytes, QString *error)
{
    bytes->clear();
    QFile file(path);
    if (!file.exists())
        return true;
    QString why;
    if (!categoryfile::openDataFile(file, QIODevice::ReadOnly, &why)) {
        *error = QStringLiteral("%1 « %2 » ne peuvent pas être lus (%3).")
                     .arg(subject, QDir::toNativeSeparators(path), why);
        return false;
    }
    *bytes = file.readAll();
    return true;
}

bool lock(CategoryLock &lock, const QString &path, const QString &subject, QString *error)
{
    if (lock.tryLock(path))
        return true;
    const QString shown = QDir::toNativeSeparators(path);
    // Asked in this order because each message is vaguer than the last: a named holder, then a
    // lock file that could not be made, then the lock's own words.
    if (lock.holder().known) {
        *error = QStringLiteral("%1 sont en cours d'enregistrement par %2 ; réessayez dans un instant.")
                     .arg(subject, CategoryLock::describeHolder(lock.holder()));
    } else if (lock.notCreated()) {
        *error = QStringLiteral("%1 « %2 » ne peuvent pas être enregistrés : le fichier\n%3\n"
                                "n'a pas pu être créé (%4).")
                     .arg(subject, shown, QDir::toNativeSeparators(CategoryLock::lockFilePath(path)),
                          lock.notCreatedCause());
    } else {
        *error = QStringLiteral("%1 « %2 » ne peuvent pas être verrouillés : %3")
                     .arg(subject, shown, lock.errorText());
    }
    return false;
}

bool store(const QString &path, const QByteArray &bytes, const QString &subject, QString *error)
{
    const QString backups = categoryfile::backupFolderFor(path);
    QString backup;
    QString why;
    if (!categoryfile::makeBackup(path, backups, &backup, &why)) {
        *error = QStringLiteral("%1 ne sont pas enregistrés : %2.").arg(subject, why);
        return false;
    }
    if (!categoryfile::writeDurably(path, bytes, &why)) {
        *error = QStringLiteral("%1 « %2 » n'ont pas pu être enregistrés : %3.")
                     .arg(subject, QDir::toNativeSeparators(path), why);
        return false;
    }
    // No name means no copy was added this time. The bytes are already stored here: a failed
    // pruning leaves extra copies and does not fail the call.
    if (!backup.isEmpty())
        categoryfile::pruneBackups(backups, QFileInfo(path).fileName(), kBackupsKept, backup, &why);
    return true;
}

} // namespace sidefile
