// A category file stored by another station against the grid's rows: which
// of its entries the grid lacks and which it holds otherwise, by card
// number; then the question "Menu" asks about them.

#include "core/category/filecomparison.h"
#include "core/category/questions.h"
#include "core/data/fiche.h"
#include "records.h"

#include <QTest>

namespace {

// An entry as "card|name|points" (fewer cells: the rest empty).
QStringList cellsOf(const QString &entry)
{
    QStringList cells = entry.split(QLatin1Char('|'));
    // Pads short entries so that c[0] to c[2] can be read: "5" gives three cells, the last two
    // empty. An entry such as "15|Y|" already has three, since split keeps empty parts.
    while (cells.size() < 3)
        cells << QString();
    return cells;
}

QByteArray recordOf(const QString &entry)
{
    const QStringList c = cellsOf(entry);
    // The three fields between name and points stay empty, so entries differ here by card, name or
    // points alone. Points go in as written, hence the decimal point in the file entries.
    return record(c[0], c[1], QString(), QString(), QString(), c[2]);
}

// Records follow one another in list order without a separator, so an entry's index in the list is
// its record's index in the file, which missingAt relies on.
QByteArray recordsOf(const QStringList &entries)
{
    QByteArray out;
    for (const QString &e : entries)
        out += recordOf(e);
    return out;
}

// Rows as typed into the grid (rows of their own, with a decimal comma).
std::vector<GridRow> typedRows(const QStringList &entries)
{
    std::vector<GridRow> rows;
    for (const QString &e : entries) {
        const QStringList c = cellsOf(e);
        GridRow r;
        r.setCell(Column::Numero, c[0]);
        r.setCell(Column::Nom, c[1]);
        r.setCell(Column::Points, c[2]);
        rows.push_back(r);
    }
    rows.emplace_back(); // the blank row at the end
    return rows;
}

// A typed empty list, because each value streamed into a test row must have exactly the type of
// its column.
const QStringList kNone;

} // namespace

class TstFileComparison : public QObject {
    Q_OBJECT
private slots:
    void entriesOfTheOtherStation_data();
    void entriesOfTheOtherStation();
    void questionSaysWhat_data();
    void questionSaysWhat();
};

void TstFileComparison::entriesOfTheOtherStation_data()
{
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<QStringList>("file");
    // Kept apart from base, since an empty base list would otherwise mean either no known base or
    // a known file without entries.
    QTest::addColumn<bool>("baseKnown");
    QTest::addColumn<QStringList>("base");
    QTest::addColumn<QStringList>("missing");  // card numbers, file order
    QTest::addColumn<QList<qsizetype>>("missingAt"); // their records in the file
    QTest::addColumn<QStringList>("modified");

    using L = QList<qsizetype>;
    QTest::newRow("identical") << QStringList{"1|A|30", "2|B|20"} << QStringList{"1|A|30", "2|B|20"} << false
                               << kNone << kNone << L{} << kNone;
    // Records 0 and 2 have cards the grid lacks; record 1 is card 1, which matches, so the
    // positions are 0 and 2.
    QTest::newRow("the file has extra entries")
        << QStringList{"1|A|30"} << QStringList{"12|X|5", "1|A|30", "15|Y|"} << false << kNone
        << QStringList{"12", "15"} << L{0, 2} << kNone;
    // The comparison goes one way: cards 1 and 3, held by the grid alone, are reported in neither
    // list.
    QTest::newRow("entries removed from the file")
        << QStringList{"1|A|30", "2|B|20", "3|C|10"} << QStringList{"2|B|20"} << false << kNone << kNone << L{}
        << kNone;
    QTest::newRow("the file emptied") << QStringList{"1|A|30"} << kNone << false << kNone << kNone << L{} << kNone;
    QTest::newRow("an entry modified")
        << QStringList{"4|A|10", "5|B|3"} << QStringList{"4|A|12", "5|B|3"} << false << kNone << kNone << L{}
        << QStringList{"4"};
    QTest::newRow("compared as stored: blanks around the card, a decimal comma")
        << QStringList{" 7 |A|12,5"} << QStringList{"7|A|12.5"} << false << kNone << kNone << L{} << kNone;
    // The exact match is paired first, whatever the file order: record 1 equals the grid's row,
    // which leaves record 0 over as missing and nothing modified.
    QTest::newRow("the same card twice in the file, one of them in the grid")
        << QStringList{"5|A|1"} << QStringList{"5|B|2", "5|A|1"} << false << kNone << QStringList{"5"} << L{0}
        << kNone;
    // With no exact match, the grid's single row is paired with record 0, reported as modified,
    // and record 1 is left over as missing.
    QTest::newRow("the same card twice in the file, both other than the grid's")
        << QStringList{"5|A|1"} << QStringList{"5|B|2", "5|C|3"} << false << kNone << QStringList{"5"} << L{1}
        << QStringList{"5"};
    QTest::newRow("the same card twice in the grid") << QStringList{"5|A|1", "5|A|1"} << QStringList{"5|A|1"}
                                                     << false << kNone << kNone << L{} << kNone;
    QTest::newRow("blank card numbers count on neither side")
        << QStringList{"|Z|1", "1|A|"} << QStringList{"|Z|1", " |Y|2", "1|A|"} << false << kNone << kNone << L{}
        << kNone;
    // Card 2 is in the base and unchanged in the file, so its absence from the grid is a deletion
    // made here. Card 3 is not in the base, so it is new and missing, at record 2.
    QTest::newRow("an entry deleted here is not offered back")
        << QStringList{"1|A|30"} << QStringList{"1|A|30", "2|B|20", "3|C|10"} << true
        << QStringList{"1|A|30", "2|B|20"} << QStringList{"3"} << L{2} << kNone;
    // The file still has the base's 10 points for card 4, so the grid's 20 is this station's own
    // change. Card 9, unknown to the base, is still reported.
    QTest::newRow("an entry changed here is not called modified")
        << QStringList{"4|A|20"} << QStringList{"4|A|10", "9|N|1"} << true << QStringList{"4|A|10"}
        << QStringList{"9"} << L{1} << kNone;
    // Base 10, grid 20, file 30: both sides changed the entry, and the file's departure from the
    // base is enough to report it.
    QTest::newRow("an entry changed there is") << QStringList{"4|A|20"} << QStringList{"4|A|30"} << true
                                               << QStringList{"4|A|10"} << kNone << L{} << QStringList{"4"};
}

void TstFileComparison::entriesOfTheOtherStation()
{
    QFETCH(QStringList, grid);
    QFETCH(QStringList, file);
    QFETCH(bool, baseKnown);
    QFETCH(QStringList, base);
    QFETCH(QStringList, missing);
    QFETCH(QList<qsizetype>, missingAt);
    QFETCH(QStringList, modified);
    // The comma is the decimal separator of the typed rows only; the records use a point. Without
    // a base, nullopt is passed rather than an empty byte array.
    const FileComparison c =
        compareWithFile(typedRows(grid), recordsOf(file),
                        baseKnown ? std::optional<QByteArray>(recordsOf(base)) : std::nullopt, QLatin1Char(','));
    QCOMPARE(c.missingCards, missing);
    // Copied into a QList because QCOMPARE needs both sides to have the same type.
    QCOMPARE(QList<qsizetype>(c.missing.begin(), c.missing.end()), missingAt);
    QCOMPARE(c.modifiedCards, modified);
    QCOMPARE(qsizetype(c.modified.size()), modified.size());
}

void TstFileComparison::questionSaysWhat_data()
{
    QTest::addColumn<QStringList>("missing");
    QTest::addColumn<QStringList>("modified");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("offersTheirs");
    QStringList many;
    for (int i = 1; i <= 12; ++i)
        many << QString::number(i);
    QTest::newRow("entries added and one modified")
        << QStringList{"12", "15", "18"} << QStringList{"4"}
        << QString::fromUtf8("Le fichier contient 3 fiches qui ne sont pas dans la grille (N° 12, 15, 18) et 1 fiche "
                             "modifiée (N° 4).")
        << true;
    QTest::newRow("one entry added") << QStringList{"7"} << kNone
                                     << QString::fromUtf8("Le fichier contient 1 fiche qui n'est pas dans la grille "
                                                          "(N° 7).")
                                     << true;
    // The count covers all 12 cards while the list stops after the tenth. The expected text is a
    // fragment from the middle of the sentence.
    QTest::newRow("ten card numbers named, then an ellipsis")
        << many << kNone
        << QString::fromUtf8("12 fiches qui ne sont pas dans la grille (N° 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, …).")
        << true;
    QTest::newRow("only modified: nothing to add")
        << kNone << QStringList{"4", "6"}
        << QString::fromUtf8("Le fichier contient 2 fiches modifiées (N° 4, 6) ; toutes ses autres fiches sont "
                             "aussi dans la grille.")
        << false;
    QTest::newRow("the file shrank or was emptied: nothing to add")
        << kNone << kNone << QString::fromUtf8("Toutes les fiches qu'il contient sont aussi dans la grille.")
        << false;
}

void TstFileComparison::questionSaysWhat()
{
    QFETCH(QStringList, missing);
    QFETCH(QStringList, modified);
    QFETCH(QString, said);
    QFETCH(bool, offersTheirs);
    questions::ChangedFile what;
    what.compared = true;
    what.missing = missing;
    what.modified = modified;
    const Question q = questions::fileChanged(QStringLiteral("SPORT"), QStringLiteral("/club/2026/fpigeons6"), what);
    // Looks for the expected words anywhere in the text, and prints the whole text when they are
    // not found.
    QVERIFY2(q.text.contains(said), qPrintable(q.text));
    // Adding is offered in just those rows that have missing cards; modified entries alone do not
    // bring it up.
    QCOMPARE(q.offers(Question::Answer::AddTheirs), offersTheirs);
    QVERIFY(q.offers(Question::Answer::Replace));
    // Never the replace, nor the adding, by Enter or Escape.
    QCOMPARE(q.safe, Question::Answer::Back);
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TstFileComparison)
#include "tst_filecomparison.moc"
