// The palmarès of a whole year against printing its categories one by one.
//
//   mervandes_bench_palmares [benchmark options]
//
// A year of 24 categories of 10,000 entries each (owners drawn from a few
// hundred names and places, points in quarters with many equal, about one
// entry in twelve without points) is written once into a temporary year
// folder. Then:
//   palmares        Palmares::write: every category read, ranked and laid
//                   out, the exhibitors' ranking and the best pigeons, and
//                   the three files (PDF, CSV, web page) written;
//   print_one_by_one  what "Impression" does for each of the 24 categories
//                   in turn, into a PDF each: the category loaded, ranked by
//                   points, its page laid out and painted.
// The summary gives the ratio and checks the targets: the palmarès within
// 1.5 times the printing one by one, and under 2 s; then where the time of
// one palmarès goes, part by part, the PDF made both ways (written directly
// and painted).
//
// For the palmarès as a whole process (bench/palmares-process.sh), the same
// program also does single steps and exits:
//   --write-year=DIR [--random-owners]  writes the year's 24 category files
//                   into DIR; with --random-owners the owners are drawn from
//                   3,000 names and 300 localities (about 200,000 owners)
//                   rather than a few hundred names and places;
//   --csv-only=DIR,OUT  reads the year in DIR and writes only its CSV to OUT;
//   --write-bytes=N,OUT  writes N bytes to OUT as the palmarès writes its
//                   files (a temporary file renamed): the floor;
//   --parts=DIR     reads the year in DIR and prints the time of each part
//                   of one palmarès, each made alone on this thread.

#include "core/category/category.h"
#include "core/data/categorynames.h"
#include "core/data/categoryfile.h"
#include "core/data/fiche.h"
#include "core/palmares/bestpigeons.h"
#include "core/palmares/exhibitorranking.h"
#include "core/palmares/palmares.h"
#include "core/palmares/palmarescsv.h"
#include "core/palmares/palmareshtml.h"
#include "core/palmares/palmarespdf.h"
#include "core/palmares/palmaresreader.h"
#include "core/platform/allocator.h"
#include "gui/print/rankingprinter.h"

#include "summaryreporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>

namespace {

constexpr int kEntries = 10000;
const QString kYear = QStringLiteral("2026");
QString g_yearFolder;
QString g_outFolder;

const char *const kSurnames[] = {
    "Lefèvre", "Dubois", "MÜLLER", "Gérard", "Hélin", "Lambert", "Noël", "Mathieu",
    "François", "DUPONT", "Lemaître", "Renard", "Beaumont", "Verhaegen", "Peeters",
    "Janssens", "Desmet", "Thiry", "Collignon", "Bréda", "Piérard", "Hubert",
};
const char *const kFirstNames[] = {"Émile", "Hélène", "José", "Jérôme", "André", "Zoé",
                                   "Léon", "Marcel", "René", "Gaëtan"};
const char *const kPlaces[] = {"Liège", "Namur", "Mons", "Tournai", "Huy", "Ciney",
                               "Dinant", "Arlon", "Écaussinnes", "Châtelet"};

bool g_randomOwners = false;

// One of 3,000 names or 300 localities, made of syllables.
QString madeUp(unsigned n, int syllables)
{
    static const char *const kSyllables[] = {"ba", "lé", "mon", "ri", "dé", "van", "ho", "gè",
                                             "sté", "pol", "ma", "ter", "ux", "zi", "nè", "cor"};
    QString out;
    for (int i = 0; i < syllables; ++i) {
        out += QString::fromUtf8(kSyllables[n % 16]);
        n /= 16;
    }
    out[0] = out[0].toUpper();
    return out;
}

template <size_t N>
QString pick(const char *const (&list)[N], std::mt19937 &rng)
{
    return QString::fromUtf8(list[rng() % N]);
}

void writeYear(const QString &folder)
{
    QDir().mkpath(folder);
    for (int c = 0; c < categories::kCount; ++c) {
        std::mt19937 rng(4321u + unsigned(c));
        QByteArray bytes;
        bytes.reserve(kEntries * FICHE::kSize);
        char record[FICHE::kSize];
        for (int i = 0; i < kEntries; ++i) {
            FICHE f;
            f.NUMERO = fitText(QString::number(i + 1), FICHE::kNumeroWidth);
            // Case and accents vary for one owner, as typed by hand.
            QString name = g_randomOwners
                ? madeUp(rng() % 3000, 3) + QLatin1Char(' ') + pick(kFirstNames, rng)
                : pick(kSurnames, rng) + QLatin1Char(' ') + pick(kFirstNames, rng);
            if (rng() % 5 == 0)
                name = name.toUpper();
            f.NOM = fitText(name, FICHE::kNomWidth);
            f.LOCALITE = fitText(g_randomOwners ? madeUp(rng() % 300, 3) : pick(kPlaces, rng),
                                 FICHE::kLocaliteWidth);
            f.REGION = qint16(1 + rng() % 40);
            f.PIGEON = fitText(QStringLiteral("BE-%1-%2").arg(1000000 + rng() % 9000000).arg(20 + rng() % 6),
                               FICHE::kPigeonWidth);
            f.POINTS = rng() % 12 == 0 ? 0.0 : (rng() % 1600) / 4.0;
            encodeFiche(f, record);
            bytes.append(record, FICHE::kSize);
        }
        QFile file(QDir(folder).filePath(categoryfile::fileName(c)));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the year");
    }
}

void BM_Palmares(benchmark::State &state)
{
    for (auto _ : state) {
        const PalmaresResult result = Palmares::write(kYear, g_yearFolder, g_outFolder);
        if (!result.complete()) {
            state.SkipWithError("palmarès not written");
            return;
        }
    }
    const QString pdf = QDir(g_outFolder).filePath(Palmares::fileName(kYear, QStringLiteral("pdf")));
    state.counters["pdf_MB"] = QFileInfo(pdf).size() / 1048576.0;
}

void BM_PrintOneByOne(benchmark::State &state)
{
    const QString pdf = QDir(g_outFolder).filePath(QStringLiteral("classement.pdf"));
    for (auto _ : state) {
        for (int c = 0; c < categories::kCount; ++c) {
            Category category(QDir(g_yearFolder).filePath(categoryfile::fileName(c)));
            QString error;
            if (!category.load(&error)) {
                state.SkipWithError("category not loaded");
                return;
            }
            category.rank();
            const QString caption = categories::name(c);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            if (!paintRankingPage(printer, category.rankingPage(caption))) {
                state.SkipWithError("not printed");
                return;
            }
        }
    }
}

// Where the time of one palmarès goes, part by part, once.
void printBreakdown()
{
    QElapsedTimer t;
    t.start();
    const PalmaresData data = palmares::readYear(kYear, g_yearFolder);
    const qint64 read = t.restart();
    const QList<ExhibitorLine> exhibitors = rankExhibitors(data.categories, data.spellings);
    const qint64 ranking = t.restart();
    const QList<FamilyBest> best = bestPigeons(data.categories);
    const qint64 bestMs = t.restart();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    palmares::writePdf(buffer, data, exhibitors, best);
    const qint64 pdf = t.restart();
    QBuffer painted;
    painted.open(QIODevice::WriteOnly);
    palmares::writePdf(painted, data, exhibitors, best, palmares::PdfWay::Painter);
    const qint64 paintedMs = t.restart();
    const QByteArray csv = palmares::csv(data);
    const qint64 csvMs = t.restart();
    const QByteArray html = palmares::html(data, exhibitors, best);
    const qint64 htmlMs = t.restart();
    // What "Impression" does before painting, for the 24 categories.
    t.restart();
    qsizetype lines = 0;
    for (int c = 0; c < categories::kCount; ++c) {
        Category category(QDir(g_yearFolder).filePath(categoryfile::fileName(c)));
        QString error;
        category.load(&error);
        category.rank();
        lines += category.rankingPage(categories::name(c)).lines.size();
    }
    const qint64 printLayout = t.restart();

    // The same through Palmares::write, its steps timed by its progress.
    QList<qint64> at;
    t.restart();
    Palmares::write(kYear, g_yearFolder, g_outFolder, [&](int, int) { at << t.elapsed(); });
    const qint64 total = t.elapsed();
    std::printf("\nPalmares::write (ms from its start): categories read %lld, summaries %lld, "
                "PDF written %lld, CSV %lld, web page %lld, returned %lld\n",
                at.value(24), at.value(25), at.value(26), at.value(27), at.value(28), total);
    std::printf("\nPrinting one by one without painting (load, rank, lay out): %lld ms for %lld lines\n",
                printLayout, qint64(lines));
    std::printf("\nOne palmarès, part by part (ms): read and lay out %lld, exhibitors %lld, "
                "best pigeons %lld, PDF %lld (%.1f MB; painted: %lld ms, %.1f MB), "
                "CSV %lld (%.1f MB), web page %lld (%.1f MB)\n",
                read, ranking, bestMs, pdf, buffer.size() / 1048576.0, paintedMs,
                painted.size() / 1048576.0, csvMs, csv.size() / 1048576.0, htmlMs,
                html.size() / 1048576.0);
}

// The parts of one palmarès of the year in folder, each alone (no other
// part running beside it): processor time of all threads, in ms (the fair
// figure on a shared machine), and wall time in brackets.
void printParts(const QString &folder)
{
    QElapsedTimer t;
    std::clock_t c = std::clock();
    QStringList parts;
    const auto done = [&](const char *what) {
        const std::clock_t now = std::clock();
        parts << QStringLiteral("%1 %2 (%3)")
                     .arg(QLatin1String(what))
                     .arg(qint64((now - c) * 1000 / CLOCKS_PER_SEC))
                     .arg(t.restart());
        c = now;
    };
    t.start();
    const PalmaresData data = palmares::readYear(kYear, folder);
    done("read and ranked (worker threads), spelling groups");
    const QList<ExhibitorLine> exhibitors = rankExhibitors(data.categories, data.spellings);
    done("exhibitors");
    const QList<FamilyBest> best = bestPigeons(data.categories);
    done("best pigeons");
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    palmares::writePdf(pdf, data, exhibitors, best);
    done("PDF");
    const QByteArray csv = palmares::csv(data);
    done("CSV");
    const QByteArray html = palmares::html(data, exhibitors, best);
    done("web page");
    std::printf("ms of processor (wall): %s\n", qPrintable(parts.join(QStringLiteral(", "))));
    std::printf("%lld exhibitors; PDF %.1f MB, CSV %.1f MB, web page %.1f MB\n",
                qint64(exhibitors.size()), pdf.size() / 1048576.0, csv.size() / 1048576.0,
                html.size() / 1048576.0);
}

void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtDebugMsg || msg.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(msg));
}

} // namespace

// The single steps for the whole-process figures; -1 when none was asked.
int singleStep(int argc, char **argv)
{
    QString writeYearTo, csvOnly, writeBytes, parts;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--write-year=")))
            writeYearTo = a.mid(13);
        else if (a == QLatin1String("--random-owners"))
            g_randomOwners = true;
        else if (a.startsWith(QLatin1String("--csv-only=")))
            csvOnly = a.mid(11);
        else if (a.startsWith(QLatin1String("--write-bytes=")))
            writeBytes = a.mid(14);
        else if (a.startsWith(QLatin1String("--parts=")))
            parts = a.mid(8);
    }
    if (!parts.isEmpty()) {
        // The PDF takes its font measures from Qt's PDF writer.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        platform::keepFreedMemory(); // as the program does from its start
        printParts(parts);
        return 0;
    }
    if (!writeYearTo.isEmpty()) {
        writeYear(writeYearTo);
        return 0;
    }
    if (!csvOnly.isEmpty()) {
        const QStringList args = csvOnly.split(QLatin1Char(','));
        const PalmaresData data = palmares::readYear(kYear, args.value(0));
        QSaveFile file(args.value(1));
        return file.open(QIODevice::WriteOnly) && palmares::writeCsv(file, data) && file.commit()
            ? 0 : 1;
    }
    if (!writeBytes.isEmpty()) {
        const QStringList args = writeBytes.split(QLatin1Char(','));
        qint64 left = args.value(0).toLongLong();
        const QByteArray piece(1 << 16, 'x');
        QSaveFile file(args.value(1));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        while (left > 0) {
            const qint64 n = std::min<qint64>(left, piece.size());
            if (file.write(piece.constData(), n) != n)
                return 1;
            left -= n;
        }
        return file.commit() ? 0 : 1;
    }
    return -1;
}

int main(int argc, char **argv)
{
    if (const int status = singleStep(argc, argv); status >= 0)
        return status;
    qInstallMessageHandler(quietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    if (!work.isValid())
        qFatal("no temporary folder");
    g_yearFolder = work.filePath(kYear);
    g_outFolder = work.filePath(QStringLiteral("out"));
    QDir().mkpath(g_outFolder);
    writeYear(g_yearFolder);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RegisterBenchmark("palmares", BM_Palmares)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("print_one_by_one", BM_PrintOneByOne)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    SummaryReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);
    printBreakdown();

    const double palmares = summary.get("palmares");
    const double print = summary.get("print_one_by_one");
    std::printf("\n| 24 categories x %d entries | ms |\n|---|---:|\n", kEntries);
    std::printf("| palmarès (PDF, CSV, web page) | %.0f |\n", palmares * 1000);
    std::printf("| \"Impression\" of each category into a PDF, one by one | %.0f |\n", print * 1000);
    if (palmares > 0 && print > 0) {
        const double ratio = palmares / print;
        std::printf("\nTargets\n  palmarès within 1.5x printing one by one   %.2fx   %s\n", ratio,
                    ratio <= 1.5 ? "met" : "MISSED");
        std::printf("  palmarès under 2 s                          %.0f ms  %s\n", palmares * 1000,
                    palmares < 2.0 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
