// Category files holding values this program never writes itself (NaN,
// infinities, extreme points and regions, text fields of NUL bytes, control
// characters or bytes 80-9F, a million records, a length that is not a whole
// number of records): they load, show, sort, print and store through the
// real entry window without a crash and without changing the other records.

#include "core/category/category.h"
#include "entryfixture.h"

#include "gui/print/rankingprinter.h"
#include "core/text/textutil.h"
#include "testpath.h"

#include <QHeaderView>
#include <QPrinter>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <cfloat>
#include <cstring>

namespace {

// Windows-1252, bytes 80 to 9F, from the code page's published table; the
// five bytes it leaves undefined stand for the control character of the same
// value.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString latin(const QByteArray &bytes)
{
    QString out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return out;
}

quint64 bitsOf(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

QByteArray field(const QByteArray &text, int width)
{
    return (text + QByteArray(width, ' ')).left(width);
}

// The 80 bytes of a record, laid out by hand.
QByteArray raw(const QByteArray &numero, const QByteArray &nom, const QByteArray &loc, qint16 region,
               const QByteArray &pigeon, quint64 pointsBits)
{
    QByteArray r = field(numero, 10) + field(nom, 28) + field(loc, 20);
    char two[2];
    qToLittleEndian(region, two);
    r.append(two, 2);
    r += field(pigeon, 12);
    char eight[8];
    qToLittleEndian(pointsBits, eight);
    r.append(eight, 8);
    return r;
}

QByteArray raw(const QByteArray &numero, const QByteArray &nom, const QByteArray &loc, qint16 region,
               const QByteArray &pigeon, double points)
{
    return raw(numero, nom, loc, region, pigeon, bitsOf(points));
}

QList<QByteArray> recordsOf(const QByteArray &file)
{
    QList<QByteArray> out;
    for (qsizetype i = 0; i + 80 <= file.size(); i += 80)
        out << file.mid(i, 80);
    return out;
}

// The data rows that hold an entry, as their six texts.
QList<QStringList> entries(Grid *g)
{
    QList<QStringList> out;
    for (int r = 1; r < g->Rows(); ++r)
        if (!trimBlanks(g->TextMatrix(r, 0)).isEmpty())
            out << rowCells(g, r);
    return out;
}

QPoint headerCentre(Grid *g, int col)
{
    QHeaderView *h = g->horizontalHeader();
    g->scrollTo(g->gridModel()->index(0, col));
    return QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
}

void clickHeader(Grid *g, int col)
{
    QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, headerCentre(g, col));
}

#ifndef Q_OS_WIN
// The text of a PDF, as pdftotext reads it.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString("<pdftotext failed on %1>").arg(pdf);
    return QString::fromUtf8(p.readAllStandardOutput());
}
#endif

// Hands out PDF printers writing into one file.
class PdfTarget : public PrinterTarget {
public:
    explicit PdfTarget(const QString &file) : m_file(file) { PrinterTarget::setInstance(this); }
    ~PdfTarget() override { PrinterTarget::setInstance(nullptr); }
    std::unique_ptr<QPrinter> createPrinter() override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_file);
        return printer;
    }

private:
    QString m_file;
};

// Three ordinary entries that any load and store must leave byte for byte.
const QByteArray kFirst = raw("101", "DUPONT Jean", "Lille", 3, "BE-123", 30.5);
const QByteArray kSecond = raw("102", "MARTIN Luc", "Roubaix", 12, "FR-9", 20.0);
const QByteArray kThird = raw("103", "LEROY Paul", "Tourcoing", -1, "NL-77", 10.25);
const QList<QStringList> kOrdinaryCells = {
    {"101", "DUPONT Jean", "Lille", "BE-123", "3", "30,5"},
    {"102", "MARTIN Luc", "Roubaix", "FR-9", "12", "20"},
    {"103", "LEROY Paul", "Tourcoing", "NL-77", "-1", "10,25"},
};

} // namespace

class TstHostile : public QObject {
    Q_OBJECT
private slots:
    void hostileRecord_data();
    void hostileRecord();
    void typedOverflowPoints();
    void secondMenuChangesNothing_data();
    void secondMenuChangesNothing();
    void lengthNotWholeRecords_data();
    void lengthNotWholeRecords();
    void millionRecords();
};

void TstHostile::hostileRecord_data()
{
    QTest::addColumn<QByteArray>("hostile");
    QTest::addColumn<QStringList>("cells");  // what the grid shows
    QTest::addColumn<QByteArray>("stored");  // what "Menu" stores for it

    auto row = [](const char *name, const QByteArray &numero, qint16 region, quint64 points,
                  const QString &shown, quint64 storedPoints) {
        const QByteArray base = raw(numero, "HOSTILE", "Ville", region, "P-1", points);
        QTest::newRow(name) << base
                            << QStringList{latin(numero), "HOSTILE", "Ville", "P-1",
                                           QString::number(region), shown}
                            << raw(numero, "HOSTILE", "Ville", region, "P-1", storedPoints);
    };
    // NaN and the infinities show as number writing writes them; those texts
    // hold no leading number, so the store keeps 0.
    row("quiet NaN", "H1", 5, 0x7FF8000000000000ULL, "NaN", 0);
    row("negative signalling NaN with payload", "H1", 5, 0xFFF0000000000001ULL, "NaN", 0);
    row("plus infinity", "H1", 5, bitsOf(HUGE_VAL), "Inf", 0);
    row("minus infinity", "H1", 5, bitsOf(-HUGE_VAL), "-Inf", 0);
    // Every finite value keeps what it shows.
    row("largest double", "H1", 5, bitsOf(DBL_MAX), "1,79769313486232E+308", bitsOf(DBL_MAX));
    row("most negative double", "H1", 5, bitsOf(-DBL_MAX), "-1,79769313486232E+308", bitsOf(-DBL_MAX));
    row("huge", "H1", 5, bitsOf(1e300), "1E+300", bitsOf(1e300));
    row("smallest denormal", "H1", 5, 1, "4,94065645841247E-324", 1);
    row("smallest normal", "H1", 5, bitsOf(DBL_MIN), "2,2250738585072E-308", bitsOf(2.2250738585072e-308));
    row("minus zero", "H1", 5, 0x8000000000000000ULL, "0", 0);
    row("17 digits", "H1", 5, bitsOf(0.1 + 0.2), "0,3", bitsOf(0.3));
    row("region -32768", "H1", -32768, bitsOf(1.0), "1", bitsOf(1.0));
    row("region 32767", "H1", 32767, bitsOf(1.0), "1", bitsOf(1.0));

    // Text fields that no typing can make.
    const QByteArray nul10(10, '\0'), nul28(28, '\0'), nul20(20, '\0'), nul12(12, '\0');
    QTest::newRow("NUL bytes everywhere")
        << raw(nul10, nul28, nul20, 0, nul12, 0x0ULL)
        << QStringList{QString(10, QChar(0)), QString(28, QChar(0)), QString(20, QChar(0)),
                       QString(12, QChar(0)), "0", "0"}
        << raw(nul10, nul28, nul20, 0, nul12, 0x0ULL);

    QByteArray controls;
    for (int b = 1; b < 32; ++b)
        controls += char(b);
    controls += '\x7f';
    const QByteArray ctlNumero = controls.mid(0, 10), ctlNom = controls.mid(4, 28);
    const QByteArray ctlLoc = controls.mid(12, 20), ctlPigeon = controls.mid(20, 12);
    QTest::newRow("control characters")
        << raw(ctlNumero, ctlNom, ctlLoc, 7, ctlPigeon, bitsOf(4.5))
        << QStringList{latin(ctlNumero), latin(ctlNom), latin(ctlLoc), latin(ctlPigeon), "7", "4,5"}
        << raw(ctlNumero, ctlNom, ctlLoc, 7, ctlPigeon, bitsOf(4.5));

    QByteArray high;
    for (int b = 0x80; b < 0xA0; ++b)
        high += char(b);
    const QByteArray hiNumero = high.mid(0, 10), hiNom = high.mid(2, 28);
    const QByteArray hiLoc = high.mid(12, 20), hiPigeon = high.mid(0x1D - 0x10, 12);
    QTest::newRow("bytes 80 to 9F")
        << raw(hiNumero, hiNom, hiLoc, -3, hiPigeon, bitsOf(8.0))
        << QStringList{latin(hiNumero), latin(hiNom), latin(hiLoc), latin(hiPigeon), "-3", "8"}
        << raw(hiNumero, hiNom, hiLoc, -3, hiPigeon, bitsOf(8.0));

    // Blanks inside and NUL bytes behind the text: only the spaces at either
    // end go.
    QTest::newRow("NUL bytes after the text")
        << raw(QByteArray("7\0\0", 3), QByteArray("A B\0 \0", 6), "x", 1, QByteArray("\0", 1), bitsOf(2.0))
        << QStringList{QString("7") + QChar(0) + QChar(0), QString("A B") + QChar(0) + " " + QChar(0), "x",
                       QString(QChar(0)), "1", "2"}
        << raw(QByteArray("7\0\0", 3), QByteArray("A B\0 \0", 6), "x", 1, QByteArray("\0", 1), bitsOf(2.0));

    const QByteArray ff(80, '\xff');
    QTest::newRow("all bytes FF")
        << ff
        << QStringList{latin(ff.left(10)), latin(ff.left(28)), latin(ff.left(20)), latin(ff.left(12)), "-1",
                       "NaN"}
        << ff.left(72) + QByteArray(8, '\0');
}

// The hostile record among three ordinary ones: it loads and shows, every
// column sorts, the ranking prints, "Menu" stores the four records with the
// three ordinary ones byte for byte, and a second load and store changes
// nothing more.
void TstHostile::hostileRecord()
{
    QFETCH(QByteArray, hostile);
    QFETCH(QStringList, cells);
    QFETCH(QByteArray, stored);
    QCOMPARE(hostile.size(), 80);

    EntryFixture fx;
    fx.writeFile(6, kFirst + hostile + kSecond + kThird);
    saisie *w = fx.open(6);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    Grid *g = w->current();
    QCOMPARE(g->Rows(), 6);
    QCOMPARE(rowCells(g, 1), kOrdinaryCells[0]);
    QCOMPARE(rowCells(g, 2), cells);
    QCOMPARE(rowCells(g, 3), kOrdinaryCells[1]);
    QCOMPARE(rowCells(g, 4), kOrdinaryCells[2]);
    g->viewport()->repaint(); // painted without a crash

    // Every column sorts; all four entries stay, each whole.
    QList<QStringList> expected = kOrdinaryCells;
    expected << cells;
    std::sort(expected.begin(), expected.end());
    const bool notANumber = QStringList{"NaN", "Inf", "-Inf"}.contains(cells[5]);
    for (int col : {0, 1, 2, 3, 4, 5, 0}) {
        clickHeader(g, col);
        QList<QStringList> now = entries(g);
        std::sort(now.begin(), now.end());
        QCOMPARE(now, expected);
        // Points that are not a number rank as the 0 they are stored as:
        // below the ordinary entries, which all have points.
        if (col == 5 && notANumber)
            QCOMPARE(rowCells(g, 4), cells);
    }

    // The ranking prints.
    const QString pdf = fx.dir.filePath("ranking.pdf");
    {
        PdfTarget target(pdf);
        w->prinClick();
    }
    QCOMPARE(fx.dialogs.messages.size(), 0);
#ifndef Q_OS_WIN // poppler's pdftotext reads the page back on Linux
    const QString printed = pdfText(pdf);
    QVERIFY2(printed.contains("DUPONT Jean"), qPrintable(printed));
    // Points that are not a number are stored as 0: the listing ends there.
    if (notANumber)
        QVERIFY2(!printed.contains(cells[5]), qPrintable(printed));
#else
    QVERIFY(QFileInfo(pdf).size() > 0);
#endif

    // Stored: the ordinary records as they were, the hostile one as shown.
    QVERIFY(w->menuClick());
    QCOMPARE(fx.dialogs.messages.size(), 0);
    const QByteArray once = fx.readFile(6);
    QList<QByteArray> records = recordsOf(once);
    QCOMPARE(once.size(), 4 * 80);
    QList<QByteArray> want{kFirst, kSecond, kThird, stored};
    std::sort(records.begin(), records.end());
    std::sort(want.begin(), want.end());
    QCOMPARE(records, want);

    // Loaded and stored again, the file stays byte for byte the same: the
    // ranking was already the order of the stored points.
    w = fx.open(6);
    QVERIFY(w);
    QCOMPARE(w->current()->Rows(), 6);
    QVERIFY(w->menuClick());
    QCOMPARE(fx.readFile(6), once);
    QCOMPARE(fx.dialogs.messages.size(), 0);
}

// A number too large for a double, typed into the points, is stored as
// infinity; it then shows "Inf", which the next "Menu" stores as 0.
void TstHostile::typedOverflowPoints()
{
    EntryFixture fx;
    saisie *w = fx.open(8);
    QVERIFY(w);
    Grid *g = w->current();
    g->setRow(1);
    g->setCol(0);
    for (const QString &text : {"5", "A", "", "", "", "1e999"}) {
        typeText(g, text);
        QTest::keyClick(g, Qt::Key_Return);
    }
    QVERIFY(w->menuClick());
    QCOMPARE(fx.readFile(8), raw("5", "A", "", 0, "", HUGE_VAL));
    w = fx.open(8);
    QVERIFY(w);
    QCOMPARE(rowCells(w->current(), 1), (QStringList{"5", "A", "", "", "0", "Inf"}));
    QVERIFY(w->menuClick());
    QCOMPARE(fx.readFile(8), raw("5", "A", "", 0, "", 0.0));
    QCOMPARE(fx.dialogs.messages.size(), 0);
}

void TstHostile::secondMenuChangesNothing_data()
{
    // The fuzzers' seed files (a separator byte, then the category file) and
    // a few typed points the sort alone would once have ranked otherwise.
    QTest::addColumn<QByteArray>("file");
    const QDir seeds(testPath(RECORD_SEEDS));
    const QStringList names = seeds.entryList(QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names) {
        QFile f(seeds.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable("seed " + name)) << f.readAll().mid(1);
    }
    QTest::newRow("keypad point and text points")
        << raw("1", "A", "", 0, "", 120.0) + raw("2", "B", "", 0, "", 145.5)
               + raw("3", "C", "", 0, "", 12.5) + raw("4", "D", "", 0, "", bitsOf(HUGE_VAL))
               + raw("5", "E", "", 0, "", 0x7FF8000000000000ULL) + raw("6", "F", "", 0, "", -3.0);
}

// Any category file: open, "Menu", open again, "Menu" leaves the file byte
// for byte as the first "Menu" stored it, and the ranking printed in
// between follows the stored points, highest first.
void TstHostile::secondMenuChangesNothing()
{
    QFETCH(QByteArray, file);
    EntryFixture fx;
    fx.writeFile(6, file);
    saisie *w = fx.open(6);
    QVERIFY(w);
    // Rows without card number, fewer entries than records: store anyway.
    fx.dialogs.choices << Question::Answer::Store << Question::Answer::Store;
    QVERIFY(w->menuClick());
    fx.dialogs.choices.clear();
    const QByteArray once = fx.readFile(6);

    w = fx.open(6);
    QVERIFY(w);
    Category *c = w->category();
    c->rank();
    const RankingPage page = c->rankingPage(QStringLiteral("X"));
    for (int r = 1; r <= page.entries; ++r) {
        const double points = c->rows().dataRow(r).storedPoints(Column::Points);
        QVERIFY(points != 0.0);
        if (r > 1)
            QVERIFY(points <= c->rows().dataRow(r - 1).storedPoints(Column::Points));
    }
    QVERIFY(w->menuClick());
    QCOMPARE(fx.readFile(6), once);
}

void TstHostile::lengthNotWholeRecords_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("40 bytes, no record") << QByteArray() << QByteArray(40, 'x');
    QTest::newRow("one byte") << QByteArray() << QByteArray(1, '\0');
    QTest::newRow("2 records and 40 bytes") << kFirst + kSecond << QByteArray(40, '\x9d');
    QTest::newRow("3 records and 79 bytes") << kFirst + kSecond + kThird << kFirst.left(79);
}

// The trailing piece is never read; the whole records load and are stored
// unchanged. The store replaces the file by the records of the grid, so the
// piece, which no entry held, is not kept.
void TstHostile::lengthNotWholeRecords()
{
    QFETCH(QByteArray, records);
    QFETCH(QByteArray, tail);
    EntryFixture fx;
    fx.writeFile(3, records + tail);
    saisie *w = fx.open(3);
    QVERIFY(w);
    Grid *g = w->current();
    const int n = int(records.size() / 80);
    QCOMPARE(g->Rows(), n + 2);
    for (int i = 0; i < n; ++i)
        QCOMPARE(rowCells(g, i + 1), kOrdinaryCells[i]);
    for (int c = 0; c < 6; ++c)
        QCOMPARE(g->TextMatrix(n + 1, c), QString());
    clickHeader(g, 1);
    {
        PdfTarget target(fx.dir.filePath("ranking.pdf"));
        w->prinClick();
    }
    QVERIFY(w->menuClick());
    QCOMPARE(fx.dialogs.messages.size(), 0);
    QCOMPARE(fx.readFile(3), records); // already in points order
}

// A million records (80 MB): they load, show, sort by a column head and by
// points, and "Menu" stores them back byte for byte (they are already in
// ranking order). The printout of a million lines is left out: it is tens of
// thousands of pages.
void TstHostile::millionRecords()
{
    constexpr int kCount = 1000000;
    QByteArray file;
    file.reserve(qsizetype(kCount) * 80);
    for (int i = 0; i < kCount; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        file += raw(n, "NOM " + n, "LIEU " + QByteArray::number(i % 977), qint16(i % 100 - 50),
                    "P" + n, double(kCount - i) / 4);
    }
    EntryFixture fx;
    fx.writeFile(12, file);
    saisie *w = fx.open(12);
    QVERIFY(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    Grid *g = w->current();
    QCOMPARE(g->Rows(), kCount + 2);
    QCOMPARE(rowCells(g, 1), (QStringList{"1", "NOM 1", "LIEU 0", "P1", "-50", "250000"}));
    QCOMPARE(rowCells(g, kCount), (QStringList{"1000000", "NOM 1000000", "LIEU 528", "P1000000", "49", "0,25"}));
    g->scrollToBottom();
    g->viewport()->repaint();

    // Card numbers sort by value: the order does not change; the blank row
    // goes first and is dropped, one is added at the end.
    clickHeader(g, 0);
    QCOMPARE(g->Rows(), kCount + 2);
    QCOMPARE(g->TextMatrix(1, 0), QString("1"));
    QCOMPARE(g->TextMatrix(kCount, 0), QString("1000000"));
    clickHeader(g, 5);
    QCOMPARE(g->TextMatrix(1, 0), QString("1"));

    QVERIFY(w->menuClick());
    QCOMPARE(fx.dialogs.messages.size(), 0);
    const QByteArray back = fx.readFile(12);
    QCOMPARE(back.size(), file.size());
    QVERIFY(back == file);
}

QTEST_MAIN(TstHostile)
#include "tst_hostile.moc"
