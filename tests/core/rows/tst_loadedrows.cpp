/*
 * Checks that rows built straight from record bytes behave like rows filled with the decoded cell
 * texts. Random 80-byte records are turned into rows both ways, then compared cell by cell, record
 * by record and as a whole category. Sorting is held against the order that keys made from the
 * cell texts give, first by the sort function and then through the grid model. The last two slots
 * cover what such rows must survive: an edit to one cell, and the loss of the buffer they were
 * read from.
 */
#include "core/data/fiche.h"
#include "core/rows/categorybytes.h"
#include "core/rows/gridmodel.h"
#include "core/rows/gridrow.h"
#include "core/rows/sortkey.h"
#include "core/text/cp1252.h"
#include "platformskip.h"

#include <QTest>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

// Loaded rows are left as the records they were read from and sorted from
// their bytes. They must show, store and sort exactly as rows holding the
// record's cell texts do.
class TstLoadedRows : public QObject {
    Q_OBJECT
private slots:
    void sameAsCellTexts_data();
    void sameAsCellTexts();
    void sortSameAsTextKeys_data();
    void sortSameAsTextKeys();
    void editedRowKeepsOtherCells();
    void rawBufferIsCopied();
};

namespace {

// Points that number writing shows with all their digits, and some it does
// not: more than 15 digits, tiny, huge, negative zero, not finite.
const double kPoints[] = {
    0.0, -0.0, 1.0, 120.0, 145.5, 0.25, 399.75, -3.5, 12.125, 0.0001, 0.00001, 0.1 + 0.2,
    1.0 / 3.0, 99999999999.75, 1e11, 123456789012.25, 1e15, 1e16, 1e300, -1e-300,
    std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
};

// Builds n records of 80 bytes: texts at 0, 10, 38 and 60, a 16-bit region at 58 and a double at
// 72, both little-endian. The generator comes in by reference, and the callers seed it with a
// constant so that a failure can be repeated.
QByteArray randomRecords(int n, std::mt19937 &rng)
{
    // Text fields from a small alphabet so that texts repeat, differ only in
    // case or accents, run past 16 characters, or hold numbers.
    static const char alphabet[] = " aAbB\xe9\xc9\xe8\x9c\x8c\xff\x9f\xb5\xdf" "0123456789,.-+E";
    // Left unfilled because each record is first set to blanks, which also pad the texts shorter
    // than their field.
    QByteArray out(n * FICHE::kSize, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) {
        char *r = out.data() + i * FICHE::kSize;
        for (int k = 0; k < 80; ++k)
            r[k] = ' ';
        for (auto [at, width] : {std::pair{0, 10}, {10, 28}, {38, 20}, {60, 12}}) {
            // 0 leaves the field blank, 1 writes digits, 2 starts with the shared stem, 3 draws
            // freely from the alphabet.
            const int mode = static_cast<int>(rng() % 4);
            // The length can reach the full width, so some fields end without a blank to mark
            // their end.
            const int len = mode == 0 ? 0 : static_cast<int>(rng() % (width + 1));
            for (int k = 0; k < len; ++k) {
                // From four characters on, the third is a comma or a point, as in 12,45, so
                // numbers are met with the chosen separator and with another one. The alphabet
                // draws use its size less one to leave out the terminating zero.
                if (mode == 1) // digits, maybe a separator: a number
                    r[at + k] = k == 2 && len > 3 ? ",."[rng() % 2] : static_cast<char>('0' + rng() % 10);
                else if (mode == 2) // a shared stem, so that long texts tie on it
                    r[at + k] = k < 16 ? "Lef\xe8vre Jean-No"[k] : alphabet[rng() % (sizeof alphabet - 1)];
                else
                    r[at + k] = alphabet[rng() % (sizeof alphabet - 1)];
            }
        }
        // Three times in four a region from 0 to 40, which makes many ties; otherwise any 16-bit
        // value, negative ones included.
        qToLittleEndian<qint16>(static_cast<qint16>(rng() % 4 ? rng() % 41 : rng()), r + 58);
        // Two times in three a quarter step from 0 to 399.75 (1599 / 4), otherwise one of the
        // special values above.
        double points = rng() % 3 ? (rng() % 1600) / 4.0
                                  : kPoints[rng() % (sizeof kPoints / sizeof kPoints[0])];
        if (rng() % 10 == 0) // any bit pattern
            points = std::bit_cast<double>((quint64(rng()) << 32) | rng());
        quint64 bits;
        // The double's bits are copied into an integer so that they can be written in a fixed byte
        // order.
        std::memcpy(&bits, &points, sizeof bits);
        qToLittleEndian<quint64>(bits, r + 72);
    }
    return out;
}

// Rows holding the cell texts themselves, as typed.
std::vector<GridRow> rowsOfTexts(const QByteArray &records, QChar sep)
{
    // One row more than there are records: loaded rows end with a blank one too, and the sizes are
    // compared.
    std::vector<GridRow> rows(static_cast<size_t>(records.size() / FICHE::kSize) + 1);
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        const RowCells cells = recordToCells(decodeFiche(records.constData() + i * FICHE::kSize), sep);
        for (int c = 0; c < 6; ++c)
            rows[i].setCell(c, cells[static_cast<size_t>(c)]);
    }
    return rows;
}

// Shared by both tables, so loading and sorting are each run once with every separator.
void addSeparators()
{
    QTest::addColumn<QChar>("sep");
    QTest::newRow("comma") << QChar(',');
    QTest::newRow("point") << QChar('.');
    QTest::newRow("middle dot") << QChar(0xB7);            // in Windows-1252
    QTest::newRow("arabic separator") << QChar(0x066B);    // not in Windows-1252
}

} // namespace

void TstLoadedRows::sameAsCellTexts_data()
{
    addSeparators();
}

void TstLoadedRows::sameAsCellTexts()
{
    QFETCH(QChar, sep);
    std::mt19937 rng(7);
    const QByteArray records = randomRecords(3000, rng);
    const std::vector<GridRow> loaded = rowsFromCategoryBytes(records, sep);
    const std::vector<GridRow> typed = rowsOfTexts(records, sep);
    QCOMPARE(loaded.size(), typed.size());
    // Includes the blank row at the end, which must also agree in its cells and in what toRecord
    // gives.
    for (size_t i = 0; i < loaded.size(); ++i) {
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(loaded[i].cell(c), typed[i].cell(c));
            QCOMPARE(loaded[i].isEmpty(c), typed[i].isEmpty(c));
            QCOMPARE(loaded[i].isBlank(c), typed[i].isBlank(c));
        }
        char a[80];
        char b[80];
        QCOMPARE(loaded[i].toRecord(a), typed[i].toRecord(b));
        // The length is given because a record may hold zero bytes: region 3 is stored as 03 00.
        QCOMPARE(QByteArray(a, 80), QByteArray(b, 80));
    }
    QByteArray viaLoaded;
    QByteArray viaTyped;
    qsizetype bad = -1;
    QVERIFY(buildCategoryBytes(loaded, &viaLoaded, &bad));
    QVERIFY(buildCategoryBytes(typed, &viaTyped, &bad));
    QCOMPARE(viaLoaded, viaTyped);
}

void TstLoadedRows::sortSameAsTextKeys_data()
{
    addSeparators();
}

void TstLoadedRows::sortSameAsTextKeys()
{
    SKIP_UNDER_WINE("its collation keys and its comparisons of mixed texts disagree");
    QFETCH(QChar, sep);
    std::mt19937 rng(11);
    const QByteArray records = randomRecords(2000, rng);
    // Loaded rows, some of them edited, and blank rows.
    std::vector<GridRow> rows = rowsFromCategoryBytes(records, sep);
    // Every seventh row is edited in column i % 6. Even rows get a long name, in columns 0, 2 and
    // 4, and odd rows are cleared, in columns 1, 3 and 5. So a name also lands in the region
    // column, where the loaded cells are numbers, and row 7 loses its column 1.
    for (size_t i = 0; i < rows.size(); i += 7)
        rows[i].setCell(static_cast<int>(i % 6), i % 2 ? QString() : QStringLiteral("Lef\u00e8vre Jean-No\u00ebl \u00c9mile"));
    rows.resize(rows.size() + 5);
    for (int col = 0; col < 6; ++col) {
        std::vector<SortKey> keys;
        for (const GridRow &r : rows)
            keys.push_back(SortKey::of(r.cell(col), sep));
        // The orders are compared place by place, so rows with equal keys must also come out in
        // the same sequence, in both directions.
        for (bool descending : {false, true})
            QVERIFY2(sortRowsOrder(rows, col, sep, descending) == sortOrder(keys, descending),
                     qPrintable(QStringLiteral("column %1 %2").arg(col).arg(descending ? "descending" : "ascending")));
    }

    // Through the model: whole rows move.
    GridModel model;
    model.setDecimalSeparator(sep);
    model.setCols(6);
    model.setDataRows(rows);
    std::vector<SortKey> keys;
    for (const GridRow &r : rows)
        keys.push_back(SortKey::of(r.cell(5), sep));
    // Each entry is the index, before sorting, of the row that belongs at that place.
    const std::vector<int> order = sortOrder(keys, true);
    // The 2 asks for descending order, which is why the expected order was made with true.
    model.Sort(5, 2);
    // Every column is checked, not just the sorted one, since a row must move with all its cells.
    // The model's data rows start at 1, hence i + 1.
    for (size_t i = 0; i < rows.size(); ++i)
        for (int c = 0; c < 6; ++c)
            QCOMPARE(model.TextMatrix(static_cast<int>(i) + 1, c), rows[static_cast<size_t>(order[i])].cell(c));
}

void TstLoadedRows::editedRowKeepsOtherCells()
{
    FICHE f;
    f.NUMERO = fitText(QStringLiteral("  12"), 10);
    f.NOM = fitText(QStringLiteral("Noël"), 28);
    f.LOCALITE = fitText(QStringLiteral("Liège"), 20);
    f.PIGEON = fitText(QStringLiteral("P-1"), 12);
    f.REGION = -3;
    f.POINTS = 145.5;
    QByteArray record(80, Qt::Uninitialized);
    encodeFiche(f, record.data());
    // The same record twice, so that a change leaking from the first row would show in the second.
    std::vector<GridRow> rows = rowsFromCategoryBytes(record + record, QChar(','));
    rows[0].setCell(2, QStringLiteral("Namur"));
    // The number was stored with leading blanks but shows without them, and the points show with
    // the comma passed in above.
    const QStringList expected{"12", QStringLiteral("Noël"), "Namur", "P-1", "-3", "145,5"};
    for (int c = 0; c < 6; ++c)
        QCOMPARE(rows[0].cell(c), expected[c]);
    QCOMPARE(rows[1].cell(2), QStringLiteral("Liège")); // its neighbour is untouched
    // Clearing the points must leave that cell empty, not zero, and keep the region beside it.
    rows[0].setCell(5, QString());
    QVERIFY(rows[0].isEmpty(5));
    QCOMPARE(rows[0].cell(4), QString("-3"));
}

void TstLoadedRows::rawBufferIsCopied()
{
    // Rows made over memory the array does not own must not point into it.
    FICHE f;
    f.NOM = fitText(QStringLiteral("Dupont"), 28);
    std::vector<char> memory(160);
    encodeFiche(f, memory.data());
    encodeFiche(f, memory.data() + 80);
    // fromRawData wraps the memory without copying it, so the rows have to make their own copy
    // while it is still intact.
    std::vector<GridRow> rows =
        rowsFromCategoryBytes(QByteArray::fromRawData(memory.data(), 160), QChar(','));
    // A row still reading from the old memory would now show x in place of the name.
    std::fill(memory.begin(), memory.end(), 'x');
    memory = {};
    // Two records and the blank row that follows them.
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0].cell(1), QString("Dupont"));
    QCOMPARE(rows[1].cell(1), QString("Dupont"));
}

QTEST_GUILESS_MAIN(TstLoadedRows)
#include "tst_loadedrows.moc"
