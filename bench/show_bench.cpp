// The documents made before the show for a year of 24 categories of 1,000
// entries each (owners drawn from a few hundred names and places, card
// numbers in a shuffled order):
//   catalogue   ShowDocuments::catalogue: the year read, each category in
//               card-number order, the list of exhibitors, the PDF written;
//   cards_a6    ShowDocuments::cards, A6, four to a page (6,000 pages);
//   labels_3x8  ShowDocuments::labels on 3x8 sheets (1,000 sheets);
//   import      EntryImport::run of a spreadsheet of 10,000 lines spread
//               over the 24 categories, into an empty year each time (all
//               24 category files written with their locks), the year
//               before it of 24 x 1,000 entries read as the register, every
//               owner typed in capitals and so written with its registered
//               spelling.
// The summary checks the target: each under 1 s.
//
//   mervandes_bench_show [benchmark options]

#include "core/data/categorynames.h"
#include "core/data/categoryfile.h"
#include "core/data/fiche.h"
#include "core/import/entryimport.h"
#include "core/platform/allocator.h"
#include "core/show/showdocuments.h"

#include "summaryreporter.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Builds a year of category files in a temporary folder, times four operations with the benchmark
// library and prints a table judged against one second. main fills the two folder globals and
// writes the year before anything runs, because the catalogue, card and label benchmarks find
// their input and output only through those globals. The import benchmark makes folders of its own
// instead. SummaryReporter keeps the seconds of each run under its registered name, and main reads
// them back for the table.
constexpr int kEntries = 1000;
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

// N is deduced from the array, so the remainder stays inside the list whatever its length. Each
// call takes one draw from rng, so adding a call shifts all later data of that generator.
template <size_t N>
QString pick(const char *const (&list)[N], std::mt19937 &rng)
{
    return QString::fromUtf8(list[rng() % N]);
}

// Seeding per category with a fixed number makes repeated calls write the same entries, so runs of
// one build measure the same data.
void writeYear(const QString &folder)
{
    QDir().mkpath(folder);
    for (int c = 0; c < categories::kCount; ++c) {
        std::mt19937 rng(1234u + unsigned(c));
        std::vector<int> cards(kEntries);
        // Each category gets its own block of numbers: category 2 holds 2001 to 3000, so no card
        // number occurs twice in the year. The shuffle then leaves the file out of card order.
        std::iota(cards.begin(), cards.end(), c * kEntries + 1);
        std::shuffle(cards.begin(), cards.end(), rng);
        QByteArray bytes;
        char record[FICHE::kSize];
        for (int i = 0; i < kEntries; ++i) {
            FICHE f;
            f.NUMERO = fitText(QString::number(cards[size_t(i)]), FICHE::kNumeroWidth);
            f.NOM = fitText(pick(kSurnames, rng) + QLatin1Char(' ') + pick(kFirstNames, rng),
                            FICHE::kNomWidth);
            f.LOCALITE = fitText(pick(kPlaces, rng), FICHE::kLocaliteWidth);
            f.REGION = qint16(1 + rng() % 40);
            f.PIGEON = fitText(QStringLiteral("BE-%1-%2").arg(1000000 + rng() % 9000000).arg(20 + rng() % 6),
                               FICHE::kPigeonWidth);
            encodeFiche(f, record);
            // The append copies the record, so the one buffer can be reused for the next entry.
            bytes.append(record, FICHE::kSize);
        }
        QFile file(QDir(folder).filePath(categoryfile::fileName(c)));
        // A short write counts as a failure too, and qFatal ends the program rather than timing a
        // partial year.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the year");
    }
}

// Called after the timing loop, so the file size lookup is not measured. It judges the result of
// the last iteration.
void report(benchmark::State &state, const ShowResult &result)
{
    if (!result.complete()) {
        state.SkipWithError("document not written");
        return;
    }
    state.counters["pdf_MB"] = QFileInfo(result.written).size() / 1048576.0;
}

void BM_Catalogue(benchmark::State &state)
{
    ShowResult result;
    for (auto _ : state)
        result = ShowDocuments::catalogue(kYear, g_yearFolder, g_outFolder);
    report(state, result);
}

void BM_CardsA6(benchmark::State &state)
{
    ShowResult result;
    for (auto _ : state)
        result = ShowDocuments::cards(kYear, g_yearFolder, CardFormat::A6, g_outFolder);
    report(state, result);
}

void BM_Labels3x8(benchmark::State &state)
{
    LabelSheet sheet;
    LabelSheet::byName(QStringLiteral("3x8"), &sheet);
    ShowResult result;
    for (auto _ : state)
        result = ShowDocuments::labels(kYear, g_yearFolder, sheet, 1, g_outFolder);
    report(state, result);
}

// Lines go round the categories in turn: 10,000 over 24 gives the first 16 categories 417 lines
// and the others 416. The card number field stays empty. Upper-casing the whole name changes even
// "MÜLLER Émile", since the first names are in mixed case.
QByteArray importSheet()
{
    std::mt19937 rng(99u);
    QByteArray out = "Catégorie;N° de carte;Nom;Localité;Pigeon;Région\r\n";
    for (int i = 0; i < 10000; ++i) {
        const QString line = QStringLiteral("%1;;\"%2\";%3;BE-%4;%5\r\n")
                                 .arg(categories::name(i % categories::kCount))
                                 .arg((pick(kSurnames, rng) + QLatin1Char(' ') + pick(kFirstNames, rng)).toUpper())
                                 .arg(pick(kPlaces, rng).toUpper())
                                 .arg(1000000 + i)
                                 .arg(1 + rng() % 40);
        out += line.toUtf8();
    }
    return out;
}

void BM_Import(benchmark::State &state)
{
    const QByteArray sheet = importSheet();
    QTemporaryDir dir;
    // Written once, outside the loop, and beside the 2026 folder, because the import is given only
    // the path of the year it fills.
    writeYear(dir.filePath(QStringLiteral("2025")));
    const QString year = dir.filePath(kYear);
    for (auto _ : state) {
        // Clearing the previous iteration's files is kept out of the measured time, and each
        // import starts from an empty folder.
        state.PauseTiming();
        QDir(year).removeRecursively();
        QDir().mkpath(year);
        state.ResumeTiming();
        const ImportResult result = EntryImport::run(sheet, year);
        // Both counts must equal the lines made by importSheet. The 24,000 register entries cover
        // 22 x 10 x 10 = 2,200 owner and place combinations, about eleven times each, so a match
        // is expected for every line.
        if (result.imported != 10000 || result.respelled.size() != 10000) {
            state.SkipWithError("lines left out, or owners not matched");
            return;
        }
    }
}

// Kept messages go to stderr, apart from the table on stdout. Qt still aborts after a fatal
// message has passed through here.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtDebugMsg || msg.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(msg));
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quietMessages);
    platform::keepFreedMemory(); // as the program does from its start
    // Must come before QGuiApplication, which picks its platform plugin when constructed. A value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Lives until main returns, then deletes the folder, so the benchmarks must run within its
    // lifetime.
    QTemporaryDir work;
    if (!work.isValid())
        qFatal("no temporary folder");
    g_yearFolder = work.filePath(kYear);
    g_outFolder = work.filePath(QStringLiteral("out"));
    writeYear(g_yearFolder);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    using Bench = void (*)(benchmark::State &);
    // These names are also the keys of the summary loop below; a name changed in one place only
    // would show as not run.
    const std::pair<const char *, Bench> benches[] = {
        {"catalogue", BM_Catalogue}, {"cards_a6", BM_CardsA6}, {"labels_3x8", BM_Labels3x8},
        {"import", BM_Import}};
    for (const auto &[name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    SummaryReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);

    std::printf("\n| 24 categories x %d entries | ms | under 1 s |\n|---|---:|---|\n", kEntries);
    for (const char *name : {"catalogue", "cards_a6", "labels_3x8", "import"}) {
        const double s = summary.get(name);
        // The negative value for a missing result is tested first, otherwise it would pass as
        // under one second. The comparison uses the unrounded time: 0.9996 s prints as 1000 and is
        // still met.
        std::printf("| %s | %.0f | %s |\n", name, s * 1000, s < 0 ? "not run" : s < 1.0 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
