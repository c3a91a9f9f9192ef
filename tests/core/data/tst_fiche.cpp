/*
 * Checks the 80-byte record a row of text cells becomes, and the store that keeps such records on
 * disk. Cells go through cellsToRecord and encodeFiche to raw bytes, which are compared at fixed
 * offsets; the way back goes through decodeFiche and recordToCells. The remaining tests read a
 * buffer of odd length and drive CategoryStore::instance() against temporary folders, so that
 * saves, loads and failures act on real files. The file tests share that one store, and each works
 * in a folder of its own.
 */
#include "core/data/categoryfile.h"
#include "core/data/fiche.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

// Gives an empty array when cellsToRecord refuses the cells, so a refused row fails the byte
// comparisons of its caller.
QByteArray encode(const RowCells &cells)
{
    FICHE f;
    if (!cellsToRecord(cells, &f))
        return QByteArray();
    // Filled with a byte none of the expected values contains: a position encodeFiche left
    // unwritten would show up as AA instead of passing for a blank or a zero.
    QByteArray out(80, '\xAA');
    encodeFiche(f, out.data());
    return out;
}

// The parameters follow the column order of RowCells, which is not the order in the record: pigeon
// is column 3 but lies at offset 60, after region, column 4, at offset 58.
RowCells cells(const QString &numero, const QString &nom = {}, const QString &loc = {},
               const QString &pigeon = {}, const QString &region = {}, const QString &points = {})
{
    return RowCells{numero, nom, loc, pigeon, region, points};
}

} // namespace

class TstFiche : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void fields_data();
    void fields();
    void regionOutOfRange_data();
    void regionOutOfRange();
    void recordToCells_data();
    void recordToCells();
    void readWholeRecords_data();
    void readWholeRecords();
    void storeSavesAtomically();
    void storeLoadCreatesMissingFile();
    void storeReportsFailures();
};

// Offsets and exact bytes of a full record.
void TstFiche::layout()
{
    // The accented letters show that a character takes one Latin-1 byte: é becomes E9 and è
    // becomes E8, so the padding still ends at the field's width.
    const QByteArray b = encode(cells("  12", QString::fromUtf8("Dupré Jean"), "Liège", "BE-123",
                                      "7", "12,5"));
    QCOMPARE(b.size(), 80);
    QCOMPARE(b.mid(0, 10), QByteArray("  12      "));
    QCOMPARE(b.mid(10, 28), QByteArray("Dupr\xE9 Jean                  "));
    QCOMPARE(b.mid(38, 20), QByteArray("Li\xE8ge               "));
    QCOMPARE(b.mid(58, 2), QByteArray("\x07\x00", 2));
    QCOMPARE(b.mid(60, 12), QByteArray("BE-123      "));
    // 12.5 as a little-endian double is 0x4029000000000000, lowest byte first.
    QCOMPARE(b.mid(72, 8), QByteArray("\x00\x00\x00\x00\x00\x00\x29\x40", 8));
}

// One field at a time: cutting, padding and the number conversions.
void TstFiche::fields_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("bytes");
    const QString thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    QTest::newRow("name cut to 28") << 1 << thirty << 10 << thirty.left(28).toLatin1();
    QTest::newRow("name padded") << 1 << "Abel" << 10 << QByteArray("Abel") + QByteArray(24, ' ');
    QTest::newRow("numero kept untrimmed") << 0 << "  12" << 0 << QByteArray("  12      ");
    QTest::newRow("pigeon cut") << 3 << "1234567890123" << 60 << QByteArray("123456789012");
    QTest::newRow("region 7") << 4 << "7" << 58 << QByteArray("\x07\x00", 2);
    QTest::newRow("region -1") << 4 << "-1" << 58 << QByteArray("\xFF\xFF", 2);
    QTest::newRow("region empty") << 4 << "" << 58 << QByteArray("\x00\x00", 2);
    // Region stops at the comma: 3,7 gives 3, where a decimal reading would have rounded to 4.
    // Points, below, do take a comma as the decimal sign.
    QTest::newRow("region 3,7") << 4 << "3,7" << 58 << QByteArray("\x03\x00", 2);
    QTest::newRow("region blank 7") << 4 << " 7" << 58 << QByteArray("\x07\x00", 2);
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2, stored as FE
    // FF.
    QTest::newRow("region 2.5 even") << 4 << "2.5" << 58 << QByteArray("\x02\x00", 2);
    QTest::newRow("region 3.5 even") << 4 << "3.5" << 58 << QByteArray("\x04\x00", 2);
    QTest::newRow("region -2.5 even") << 4 << "-2.5" << 58 << QByteArray("\xFE\xFF", 2);
    QTest::newRow("region -32768") << 4 << "-32768" << 58 << QByteArray("\x00\x80", 2);
    QTest::newRow("region 32767") << 4 << "32767" << 58 << QByteArray("\xFF\x7F", 2);
    // The range applies after rounding: 32767.4 becomes 32767 and still fits in the signed 16-bit
    // field.
    QTest::newRow("region 32767.4") << 4 << "32767.4" << 58 << QByteArray("\xFF\x7F", 2);
    const QByteArray p125("\x00\x00\x00\x00\x00\x00\x29\x40", 8);
    const QByteArray zero(8, '\0');
    QTest::newRow("points 12,5") << 5 << "12,5" << 72 << p125;
    QTest::newRow("points 12.5") << 5 << "12.5" << 72 << p125;
    QTest::newRow("points empty") << 5 << "" << 72 << zero;
    QTest::newRow("points blanks") << 5 << "   " << 72 << zero;
    QTest::newRow("points 7 between blanks") << 5 << " 7 " << 72
                                             << QByteArray("\x00\x00\x00\x00\x00\x00\x1c\x40", 8);
    QTest::newRow("points letters") << 5 << "abc" << 72 << zero;
}

void TstFiche::fields()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QByteArray, bytes);
    // Numero is filled in for every row; the row that tests column 0 replaces it.
    RowCells c = cells("1");
    c[column] = text;
    const QByteArray b = encode(c);
    // Only the window the row names is compared, so a failure points at one field.
    QCOMPARE(b.mid(offset, bytes.size()), bytes);
}

void TstFiche::regionOutOfRange_data()
{
    QTest::addColumn<QString>("region");
    QTest::newRow("32768") << "32768";
    QTest::newRow("-32769") << "-32769";
    // The tie goes to the even 32768, one past the largest value the field holds, so the row is
    // refused rather than wrapped to -32768.
    QTest::newRow("32767.5 rounds to 32768") << "32767.5";
    QTest::newRow("huge") << "1e999";
}

void TstFiche::regionOutOfRange()
{
    QFETCH(QString, region);
    FICHE f;
    QVERIFY(!cellsToRecord(cells("1", "", "", "", region), &f));
}

void TstFiche::recordToCells_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<double>("points");
    QTest::addColumn<QString>("shown");
    QTest::newRow("fr 12.5") << "fr_FR" << 12.5 << "12,5";
    QTest::newRow("en 12.5") << "en_US" << 12.5 << "12.5";
    QTest::newRow("fr 13") << "fr_FR" << 13.0 << "13";
    QTest::newRow("fr 0") << "fr_FR" << 0.0 << "0";
}

void TstFiche::recordToCells()
{
    QFETCH(QString, locale);
    QFETCH(double, points);
    QFETCH(QString, shown);
    QByteArray raw = encode(cells("  12", QString::fromUtf8("é"), "L", "P", "-3"));
    // Writes the double straight over the points field at offset 72, so the test depends on
    // decoding alone and not on how text is parsed.
    std::memcpy(raw.data() + 72, &points, 8); // little-endian machine
    // The leading :: is needed because the test method of the same name hides the free function
    // inside this class.
    const RowCells c = ::recordToCells(decodeFiche(raw.constData()), QLocale(locale).decimalPoint().at(0));
    // Blanks on both sides go when a record is read back, although encoding keeps the leading
    // ones.
    QCOMPARE(c[0], QString("12"));
    QCOMPARE(c[1], QString::fromUtf8("é"));
    QCOMPARE(c[2], QString("L"));
    QCOMPARE(c[3], QString("P"));
    QCOMPARE(c[4], QString("-3"));
    QCOMPARE(c[5], shown);
}

void TstFiche::readWholeRecords_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("records");
    QTest::newRow("0 bytes") << 0 << 0;
    QTest::newRow("40 bytes") << 40 << 0;
    // 200 bytes are two records of 80 and a rest of 40, which is dropped.
    QTest::newRow("200 bytes") << 200 << 2;
    QTest::newRow("240 bytes") << 240 << 3;
}

void TstFiche::readWholeRecords()
{
    QFETCH(int, length);
    QFETCH(int, records);
    QByteArray data(length, 'x');
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QByteArray out;
    QString error;
    // An incomplete record at the end is not an error: the call succeeds and returns the whole
    // records before it.
    QVERIFY(categoryfile::readRecordBytes(buffer, &out, &error));
    QCOMPARE(int(out.size()), records * FICHE::kSize);
}

void TstFiche::storeSavesAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fpigeons3");
    QString error;
    QCOMPARE(CategoryStore::instance().save(path, QByteArray(240, 'a'), &error), SaveResult::Stored);
    // The second save is shorter than the first, so bytes of the old content would remain if the
    // file were overwritten in place without being cut.
    QCOMPARE(CategoryStore::instance().save(path, QByteArray(80, 'b'), &error), SaveResult::Stored);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(80, 'b')); // shortened, nothing left over
    // Hidden files are listed too, so a temporary file left beside the target would be caught.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"fpigeons3"});
}

void TstFiche::storeLoadCreatesMissingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fpigeons0");
    // Starts non-empty to show that load clears the caller's buffer when it creates the file.
    QByteArray bytes("junk");
    QString error;
    QVERIFY(CategoryStore::instance().load(path, &bytes, &error));
    QVERIFY(bytes.isEmpty());
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TstFiche::storeReportsFailures()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("fpigeons1"));
    // A regular file where a folder is expected fails even for root.
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Three ways to fail: the target is itself a folder, its parent is a regular file, or its
    // parent does not exist. The last marks the limit of load's creation of missing files: it does
    // not create the folder.
    const QStringList paths = {dir.filePath("fpigeons1"), dir.filePath("file/fpigeons2"),
                               dir.filePath("gone/fpigeons2")};
    for (const QString &path : paths) {
        QByteArray bytes;
        QString error;
        QVERIFY2(CategoryStore::instance().save(path, QByteArray(80, 'x'), &error) == SaveResult::Failed,
                 qPrintable(path));
        QVERIFY(!error.isEmpty());
        // Emptied so that the message left by save cannot satisfy the check on load.
        error.clear();
        QVERIFY2(!CategoryStore::instance().load(path, &bytes, &error), qPrintable(path));
        QVERIFY(!error.isEmpty());
    }
}

// No test here needs a window, so the program runs without a GUI application object.
QTEST_GUILESS_MAIN(TstFiche)
#include "tst_fiche.moc"
