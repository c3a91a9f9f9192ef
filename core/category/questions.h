#pragma once

#include "core/category/question.h"
#include "core/data/categorylock.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QString>

// The questions asked before entries could be lost or replaced, each titled
// with the category's caption and with the answer that changes nothing as
// its safe answer.
namespace questions {

// A row that holds text but no card number: "Menu" does not store it.
struct UnnumberedRow {
    int row = 0; // grid row, 1 and up
    QString name;
    QString locality;
};
Question unnumberedRows(const QString &caption, const QList<UnnumberedRow> &rows);

// Fewer entries to store than the file held when it was loaded.
Question fewerEntries(const QString &caption, qsizetype loaded, qsizetype storing);

// What "Menu" found before replacing the file.
struct ChangedFile {
    bool changed = true;   // the file is not the state the rows were typed over
    bool compared = false; // it was read and compared with the grid (below)
    QStringList missing;   // card numbers of its entries the grid lacks, in file order
    QStringList modified;  // card numbers of its entries the grid holds otherwise
    QString holder;        // who holds the category now, when another program took its lock
    QString lockPath;      // that lock file
};
// The file was changed by someone else since it was loaded, or another
// program holds the category now: replace it, or back to the grid; and,
// when it holds entries the grid lacks, add them to the grid.
Question fileChanged(const QString &caption, const QString &path, const ChangedFile &what = {});
Question fileGone(const QString &caption, const QString &path);
// Said once the other station's entries are in the grid, not yet stored.
QString theirsAdded(const QStringList &added, const QStringList &modified);
// The mark of the entry window while another program holds the category's
// lock: who, and that "Menu" will ask before replacing the file.
QString lockLostMark(const CategoryLock::Holder &holder);
// Who holds a lock that is not this program's, as the texts above name it:
// «un autre programme» when its lock file does not tell.
QString otherHolder(const CategoryLock::Holder &holder);
// "N° 12, 15, 18": at most ten card numbers, then "…".
QString cardList(const QStringList &cards);

// The store failed: try again, go back, or leave with a recovery file.
Question storeFailed(const QString &caption, const QString &path, const QString &error);

// "Quitter" while the entry window holds entries not stored.
Question quit(const QString &caption);

// What a journal found at opening holds.
struct JournalFound {
    qsizetype rows = 0;     // rows with text
    QDateTime written;      // when it was last written
    bool fileChanged = false; // the file is not the one the entries were typed over
    bool stored = false;      // its entries are what the file holds: nothing to offer
};
Question journalFound(const QString &caption, const JournalFound &found);

// The category cannot be stored by this account: its folder, its file or
// its backup folder cannot be written. reason names which and why, to
// follow "ne pourra pas être enregistrée : ". Open it to consult and print,
// or not at all.
Question cannotStore(const QString &caption, const QString &reason);

} // namespace questions
