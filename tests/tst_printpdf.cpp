#include "gui/print/rankingprinter.h"
#include "printcheck.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace printcheck;

namespace {

// The worked example's grid after the sort by points: header row, three
// entries with points, two with zero points.
const QList<QStringList> kWorkedGrid = {
    {"N°", "NOM", "LOCALITE", "PIGEON", "REGION", "POINTS"},
    {"101", "NOM-A", "LIEU-A", "P-0001", "3", "145,5"},
    {"102", "NOM-B", "LIEU-B", "P-0002", "12", "120"},
    {"103", "NOM-C", "LIEU-A", "P-0003", "3", "120"},
    {"104", "NOM-D", "LIEU-C", "P-0004", "7", "0"},
    {"105", "NOM-E", "LIEU-B", "P-0005", "12", "0"},
};

std::function<QString(int, int)> matrix(const QList<QStringList> &grid)
{
    return [grid](int row, int col) { return grid.value(row).value(col); };
}

// Margins of the test printer in mm, chosen unequal so that a page drawn from
// the paper's edge instead of the printable area's shows. They are whole
// points (36, 27, 20, 31), as the PDF writer rounds margins to points.
constexpr double kPt = 25.4 / 72;
const QMarginsF kMargins(36 * kPt, 27 * kPt, 20 * kPt, 31 * kPt);

// Hands out a PDF printer writing to a given file, as the system's printer
// would be handed out.
class PdfTarget : public PrinterTarget {
public:
    explicit PdfTarget(const QString &file) : m_file(file) { PrinterTarget::setInstance(this); }
    ~PdfTarget() override { PrinterTarget::setInstance(nullptr); }

    std::unique_ptr<QPrinter> createPrinter() override
    {
        ++created;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(m_file);
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageMargins(kMargins, QPageLayout::Millimeter);
        return printer;
    }

    int created = 0;

private:
    QString m_file;
};

// A system without any printer.
class NoPrinter : public PrinterTarget {
public:
    NoPrinter() { PrinterTarget::setInstance(this); }
    ~NoPrinter() override { PrinterTarget::setInstance(nullptr); }
    std::unique_ptr<QPrinter> createPrinter() override { return nullptr; }
};

// The printable area of the fallback PDF (the default PDF printer set to
// portrait), in mm from the page's top left.
QPointF fallbackOrigin()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Portrait);
    return QPointF(printer.pageLayout().paintRectPoints().topLeft()) * kPt;
}

QStringList entriesOf(const QDir &dir)
{
    return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

namespace {

// Prints a grid (row 0 its header) with ',' as the decimal separator.
void printGrid(const QString &caption, const QList<QStringList> &grid, const QString &yearFolder)
{
    const RankingPage page = layoutRankingPage(caption, static_cast<int>(grid.size()), matrix(grid),
                                               QLatin1Char(','));
    printRanking(nullptr, page, caption, yearFolder);
}

// Prints the worked example for SPORT JEUNES MALES.
void printWorkedExample(const QString &yearFolder)
{
    printGrid(QStringLiteral("SPORT JEUNES MALES"), kWorkedGrid, yearFolder);
}

} // namespace

class TstPrintPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void workedExample();
    void fontIsFixedPitchBold();
    void overprintedItemsArePrintedWhole();
    void longListContinuesOnNextPages();
    void noPrinterWritesPdfIntoYearFolder();
    void refusingPrinterWritesPdfIntoYearFolder();
    void existingPdfIsReplaced();
    void pdfThatCannotBeWrittenIsReported();
    void pdfFileName_data();
    void pdfFileName();
};

void TstPrintPdf::initTestCase()
{
    QProcess probe;
    probe.start(QStringLiteral("pdftotext"), {QStringLiteral("-v")});
    QVERIFY2(probe.waitForFinished(10000), "pdftotext (poppler-utils) is needed");
}

void TstPrintPdf::workedExample()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ScriptedDialogs dialogs;
    PdfTarget target(pdf);

    printWorkedExample(dir.filePath(QStringLiteral("year")));

    QCOMPARE(target.created, 1);
    QVERIFY(dialogs.messages.isEmpty()); // a printout that went out shows nothing
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("year"))));
    int pages = 0;
    const QList<Word> words = readWords(pdf, &pages);
    QCOMPARE(pages, 1);
    checkWorkedExample(words, kMargins.left(), kMargins.top());
}

void TstPrintPdf::fontIsFixedPitchBold()
{
    const QFontInfo info12(rankingFont(12));
    const QFontInfo info14(rankingFont(14));
    QVERIFY(info12.fixedPitch());
    QVERIFY(info12.bold());
    QCOMPARE(info12.pointSize(), 12);
    QCOMPARE(info14.pointSize(), 14);
    QCOMPARE(info14.family(), info12.family());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ScriptedDialogs dialogs;
    PdfTarget target(pdf);
    printWorkedExample(dir.path());

    // One font, the bold face of the family in use (Liberation Mono Bold
    // standing in for Courier New on this system).
    const QStringList fonts = readFontNames(pdf);
    QCOMPARE(fonts.size(), 1);
    QString family = info12.family();
    family.remove(QLatin1Char(' '));
    QVERIFY2(fonts.first().startsWith(family, Qt::CaseInsensitive), qPrintable(fonts.first()));
    QVERIFY2(fonts.first().contains(QLatin1String("Bold")), qPrintable(fonts.first()));
}

// Items are not cut where the next one starts: the next one is printed at
// its own place, over the end of the one before.
void TstPrintPdf::overprintedItemsArePrintedWhole()
{
    const QList<QStringList> grid = {
        kWorkedGrid.first(),
        {"7", "DUPONT-LEFEBVRE Jean-Michel", "LIEU", "P-0001", "12345", "1234,5678"},
    };
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ScriptedDialogs dialogs;
    PdfTarget target(pdf);
    printGrid(QStringLiteral("X"), grid, dir.path());

    const QList<QList<Word>> lines = linesOf(readWords(pdf), 0);
    QCOMPARE(lines.size(), 3);
    const QList<Word> &entry = lines.last();
    const double p = pitchMm(12);
    const QList<QPair<QString, double>> expected = {
        {"1", 3 * p},              {"DUPONT-LEFEBVRE", 6 * p}, {"Jean-Michel", 22 * p},
        {"LIEU", 65},              {"P-0001", 120},            {"12345", 160},
        {"1234,5678", 168},
    };
    QCOMPARE(entry.size(), expected.size());
    for (int i = 0; i < entry.size(); ++i) {
        const Word &w = entry.at(i);
        QCOMPARE(w.text, expected.at(i).first);
        QVERIFY2(std::abs(w.x0 - kMargins.left() - expected.at(i).second) <= kTolerance,
                 qPrintable(w.text));
        QVERIFY2(std::abs((w.x1 - w.x0) - w.text.size() * p) <= kTolerance, qPrintable(w.text));
    }
}

// Lines that no longer fit go on at the top of the next page, without the
// title and the heads, and the ranks go on.
void TstPrintPdf::longListContinuesOnNextPages()
{
    QList<QStringList> grid = {kWorkedGrid.first()};
    const int count = 130;
    for (int i = 1; i <= count; ++i)
        grid.append({QString::number(i), QStringLiteral("NOM%1").arg(i), "L", "P", "1",
                     QString::number(1000 - i)});
    grid.append({"999", "ZERO", "L", "P", "1", "0"});

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ScriptedDialogs dialogs;
    PdfTarget target(pdf);
    printGrid(QStringLiteral("X"), grid, dir.path());

    int pages = 0;
    const QList<Word> words = readWords(pdf, &pages);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

    QList<Word> names;
    int titles = 0;
    int heads = 0;
    for (const Word &w : words) {
        if (w.text.startsWith(QLatin1String("NOM")) && w.text.size() > 3)
            names.append(w);
        titles += w.text == QLatin1String("CLASSEMENT");
        heads += w.text == QLatin1String("Pigeon");
        QVERIFY2(w.text != QLatin1String("ZERO"), "the zero row is printed");
        if (w.text == QLatin1String("CLASSEMENT") || w.text == QLatin1String("Pigeon"))
            QCOMPARE(w.page, 0);
    }
    QCOMPARE(titles, 1);
    QCOMPARE(heads, 1);
    QCOMPARE(names.size(), count);

    const double pageBottom = 297.0 - kMargins.bottom();
    for (int i = 0; i < names.size(); ++i) {
        const Word &w = names.at(i);
        QCOMPARE(w.text, QStringLiteral("NOM%1").arg(i + 1));
        QVERIFY(std::abs(w.x0 - kMargins.left() - 6 * pitchMm(12)) <= kTolerance);
        QVERIFY2(w.y1 <= pageBottom + kTolerance, qPrintable(w.text));
        if (i > 0 && w.page != names.at(i - 1).page) {
            QCOMPARE(w.page, names.at(i - 1).page + 1);
            // First line of a new page: at the top of the printable area.
            QVERIFY2(w.y0 >= kMargins.top() - kTolerance && w.y0 < kMargins.top() + 6,
                     qPrintable(QString::number(w.y0)));
            // The page before was filled: there was no room for this line.
            const Word &prev = names.at(i - 1);
            const double step = prev.y1 - names.at(i - 2).y1;
            QVERIFY2(prev.y1 + step > pageBottom - 1.5,
                     qPrintable(QStringLiteral("%1 %2").arg(prev.y1).arg(step)));
        }
    }
    // Ranks carry on across pages.
    int lastRank = 0;
    for (const Word &w : words) {
        bool ok = false;
        const int rank = w.text.toInt(&ok);
        if (ok && w.x0 - kMargins.left() < 12) {
            QCOMPARE(rank, lastRank + 1);
            lastRank = rank;
        }
    }
    QCOMPARE(lastRank, count);
}

void TstPrintPdf::noPrinterWritesPdfIntoYearFolder()
{
    QTemporaryDir year;
    QVERIFY(year.isValid());
    ScriptedDialogs dialogs;
    NoPrinter target;

    printWorkedExample(year.path());

    const QString pdf = QDir(year.path()).filePath(QStringLiteral("CLASSEMENT SPORT JEUNES MALES.pdf"));
    QCOMPARE(entriesOf(QDir(year.path())), QStringList{QFileInfo(pdf).fileName()});
    QCOMPARE(dialogs.messages.size(), 1);
    const ScriptedDialogs::Shown &m = dialogs.messages.first();
    QCOMPARE(m.title, QStringLiteral("CLASSEMENT"));
    QCOMPARE(m.icon, QMessageBox::Information);
    QCOMPARE(m.text, QString::fromUtf8("Aucune imprimante n'est installée.\n"
                                       "Le classement a été enregistré dans le fichier :\n")
                         + QDir::toNativeSeparators(pdf));

    const QPointF origin = fallbackOrigin();
    int pages = 0;
    const QList<Word> words = readWords(pdf, &pages);
    QCOMPARE(pages, 1);
    checkWorkedExample(words, origin.x(), origin.y());
}

// A printer that cannot start the document (here: a PDF printer whose file
// cannot be created) leaves the page in the year folder too.
void TstPrintPdf::refusingPrinterWritesPdfIntoYearFolder()
{
    QTemporaryDir year;
    ScriptedDialogs dialogs;
    PdfTarget target(year.filePath(QStringLiteral("missing/folder/out.pdf")));

    printWorkedExample(year.path());

    const QString pdf = QDir(year.path()).filePath(QStringLiteral("CLASSEMENT SPORT JEUNES MALES.pdf"));
    QCOMPARE(entriesOf(QDir(year.path())), QStringList{QFileInfo(pdf).fileName()});
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().icon, QMessageBox::Information);
    QCOMPARE(dialogs.messages.first().text,
             QString::fromUtf8("L'imprimante n'a pas accepté le document.\n"
                               "Le classement a été enregistré dans le fichier :\n")
                 + QDir::toNativeSeparators(pdf));
    const QPointF origin = fallbackOrigin();
    checkWorkedExample(readWords(pdf), origin.x(), origin.y());
}

// A second printout of the same category replaces the first file.
void TstPrintPdf::existingPdfIsReplaced()
{
    QTemporaryDir year;
    const QString pdf = QDir(year.path()).filePath(QStringLiteral("CLASSEMENT SPORT JEUNES MALES.pdf"));
    {
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ScriptedDialogs dialogs;
    NoPrinter target;
    printWorkedExample(year.path());

    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().icon, QMessageBox::Information);
    QCOMPARE(entriesOf(QDir(year.path())), QStringList{QFileInfo(pdf).fileName()});
    const QPointF origin = fallbackOrigin();
    checkWorkedExample(readWords(pdf), origin.x(), origin.y());
}

void TstPrintPdf::pdfThatCannotBeWrittenIsReported()
{
    QTemporaryDir dir;
    const QString year = dir.filePath(QStringLiteral("gone"));
    ScriptedDialogs dialogs;
    NoPrinter target;
    printWorkedExample(year);

    QCOMPARE(dialogs.messages.size(), 1);
    const ScriptedDialogs::Shown &m = dialogs.messages.first();
    QCOMPARE(m.title, QStringLiteral("CLASSEMENT"));
    QCOMPARE(m.icon, QMessageBox::Critical);
    QCOMPARE(m.text, QString::fromUtf8("Aucune imprimante n'est installée.\n"
                                       "Le classement n'a pas pu être enregistré dans le fichier :\n")
                         + QDir::toNativeSeparators(
                             QDir(year).filePath(QStringLiteral("CLASSEMENT SPORT JEUNES MALES.pdf"))));
    QVERIFY(entriesOf(QDir(dir.path())).isEmpty());
}

void TstPrintPdf::pdfFileName_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "SPORT JEUNES MALES" << "CLASSEMENT SPORT JEUNES MALES.pdf";
    QTest::newRow("accents kept") << QString::fromUtf8("SPORT VIEUX MÄLES")
                                  << QString::fromUtf8("CLASSEMENT SPORT VIEUX MÄLES.pdf");
    QTest::newRow("empty caption") << "" << "CLASSEMENT .pdf";
    QTest::newRow("forbidden characters")
        << "A/B\\C:D*E?F\"G<H>I|J" << "CLASSEMENT A_B_C_D_E_F_G_H_I_J.pdf";
    QTest::newRow("control characters")
        << QString::fromUtf8("A\tB\nC\x01" "D\u0081E\u007f") << "CLASSEMENT A_B_C_D_E_.pdf";
    QTest::newRow("dots stay inside the name") << ".. /.." << "CLASSEMENT .. _...pdf";
    QTest::newRow("too long for a file name")
        << QString(300, QChar(0x00c9)) // two bytes each in UTF-8
        << QStringLiteral("CLASSEMENT ") + QString(120, QChar(0x00c9)) + QStringLiteral(".pdf");
}

void TstPrintPdf::pdfFileName()
{
    QFETCH(QString, caption);
    QFETCH(QString, name);
    QCOMPARE(rankingPdfFileName(caption), name);
}

QTEST_MAIN(TstPrintPdf)
#include "tst_printpdf.moc"
