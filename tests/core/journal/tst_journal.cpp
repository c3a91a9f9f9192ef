// The journal of an open category, without a window: what it keeps (every
// row with text, exactly as typed), when it is written, what reading it
// gives back, and what a damaged one gives (nothing). Then the category's
// side: a journal found at opening, taken back or set aside, and gone after
// a store; and one journal for the category file however it is reached (a
// symbolic link, a name the versions before gave it), never one shared by
// two categories.

#include "core/category/category.h"
#include "core/category/session.h"
#include "core/data/durablewrite.h"
#include "core/data/recovery.h"
#include "core/journal/journal.h"
#include "core/journal/journalkeeper.h"
#include "core/state/module1.h"
#include "filebytes.h"
#include "platformskip.h"
#include "records.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <functional>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

QByteArray recordOf(const QString &numero, const QString &nom, const QString &points)
{
    return encodedRecord(RowCells{numero, nom, QString(), QString(), QString(), points});
}

QStringList cellsOf(const GridRow &r)
{
    QStringList out;
    for (int c = 0; c < GridRow::kCells; ++c)
        out << r.cell(c);
    return out;
}

QList<QStringList> gridOf(const GridModel &m)
{
    QList<QStringList> out;
    for (const GridRow &r : m.dataRows())
        out << cellsOf(r);
    return out;
}

// Answers the questions of a session by script (the safe answer once the
// script is over) and keeps what it was asked and told.
struct ScriptedPrompter : SessionPrompter {
    QList<Question::Answer> answers;
    QList<Question> asked;
    QList<Notice> told;
    Question::Answer ask(const Question &question) override
    {
        asked << question;
        return answers.isEmpty() ? question.safe : answers.takeFirst();
    }
    void tell(const Notice &notice) override { told << notice; }
};

// Under root: the folders named in folders, then the symbolic links given
// as "link=target" (target relative to the link's folder, as ln -s makes
// them).
bool makeTree(const QString &root, const QStringList &folders, const QStringList &links)
{
    for (const QString &folder : folders)
        if (!QDir(root).mkpath(folder))
            return false;
    for (const QString &link : links) {
        const QString name = QDir(root).filePath(link.section(QLatin1Char('='), 0, 0));
        const QString target = link.section(QLatin1Char('='), 1);
        if (!QDir().mkpath(QFileInfo(name).absolutePath()))
            return false;
#ifdef Q_OS_WIN
        return false; // the tests that make links are Linux only
#else
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) != 0)
            return false;
#endif
    }
    return true;
}

// The journals whose name starts with prefix ("<year folder>-").
QStringList journalsOf(const QString &prefix)
{
    return QDir(journal::folder()).entryList({prefix + QLatin1Char('*')}, QDir::Files, QDir::Name);
}

// Removes the journals whose name starts with prefix, and those set aside,
// so that a case starts from none.
void removeJournalsOf(const QString &prefix)
{
    for (const QString &folder : {journal::folder(), recovery::folder()}) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({prefix + QLatin1Char('*')}, QDir::Files))
            QFile::remove(dir.filePath(name));
    }
}

// A journal as the versions before kept it: named after the path as written,
// which its header records (or not: recorded empty).
void writeJournalAsBefore(const QString &categoryPath, const QString &recorded, const QByteArray &fileRecords,
                          const QList<QStringList> &rows)
{
    journal::Snapshot s;
    s.categoryPath = recorded;
    s.caption = QStringLiteral("CAT");
    s.written = QDateTime::currentDateTime();
    s.baseSize = fileRecords.size();
    s.baseHash = journal::hashOf(fileRecords);
    s.rows = GridRow::fromRecords(fileRecords, QLatin1Char(','), 0);
    for (const QStringList &cells : rows) {
        GridRow r;
        for (int c = 0; c < cells.size(); ++c)
            r.setCell(c, cells[c]);
        s.rows.push_back(r);
    }
    QString error;
    QVERIFY2(journal::writeDurably(journal::pathAsWrittenFor(categoryPath), journal::encode(s), &error),
             qPrintable(error));
}

} // namespace

class TstJournal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void damagedJournalRefused_data();
    void damagedJournalRefused();
    void keptWhileChangedOnly();
    void flushWritesAtOnce();
    void changeDuringCopyIsWritten_data();
    void changeDuringCopyIsWritten();
    void offeredAndTakenBack();
    void fileChangedSinceIsSaid();
    void journalBaseIsTheReference_data();
    void journalBaseIsTheReference();
    void failedWriteToldAndRecovered();
    void setAsideNeverDeleted();
    void setAsideNoteLeftOutWhole();
    void storeRemovesJournal();
    void journalPerFolder();
    void journalReachedBothWays_data();
    void journalReachedBothWays();
    void journalKeptBeforeStillFound_data();
    void journalKeptBeforeStillFound();
    void takenBackWhileKeptElsewhere();
    void journalNeverShared_data();
    void journalNeverShared();
    void fileKeyOfAFileNotMadeYet_data();
    void fileKeyOfAFileNotMadeYet();

private:
    QTemporaryDir m_home;
    QTemporaryDir m_year;
    QString categoryPath(int n) const { return QDir(m_year.path()).filePath(QStringLiteral("fpigeons%1").arg(n)); }
};

void TstJournal::initTestCase()
{
    SKIP_ON_WINDOWS("the data folder is moved with XDG_DATA_HOME, which Windows does not read");
    // The journal lives in the per-user data folder: a throwaway one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
    QCoreApplication::setApplicationName(QStringLiteral("MERVANDES"));
    QVERIFY(journal::folder().startsWith(m_home.path()));
}

void TstJournal::roundTrip_data()
{
    QTest::addColumn<QList<QStringList>>("typed");
    QTest::addColumn<QByteArray>("loaded");
    QTest::newRow("nothing") << QList<QStringList>{} << QByteArray();
    QTest::newRow("a row typed name first, no card number")
        << QList<QStringList>{{"", QString::fromUtf8("DUPONT Jean"), "Anvers", "", "", ""}} << QByteArray();
    QTest::newRow("texts exactly as typed: spaces, accents, comma, a number not yet one")
        << QList<QStringList>{{" 12 ", QString::fromUtf8("NOËL  Benoît "), QString::fromUtf8("Liège"), "BE-1",
                               "-3", "12,5"},
                              {"7", "", "", "", "abc", "1e999"}}
        << QByteArray();
    QTest::newRow("loaded rows left alone, and rows of their own")
        << QList<QStringList>{{"9", "Z", "", "", "", "1"}}
        << recordOf("1", "A", "30") + recordOf("2", QString::fromUtf8("Bé"), "20,25");
}

void TstJournal::roundTrip()
{
    QFETCH(QList<QStringList>, typed);
    QFETCH(QByteArray, loaded);
    journal::Snapshot s;
    s.categoryPath = QStringLiteral("/somewhere/2026/fpigeons6");
    s.caption = QString::fromUtf8("SPORT VIEUX MÄLES");
    s.written = QDateTime(QDate(2026, 12, 15), QTime(14, 3, 22, 500));
    s.baseSize = loaded.size() + 7;
    s.baseHash = journal::hashOf(loaded);
    s.rows = GridRow::fromRecords(loaded, QLatin1Char(','), 0);
    for (const QStringList &cells : typed) {
        GridRow r;
        for (int c = 0; c < cells.size(); ++c)
            r.setCell(c, cells[c]);
        s.rows.push_back(r);
    }
    const QByteArray bytes = journal::encode(s);
    journal::Snapshot back;
    QString error;
    QVERIFY2(journal::decode(bytes, QLatin1Char(','), &back, &error), qPrintable(error));
    QCOMPARE(back.categoryPath, s.categoryPath);
    QCOMPARE(back.caption, s.caption);
    QCOMPARE(back.written, s.written);
    QCOMPARE(back.baseSize, s.baseSize);
    QCOMPARE(back.baseHash, s.baseHash);
    QCOMPARE(back.rows.size(), s.rows.size());
    for (size_t i = 0; i < s.rows.size(); ++i)
        QCOMPARE(cellsOf(back.rows[i]), cellsOf(s.rows[i]));
}

void TstJournal::damagedJournalRefused_data()
{
    QTest::addColumn<int>("cut");   // bytes kept, -1: all
    QTest::addColumn<int>("flip");  // byte changed, -1: none
    QTest::newRow("cut short") << 100 << -1;
    QTest::newRow("cut by its last byte") << -2 << -1;
    QTest::newRow("one byte changed in a row") << -1 << 200;
    QTest::newRow("empty") << 0 << -1;
}

void TstJournal::damagedJournalRefused()
{
    QFETCH(int, cut);
    QFETCH(int, flip);
    journal::Snapshot s;
    s.categoryPath = QStringLiteral("/x/fpigeons1");
    s.rows = GridRow::fromRecords(recordOf("1", "A", "3") + recordOf("2", "B", "4"), QLatin1Char(','), 0);
    QByteArray bytes = journal::encode(s);
    if (cut == -2)
        bytes.chop(1);
    else if (cut >= 0)
        bytes.truncate(cut);
    if (flip >= 0)
        bytes[flip] = char(bytes[flip] ^ 0x20);
    journal::Snapshot back;
    QString error;
    QVERIFY(!journal::decode(bytes, QLatin1Char(','), &back, &error));
    QVERIFY(!error.isEmpty());
}

void TstJournal::keptWhileChangedOnly()
{
    QVERIFY(writeAll(categoryPath(1), recordOf("1", "A", "30")));
    Category c(categoryPath(1));
    QString error;
    QVERIFY(c.load(&error));
    c.startJournal(QStringLiteral("CAT"));
    const QString path = c.journal()->path();
    // Blank rows added at the end (Enter, "Ajouter une ligne") are no
    // change: nothing is written.
    c.rows().setRows(c.rows().Rows() + 3);
    QVERIFY(!c.hasUnstoredChanges());
    QTest::qWait(1500);
    QVERIFY(!QFile::exists(path));
    // A character typed is: written within about two seconds.
    QVERIFY(c.typeCharacter(2, Column::Nom, 'Z'));
    QVERIFY(c.hasUnstoredChanges());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 2500);
    journal::Snapshot s;
    QVERIFY(journal::read(path, QLatin1Char(','), &s, &error));
    QCOMPARE(s.rows.size(), size_t(2)); // the loaded row and the typed one
    QCOMPARE(s.rows[1].cell(Column::Nom), QString("Z"));
    QCOMPARE(s.baseSize, qint64(80));
    QCOMPARE(s.baseHash, journal::hashOf(recordOf("1", "A", "30")));
}

void TstJournal::flushWritesAtOnce()
{
    Category c(categoryPath(2));
    QString error;
    QVERIFY(c.load(&error));
    c.startJournal(QStringLiteral("CAT"));
    // Nothing to keep: nothing written.
    QVERIFY(c.flushJournal(&error));
    QVERIFY(!QFile::exists(c.journal()->path()));
    for (char ch : QByteArray("DUPONT"))
        QVERIFY(c.typeCharacter(1, Column::Nom, static_cast<unsigned char>(ch)));
    QVERIFY(c.flushJournal(&error)); // no waiting for the timer
    journal::Snapshot s;
    QVERIFY(journal::read(c.journal()->path(), QLatin1Char(','), &s, &error));
    QCOMPARE(s.rows.size(), size_t(1));
    QCOMPARE(s.rows[0].cell(Column::Nom), QString("DUPONT"));
    QCOMPARE(s.rows[0].cell(Column::Numero), QString());
}

// A large category is copied for the journal a slice at a time between
// keystrokes. What changes once the copy has passed a row must not be
// written as it was: the journal written is the grid after the change.
void TstJournal::changeDuringCopyIsWritten_data()
{
    QTest::addColumn<bool>("sort");
    QTest::newRow("a row already copied typed into") << false;
    QTest::newRow("the rows sorted") << true;
}

void TstJournal::changeDuringCopyIsWritten()
{
    QFETCH(bool, sort);
    const int n = 100000;
    QByteArray many;
    for (int i = 0; i < n; ++i)
        many += recordOf(QString::number(i + 1), QStringLiteral("NOM"), QStringLiteral("1"));
    QVERIFY(writeAll(categoryPath(7), many));
    Category c(categoryPath(7));
    QString error;
    QVERIFY(c.load(&error));
    c.startJournal(QStringLiteral("CAT"));
    QFile::remove(c.journal()->path()); // none left by a case that failed
    QVERIFY(c.typeCharacter(1, Column::Nom, 'Z'));
    bool changed = false;
    std::function<void()> watch = [&] {
        if (!c.journal()->copying()) {
            QTimer::singleShot(0, watch);
            return;
        }
        if (sort)
            c.rows().Sort(Column::Numero, 2, SortRule::Displayed); // n first, 1 last
        else
            QVERIFY(c.typeCharacter(1, Column::Nom, 'W'));
        changed = true;
    };
    QTimer::singleShot(0, watch);
    QTRY_VERIFY_WITH_TIMEOUT(changed, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(c.journal()->path()), 5000);
    journal::Snapshot s;
    QVERIFY(journal::read(c.journal()->path(), QLatin1Char(','), &s, &error));
    QCOMPARE(s.rows.size(), size_t(n));
    const QList<QStringList> grid = gridOf(c.rows());
    for (int i : {0, 1, n / 2, n - 1})
        QCOMPARE(cellsOf(s.rows[size_t(i)]), grid[i]);
    QCOMPARE(s.rows[sort ? size_t(n - 1) : 0].cell(Column::Nom), QString(sort ? "NOMZ" : "NOMZW"));
    c.journal()->discard();
}

void TstJournal::offeredAndTakenBack()
{
    QVERIFY(writeAll(categoryPath(3), recordOf("1", "A", "30") + recordOf("2", "B", "20")));
    QList<QStringList> typed;
    {
        Category c(categoryPath(3));
        QString error;
        QVERIFY(c.load(&error));
        QVERIFY(!c.journalFound());
        c.startJournal(QStringLiteral("CAT"));
        c.rows().setRows(c.rows().Rows() + 1);
        c.rows().setTextMatrix(3, Column::Nom, QString::fromUtf8("Zoé"));
        c.rows().setTextMatrix(1, Column::Points, QStringLiteral("31,5"));
        c.sortBy(Column::Nom);
        typed = gridOf(c.rows());
        QVERIFY(c.flushJournal(&error));
    } // the program ends without storing
    Category again(categoryPath(3));
    QString error;
    QVERIFY(again.load(&error));
    const std::optional<questions::JournalFound> found = again.journalFound();
    QVERIFY(found);
    QCOMPARE(found->rows, qsizetype(3));
    QVERIFY(!found->fileChanged);
    QVERIFY(qAbs(found->written.secsTo(QDateTime::currentDateTime())) < 60);
    QVERIFY(again.takeBackJournal(&error));
    // The rows with text, in their order, then one blank row; not stored.
    QList<QStringList> shown = gridOf(again.rows());
    QCOMPARE(shown.takeLast(), QStringList(6, QString()));
    typed.removeIf([](const QStringList &cells) { return cells.join(QString()).trimmed().isEmpty(); });
    QCOMPARE(shown, typed);
    QVERIFY(again.hasUnstoredChanges());
    QCOMPARE(again.loaded().records, qsizetype(2));
}

void TstJournal::fileChangedSinceIsSaid()
{
    QVERIFY(writeAll(categoryPath(4), recordOf("1", "A", "30")));
    {
        Category c(categoryPath(4));
        QString error;
        QVERIFY(c.load(&error));
        c.startJournal(QStringLiteral("CAT"));
        QVERIFY(c.typeCharacter(1, Column::Nom, 'X'));
        QVERIFY(c.flushJournal(&error));
    }
    // Same length, other bytes: stored from elsewhere meanwhile.
    QVERIFY(writeAll(categoryPath(4), recordOf("1", "B", "30")));
    Category again(categoryPath(4));
    QString error;
    QVERIFY(again.load(&error));
    const std::optional<questions::JournalFound> found = again.journalFound();
    QVERIFY(found);
    QVERIFY(found->fileChanged);
    const Question q = questions::journalFound(QStringLiteral("CAT"), *found);
    QVERIFY2(q.text.contains(QString::fromUtf8("a changé")), qPrintable(q.text));
    // Still offered: taken back, the typed rows show.
    QVERIFY(again.takeBackJournal(&error));
    QCOMPARE(again.rows().TextMatrix(1, Column::Nom), QString("AX"));
}

// A journal taken back over a file stored elsewhere since: "Menu" must ask
// before replacing the other station's records, and keeps asking after a
// second crash. A journal whose records are the file's (stored here just
// before a crash) is recognised as stored and offered no more.
void TstJournal::journalBaseIsTheReference_data()
{
    const QByteArray a = recordOf("1", "A", "20");
    const QByteArray b = recordOf("2", "B", "10");
    QTest::addColumn<QByteArray>("otherStation"); // the file once the journal was left
    QTest::addColumn<QString>("expect");          // "none": no question; "asked"; "stored"
    QTest::newRow("file unchanged") << (a + b) << "none";
    QTest::newRow("same length, a points value edited") << (recordOf("1", "A", "25") + b) << "asked";
    QTest::newRow("grown by an entry") << (a + b + recordOf("3", "C", "5")) << "asked";
    QTest::newRow("shrunk") << a << "asked";
    // What the journal's rows give once ranked: A 20, B 10, X 15.
    QTest::newRow("equal to the journal's records")
        << (a + recordOf("9", "X", "15") + b) << "stored";
}

void TstJournal::journalBaseIsTheReference()
{
    QFETCH(QByteArray, otherStation);
    QFETCH(QString, expect);
    const QString path = categoryPath(11);
    QFile::remove(journal::pathFor(path));
    QVERIFY(writeAll(path, recordOf("1", "A", "20") + recordOf("2", "B", "10")));
    {
        Category c(path);
        QString error;
        QVERIFY(c.load(&error));
        c.startJournal(QStringLiteral("CAT"));
        c.rows().setRows(c.rows().Rows() + 1);
        const QStringList cells{"9", "X", "", "", "", "15"};
        for (int col = 0; col < 6; ++col)
            c.rows().setTextMatrix(3, col, cells[col]);
        QVERIFY(c.flushJournal(&error));
    } // station A crashes
    QVERIFY(writeAll(path, otherStation)); // station B stores

    for (int crash = 0; crash < 2; ++crash) {
        Category c(path);
        QString error;
        QVERIFY(c.load(&error));
        const std::optional<questions::JournalFound> found = c.journalFound();
        QVERIFY(found);
        QCOMPARE(found->stored, expect == "stored");
        if (expect == "stored")
            return; // the window sets it aside without offering it
        QVERIFY(c.takeBackJournal(&error));
        c.startJournal(QStringLiteral("CAT"));
        const std::optional<Question> q = c.replaceQuestion(QStringLiteral("CAT"));
        QCOMPARE(q.has_value(), expect == "asked");
        if (q) {
            QVERIFY2(q->text.contains(QString::fromUtf8("a été modifié")), qPrintable(q->text));
            QCOMPARE(q->safe, Question::Answer::Back); // the default keeps B's records
        }
        // A second crash: the next journal keeps the base the rows were
        // typed over, not the file taken back over.
        QVERIFY(c.typeCharacter(3, Column::Nom, 'Y'));
        QVERIFY(c.flushJournal(&error));
    }
    QCOMPARE(QFile(path).size(), otherStation.size());
    // Told "yes": stored, and the reference is what was stored.
    Category c(path);
    QString error;
    QVERIFY(c.load(&error));
    QVERIFY(c.takeBackJournal(&error));
    QByteArray records;
    int bad = 0;
    c.rank();
    QVERIFY(c.recordsToStore(&records, &bad));
    QVERIFY(c.store(records, &error));
    QVERIFY(!c.replaceQuestion(QStringLiteral("CAT")));
    QVERIFY(!QFile::exists(journal::pathFor(path)));
}

// A journal that cannot be written is told once (not at every write), and
// told again to be over once a write works.
void TstJournal::failedWriteToldAndRecovered()
{
    const QString path = categoryPath(12);
    QVERIFY(writeAll(path, recordOf("1", "A", "20")));
    Category c(path);
    QString error;
    QVERIFY(c.load(&error));
    c.startJournal(QStringLiteral("CAT"));
    QSignalSpy failed(c.journal(), &JournalKeeper::writeFailed);
    QSignalSpy recovered(c.journal(), &JournalKeeper::writeRecovered);
    journal::testing::setWriteFailure(QStringLiteral("le disque est plein"));
    QVERIFY(c.typeCharacter(1, Column::Nom, 'B'));
    QVERIFY(!c.flushJournal(&error));
    QVERIFY2(error.contains(QString::fromUtf8("le disque est plein")), qPrintable(error));
    QVERIFY(c.typeCharacter(1, Column::Nom, 'C'));
    QVERIFY(!c.flushJournal(&error));
    QTRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), error);
    QVERIFY(!c.journal()->lastGoodWrite().isValid());
    const QString text = journal::notProtectedText(error, c.journal()->lastGoodWrite());
    QVERIFY2(text.contains(QString::fromUtf8("depuis l'ouverture")) && text.contains("le disque est plein"),
             qPrintable(text));
    QCOMPARE(recovered.size(), 0);
    // Room again: the retry writes it without another keystroke.
    journal::testing::setWriteFailure(QString());
    QTRY_COMPARE_WITH_TIMEOUT(recovered.size(), 1, 10000);
    QCOMPARE(failed.size(), 1);
    QVERIFY(c.journal()->lastGoodWrite().isValid());
    journal::Snapshot s;
    QVERIFY(journal::read(journal::pathFor(path), QLatin1Char(','), &s, &error));
    QCOMPARE(s.rows[0].cell(Column::Nom), QString("ABC"));
}

void TstJournal::setAsideNeverDeleted()
{
    {
        Category c(categoryPath(5));
        QString error;
        QVERIFY(c.load(&error));
        c.startJournal(QString::fromUtf8("BEAUTÉ"));
        QVERIFY(c.typeCharacter(1, Column::Numero, '7'));
        QVERIFY(c.flushJournal(&error));
    }
    Category again(categoryPath(5));
    QString error;
    QVERIFY(again.load(&error));
    const QString journalPath = journal::pathFor(categoryPath(5));
    QFile before(journalPath);
    QVERIFY(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    QString movedTo;
    QVERIFY2(again.setJournalAside(QString::fromUtf8("BEAUTÉ"), journal::AsideReason::OpenedStored, &movedTo,
                                   &error),
             qPrintable(error));
    QVERIFY(!QFile::exists(journalPath));
    QVERIFY(!again.journalFound());
    QCOMPARE(QFileInfo(movedTo).absolutePath(), QFileInfo(recovery::folder()).absoluteFilePath());
    QVERIFY2(QFileInfo(movedTo).fileName().startsWith(QFileInfo(m_year.path()).fileName() + "-fpigeons5 "),
             qPrintable(movedTo));
    QFile after(movedTo);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), bytes);
    QVERIFY(QFile::exists(movedTo + ".txt"));
}

// The disk full under the note beside a journal put aside: the journal is
// put aside all the same, and no note is left rather than a short one.
void TstJournal::setAsideNoteLeftOutWhole()
{
    {
        Category c(categoryPath(4));
        QString error;
        QVERIFY(c.load(&error));
        c.startJournal(QStringLiteral("POULES"));
        QVERIFY(c.typeCharacter(1, Column::Numero, '8'));
        QVERIFY(c.flushJournal(&error));
    }
    Category again(categoryPath(4));
    QString error;
    QVERIFY(again.load(&error));
    categoryfile::testing::setDocumentFailure(QStringLiteral(".journal.txt"), 30, ENOSPC);
    QString movedTo;
    const bool aside = again.setJournalAside(QStringLiteral("POULES"), journal::AsideReason::OpenedStored,
                                             &movedTo, &error);
    categoryfile::testing::setDocumentFailure(QString(), 0, 0);
    QVERIFY2(aside, qPrintable(error));
    QVERIFY(QFile::exists(movedTo));
    const QString name = QFileInfo(movedTo).fileName();
    const QStringList beside = QDir(QFileInfo(movedTo).absolutePath())
                                   .entryList({name + QStringLiteral("*")}, QDir::AllEntries | QDir::Hidden);
    QCOMPARE(beside, QStringList{name});
}

void TstJournal::storeRemovesJournal()
{
    Category c(categoryPath(6));
    QString error;
    QVERIFY(c.load(&error));
    c.startJournal(QStringLiteral("CAT"));
    QVERIFY(c.typeCharacter(1, Column::Numero, '5'));
    QVERIFY(c.flushJournal(&error));
    QVERIFY(QFile::exists(c.journal()->path()));
    QByteArray records;
    int bad = 0;
    QVERIFY(c.recordsToStore(&records, &bad));
    QCOMPARE(c.store(records, &error), SaveResult::Stored);
    QVERIFY(!QFile::exists(c.journal()->path()));
    QVERIFY(!c.hasUnstoredChanges());
    // Nothing left to keep: the timer that was running writes nothing.
    QTest::qWait(1500);
    QVERIFY(!QFile::exists(c.journal()->path()));
}

void TstJournal::journalPerFolder()
{
    // Two year folders of the same name in different places: two journals.
    QTemporaryDir a;
    QTemporaryDir b;
    QVERIFY(QDir(a.path()).mkdir("2026") && QDir(b.path()).mkdir("2026"));
    const QString one = journal::pathFor(QDir(a.path()).filePath("2026/fpigeons6"));
    const QString two = journal::pathFor(QDir(b.path()).filePath("2026/fpigeons6"));
    QVERIFY(one != two);
    QVERIFY(QFileInfo(one).fileName().startsWith("2026-fpigeons6-"));
    QCOMPARE(journal::pathFor(QDir(a.path()).filePath("2026/fpigeons6")), one);
}

void TstJournal::journalReachedBothWays_data()
{
    // Under a root: the club folder "club" with its year folder "2031", and
    // links to it; the category is written through one path and opened
    // through the other.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("writtenThrough");
    QTest::addColumn<QString>("openedThrough");
    const QStringList toClub{"home/club=../club"};
    const QStringList toYear{"desk/2031=../club/2031"};
    QTest::newRow("through a link to the club folder, then directly")
        << toClub << "home/club/2031/fpigeons6" << "club/2031/fpigeons6";
    QTest::newRow("directly, then through a link to the club folder")
        << toClub << "club/2031/fpigeons6" << "home/club/2031/fpigeons6";
    QTest::newRow("through a link to the year folder, then directly")
        << toYear << "desk/2031/fpigeons6" << "club/2031/fpigeons6";
    QTest::newRow("directly, then through a link to the year folder")
        << toYear << "club/2031/fpigeons6" << "desk/2031/fpigeons6";
    QTest::newRow("through one link, then another")
        << (toClub + toYear) << "home/club/2031/fpigeons6" << "desk/2031/fpigeons6";
    QTest::newRow("a path with a dot-dot through a link")
        << toClub << "home/club/../club/2031/fpigeons6" << "club/2031/fpigeons6";
}

// The same category reached through a symbolic link and directly: the rows
// left through one are offered through the other, once; stored there, no
// journal comes back through the first.
void TstJournal::journalReachedBothWays()
{
    SKIP_ON_WINDOWS("symbolic links");
    QFETCH(QStringList, links);
    QFETCH(QString, writtenThrough);
    QFETCH(QString, openedThrough);
    removeJournalsOf("2031-");
    QTemporaryDir root;
    QVERIFY(makeTree(root.path(), {"club/2031", "home", "desk"}, links));
    const QString written = QDir(root.path()).filePath(writtenThrough);
    const QString opened = QDir(root.path()).filePath(openedThrough);
    const QByteArray loaded = recordOf("1", "A", "30") + recordOf("2", "B", "20");
    QVERIFY(writeAll(QDir(root.path()).filePath("club/2031/fpigeons6"), loaded));
    {
        ScriptedPrompter prompter;
        CategorySession first(written, QStringLiteral("CAT"), prompter);
        QVERIFY(first.open());
        QVERIFY(prompter.asked.isEmpty());
        Category &c = *first.category();
        c.rows().setRows(c.rows().Rows() + 1);
        const QStringList cells{"3", QString::fromUtf8("Zoé"), "", "", "", "10"};
        for (int col = 0; col < 6; ++col)
            c.rows().setTextMatrix(3, col, cells[col]);
        QString error;
        QVERIFY2(c.flushJournal(&error), qPrintable(error));
    } // "Quitter sans enregistrer", or a crash
    QCOMPARE(journalsOf("2031-").size(), 1);

    ScriptedPrompter prompter;
    prompter.answers << Question::Answer::TakeBack;
    {
        CategorySession second(opened, QStringLiteral("CAT"), prompter);
        QVERIFY(second.open());
        QCOMPARE(prompter.asked.size(), 1);
        QVERIFY2(prompter.asked[0].text.contains(QStringLiteral("3 lignes")), qPrintable(prompter.asked[0].text));
        QVERIFY2(!prompter.asked[0].text.contains(QString::fromUtf8("a changé")), qPrintable(prompter.asked[0].text));
        Category &c = *second.category();
        QCOMPARE(c.rows().TextMatrix(3, Column::Nom), QString::fromUtf8("Zoé"));
        QVERIFY(c.hasUnstoredChanges());
        // Kept on in the journal taken back: still one.
        QVERIFY(c.typeCharacter(3, Column::Nom, 'Z'));
        QString error;
        QVERIFY2(c.flushJournal(&error), qPrintable(error));
        QCOMPARE(journalsOf("2031-").size(), 1);
        QCOMPARE(second.menu(), CategorySession::MenuOutcome::Stored);
    }
    QCOMPARE(QFile(QDir(root.path()).filePath("club/2031/fpigeons6")).size(), 3 * FICHE::kSize);
    QCOMPARE(journalsOf("2031-"), QStringList());
    // Back through the first path: nothing offered.
    ScriptedPrompter again;
    CategorySession third(written, QStringLiteral("CAT"), again);
    QVERIFY(third.open());
    QCOMPARE(again.asked.size(), 0);
    QCOMPARE(third.category()->rows().TextMatrix(3, Column::Nom), QString::fromUtf8("ZoéZ"));
}

void TstJournal::journalKeptBeforeStillFound_data()
{
    // The journal was left through a link to the club folder by a version
    // that named it after the path as written.
    QTest::addColumn<QString>("openedThrough");
    QTest::addColumn<bool>("recordsItsPath");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<Question::Answer>("answer");
    const QString link = "home/club/2032/fpigeons4";
    const QString direct = "club/2032/fpigeons4";
    QTest::newRow("through the same link, taken back") << link << true << false << Question::Answer::TakeBack;
    QTest::newRow("through the same link, set aside") << link << true << false << Question::Answer::OpenStored;
    QTest::newRow("through the same link, its path not recorded, taken back")
        << link << false << false << Question::Answer::TakeBack;
    QTest::newRow("through the same link, damaged: set aside") << link << true << true << Question::Answer::TakeBack;
    QTest::newRow("directly, by the path it records, taken back") << direct << true << false << Question::Answer::TakeBack;
    QTest::newRow("directly, by the path it records, set aside")
        << direct << true << false << Question::Answer::OpenStored;
    QTest::newRow("directly, damaged after its header: set aside") << direct << true << true << Question::Answer::TakeBack;
}

// A journal kept by the versions before, under the name of the path as
// written: offered, taken back and kept on, or set aside, as any other; and
// after it, no other journal.
void TstJournal::journalKeptBeforeStillFound()
{
    SKIP_ON_WINDOWS("symbolic links");
    QFETCH(QString, openedThrough);
    QFETCH(bool, recordsItsPath);
    QFETCH(bool, damaged);
    QFETCH(Question::Answer, answer);
    removeJournalsOf("2032-");
    QTemporaryDir root;
    QVERIFY(makeTree(root.path(), {"club/2032", "home"}, {"home/club=../club"}));
    const QString through = QDir(root.path()).filePath("home/club/2032/fpigeons4");
    const QByteArray loaded = recordOf("1", "A", "30");
    QVERIFY(writeAll(QDir(root.path()).filePath("club/2032/fpigeons4"), loaded));
    writeJournalAsBefore(through, recordsItsPath ? through : QString(), loaded, {{"2", "B", "", "", "", "20"}});
    const QString before = journal::pathAsWrittenFor(through);
    QVERIFY(before != journal::pathFor(through));
    if (damaged) {
        QFile f(before);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(f.size() - 30);
        f.write("XX");
    }
    const QByteArray kept = [&before] {
        QFile f(before);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    ScriptedPrompter prompter;
    prompter.answers << answer;
    CategorySession session(QDir(root.path()).filePath(openedThrough), QStringLiteral("CAT"), prompter);
    QVERIFY(session.open());
    Category &c = *session.category();
    if (damaged) {
        QCOMPARE(prompter.asked.size(), 0);
        QCOMPARE(prompter.told.size(), 1);
        QVERIFY2(prompter.told[0].text.contains(QStringLiteral("illisible")), qPrintable(prompter.told[0].text));
    } else {
        QCOMPARE(prompter.asked.size(), 1);
    }
    if (damaged || answer == Question::Answer::OpenStored) {
        QCOMPARE(c.rows().TextMatrix(2, Column::Nom), QString());
        QCOMPARE(journalsOf("2032-"), QStringList());
        const QStringList aside = QDir(recovery::folder()).entryList({"2032-fpigeons4 *.journal"});
        QCOMPARE(aside.size(), 1);
        QFile f(QDir(recovery::folder()).filePath(aside[0]));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), kept);
        QVERIFY(QFile::remove(f.fileName()));
        QFile::remove(f.fileName() + ".txt");
        QVERIFY(!c.journalFound());
        return;
    }
    QCOMPARE(c.rows().TextMatrix(2, Column::Nom), QString("B"));
    // Kept on under its own name: never a second journal beside it.
    QVERIFY(c.typeCharacter(2, Column::Nom, 'C'));
    QString error;
    QVERIFY2(c.flushJournal(&error), qPrintable(error));
    QCOMPARE(journalsOf("2032-"), QStringList{QFileInfo(before).fileName()});
    journal::Snapshot s;
    QVERIFY(journal::read(before, QLatin1Char(','), &s, &error));
    QCOMPARE(s.rows.size(), size_t(2));
    QCOMPARE(s.rows[1].cell(Column::Nom), QString("BC"));
    QCOMPARE(session.menu(), CategorySession::MenuOutcome::Stored);
    QCOMPARE(journalsOf("2032-"), QStringList());
}

// A journal of another name taken back while the keeper already runs: kept
// on in the one taken back, never in a second.
void TstJournal::takenBackWhileKeptElsewhere()
{
    SKIP_ON_WINDOWS("symbolic links");
    removeJournalsOf("2037-");
    QTemporaryDir root;
    QVERIFY(makeTree(root.path(), {"club/2037", "home"}, {"home/club=../club"}));
    const QString direct = QDir(root.path()).filePath("club/2037/fpigeons2");
    const QString through = QDir(root.path()).filePath("home/club/2037/fpigeons2");
    QVERIFY(writeAll(direct, recordOf("1", "A", "30")));
    writeJournalAsBefore(through, through, recordOf("1", "A", "30"), {{"2", "B", "", "", "", "20"}});
    Category c(direct);
    QString error;
    QVERIFY(c.load(&error));
    QVERIFY(c.journalFound()); // asked, not answered yet
    c.startJournal(QStringLiteral("CAT"));
    QVERIFY(c.typeCharacter(1, Column::Nom, 'X'));
    QVERIFY(c.flushJournal(&error));
    QCOMPARE(journalsOf("2037-").size(), 2);
    QVERIFY(c.takeBackJournal(&error));
    QCOMPARE(c.journal()->path(), journal::pathAsWrittenFor(through));
    QCOMPARE(c.journal()->caption(), QStringLiteral("CAT"));
    QVERIFY(c.typeCharacter(2, Column::Nom, 'C'));
    QVERIFY(c.flushJournal(&error));
    QCOMPARE(journalsOf("2037-"), QStringList{QFileInfo(journal::pathAsWrittenFor(through)).fileName()});
    journal::Snapshot s;
    QVERIFY(journal::read(c.journal()->path(), QLatin1Char(','), &s, &error));
    QCOMPARE(s.rows.size(), size_t(2));
    QCOMPARE(s.rows[1].cell(Column::Nom), QString("BC"));
}

void TstJournal::journalNeverShared_data()
{
    // Two categories under a root; "lclub" always leads to the folder "a".
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::newRow("the same name in two year folders") << QStringList() << "a/2033/fpigeons6" << "b/2033/fpigeons6";
    QTest::newRow("two names in one folder") << QStringList() << "a/2033/fpigeons6" << "a/2033/fpigeons16";
    QTest::newRow("a link to another club folder")
        << QStringList{"c=b"} << "a/2033/fpigeons6" << "c/2033/fpigeons6";
    QTest::newRow("a link of the year folder's name to another year")
        << QStringList{"d/2033=../b/2034"} << "a/2033/fpigeons6" << "d/2033/fpigeons6";
    QTest::newRow("a link of the year folder's name to another club's")
        << QStringList{"d/2033=../b/2033"} << "a/2033/fpigeons6" << "d/2033/fpigeons6";
}

// Two categories never share a journal, whether it was kept under its own
// name or under the name of the path as written by the versions before
// (reached then through the link "lclub"); and each still finds its own.
void TstJournal::journalNeverShared()
{
    SKIP_ON_WINDOWS("symbolic links");
    QFETCH(QStringList, links);
    QFETCH(QString, one);
    QFETCH(QString, other);
    for (const bool keptBefore : {false, true}) {
        removeJournalsOf("2033-");
        QTemporaryDir root;
        QVERIFY(makeTree(root.path(), {"a/2033", "b/2033", "b/2034"}, links + QStringList{"lclub=a"}));
        const QString onePath = QDir(root.path()).filePath(one);
        const QString otherPath = QDir(root.path()).filePath(other);
        QVERIFY(writeAll(onePath, recordOf("1", "A", "30")));
        QVERIFY(writeAll(otherPath, recordOf("1", "A", "30")));
        QVERIFY(journal::fileKey(onePath) != journal::fileKey(otherPath));
        QVERIFY(journal::pathFor(onePath) != journal::pathFor(otherPath));
        if (keptBefore) {
            const QString through = QDir(root.path()).filePath(QString(one).replace(0, 1, "lclub"));
            writeJournalAsBefore(through, through, recordOf("1", "A", "30"), {{"2", "B", "", "", "", "20"}});
        } else {
            Category c(onePath);
            QString error;
            QVERIFY(c.load(&error));
            c.startJournal(QStringLiteral("CAT"));
            QVERIFY(c.typeCharacter(1, Column::Nom, 'B'));
            QVERIFY2(c.flushJournal(&error), qPrintable(error));
        }
        {
            Category c(otherPath);
            QString error, unreadable;
            QVERIFY(c.load(&error));
            QVERIFY2(!c.journalFound(&unreadable), keptBefore ? "kept before" : "kept now");
            QCOMPARE(unreadable, QString());
        }
        Category c(onePath);
        QString error;
        QVERIFY(c.load(&error));
        QVERIFY2(c.journalFound(), keptBefore ? "kept before" : "kept now");
        QVERIFY(c.takeBackJournal(&error));
        QString movedTo;
        QVERIFY(c.setJournalAside(QStringLiteral("CAT"), journal::AsideReason::OpenedStored, &movedTo, &error));
        QFile::remove(movedTo);
        QFile::remove(movedTo + ".txt");
        QCOMPARE(journalsOf("2033-"), QStringList());
    }
}

void TstJournal::fileKeyOfAFileNotMadeYet_data()
{
    // Under a root: "club/2035", and "home/club" a link to "club".
    QTest::addColumn<QString>("one");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("same");
    QTest::newRow("not made yet, through the link and directly")
        << "home/club/2035/fpigeons9" << "club/2035/fpigeons9" << true;
    QTest::newRow("not made yet, and once made") << "home/club/2035/fpigeons9" << "+club/2035/fpigeons9" << true;
    QTest::newRow("not made yet, two names") << "home/club/2035/fpigeons9" << "club/2035/fpigeons10" << false;
    QTest::newRow("in a folder not made either") << "club/2036/fpigeons9" << "club/2036/fpigeons9" << true;
    QTest::newRow("in a folder not made either, elsewhere") << "club/2036/fpigeons9" << "home/2036/fpigeons9"
                                                            << false;
}

// The key of a category file not made yet is that of its folder as the
// system resolves it, and the file's name: the same once it is made.
void TstJournal::fileKeyOfAFileNotMadeYet()
{
    SKIP_ON_WINDOWS("symbolic links");
    QFETCH(QString, one);
    QFETCH(QString, other);
    QFETCH(bool, same);
    QTemporaryDir root;
    QVERIFY(makeTree(root.path(), {"club/2035"}, {"home/club=../club"}));
    const QString key = journal::fileKey(QDir(root.path()).filePath(one));
    const QString journalPath = journal::pathFor(QDir(root.path()).filePath(one));
    if (other.startsWith('+')) {
        other.remove(0, 1);
        QVERIFY(writeAll(QDir(root.path()).filePath(other), QByteArray()));
    }
    QCOMPARE(journal::fileKey(QDir(root.path()).filePath(other)) == key, same);
    QCOMPARE(journal::pathFor(QDir(root.path()).filePath(other)) == journalPath, same);
}

QTEST_GUILESS_MAIN(TstJournal)
#include "tst_journal.moc"
