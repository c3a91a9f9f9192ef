#pragma once

#include "core/category/gridmodel.h"
#include "core/data/categorylock.h"
#include "core/print/pagelayout.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What a category file was when it was loaded.
struct LoadedFile {
    qint64 size = 0;          // length in bytes, a trailing piece included
    QDateTime modified;       // last modification
    qsizetype records = 0;    // whole records read
    QByteArray recordBytes;   // their bytes, shared with the loaded rows
};

// One open category: the file it was loaded from, its rows, and the rules
// that sorting, saving and printing share. It is created with the full path
// of its file; the entry window shows rows() in its grid, sends it the
// user's edits and asks it to sort, store and lay out the ranking.
//
// Rows are counted as the grid counts them: row 0 is the header row, data
// rows are 1 to rows().Rows() - 1.
class Category {
public:
    explicit Category(const QString &path);
    Category(const Category &) = delete;
    Category &operator=(const Category &) = delete;

    // The category file, and the year folder that holds it.
    const QString &path() const { return m_path; }
    QString folder() const;

    // Takes the category for this program (a lock file beside it) so that
    // no other copy, here or on another computer, opens it meanwhile.
    // Returns false with the French refusal, naming who holds it and since
    // when, when another copy does. Where no lock file can be made (a folder
    // that cannot be written, where this program cannot store either), the
    // category opens without one.
    bool lock(QString *refusal);
    // Gives the category back (also when the object goes).
    void unlock() { m_lock.unlock(); }

    // Reads the file (created empty when missing) into one row per whole
    // record, then one blank row. Returns false with a French error text
    // when the file cannot be created, opened or read.
    bool load(QString *error);
    const LoadedFile &loaded() const { return m_loaded; }

    // The file on disk against the one that was loaded: gone (no file at its
    // path), changed (another length, or other record bytes, read and
    // compared in full) or unchanged.
    enum class DiskState { Unchanged, Changed, Gone };
    DiskState diskState() const;
    bool changedOnDisk() const { return diskState() != DiskState::Unchanged; }

    GridModel &rows() { return m_rows; }
    const GridModel &rows() const { return m_rows; }

    // Sorts the rows by a column: the points from the highest down by the
    // value each row is stored with (an empty cell last), which is the
    // ranking order; any other column ascending, after which the leading
    // rows without card number are dropped (one data row always stays) and
    // one blank row is added at the end.
    void sortBy(int column);
    // The ranking order: sortBy(Column::Points).
    void rank() { sortBy(Column::Points); }

    // Typing into a cell: a character given by its Windows-1252 code is
    // appended, unless the text already fills its field in the record (card
    // number 10, name 28, locality 20, pigeon 12): false then, nothing
    // appended. The last character is taken off.
    bool typeCharacter(int row, int column, unsigned char code);
    void eraseCharacter(int row, int column);
    // Empties column of rows first to last (nothing when last < first).
    void clearCells(int first, int last, int column);

    // "Copier": the owner's name and locality of a row go to the copy held
    // for the whole run (Module1::NOMCOPIE and LOCCOPIE).
    void copyOwner(int row);
    // "Coller": the copied name and locality, each when not empty, go into
    // rows first to last (cut to their fields); when last is the last row,
    // one blank row is added.
    void pasteOwner(int first, int last);

    // The rows that are stored: every row whose card number is not blank.
    qsizetype entriesToStore() const;
    // Their records in row order, back to back. Returns false when a row's
    // region cannot be stored; *badRow is then that row (1 and up).
    bool recordsToStore(QByteArray *records, int *badRow) const;
    // Replaces the file by the records in one step, keeping the file it
    // replaces in the year folder's "sauvegardes" (see CategoryStore).
    bool store(const QByteArray &records, QString *error);
    // Writes the records into a recovery file of the per-user data folder,
    // for when the category file cannot be stored (see recovery.h).
    bool storeRecovery(const QByteArray &records, const QString &caption, QString *recoveryPath,
                       QString *error) const;

    // The printed ranking of the rows as they stand: callers rank() first.
    RankingPage rankingPage(const QString &caption) const;

private:
    QString m_path;
    CategoryLock m_lock;
    LoadedFile m_loaded;
    GridModel m_rows;
};
