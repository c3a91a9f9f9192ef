#include "core/data/durablewrite.h"
#include "gui/print/rankingprinter.h"
#include "filebytes.h"
#include "printcheck.h"
#include "scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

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
    const RankingPage page = layoutRankingPage(caption, static_cast<int>(grid.size()), matrix(grid));
    printRanking(nullptr, page, caption, yearFolder);
}

// Prints the worked example for SPORT JEUNES MALES.
void printWorkedExample(const QString &yearFolder)
{
    printGrid(QStringLiteral("SPORT JEUNES MALES"), kWorkedGrid, yearFolder);
}

// Prints a grid captioned "X" into a PDF and reads its words back.
QList<Word> printedWords(const QList<QStringList> &grid, int *pages)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ScriptedDialogs dialogs;
    PdfTarget target(pdf);
    printGrid(QStringLiteral("X"), grid, dir.path());
    return readWords(pdf, pages);
}

} // namespace

class TstPrintPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void workedExample();
    void fontIsFixedPitchBold();
    void longItemsWrapInTheirColumns();
    void longListContinuesOnNextPages();
    void longNamesWrapWithoutOverlapAcrossPages();
    void noPrinterWritesPdfIntoYearFolder();
    void refusingPrinterWritesPdfIntoYearFolder();
    void existingPdfIsReplaced();
    void pdfThatCannotBeWrittenIsReported();
    void diskFullKeepsTheEarlierPdf();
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

// A text too long for its column goes on below, in its column, instead of
// being printed over by the next item; every item keeps its place, and the
// points, which end the line, are printed whole. (A region cut to its 3
// characters ends 0.38 mm before the points' place: pdftotext would read it
// and points of 7 or more characters as one word, hence two entries here.)
void TstPrintPdf::longItemsWrapInTheirColumns()
{
    const QList<QStringList> grid = {
        kWorkedGrid.first(),
        {"7", "DUPONT-LEFEBVRE Jean-Michel", "LIEU", "P-0001", "1", "1234,5678"},
        {"8", "N", "L", "P", "12345", "12,5"},
    };
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    ScriptedDialogs dialogs;
    PdfTarget target(pdf);
    printGrid(QStringLiteral("X"), grid, dir.path());

    const QList<QList<Word>> lines = linesOf(readWords(pdf), 0);
    QCOMPARE(lines.size(), 6);
    const double p = pitchMm(12);
    const QList<QList<QPair<QString, double>>> expected = {
        {{"1", 3 * p}, {"DUPONT-LEFEBVRE", 6 * p}, {"LIEU", 65}, {"P-0001", 120}, {"1", 160},
         {"1234,5678", 168}},
        {{"Jean-Michel", 6 * p}},
        {{"2", 3 * p}, {"N", 6 * p}, {"L", 65}, {"P", 120}, {"123", 160}, {"12,5", 168 + 3 * p}},
        {{"45", 160}},
    };
    for (int l = 0; l < expected.size(); ++l) {
        const QList<Word> &line = lines.at(2 + l);
        QCOMPARE(line.size(), expected.at(l).size());
        for (int i = 0; i < line.size(); ++i) {
            const Word &w = line.at(i);
            QCOMPARE(w.text, expected.at(l).at(i).first);
            QVERIFY2(std::abs(w.x0 - kMargins.left() - expected.at(l).at(i).second) <= kTolerance,
                     qPrintable(w.text));
            QVERIFY2(std::abs((w.x1 - w.x0) - w.text.size() * p) <= kTolerance,
                     qPrintable(w.text));
        }
    }
    // Each line one line height below the one before (the heads are two
    // line heights above the first entry).
    const double twoLines = lines.at(2).first().y1 - lines.at(1).first().y1;
    for (int l = 3; l < lines.size(); ++l)
        QVERIFY(std::abs((lines.at(l).first().y1 - lines.at(l - 1).first().y1) - twoLines / 2)
                <= kTolerance);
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

    int pages = 0;
    const QList<Word> words = printedWords(grid, &pages);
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

// A long list of long names, some localities, pigeons and regions too long
// for their columns as well: no printed word runs into another one on its
// line, every name is printed in full over its entry's lines, and an entry's
// lines stay together on one page, an entry that does not fit whole going on
// the next page.
void TstPrintPdf::longNamesWrapWithoutOverlapAcrossPages()
{
    QList<QStringList> grid = {kWorkedGrid.first()};
    const int count = 130;
    for (int i = 1; i <= count; ++i) {
        QString name;
        switch (i % 5) {
        case 0: name = QStringLiteral("NOM%1").arg(i); break; // fits
        case 1: name = QStringLiteral("VAN DEN BROECK Jean-Pierre %1").arg(i); break;
        case 2: name = QStringLiteral("DUPONTLEFEBVREJEANMICHEL%1").arg(i); break; // no blank
        case 3: name = QStringLiteral("DE LA CROIX-MARECHAL Anne-%1").arg(i); break;
        default: name = QStringLiteral("VERSCHUEREN-VANDENBERGHE %1").arg(i); break;
        }
        const QString locality = i % 3 == 0 ? QStringLiteral("MONTIGNY-LE-TILLEUL SUR SAMBRE")
                                            : QStringLiteral("LIEU");
        const QString pigeon = i % 4 == 0 ? QStringLiteral("BE 23 1234567 FEM")
                                          : QStringLiteral("BE-23-1234567");
        const QString region = i % 7 == 0 ? QStringLiteral("-32768") : QStringLiteral("12");
        grid.append({QString::number(i), name, locality, pigeon, region,
                     QString::number(1000 - i)});
    }
    grid.append({"999", "ZERO", "L", "P", "1", "0"});

    int pages = 0;
    const QList<Word> words = printedWords(grid, &pages);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

    const double left = kMargins.left();
    const double pageBottom = 297.0 - kMargins.bottom();
    const double nameStart = 6 * pitchMm(12);
    int lastRank = 0;
    double step = 0; // one line height
    for (int page = 0; page < pages; ++page) {
        const QList<QList<Word>> lines = linesOf(words, page);
        QVERIFY(!lines.isEmpty());

        // No word on a line reaches into the next one.
        for (const QList<Word> &line : lines) {
            for (int i = 1; i < line.size(); ++i) {
                QVERIFY2(line.at(i - 1).x1 <= line.at(i).x0 + 0.05,
                         qPrintable(QStringLiteral("page %1: \"%2\" ends at %3 mm, \"%4\" "
                                                   "starts at %5 mm")
                                        .arg(page).arg(line.at(i - 1).text)
                                        .arg(line.at(i - 1).x1 - left).arg(line.at(i).text)
                                        .arg(line.at(i).x0 - left)));
            }
            QVERIFY2(line.first().y1 <= pageBottom + kTolerance, qPrintable(line.first().text));
        }

        // The entries of the page: a line starting with a rank, then its
        // continuation lines, which have none.
        const auto isRank = [&](const Word &w) {
            bool ok = false;
            w.text.toInt(&ok);
            return ok && w.x0 - left < 12;
        };
        int l = 0;
        while (l < lines.size() && !isRank(lines.at(l).first()))
            ++l; // the title and the heads
        QVERIFY2(page == 0 || l == 0, "a page starts with the rest of an entry");
        if (step == 0 && l + 1 < lines.size())
            step = lines.at(l + 1).first().y1 - lines.at(l).first().y1;
        int firstEntryLines = 0;
        while (l < lines.size()) {
            const int rank = lines.at(l).first().text.toInt();
            QCOMPARE(rank, lastRank + 1);
            lastRank = rank;
            QString printed;
            const int first = l;
            do {
                for (const Word &w : lines.at(l)) {
                    if (w.x0 - left >= nameStart - kTolerance && w.x0 - left < 65 - kTolerance)
                        printed += w.text;
                }
                ++l;
            } while (l < lines.size() && !isRank(lines.at(l).first()));
            QString name = grid.at(rank).at(1);
            name.remove(QLatin1Char(' '));
            QCOMPARE(printed, name);
            if (first == 0)
                firstEntryLines = l - first;
        }
        // The page before had no room for this page's first entry.
        if (page > 0) {
            QVERIFY(step > 0);
            const double previousBottom = linesOf(words, page - 1).last().first().y1;
            QVERIFY2(previousBottom + firstEntryLines * step > pageBottom - kTolerance,
                     qPrintable(QStringLiteral("page %1: %2 mm left, %3 lines")
                                    .arg(page).arg(pageBottom - previousBottom)
                                    .arg(firstEntryLines)));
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
    QVERIFY(writeAll(pdf, "old"));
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
                             QDir(year).filePath(QStringLiteral("CLASSEMENT SPORT JEUNES MALES.pdf")))
                         + QStringLiteral("\n(le dossier n'existe plus)"));
    QVERIFY(entriesOf(QDir(dir.path())).isEmpty());
}

// The disk fills up under the PDF: the earlier one stays byte for byte,
// nothing else is left, and the person is told why.
void TstPrintPdf::diskFullKeepsTheEarlierPdf()
{
    QTemporaryDir year;
    const QString pdf = QDir(year.path()).filePath(QStringLiteral("CLASSEMENT SPORT JEUNES MALES.pdf"));
    QVERIFY(writeAll(pdf, "old"));
    ScriptedDialogs dialogs;
    NoPrinter target;
    categoryfile::testing::setDocumentFailure(QStringLiteral(".pdf"), 2000, ENOSPC);
    printWorkedExample(year.path());
    categoryfile::testing::setDocumentFailure(QString(), 0, 0);

    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().icon, QMessageBox::Critical);
    QCOMPARE(dialogs.messages.first().text,
             QString::fromUtf8("Aucune imprimante n'est installée.\n"
                               "Le classement n'a pas pu être enregistré dans le fichier :\n")
                 + QDir::toNativeSeparators(pdf) + QStringLiteral("\n(le disque est plein)"));
    QCOMPARE(entriesOf(QDir(year.path())), QStringList{QFileInfo(pdf).fileName()});
    QFile kept(pdf);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("old"));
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
