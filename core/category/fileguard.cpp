#include "core/category/fileguard.h"

#include "core/data/backups.h"
#include "core/data/categoryfile.h"
#include "core/data/fiche.h"
#include "core/data/storerefusal.h"
#include "core/data/yearfiles.h"
#include "core/journal/journal.h"

#include <QDir>
#include <QFileInfo>

CategoryFileGuard::CategoryFileGuard(const QString &path)
    : m_path(path)
{
}

QString CategoryFileGuard::folder() const
{
    return QFileInfo(m_path).absolutePath();
}

bool CategoryFileGuard::lock(QString *refusal)
{
    m_cannotStore.clear();
    // A lock file made: the file and its backups must be writable by this
    // account too, or "Menu" would be refused. No lock file can be made: a
    // folder nobody stores into; the category opens without one.
    if (m_lock.tryLock(m_path) || m_lock.notCreated()) {
        m_cannotStore = storerefusal::reason(m_path, m_lock);
        return true;
    }
    *refusal = m_lock.errorText();
    return false;
}

void CategoryFileGuard::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly)
        m_lock.unlock();
}

void CategoryFileGuard::loaded(const QByteArray &records)
{
    const QFileInfo info(m_path);
    m_loaded.size = info.size();
    m_loaded.modified = info.lastModified();
    m_loaded.records = records.size() / FICHE::kSize;
    m_loaded.recordBytes = records;
    m_reference = {m_loaded.size, records, QByteArray()};
    m_mergeBase.reset();
}

bool CategoryFileGuard::load(QByteArray *records, QString *error)
{
    if (!CategoryStore::instance().load(m_path, records, error))
        return false;
    loaded(*records);
    return true;
}

CategoryFileGuard::DiskFile CategoryFileGuard::onDisk() const
{
    DiskFile disk;
    const QFileInfo info(m_path);
    if (!info.isFile()) {
        disk.state = DiskState::Gone;
        return disk;
    }
    disk.size = info.size();
    // The records themselves decide, whatever the modification time says. A
    // change within the file system's time resolution (two seconds on some
    // shared folders) is seen, and a file written again with the same bytes
    // is no change to ask about.
    QString error;
    disk.read = YearFiles::readPath(m_path, &disk.recordBytes, &error) == YearFiles::Outcome::Read;
    if (!disk.read) {
        disk.recordBytes.clear();
        disk.state = DiskState::Changed;
        return disk;
    }
    const bool same = disk.size == m_reference.size
                   && (m_reference.hash.isEmpty() ? disk.recordBytes == m_reference.recordBytes
                                                  : journal::hashOf(disk.recordBytes) == m_reference.hash);
    disk.state = same ? DiskState::Unchanged : DiskState::Changed;
    return disk;
}

FileComparison CategoryFileGuard::compare(const std::vector<GridRow> &rows, const DiskFile &disk,
                                          QChar separator) const
{
    // Against the state the rows were typed over, or, after entries were
    // added from a file that has not changed since, the state before it.
    const FileState &base = disk.state == DiskState::Unchanged && m_mergeBase ? *m_mergeBase : m_reference;
    return compareWithFile(rows, disk.recordBytes,
                           base.hash.isEmpty() ? std::optional<QByteArray>(base.recordBytes) : std::nullopt,
                           separator);
}

std::optional<Question> CategoryFileGuard::fewerEntriesQuestion(const QString &caption, qsizetype storing) const
{
    // A slip (a column emptied) must not empty the file without a word.
    if (storing >= m_loaded.records)
        return std::nullopt;
    return questions::fewerEntries(caption, m_loaded.records, storing);
}

std::optional<Question> CategoryFileGuard::replaceQuestion(const QString &caption, const std::vector<GridRow> &rows,
                                                           QChar separator, const DiskFile &disk,
                                                           const CategoryLock::Holder *takenBy) const
{
    // Something else changed the file since it was loaded, or took it away.
    if (disk.state == DiskState::Gone)
        return questions::fileGone(caption, m_path);
    questions::ChangedFile what;
    what.changed = disk.state == DiskState::Changed;
    if (disk.read && (what.changed || m_mergeBase)) {
        const FileComparison c = compare(rows, disk, separator);
        // The file whose entries were added, unchanged since: asked again
        // only when the grid lost some of them.
        if (!what.changed && !c.missing.empty())
            what.changed = true;
        what.compared = what.changed;
        what.missing = c.missingCards;
        what.modified = c.modifiedCards;
    }
    if (takenBy) {
        what.holder = questions::otherHolder(*takenBy);
        what.lockPath = lockFilePath();
    } else if (!what.changed) {
        return std::nullopt;
    }
    return questions::fileChanged(caption, m_path, what);
}

void CategoryFileGuard::takeTheirs(const DiskFile &disk)
{
    // That file is now what "Menu" expects; what it is compared against
    // stays the state the rows came from.
    if (disk.state == DiskState::Changed)
        m_mergeBase = m_reference;
    m_reference = {disk.size, disk.recordBytes, QByteArray()};
}

void CategoryFileGuard::takeJournalBase(qint64 size, const QByteArray &hash)
{
    m_reference = {size, QByteArray(), hash};
}

SaveResult CategoryFileGuard::store(const QByteArray &records, QString *error)
{
    const SaveResult result =
        CategoryStore::instance().save(m_path, records, {categoryfile::backupFolderFor(m_path)}, error);
    if (result != SaveResult::Failed)
        loaded(records); // the file is now what the rows are
    return result;
}

bool CategoryFileGuard::storeRecovery(const QByteArray &records, const QString &caption, recovery::Journal journal,
                                      QString *recoveryPath, QString *error) const
{
    return recovery::writeRecoveryFile(records, m_path, caption, journal, recoveryPath, error);
}
