// The palmarès files made as they are streamed: the PDF written directly
// (Courier Bold, WinAnsi text) holds the painted PDF's page data, read back
// by poppler word by word; the spreadsheet and the web page keep their
// bytes, checked against digests of what the program wrote before they were
// streamed, for years small and large enough to be written in many pieces.

#include "core/data/categoryfile.h"
#include "core/palmares/bestpigeons.h"
#include "core/palmares/exhibitorranking.h"
#include "core/palmares/palmarescsv.h"
#include "core/palmares/palmareshtml.h"
#include "core/palmares/palmarespdf.h"
#include "core/palmares/palmaresreader.h"
#include "palmaresfixture.h"
#include "printcheck.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace printcheck;
namespace fx = palmaresfixture;

namespace {

const QString kYear = QStringLiteral("2026");

// A year of three categories of `count` entries, the same at each call:
// names and localities up to their full widths (so that they wrap), the
// characters a PDF string escapes, the Windows-1252 characters above 0x7F,
// many equal points and a few entries without points.
bool writeGeneratedYear(const QString &folder, int count)
{
    static const char *const kNames[] = {
        "Lefèvre Jean", "DUPONT (fils) Éric", "Müller\\Anaïs", "Œuvray Zoé", "Noël François-Xavier",
        "Vandenbroucke-Delacroix José", "Ñúñez «El» Peña", "Smith & O'Brien", "€uro Ça‰",
        "VERYLONGNAMEWITHOUTANYBLANKS"};
    static const char *const kPlaces[] = {"Liège", "Sint-Pieters-Leeuw 1", "Genève (CH)",
                                          "Écaussinnes-d'Enghien", "Dinant", "Spa"};
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    QDir().mkpath(folder);
    for (int index : {0, 9, 20}) {
        QList<QByteArray> texts;
        QList<fx::Row> rows;
        for (int i = 0; i < count; ++i) {
            texts << QByteArray::number(i + 1) << QByteArray("BE-") + QByteArray::number(next() * 7)
                  << QByteArray::number(next() % 40);
            // The draws one after the other, in an order every compiler
            // keeps (the operands of + are not sequenced).
            QByteArray points("0");
            if (next() % 15 != 0) {
                const bool half = next() % 2;
                points = QByteArray::number(next() % 300) + (half ? ",5" : "");
            }
            texts << points;
        }
        for (int i = 0; i < count; ++i) {
            rows.append({texts.at(4 * i).constData(), kNames[next() % 10], kPlaces[next() % 6],
                         texts.at(4 * i + 1).constData(), texts.at(4 * i + 2).constData(),
                         texts.at(4 * i + 3).constData()});
        }
        if (!writeAll(QDir(folder).filePath(categoryfile::fileName(index)), fx::records(rows)))
            return false;
    }
    return true;
}

struct Year {
    PalmaresData data;
    QList<ExhibitorLine> exhibitors;
    QList<FamilyBest> best;
};

Year readYear(const QString &folder, const QString &year)
{
    Year y;
    y.data = palmares::readYear(year, folder);
    y.exhibitors = rankExhibitors(y.data.categories);
    y.best = bestPigeons(y.data.categories);
    return y;
}

// How a PDF's fonts are described by pdffonts: name, type, encoding, embedded.
QStringList fontRows(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {pdf});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                            Qt::SkipEmptyParts);
    return rows.mid(2); // after the heading and the rule
}

// The ascent and descent of a PDF's font, in em, as poppler sizes the boxes
// of words by them: the painted PDF's embedded font describes its own; the
// standard Courier Bold has its known metrics, 629 and -157 thousandths.
QPair<double, double> fontExtent(const QString &pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(f.readAll());
    static const QRegularExpression ascent(QStringLiteral("/Ascent\\s+(-?[0-9.]+)"));
    static const QRegularExpression descent(QStringLiteral("/Descent\\s+(-?[0-9.]+)"));
    const auto a = ascent.match(text);
    const auto d = descent.match(text);
    if (a.hasMatch() && d.hasMatch())
        return {a.captured(1).toDouble() / 1000.0, d.captured(1).toDouble() / 1000.0};
    return {0.629, -0.157};
}

// A word as the page holds it: its page, text, left edge, baseline and
// font size.
struct Placed {
    int page;
    QString text;
    double xMm, baselineMm, sizePt;
};

QList<Placed> placedWords(const QString &pdf, int *pages)
{
    const auto [ascent, descent] = fontExtent(pdf);
    QList<Placed> out;
    for (const Word &w : readWords(pdf, pages)) {
        // The box runs from ascent above the baseline to descent below it.
        const double sizeMm = (w.y1 - w.y0) / (ascent - descent);
        out.append({w.page, w.text, w.x0, w.y0 + ascent * sizeMm, sizeMm / kMmPerPt});
    }
    return out;
}

} // namespace

class TestPalmaresOutput : public QObject {
    Q_OBJECT

private slots:
    void pdfWrittenAsPainted_data();
    void pdfWrittenAsPainted();
    void textFilesKeepTheirBytes_data();
    void textFilesKeepTheirBytes();

private:
    QTemporaryDir m_dir;
};

void TestPalmaresOutput::pdfWrittenAsPainted_data()
{
    QTest::addColumn<int>("entries"); // 0: the small fixture year
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("direct");
    QTest::newRow("fixture year") << 0 << kYear << true;
    // Page breaks, entries kept whole on a page, wrapped names, escaped
    // characters, Windows-1252 characters above 0x7F.
    QTest::newRow("three categories of 400") << 400 << kYear << true;
    // A text outside Windows-1252 cannot be written as WinAnsi text: the
    // document is painted.
    QTest::newRow("year outside Windows-1252") << 0 << QStringLiteral("2026 \u0394") << false;
}

// The PDF written directly and the painted one hold the same words, each on
// the same page, at the same place (its left edge and baseline within
// 0.1 mm) and in the same font size; the direct one's only font is the
// standard Courier Bold, not embedded, in WinAnsi, the painted one's a bold
// face embedded.
void TestPalmaresOutput::pdfWrittenAsPainted()
{
    QFETCH(int, entries);
    QFETCH(QString, year);
    QFETCH(bool, direct);
    QVERIFY(m_dir.isValid());
    const QString folder = m_dir.filePath(QStringLiteral("year-%1").arg(QTest::currentDataTag()));
    QVERIFY(entries == 0 ? fx::writeYear(folder) : writeGeneratedYear(folder, entries));
    const Year y = readYear(folder, year);
    QVERIFY(y.data.unreadable.isEmpty());

    const QString fast = m_dir.filePath(QStringLiteral("direct.pdf"));
    const QString painted = m_dir.filePath(QStringLiteral("painted.pdf"));
    for (const auto &[path, way] : {std::pair{fast, palmares::PdfWay::Direct},
                                    std::pair{painted, palmares::PdfWay::Painter}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(palmares::writePdf(file, y.data, y.exhibitors, y.best, way));
    }

    const QStringList fastFonts = fontRows(fast);
    const QStringList paintedFonts = fontRows(painted);
    QCOMPARE(paintedFonts.size(), 1);
    QVERIFY2(paintedFonts.first().contains(QLatin1String("Bold")), qPrintable(paintedFonts.first()));
    QVERIFY2(paintedFonts.first().contains(QLatin1String(" yes ")), qPrintable(paintedFonts.first()));
    if (direct) {
        QCOMPARE(fastFonts.size(), 1);
        const QStringList f = fastFonts.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(f.value(0), QStringLiteral("Courier-Bold"));
        QCOMPARE(f.value(1), QStringLiteral("Type"));
        QCOMPARE(f.value(2), QStringLiteral("1"));
        QCOMPARE(f.value(3), QStringLiteral("WinAnsi"));
        QCOMPARE(f.value(4), QStringLiteral("no")); // not embedded
    } else {
        QCOMPARE(fastFonts, paintedFonts);
    }

    int fastPages = 0;
    int paintedPages = 0;
    const QList<Placed> a = placedWords(fast, &fastPages);
    const QList<Placed> b = placedWords(painted, &paintedPages);
    QCOMPARE(fastPages, paintedPages);
    QVERIFY(entries == 0 || fastPages > 12); // pages turned within categories
    QCOMPARE(a.size(), b.size());
    QVERIFY(!a.isEmpty());
    for (qsizetype i = 0; i < a.size(); ++i) {
        const Placed &p = a.at(i);
        const Placed &q = b.at(i);
        const QString where = QStringLiteral("word %1 \"%2\" page %3 at %4, %5 mm, %6 pt; painted "
                                             "\"%7\" page %8 at %9, %10 mm, %11 pt")
                                  .arg(i)
                                  .arg(p.text)
                                  .arg(p.page + 1)
                                  .arg(p.xMm, 0, 'f', 2)
                                  .arg(p.baselineMm, 0, 'f', 2)
                                  .arg(p.sizePt, 0, 'f', 1)
                                  .arg(q.text)
                                  .arg(q.page + 1)
                                  .arg(q.xMm, 0, 'f', 2)
                                  .arg(q.baselineMm, 0, 'f', 2)
                                  .arg(q.sizePt, 0, 'f', 1);
        QVERIFY2(p.text == q.text && p.page == q.page && std::abs(p.xMm - q.xMm) <= 0.1
                     && std::abs(p.baselineMm - q.baselineMm) <= 0.1
                     && std::abs(p.sizePt - q.sizePt) <= 0.1,
                 qPrintable(where));
    }
}

void TestPalmaresOutput::textFilesKeepTheirBytes_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QByteArray>("csvDigest");
    QTest::addColumn<QByteArray>("htmlDigest");
    // SHA-256 of the files as the program wrote them whole, before they
    // were streamed.
    QTest::newRow("fixture year")
        << 0 << QByteArray("f5bc8ca302c50d6e07926ef23485d1daeb7ad5e48cbae3dd568a561f1b8334de")
        << QByteArray("df97bc559bf87fde44e7661f2d19f208185c77f5d5716d51bd4e4a42c8540c9f");
    QTest::newRow("three categories of 3000")
        << 3000 << QByteArray("eaac0121275486b63fe0984641d3d03207bafd312cdcaa909357783d9d3747a7")
        << QByteArray("ef8812e9e5ca156aab9e16139f0b86f0866ec1c5fedf9fc222a3222d4e08db1b");
}

// The spreadsheet and the web page, written a piece at a time, are the
// bytes they were when written whole, also where many pieces are joined.
void TestPalmaresOutput::textFilesKeepTheirBytes()
{
    QFETCH(int, entries);
    QFETCH(QByteArray, csvDigest);
    QFETCH(QByteArray, htmlDigest);
    QVERIFY(m_dir.isValid());
    const QString folder = m_dir.filePath(QStringLiteral("text-%1").arg(entries));
    QVERIFY(entries == 0 ? fx::writeYear(folder) : writeGeneratedYear(folder, entries));
    const Year y = readYear(folder, kYear);

    QBuffer csv;
    QVERIFY(csv.open(QIODevice::WriteOnly));
    QVERIFY(palmares::writeCsv(csv, y.data));
    QBuffer html;
    QVERIFY(html.open(QIODevice::WriteOnly));
    QVERIFY(palmares::writeHtml(html, y.data, y.exhibitors, y.best));
    QVERIFY(entries == 0 || html.size() > 4 * (1 << 15)); // many pieces
    const auto digest = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    QCOMPARE(digest(csv.data()), csvDigest);
    QCOMPARE(digest(html.data()), htmlDigest);
    QCOMPARE(palmares::csv(y.data), csv.data());
}

QTEST_MAIN(TestPalmaresOutput)
#include "tst_palmaresoutput.moc"
