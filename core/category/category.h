#pragma once

#include "core/category/categorydocument.h"
#include "core/category/fileguard.h"
#include "core/category/journallink.h"
#include "core/category/questions.h"
#include "core/print/pagelayout.h"
#include "core/ring/ring.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class JournalKeeper;
struct Harmonisation;

// One open category, created with the full path of its file: its rows and
// their undo stack (CategoryDocument, where every change to the rows is a
// command), its file's guard (CategoryFileGuard: the lock, the state the
// file was loaded in, the comparison with the disk, the store, recovery)
// and its journal's link (JournalLink). The entry window shows rows() in
// its grid, sends the user's edits here and asks to sort, store and lay out
// the ranking; CategorySession takes it through its opening and "Menu".
// What needs more than one of the three pieces is coordinated here: the
// loading, the store, another station's entries, a journal taken back.
//
// Rows are counted as the grid counts them: row 0 is the header row, data
// rows are 1 to rows().Rows() - 1.
class Category : public QObject {
    Q_OBJECT
public:
    using DiskState = CategoryFileGuard::DiskState;
    using DiskFile = CategoryFileGuard::DiskFile;

    explicit Category(const QString &path);
    ~Category() override;
    Category(const Category &) = delete;
    Category &operator=(const Category &) = delete;

    // The category file, and the year folder that holds it.
    const QString &path() const { return m_file.path(); }
    QString folder() const { return m_file.folder(); }

    // Takes the category for this program (a lock file beside it) so that
    // no other copy, here or on another computer, opens it meanwhile.
    // Returns false with the French refusal, naming who holds it and since
    // when, when another copy does. Where no lock file can be made (a folder
    // that cannot be written, where this program cannot store either), the
    // category opens without one. Either way it then asks whether this
    // account can store the file at all (categoryfile::whyCannotStore):
    // cannotStore() tells why not (in French, to follow "ne pourra pas être
    // enregistrée : "; empty when it can), and the caller asks whether to
    // open it only to consult it.
    bool lock(QString *refusal) { return m_file.lock(refusal); }
    // Gives the category back (also when the object goes).
    void unlock() { m_file.unlock(); }
    QString cannotStore() const { return m_file.cannotStore(); }
    // Opened to consult and print only: "Menu" leaves without storing. The
    // category is given back at once: consulting keeps no one else from
    // storing.
    void setReadOnly(bool readOnly) { m_file.setReadOnly(readOnly); }
    bool readOnly() const { return m_file.readOnly(); }
    // The lock looked at again ("Menu", and now and then while the window is
    // open): a lock file gone is made again when no other program made one
    // meanwhile. TakenOver: another program's lock is there, *holder (when
    // given) names it. NotLocked: none is held (opened to consult).
    CategoryLock::Check keepLock(CategoryLock::Holder *holder = nullptr) { return m_file.keepLock(holder); }

    // Reads the file (created empty when missing) into one row per whole
    // record, then one blank row; the undo stack starts empty. Returns false
    // with a French error text when the file cannot be created, opened or
    // read.
    bool load(QString *error);
    const LoadedFile &loaded() const { return m_file.loaded(); }
    // The state "Menu" expects to find on the disk.
    const FileState &reference() const { return m_file.reference(); }

    // The file on disk against the state the rows were typed over (see
    // FileState): gone (no file at its path), changed (another length, or
    // other record bytes, read and compared in full) or unchanged.
    DiskState diskState() const { return onDisk().state; }
    bool changedOnDisk() const { return diskState() != DiskState::Unchanged; }
    // The file as it is now, read once: what "Menu" asks about and what
    // addFromFile() takes, the same bytes, even should it change again
    // while the question is shown.
    DiskFile onDisk() const { return m_file.onDisk(); }

    GridModel &rows() { return m_document.rows(); }
    const GridModel &rows() const { return m_document.rows(); }
    // The rows' undo stack: the entry window's "Annuler" and "Rétablir" are
    // made from it (createUndoAction), named for the step.
    QUndoStack *undoStack() { return m_document.undoStack(); }

    // Sorts the rows by a column: the points from the highest down by the
    // value each row is stored with (an empty cell last), which is the
    // ranking order; any other column ascending, after which the leading
    // rows whose every cell is blank are dropped (one data row always
    // stays; a row with any text keeps its sorted place) and one blank row
    // is added at the end. One step.
    void sortBy(int column) { m_document.sortBy(column); }
    // The ranking order: sortBy(Column::Points).
    void rank() { sortBy(Column::Points); }

    // Typing into a cell: a character given by its Windows-1252 code is
    // appended, unless the text already fills its field in the record (card
    // number 10, name 28, locality 20) or, for the pigeon, the 24
    // characters a ring typed in full takes (see fitPigeon()): false then,
    // nothing appended. The last character is taken off. The characters
    // typed into one cell, one after the other, are one step.
    bool typeCharacter(int row, int column, unsigned char code) { return m_document.typeCharacter(row, column, code); }
    void eraseCharacter(int row, int column) { m_document.eraseCharacter(row, column); }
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
    void clearCells(int first, int last, int column) { m_document.clearCells(first, last, column); }
    // Sets several cells of one row at once, cut to their fields: one step,
    // named by step ("Annuler la complétion": a completion accepted).
    void setCells(int row, const QList<std::pair<int, QString>> &cells,
                  const QString &step = QStringLiteral("Complétion\nla complétion"))
    {
        m_document.setCells(row, cells, step);
    }
    // Brings the grid to `rows` rows (blank rows added at the end, as Enter
    // on the last rows does): joins the step being typed.
    void growRows(int rows) { m_document.growRows(rows); }
    // "Ajouter une ligne": one blank row at the end, a step of its own.
    void addRow() { m_document.addRow(); }
    // One spelling for an exhibitor: every row whose owner the
    // harmonisation applies to gets the spelling kept, name and locality,
    // as one step. Returns the number of rows rewritten (0: nothing
    // changed, no step).
    int harmonise(const Harmonisation &harmonisation) { return m_document.harmonise(harmonisation); }

    // Takes back the last step, or does the last step taken back again.
    // False when there is none.
    bool undo() { return m_document.undo(); }
    bool redo() { return m_document.redo(); }
    bool canUndo() const { return m_document.canUndo(); }
    bool canRedo() const { return m_document.canRedo(); }

    // "Copier": the owner's name and locality of a row go to the copy held
    // for the whole run (Module1::NOMCOPIE and LOCCOPIE).
    void copyOwner(int row);
    // "Coller": the copied name and locality, each when not empty, go into
    // rows first to last (cut to their fields); when last is the last row,
    // one blank row is added. One step.
    void pasteOwner(int first, int last);

    // True when the rows are not what was loaded or last stored (see
    // CategoryDocument::hasUnstoredChanges).
    bool hasUnstoredChanges() const { return m_document.hasUnstoredChanges(); }

    // The rows that are stored: every row whose card number is not blank.
    qsizetype entriesToStore() const;
    // The rows that hold text but no card number, which are not stored.
    QList<questions::UnnumberedRow> unnumberedRows() const;

    // The questions "Menu" asks before it stores, in this order; none when
    // there is nothing to ask. The caption titles them.
    std::optional<Question> unnumberedQuestion(const QString &caption) const;
    std::optional<Question> fewerEntriesQuestion(const QString &caption, qsizetype storing) const
    {
        return m_file.fewerEntriesQuestion(caption, storing);
    }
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
    // What "Quitter" asks while the rows are not stored.
    std::optional<Question> quitQuestion(const QString &caption) const;

    // The journal: the rows kept in the per-user data folder while they
    // differ from the file (see JournalKeeper). Started after the loading,
    // by the holder of the category.
    void startJournal(const QString &caption);
    JournalKeeper *journal() const { return m_journal.keeper(); }
    // Stops keeping the journal (benchmarks compare typing without it).
    void stopJournal() { m_journal.stop(); }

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
    std::optional<questions::JournalFound> journalFound(QString *unreadable = nullptr) const
    {
        return m_journal.found(loaded(), rows().decimalSeparator(), unreadable);
    }
    // Takes the rows of that journal into the grid (not stored), then one
    // blank row. When the journal was typed over another state of the file,
    // that state becomes the reference: "Menu" then asks before replacing
    // what was stored since. False with a French error text when it cannot
    // be read.
    bool takeBackJournal(QString *error);
    // Moves that journal into the recovery folder (never deletes it), with
    // a note saying why.
    bool setJournalAside(const QString &caption, journal::AsideReason reason, QString *movedTo, QString *error)
    {
        return m_journal.setAside(caption, reason, movedTo, error);
    }
    // Writes the journal at once when the rows differ from the file. False
    // with a French error text when it could not be written.
    bool flushJournal(QString *error) { return m_journal.flush(m_document.hasUnstoredChanges(), error); }
    // For rows left without being stored: writes the journal at once and
    // tells whether it now holds them, to be offered at the next opening.
    // False with the French reason when it does not (it could not be
    // written; no per-user data folder; the rows are the ones loaded, so no
    // journal is kept of them).
    bool keepInJournal(QString *why) { return m_journal.keep(m_document.hasUnstoredChanges(), why); }

    // Their records in row order, back to back. Returns false when a row's
    // region cannot be stored; *badRow is then that row (1 and up).
    bool recordsToStore(QByteArray *records, int *badRow) const;
    // Replaces the file by the records in one step, keeping the file it
    // replaces in the year folder's "sauvegardes" (see CategoryStore). Once
    // stored, the file counts as the one loaded and the rows as unchanged
    // (the undo stack's clean state), and the journal goes; when it cannot
    // be removed, *journalLeft (when given) says why (it is then recognised
    // as stored at the next opening). Stored but not confirmed by the disk
    // (SaveResult::Unconfirmed), the same, but the journal is written now
    // and stays on the disk: should a power cut bring the old file back,
    // the rows are still there to be offered.
    SaveResult store(const QByteArray &records, QString *error, QString *journalLeft = nullptr);
    // Writes the records into a recovery file of the per-user data folder,
    // for when the category file cannot be stored (see recovery.h);
    // journal: whether keepInJournal() holds them.
    bool storeRecovery(const QByteArray &records, const QString &caption, recovery::Journal journal,
                       QString *recoveryPath, QString *error) const
    {
        return m_file.storeRecovery(records, caption, journal, recoveryPath, error);
    }

    // The printed ranking of the rows as they stand: callers rank() first.
    RankingPage rankingPage(const QString &caption) const;

signals:
    // Every change to what the rows hold: {first, last} the data rows
    // edited in place, {0, 0} when rows moved, came or went.
    void rowsChanged(int first, int last);

private:
    CategoryFileGuard m_file;
    CategoryDocument m_document;
    JournalLink m_journal;
    // The last store was not confirmed by the disk: its journal stays.
    bool m_storeUnconfirmed = false;
};
