#pragma once

#include "core/category/filecomparison.h"
#include "core/category/questions.h"
#include "core/data/categoryfile.h"
#include "core/data/categorylock.h"
#include "core/data/recovery.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What a category file was when it was loaded.
struct LoadedFile {
    qint64 size = 0;          // length in bytes, a trailing piece included
    QDateTime modified;       // last modification
    qsizetype records = 0;    // whole records read
    QByteArray recordBytes;   // their bytes, shared with the loaded rows
};

// The file state the rows were typed over, which "Menu" expects to find on
// the disk before it replaces the file without a question: the file as it
// was loaded or last stored, or, after a journal is taken back, the file
// that journal's rows were typed over. Known by its bytes, or by its length
// and SHA-1 alone (a journal's base).
struct FileState {
    qint64 size = 0;
    QByteArray recordBytes; // when known
    QByteArray hash;        // when only the hash is known
};

// The guard of an open category's file: its lock, the state it was loaded
// in and the state the rows were typed over, its comparison with what is on
// the disk now, the store and the recovery file. It knows nothing of the
// rows but what it is shown of them.
class CategoryFileGuard {
public:
    explicit CategoryFileGuard(const QString &path);

    const QString &path() const { return m_path; }
    QString folder() const;

    // The lock (Category::lock, unlock, cannotStore, setReadOnly,
    // keepLock).
    bool lock(QString *refusal);
    void unlock() { m_lock.unlock(); }
    QString cannotStore() const { return m_cannotStore; }
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }
    CategoryLock::Check keepLock(CategoryLock::Holder *holder) { return m_lock.restore(holder); }
    QString lockFilePath() const { return CategoryLock::lockFilePath(m_path); }

    // Reads the file (created empty when missing): its whole records into
    // *records; it is then the file loaded and the reference.
    bool load(QByteArray *records, QString *error);
    const LoadedFile &loaded() const { return m_loaded; }
    const FileState &reference() const { return m_reference; }

    // The file on disk against the reference (Category::onDisk).
    enum class DiskState { Unchanged, Changed, Gone };
    struct DiskFile {
        DiskState state = DiskState::Unchanged;
        qint64 size = 0;
        QByteArray recordBytes; // its whole records, when read
        bool read = false;      // false: gone, or it could not be read
    };
    DiskFile onDisk() const;

    // The file's entries against the rows, compared with the reference,
    // or, after takeTheirs() over a file unchanged since, the state before.
    FileComparison compare(const std::vector<GridRow> &rows, const DiskFile &disk, QChar separator) const;
    // The questions of Category::fewerEntriesQuestion and replaceQuestion.
    std::optional<Question> fewerEntriesQuestion(const QString &caption, qsizetype storing) const;
    std::optional<Question> replaceQuestion(const QString &caption, const std::vector<GridRow> &rows,
                                            QChar separator, const DiskFile &disk,
                                            const CategoryLock::Holder *takenBy) const;

    // The file read as disk, whose entries the grid takes, becomes the
    // reference; the comparisons keep the state before it until the next
    // loading or store.
    void takeTheirs(const DiskFile &disk);
    // A journal taken back was typed over another state of the file: that
    // state, known by its length and hash, is the reference.
    void takeJournalBase(qint64 size, const QByteArray &hash);

    // Replaces the file by the records (CategoryStore, a backup kept in
    // "sauvegardes"); once stored, even unconfirmed, the file counts as the
    // one loaded and the reference.
    SaveResult store(const QByteArray &records, QString *error);
    bool storeRecovery(const QByteArray &records, const QString &caption, recovery::Journal journal,
                       QString *recoveryPath, QString *error) const;

private:
    void loaded(const QByteArray &records);

    QString m_path;
    CategoryLock m_lock;
    QString m_cannotStore;
    bool m_readOnly = false;
    LoadedFile m_loaded;
    FileState m_reference;
    // After takeTheirs(): the reference before it, until the next loading
    // or store.
    std::optional<FileState> m_mergeBase;
};
