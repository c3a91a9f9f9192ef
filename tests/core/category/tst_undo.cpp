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

QTEST_GUILESS_MAIN(TstUndo)
#include "tst_undo.moc"
