#pragma once

#include "core/category/edithistory.h"
#include "core/category/filecomparison.h"
#include "core/rows/gridmodel.h"
#include "core/category/questions.h"
#include "core/data/categoryfile.h"
#include "core/data/categorylock.h"
#include "core/data/recovery.h"
#include "core/journal/journal.h"
#include "core/print/pagelayout.h"
#include "core/ring/ring.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class JournalKeeper;
struct Harmonisation;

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

// One open category: the file it was loaded from, its rows, and the rules
// that sorting, saving and printing share. It is created with the full path
// of its file; the entry window shows rows() in its grid, sends it the
// user's edits and asks it to sort, store and lay out the ranking.
//
// Rows are counted as the grid counts them: row 0 is the header row, data
// rows are 1 to rows().Rows() - 1.
//
// Every change to the rows is made here, as one command: typing, the row
// commands, a sort, a completion, names harmonised, an undo. Each goes into
// the history (undo(), redo()), and rowsChanged() tells every change, which
// the journal follows.
class Category : public QObject {
    Q_OBJECT
public:
    explicit Category(const QString &path);
    ~Category() override;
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
    // category opens without one. Either way it then asks whether this
    // account can store the file at all (categoryfile::whyCannotStore):
    // cannotStore() tells why not, and the caller asks whether to open it
    // only to consult it.
    bool lock(QString *refusal);
    // Gives the category back (also when the object goes).
    void unlock() { m_lock.unlock(); }
    // After lock(): why nothing can be stored here by this account (no lock
    // file could be made, or the file or the backup folder cannot be
    // written), in French, to follow "ne pourra pas être enregistrée : ".
    // Empty when it can.
    QString cannotStore() const { return m_cannotStore; }
    // Opened to consult and print only: "Menu" leaves without storing. The
    // category is given back at once: consulting keeps no one else from
    // storing.
    void setReadOnly(bool readOnly);
    bool readOnly() const { return m_readOnly; }

    // Reads the file (created empty when missing) into one row per whole
    // record, then one blank row. Returns false with a French error text
    // when the file cannot be created, opened or read.
    bool load(QString *error);
    const LoadedFile &loaded() const { return m_loaded; }

    // The file on disk against the state the rows were typed over (see
    // FileState): gone (no file at its path), changed (another length, or
    // other record bytes, read and compared in full) or unchanged.
    enum class DiskState { Unchanged, Changed, Gone };
    DiskState diskState() const { return onDisk().state; }
    bool changedOnDisk() const { return diskState() != DiskState::Unchanged; }
    // The file as it is now, read once: what "Menu" asks about and what
    // addFromFile() takes, the same bytes, even should it change again
    // while the question is shown.
    struct DiskFile {
        DiskState state = DiskState::Unchanged;
        qint64 size = 0;
        QByteArray recordBytes; // its whole records, when read
        bool read = false;      // false: gone, or it could not be read
    };
    DiskFile onDisk() const;

    GridModel &rows() { return m_rows; }
    const GridModel &rows() const { return m_rows; }

    // Sorts the rows by a column: the points from the highest down by the
    // value each row is stored with (an empty cell last), which is the
    // ranking order; any other column ascending, after which the leading
    // rows whose every cell is blank are dropped (one data row always
    // stays; a row with any text keeps its sorted place) and one blank row
    // is added at the end.
    void sortBy(int column);
    // The ranking order: sortBy(Column::Points).
    void rank() { sortBy(Column::Points); }

    // Typing into a cell: a character given by its Windows-1252 code is
    // appended, unless the text already fills its field in the record (card
    // number 10, name 28, locality 20) or, for the pigeon, the 24
    // characters a ring typed in full takes (see fitPigeon()): false then,
    // nothing appended. The last character is taken off. The characters typed into
    // one cell, one after the other, are one step of the history.
    bool typeCharacter(int row, int column, unsigned char code);
    void eraseCharacter(int row, int column);
    // The pigeon cell of row left (the cursor moved on, a command): a text
    // longer than the record's 12 characters is written as it will be
    // stored, a ring in its compact form ("BE-2026-1234567" becomes
    // "BE26-1234567"), anything else cut to 12, as one step of its own (an
    // undo gives the typed text back). Returns what was done, with the
    // text written; nothing when the cell fits.
    std::optional<rings::Fitted> fitPigeon(int row);
    // The first data row whose pigeon holds more than its field (typed, or
    // given back by an undo), 0: none.
    int overlongPigeonRow() const;
    // Empties column of rows first to last (nothing when last < first).
    void clearCells(int first, int last, int column);
    // Sets several cells of one row at once (a completion accepted), cut to
    // their fields: one step.
    void setCells(int row, const QList<std::pair<int, QString>> &cells);
    // Brings the grid to `rows` rows (blank rows added at the end, as Enter
    // on the last rows does): joins the step being typed.
    void growRows(int rows);
    // "Ajouter une ligne": one blank row at the end, a step of its own.
    void addRow();
    // One spelling for an exhibitor: every row whose owner the
    // harmonisation applies to gets the spelling kept, name and locality,
    // as one step. Returns the number of rows rewritten (0: nothing
    // changed, no step).
    int harmonise(const Harmonisation &harmonisation);

    // Takes back the last step, or does the last step taken back again.
    // False when there is none.
    bool undo();
    bool redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }

    // "Copier": the owner's name and locality of a row go to the copy held
    // for the whole run (Module1::NOMCOPIE and LOCCOPIE).
    void copyOwner(int row);
    // "Coller": the copied name and locality, each when not empty, go into
    // rows first to last (cut to their fields); when last is the last row,
    // one blank row is added.
    void pasteOwner(int first, int last);

    // True when the rows changed since they were loaded or last stored (a
    // text, the order, a row with text added or removed).
    bool hasUnstoredChanges() const { return m_rows.generation() != m_storedGeneration; }

    // The rows that are stored: every row whose card number is not blank.
    qsizetype entriesToStore() const;
    // The rows that hold text but no card number, which are not stored.
    QList<questions::UnnumberedRow> unnumberedRows() const;

    // The questions "Menu" asks before it stores, in this order; none when
    // there is nothing to ask. The caption titles them.
    std::optional<Question> unnumberedQuestion(const QString &caption) const;
    std::optional<Question> fewerEntriesQuestion(const QString &caption, qsizetype storing) const;
    std::optional<Question> replaceQuestion(const QString &caption) const
    {
        return replaceQuestion(caption, onDisk(), nullptr);
    }
    // The same for the file read as disk; takenBy: the holder of the lock
    // file when another program took the category over (the question comes
    // then even over an unchanged file). The question says which entries
    // of the file the grid lacks and which it holds otherwise, and offers
    // to add the lacking ones. After addFromFile(), it comes again over the
    // same file only when the grid no longer holds all it added (an undo).
    std::optional<Question> replaceQuestion(const QString &caption, const DiskFile &disk,
                                            const CategoryLock::Holder *takenBy) const;
    // "Ajouter les fiches de l'autre poste": the file's entries whose card
    // number the grid lacks (see FileComparison) appended after the last
    // row with text, in file order, as one step; then that file is the
    // state "Menu" expects (and the journal's base), so that the next
    // "Menu" stores without asking unless it changes again. The entries the
    // grid holds otherwise keep the grid's version.
    struct Added {
        QStringList added;    // card numbers of the rows added
        QStringList modified; // card numbers whose grid row was kept over the file's
        int firstRow = 0;     // the first row added (0: none)
    };
    Added addFromFile(const DiskFile &disk);

    // The lock looked at again ("Menu", and now and then while the window is
    // open): a lock file gone is made again when no other program made one
    // meanwhile. TakenOver: another program's lock is there, *holder (when
    // given) names it. NotLocked: none is held (opened to consult).
    CategoryLock::Check keepLock(CategoryLock::Holder *holder = nullptr);
    QString lockFilePath() const { return CategoryLock::lockFilePath(m_path); }
    // What "Quitter" asks while the rows are not stored.
    std::optional<Question> quitQuestion(const QString &caption) const;

    // The journal: the rows kept in the per-user data folder while they
    // differ from the file (see JournalKeeper). Started after the loading,
    // by the holder of the category.
    void startJournal(const QString &caption);
    JournalKeeper *journal() const { return m_journal.get(); }
    // Stops keeping the journal (benchmarks compare typing without it).
    void stopJournal();
    // The state "Menu" expects to find on the disk.
    const FileState &reference() const { return m_reference; }

    // A journal of this category left by an earlier run (journal::find:
    // under its name, under the name it had while keyed on the path as
    // written, or one written through another way to the file), looked for
    // once; the one journalFound(), takeBackJournal() and setJournalAside()
    // speak of. Once taken back, the journal goes on being kept there.
    //
    // A journal of this category left by an earlier run that reads back
    // whole: what it holds, for the question. found->stored tells that its
    // rows are what the file holds now (stored before a crash or a failed
    // removal of the journal): nothing to offer. One that is there but does
    // not read back (a disk error, a copy cut short) is none, and its
    // reason goes into *unreadable when given: it is never taken for rows,
    // and is set aside rather than written over.
    std::optional<questions::JournalFound> journalFound(QString *unreadable = nullptr) const;
    // Takes the rows of that journal into the grid (not stored), then one
    // blank row. When the journal was typed over another state of the file,
    // that state becomes the reference: "Menu" then asks before replacing
    // what was stored since. False with a French error text when it cannot
    // be read.
    bool takeBackJournal(QString *error);
    // Moves that journal into the recovery folder (never deletes it), with
    // a note saying why.
    bool setJournalAside(const QString &caption, journal::AsideReason reason, QString *movedTo,
                         QString *error);
    // Writes the journal at once when the rows differ from the file. False
    // with a French error text when it could not be written.
    bool flushJournal(QString *error);
    // For rows left without being stored: writes the journal at once and
    // tells whether it now holds them, to be offered at the next opening.
    // False with the French reason when it does not (it could not be
    // written; no per-user data folder; the rows are the ones loaded, so no
    // journal is kept of them).
    bool keepInJournal(QString *why);
    // Their records in row order, back to back. Returns false when a row's
    // region cannot be stored; *badRow is then that row (1 and up).
    bool recordsToStore(QByteArray *records, int *badRow) const;
    // Replaces the file by the records in one step, keeping the file it
    // replaces in the year folder's "sauvegardes" (see CategoryStore). Once
    // stored, the file counts as the one loaded and the rows as unchanged,
    // and the journal goes; when it cannot be removed, *journalLeft (when
    // given) says why (it is then recognised as stored at the next
    // opening). Stored but not confirmed by the disk (SaveResult::
    // Unconfirmed), the same, but the journal is written now and stays on
    // the disk: should a power cut bring the old file back, the rows are
    // still there to be offered.
    SaveResult store(const QByteArray &records, QString *error, QString *journalLeft = nullptr);
    // Writes the records into a recovery file of the per-user data folder,
    // for when the category file cannot be stored (see recovery.h);
    // journal: whether keepInJournal() holds them.
    bool storeRecovery(const QByteArray &records, const QString &caption, recovery::Journal journal,
                       QString *recoveryPath, QString *error) const;

    // The printed ranking of the rows as they stand: callers rank() first.
    RankingPage rankingPage(const QString &caption) const;

signals:
    // Every change to what the rows hold: {first, last} the data rows
    // edited in place, {0, 0} when rows moved, came or went.
    void rowsChanged(int first, int last);

private:
    // The rows first to last as they are now (clamped to the data rows).
    std::vector<GridRow> rowsCopy(int first, int last) const;
    // Records that rows from `first` on, which were `before`, are now what
    // the grid holds there.
    void recordReplaced(int first, std::vector<GridRow> before, size_t nowCount);
    // The journal of this category there is (empty: none), looked for at
    // the first question, and again after one is set aside or stored.
    QString foundJournal() const;

    // The file's entries against the rows (filecomparison.h), compared with
    // the state the rows were typed over, or, after addFromFile() over a
    // file unchanged since, the state before it.
    FileComparison compareWithDisk(const DiskFile &disk) const;

    QString m_path;
    CategoryLock m_lock;
    QString m_cannotStore;
    LoadedFile m_loaded;
    FileState m_reference;
    // After addFromFile(): the reference before it, until the next loading
    // or store.
    std::optional<FileState> m_mergeBase;
    GridModel m_rows;
    quint64 m_storedGeneration = 0;
    bool m_readOnly = false;
    EditHistory m_history;
    std::unique_ptr<JournalKeeper> m_journal;
    mutable std::optional<QString> m_foundJournal;
    // The journal taken back, which the keeper writes from then on.
    QString m_takenBackJournal;
};
