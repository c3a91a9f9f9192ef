// Taking changes back and doing them again, on the open category without a
// window: random sequences of what a person does (characters typed and
// erased, a column emptied, rows added, a paste, a sort, a completion
// accepted, an exhibitor's spellings harmonised), then every step undone gives back the loaded rows exactly, and
// every step done again gives the rows as they were; the journal follows
// what the grid shows after each step.

#include "core/category/category.h"
#include "core/journal/journal.h"
#include "core/journal/journalkeeper.h"
#include "core/register/harmonise.h"
#include "core/register/ownerkey.h"
#include "core/state/module1.h"
#include "platformskip.h"
#include "records.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

QByteArray recordOf(const QStringList &cells)
{
    return encodedRecord(RowCells{cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]});
}

QList<QStringList> gridOf(const GridModel &m)
{
    QList<QStringList> out;
    for (const GridRow &r : m.dataRows()) {
        QStringList cells;
        for (int c = 0; c < GridRow::kCells; ++c)
            cells << r.cell(c);
        out << cells;
    }
    return out;
}

// The rows with text, as the journal keeps them.
QList<QStringList> withText(QList<QStringList> rows)
{
    rows.removeIf([](const QStringList &cells) { return cells.join(QString()).trimmed().isEmpty(); });
    return rows;
}

} // namespace

class TstUndo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void randomEditsUndoneAndRedone_data();
    void randomEditsUndoneAndRedone();
    void stepsAsAPersonSeesThem();
    void stepsNamed_data();
    void stepsNamed();
    void typingAfterAnUndoIsAnotherStep();
    void unstoredChangesFollowTheStoredState();
    void journalTakenBackStaysUnstored();

private:
    QTemporaryDir m_home;
    QTemporaryDir m_year;
};

void TstUndo::initTestCase()
{
    SKIP_ON_WINDOWS("the data folder is moved with XDG_DATA_HOME, which Windows does not read");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
    QCoreApplication::setApplicationName(QStringLiteral("MERVANDES"));
}

void TstUndo::randomEditsUndoneAndRedone_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("harmonising"); // spellings harmonised among the steps
    for (quint32 seed : {1u, 2u, 3u, 17u, 42u, 2026u, 65537u, 99991u})
        QTest::addRow("seed %u", seed) << seed << false;
    for (quint32 seed : {5u, 23u, 777u, 4242u})
        QTest::addRow("seed %u, harmonising", seed) << seed << true;
}

void TstUndo::randomEditsUndoneAndRedone()
{
    QFETCH(quint32, seed);
    QFETCH(bool, harmonising);
    QRandomGenerator rng(seed);
    // One exhibitor typed three ways (the loaded one, a completion, a
    // paste), one spelling kept.
    Harmonisation harmonisation;
    harmonisation.keys = {ownerkey::key(QString::fromUtf8("LEFÈVRE Jean"), QString::fromUtf8("Liège")),
                          ownerkey::key(QStringLiteral("COPIÉ"), QStringLiteral("Namur")),
                          ownerkey::key(QString(), QStringLiteral("Namur"))};
    const QString path = QDir(m_year.path()).filePath(QStringLiteral("fpigeons%1").arg(seed % 24));
    QFile::remove(journal::pathFor(path));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(recordOf({"3", QString::fromUtf8("LEFÈVRE Jean"), QString::fromUtf8("Liège"), "BE-1", "2", "30"}));
        f.write(recordOf({"1", "MARTIN Paul", "Anvers", "BE-2", "1", "12.5"}));
        f.write(recordOf({"2", "DUBOIS", "Lille", "FR-9", "0", "0.1"})); // points that no text shows whole
    }
    Category c(path);
    QString error;
    QVERIFY(c.load(&error));
    c.startJournal(QStringLiteral("CAT"));
    const QList<QStringList> loaded = gridOf(c.rows());
    const char letters[] = "AZéë 1,.-";
    int steps = 0;
    for (int i = 0; i < 120; ++i) {
        const int rows = c.rows().Rows();
        const int row = 1 + int(rng.bounded(rows - 1));
        const int col = int(rng.bounded(6));
        switch (rng.bounded(harmonising ? 10 : 9)) {
        case 0:
        case 1:
        case 2: {
            const int n = 1 + int(rng.bounded(4));
            for (int k = 0; k < n; ++k)
                c.typeCharacter(row, col, static_cast<unsigned char>(letters[rng.bounded(int(sizeof letters) - 1)]));
            break;
        }
        case 3:
            c.eraseCharacter(row, col);
            break;
        case 4:
            c.clearCells(row, std::min(rows - 1, row + int(rng.bounded(3))), col);
            break;
        case 5:
            c.addRow();
            break;
        case 6:
            Module1::NOMCOPIE = rng.bounded(2) ? QStringLiteral("COPIÉ") : QString();
            Module1::LOCCOPIE = QStringLiteral("Namur");
            c.pasteOwner(row, std::min(rows - 1, row + int(rng.bounded(3))));
            break;
        case 7:
            c.sortBy(col);
            break;
        case 8:
            c.setCells(row, {{Column::Nom, QStringLiteral("LEFÈVRE Jean")}, {Column::Localite, QString::fromUtf8("Liège")}});
            break;
        case 9:
            harmonisation.name = rng.bounded(2) ? QString::fromUtf8("Lefèvre Jean") : QStringLiteral("COPIÉ");
            harmonisation.locality = rng.bounded(2) ? QString::fromUtf8("Liège") : QStringLiteral("Namur");
            c.harmonise(harmonisation);
            break;
        }
        ++steps;
        if (i % 20 == 0) {
            // The journal is the grid's rows with text; none while the rows
            // are still the file's (a first sort that moved nothing).
            QVERIFY(c.flushJournal(&error));
            if (!c.hasUnstoredChanges()) {
                QVERIFY(!QFile::exists(journal::pathFor(path)));
                continue;
            }
            journal::Snapshot s;
            QVERIFY(journal::read(journal::pathFor(path), c.rows().decimalSeparator(), &s, &error));
            QList<QStringList> kept;
            for (const GridRow &r : s.rows) {
                QStringList cells;
                for (int k = 0; k < GridRow::kCells; ++k)
                    cells << r.cell(k);
                kept << cells;
            }
            QCOMPARE(kept, withText(gridOf(c.rows())));
        }
    }
    const QList<QStringList> edited = gridOf(c.rows());
    while (c.undo()) {
    }
    QCOMPARE(gridOf(c.rows()), loaded);
    // Loaded rows come back as the records they were read from.
    QByteArray records;
    int bad = 0;
    QVERIFY(c.recordsToStore(&records, &bad));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(records, f.readAll());
    while (c.redo()) {
    }
    QCOMPARE(gridOf(c.rows()), edited);
    // The journal follows the redone rows.
    QVERIFY(c.flushJournal(&error));
    journal::Snapshot s;
    QVERIFY(journal::read(journal::pathFor(path), c.rows().decimalSeparator(), &s, &error));
    QCOMPARE(qsizetype(s.rows.size()), withText(edited).size());
}

// One step per cell typed into, per sort, per row command; a new change
// after an undo drops what could be done again.
void TstUndo::stepsAsAPersonSeesThem()
{
    const QString path = QDir(m_year.path()).filePath(QStringLiteral("fpigeons30"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(recordOf({"2", "B", "", "", "", "10"}));
        f.write(recordOf({"1", "A", "", "", "", "20"}));
    }
    Category c(path);
    QString error;
    QVERIFY(c.load(&error));
    QVERIFY(!c.canUndo());
    for (char ch : QByteArray("DUPONT"))
        QVERIFY(c.typeCharacter(3, Column::Nom, static_cast<unsigned char>(ch)));
    c.growRows(6); // Enter on the last row: joins the typing
    for (char ch : QByteArray("12"))
        QVERIFY(c.typeCharacter(3, Column::Numero, static_cast<unsigned char>(ch)));
    c.sortBy(Column::Numero);
    QCOMPARE(c.rows().TextMatrix(1, Column::Numero), QString("1"));
    QVERIFY(c.undo()); // the sort: the typist's order back
    QCOMPARE(c.rows().TextMatrix(1, Column::Numero), QString("2"));
    QCOMPARE(c.rows().TextMatrix(3, Column::Numero), QString("12"));
    QVERIFY(c.undo()); // the card number, whole
    QCOMPARE(c.rows().TextMatrix(3, Column::Numero), QString());
    QCOMPARE(c.rows().TextMatrix(3, Column::Nom), QString("DUPONT"));
    QVERIFY(c.undo()); // the name, whole, and the rows Enter added
    QCOMPARE(c.rows().TextMatrix(3, Column::Nom), QString());
    QCOMPARE(c.rows().Rows(), 4);
    QVERIFY(!c.canUndo());
    QVERIFY(c.redo());
    QCOMPARE(c.rows().TextMatrix(3, Column::Nom), QString("DUPONT"));
    QCOMPARE(c.rows().Rows(), 6);
    c.clearCells(1, 2, Column::Nom); // a new change: nothing left to redo
    QVERIFY(!c.canRedo());
    QVERIFY(c.undo());
    QCOMPARE(c.rows().TextMatrix(1, Column::Nom), QString("B"));
}

namespace {

// A category file of these entries.
void writeRecords(const QString &path, const QList<QStringList> &entries)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QStringList &cells : entries)
        f.write(recordOf(cells));
}

// Two entries, not in ranking order.
void writeTwo(const QString &path)
{
    writeRecords(path, {{"2", "B", "Lille", "", "", "10"}, {"1", "A", "Namur", "", "", "20"}});
}

} // namespace

// Each kind of edit is one step named for the menu: «Annuler la saisie»,
// and once taken back «Rétablir la saisie».
void TstUndo::stepsNamed_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("step");
    QTest::addRow("typing") << 0 << QString::fromUtf8("la saisie");
    QTest::addRow("erasing") << 1 << QString::fromUtf8("la saisie");
    QTest::addRow("Enter on the last row") << 2 << QString::fromUtf8("la saisie");
    QTest::addRow("column emptied") << 3 << QString::fromUtf8("l'effacement");
    QTest::addRow("paste") << 4 << QString::fromUtf8("le collage");
    QTest::addRow("row added") << 5 << QString::fromUtf8("l'ajout d'une ligne");
    QTest::addRow("sort") << 6 << QString::fromUtf8("le tri");
    QTest::addRow("ranking") << 7 << QString::fromUtf8("le tri");
    QTest::addRow("completion") << 8 << QString::fromUtf8("la complétion");
    QTest::addRow("harmonised") << 9 << QString::fromUtf8("l'harmonisation");
}

void TstUndo::stepsNamed()
{
    QFETCH(int, edit);
    QFETCH(QString, step);
    const QString path = QDir(m_year.path()).filePath(QStringLiteral("fpigeons31"));
    writeTwo(path);
    Category c(path);
    QString error;
    QVERIFY(c.load(&error));
    QUndoStack *stack = c.undoStack();
    QVERIFY(!stack->canUndo());
    Module1::NOMCOPIE = QStringLiteral("COPIÉ");
    Module1::LOCCOPIE = QString();
    Harmonisation h;
    h.keys = {ownerkey::key(QStringLiteral("A"), QStringLiteral("Namur"))};
    h.name = QStringLiteral("A.");
    h.locality = QStringLiteral("Namur");
    switch (edit) {
    case 0: QVERIFY(c.typeCharacter(1, Column::Nom, 'X')); break;
    case 1: c.eraseCharacter(1, Column::Nom); break;
    case 2: c.growRows(c.rows().Rows() + 2); break;
    case 3: c.clearCells(1, 2, Column::Localite); break;
    case 4: c.pasteOwner(1, 1); break;
    case 5: c.addRow(); break;
    case 6: c.sortBy(Column::Numero); break;
    case 7: c.rank(); break;
    case 8: c.setCells(3, {{Column::Nom, QStringLiteral("A")}, {Column::Localite, QStringLiteral("Namur")}}); break;
    case 9: QCOMPARE(c.harmonise(h), 1); break;
    }
    const QList<QStringList> edited = gridOf(c.rows());
    QCOMPARE(stack->count(), 1);
    QCOMPARE(stack->undoText(), step);
    QVERIFY(c.undo());
    QCOMPARE(stack->redoText(), step);
    QVERIFY(!c.canUndo());
    QVERIFY(c.redo());
    QCOMPARE(gridOf(c.rows()), edited);
}

// The characters typed into a cell join one step until anything else is
// done, an undo or a redo included.
void TstUndo::typingAfterAnUndoIsAnotherStep()
{
    const QString path = QDir(m_year.path()).filePath(QStringLiteral("fpigeons32"));
    writeTwo(path);
    Category c(path);
    QString error;
    QVERIFY(c.load(&error));
    QVERIFY(c.typeCharacter(3, Column::Nom, 'A'));
    QVERIFY(c.typeCharacter(3, Column::Nom, 'B'));
    c.eraseCharacter(3, Column::Nom);
    QVERIFY(c.typeCharacter(3, Column::Nom, 'C'));
    QCOMPARE(c.undoStack()->count(), 1);
    QVERIFY(c.undo());
    QVERIFY(c.redo());
    QVERIFY(c.typeCharacter(3, Column::Nom, 'D'));
    QCOMPARE(c.undoStack()->count(), 2);
    QVERIFY(c.undo());
    QCOMPARE(c.rows().TextMatrix(3, Column::Nom), QString("AC"));
    QVERIFY(c.undo());
    QCOMPARE(c.rows().TextMatrix(3, Column::Nom), QString());
}

// Unstored changes are the stack away from its stored state with the rows
// changed: an undo back to it leaves nothing to store and no journal; a
// ranking that moved nothing, blank rows added, are steps but no change.
void TstUndo::unstoredChangesFollowTheStoredState()
{
    const QString path = QDir(m_year.path()).filePath(QStringLiteral("fpigeons33"));
    QFile::remove(journal::pathFor(path));
    writeRecords(path, {{"1", "A", "Namur", "", "", "20"}, {"2", "B", "Lille", "", "", "10"}}); // ranked
    Category c(path);
    QString error;
    QVERIFY(c.load(&error));
    c.startJournal(QStringLiteral("CAT"));
    c.rank();
    c.addRow();
    c.growRows(c.rows().Rows() + 2);
    QVERIFY(c.canUndo());
    QVERIFY(!c.hasUnstoredChanges());
    QVERIFY(!c.quitQuestion(QStringLiteral("CAT")));
    QVERIFY(c.flushJournal(&error));
    QVERIFY(!QFile::exists(journal::pathFor(path)));

    QVERIFY(c.typeCharacter(1, Column::Nom, 'X'));
    QVERIFY(c.hasUnstoredChanges());
    QVERIFY(c.quitQuestion(QStringLiteral("CAT")));
    QVERIFY(c.flushJournal(&error));
    journal::Snapshot s;
    QVERIFY(journal::read(journal::pathFor(path), c.rows().decimalSeparator(), &s, &error));
    QCOMPARE(s.rows.front().cell(Column::Nom), QString("AX"));
    QVERIFY(c.undo());
    QVERIFY(!c.hasUnstoredChanges());
    QVERIFY(!c.quitQuestion(QStringLiteral("CAT")));
    // The journal written before the undo goes: the rows are the file's.
    QVERIFY(!QFile::exists(journal::pathFor(path)));
    QVERIFY(!c.keepInJournal(&error));
    QVERIFY(c.redo());
    QVERIFY(c.keepInJournal(&error));
    QVERIFY(journal::read(journal::pathFor(path), c.rows().decimalSeparator(), &s, &error));
    QCOMPARE(s.rows.front().cell(Column::Nom), QString("AX"));

    // Stored: that is the state without changes; an undo past it is one.
    QByteArray records;
    int bad = 0;
    QVERIFY(c.recordsToStore(&records, &bad));
    QCOMPARE(c.store(records, &error), SaveResult::Stored);
    QVERIFY(!c.hasUnstoredChanges());
    QVERIFY(c.undo());
    QVERIFY(c.hasUnstoredChanges());
    QVERIFY(c.redo());
    QVERIFY(!c.hasUnstoredChanges());
}

// Rows taken back from a journal are not the file's: no undo makes them so.
void TstUndo::journalTakenBackStaysUnstored()
{
    const QString path = QDir(m_year.path()).filePath(QStringLiteral("fpigeons34"));
    QFile::remove(journal::pathFor(path));
    writeTwo(path);
    QString error;
    {
        Category first(path);
        QVERIFY(first.load(&error));
        first.startJournal(QStringLiteral("CAT"));
        QVERIFY(first.typeCharacter(3, Column::Numero, '7'));
        QVERIFY(first.keepInJournal(&error));
    }
    // Left without storing: the journal stays, to be offered.
    QVERIFY(QFile::exists(journal::pathFor(path)));
    Category c(path);
    QVERIFY(c.load(&error));
    QVERIFY(c.journalFound());
    QVERIFY(c.takeBackJournal(&error));
    c.startJournal(QStringLiteral("CAT"));
    QVERIFY(c.hasUnstoredChanges());
    QVERIFY(!c.canUndo());
    QVERIFY(c.typeCharacter(3, Column::Nom, 'Z'));
    QVERIFY(c.undo());
    QVERIFY(c.hasUnstoredChanges());
    QCOMPARE(c.rows().TextMatrix(3, Column::Numero), QString("7"));
    QVERIFY(c.quitQuestion(QStringLiteral("CAT")));
}

QTEST_GUILESS_MAIN(TstUndo)
#include "tst_undo.moc"
