// The register of a working year at the size of a club that kept twenty
// years of full categories.
//
//   mervandes_bench_register [--data-dir=DIR] [--cache-dir=DIR] [benchmark options]
//
// Twenty year folders (2007 to 2026) of 24 categories of 10,000 records
// each (4.8 million records, 384 MB) are written once into a temporary
// folder (or into DIR, where they are kept and used again by later runs):
// about 20,000 owners (one in five typed in capitals some years),
// 300 localities, rings carried over from year to year for about a third of
// the birds. The first build writes the register's cache of earlier years
// into a temporary folder (or into the --cache-dir, kept: the first build
// of a later run, whose peak memory is printed, is then a start from it).
// Then:
//   register_build    a first build of the 2026 register, every file read,
//                     no cache (the first start, or one after an earlier
//                     year's file changed);
//   register_start    the build at a later start: the earlier years from
//                     the cache, the working year's files read;
//   register_refresh  one category of 2026 stored again by another station
//                     (its time changed): the build that follows;
//   complete_owners   a keystroke in the name column: the completion query
//                     for a typed text, over the whole register and the
//                     open category's 10,000 rows (the texts typed one
//                     character at a time, cycled);
//   keystroke_completion  a keystroke in the name cell of the open
//                     category (its 10,000 rows loaded), with the list of
//                     completions open: the character typed (or taken off)
//                     through the category, then the lines the entry window
//                     offers for the cell (RegisterTypingHelp), what the
//                     window does on a key before it paints the list;
//   overlay_rows      the open category's 10,000 rows made into the overlay
//                     the queries take;
//   row_notes         the status line's notes for one row;
//   near_groups       the groups of near spellings of the working year;
//   row_marks_typed   a character typed into the open category's 10,000
//                     rows, then the marks of the 40 rows in sight asked
//                     again (the overlay made anew, as after each pause in
//                     the typing);
//   row_marks_scrolled 40 other rows scrolled into sight, nothing changed;
//   year_exhibitors   what the "Exposants" window shows: the 24 files of
//                     the working year read, the open category's rows
//                     counting instead of its file, and the near groups.
// The builds are timed until the snapshot is made (the register of the
// repetition before is let go untimed: a start has none).
// The summary checks the targets: the build at a start under 0.5 s, a keystroke with
// the list open under 16 ms. The build and the refresh count the processor
// time of all their threads (the files are read on a few).

#include "core/category/category.h"
#include "core/data/categorynames.h"
#include "core/data/categoryfile.h"
#include "core/data/fiche.h"
#include "core/register/entrychecks.h"
#include "core/register/registerbuilder.h"
#include "core/register/registeroverlay.h"
#include "core/register/registertypinghelp.h"
#include "core/register/yearexhibitors.h"
#include "core/rows/gridmodel.h"
#include "core/rows/rowmarker.h"
#include "core/register/spellinggroups.h"
#include "core/text/cp1252.h"
#include "core/platform/allocator.h"

#include "procstatus.h"
#include "summaryreporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <limits>
#include <cstring>
#include <memory>
#include <random>

namespace {

constexpr int kYears = 20;
constexpr int kFirstYear = 2007;
constexpr int kEntries = 10000;
constexpr int kOwners = 20000;
constexpr int kPlaces = 300;
QString g_parent;
bool g_fromCache = false;
// The open rows read on the spot, not on another thread as the window has
// them read (no event loop runs here): what is timed is the queries once
// the rows are known.
constexpr int kOnTheSpot = std::numeric_limits<int>::max();
QString g_workingYear;
RegisterSnapshotPtr g_snapshot;
std::vector<RegisterOverlay::Row> g_openRows;

const char *const kSyllables[] = {"le", "fè", "vre", "du", "bois", "mar", "tin", "ge", "rard",
                                  "hé", "lin", "lam", "bert", "noë", "ma", "thieu", "fran", "çois",
                                  "pont", "ré", "nard", "van", "den", "bro", "ucke", "pee", "ters",
                                  "jans", "sens", "des", "met", "thi", "ry", "col", "li", "gnon"};
const char *const kFirstNames[] = {"Émile", "Hélène", "José", "Jérôme", "André", "Zoé", "Léon",
                                   "Marcel", "René", "Gaëtan", "Paul", "Pauline", "Jean", "Marie",
                                   "Luc", "Anne", "Éric", "Sophie", "Noël", "Agnès"};

QString syllables(std::mt19937 &rng, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += QString::fromUtf8(kSyllables[rng() % std::size(kSyllables)]);
    out[0] = out[0].toUpper();
    return out;
}

struct Owner {
    QByteArray field;      // name and locality as stored, 48 bytes
    QByteArray upperField; // the same typed in capitals
};

void writeYears(const QString &parent)
{
    std::mt19937 rng(20261215u);
    std::vector<QString> places;
    for (int p = 0; p < kPlaces; ++p)
        places.push_back(syllables(rng, 2 + int(rng() % 2)));
    std::vector<Owner> owners;
    std::vector<QString> ownerTexts;
    for (int o = 0; o < kOwners; ++o) {
        const QString name = syllables(rng, 2 + int(rng() % 2)) + QLatin1Char(' ')
            + QString::fromUtf8(kFirstNames[rng() % std::size(kFirstNames)]);
        const QString place = places[rng() % places.size()];
        Owner owner;
        owner.field = QByteArray(48, ' ');
        owner.upperField = QByteArray(48, ' ');
        cp1252::encodeFitted(name, owner.field.data(), 28);
        cp1252::encodeFitted(place, owner.field.data() + 28, 20);
        cp1252::encodeFitted(name.toUpper(), owner.upperField.data(), 28);
        cp1252::encodeFitted(place.toUpper(), owner.upperField.data() + 28, 20);
        owners.push_back(owner);
        ownerTexts.push_back(name);
    }
    // Each owner keeps a loft of rings; a third of a year's entries are
    // birds of earlier years.
    std::vector<std::vector<std::array<char, 12>>> lofts(owners.size());
    char record[FICHE::kSize];
    for (int y = 0; y < kYears; ++y) {
        const int year = kFirstYear + y;
        const QString folder = QDir(parent).filePath(QString::number(year));
        QDir().mkpath(folder);
        int serial = 0;
        for (int c = 0; c < categories::kCount; ++c) {
            QByteArray bytes;
            bytes.reserve(kEntries * FICHE::kSize);
            for (int i = 0; i < kEntries; ++i) {
                std::memset(record, ' ', sizeof record);
                const std::string card = std::to_string(i + 1);
                std::memcpy(record, card.data(), card.size());
                // Owners with many entries and owners with few.
                const size_t o = (rng() % 2 == 0 ? rng() % 2000 : rng() % owners.size());
                const Owner &owner = owners[o];
                std::memcpy(record + 10, (rng() % 5 == 0 ? owner.upperField : owner.field).constData(), 48);
                const qint16 region = qint16(1 + rng() % 40);
                std::memcpy(record + 58, &region, 2);
                std::array<char, 12> ring;
                auto &loft = lofts[o];
                if (!loft.empty() && rng() % 3 == 0) {
                    ring = loft[rng() % loft.size()];
                } else {
                    char text[16];
                    std::snprintf(text, sizeof text, "BE%02d-%07d", year % 100, ++serial);
                    ring.fill(' ');
                    std::memcpy(ring.data(), text, std::min<size_t>(12, std::strlen(text)));
                    loft.push_back(ring);
                }
                std::memcpy(record + 60, ring.data(), 12);
                const double points = (rng() % 1600) / 4.0;
                std::memcpy(record + 72, &points, 8);
                bytes.append(record, FICHE::kSize);
            }
            QFile file(QDir(folder).filePath(categoryfile::fileName(c)));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                qFatal("cannot write the years");
        }
    }
}

// The rows of the working year's first category, as the open category's.
void readOpenRows()
{
    QFile file(QDir(g_workingYear).filePath(categoryfile::fileName(0)));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the open category");
    const QByteArray bytes = file.readAll();
    for (qsizetype r = 0; r + FICHE::kSize <= bytes.size(); r += FICHE::kSize) {
        const char *rec = bytes.constData() + r;
        g_openRows.push_back({cp1252::decode(rec, 10).trimmed(), cp1252::decode(rec + 10, 28).trimmed(),
                              cp1252::decode(rec + 38, 20).trimmed(), cp1252::decode(rec + 60, 12).trimmed()});
    }
}

// A build by a new builder (of cacheFolder; empty: none), timed up to the
// snapshot made: the register of the run before and its builder go
// untimed, as a start has none.
void buildAtStart(benchmark::State &state, const QString &cacheFolder)
{
    for (auto _ : state) {
        auto builder = std::make_unique<RegisterBuilder>(cacheFolder);
        RegisterSnapshotPtr made = builder->build(g_workingYear.right(4), g_workingYear);
        benchmark::DoNotOptimize(made.get());
        state.PauseTiming();
        if (!cacheFolder.isEmpty() && !builder->earlierFromCache())
            state.SkipWithError("the cache was not taken");
        g_snapshot = std::move(made);
        builder.reset();
        state.ResumeTiming();
    }
}

void BM_RegisterBuild(benchmark::State &state)
{
    buildAtStart(state, QString());
    state.counters["owners"] = double(g_snapshot->owners.size());
    state.counters["rings"] = double(g_snapshot->ringCount());
}

// The register at a later start of the program: the earlier years taken
// from the cache the first build wrote, the working year's files read.
QString g_cacheFolder;

void BM_RegisterStart(benchmark::State &state)
{
    buildAtStart(state, g_cacheFolder);
}

void BM_RegisterRefresh(benchmark::State &state)
{
    RegisterBuilder builder;
    builder.build(g_workingYear.right(4), g_workingYear);
    const QString path = QDir(g_workingYear).filePath(categoryfile::fileName(6));
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        qFatal("cannot open a category");
    QDateTime stamp = file.fileTime(QFileDevice::FileModificationTime);
    for (auto _ : state) {
        state.PauseTiming();
        stamp = stamp.addSecs(1);
        file.setFileTime(stamp, QFileDevice::FileModificationTime);
        state.ResumeTiming();
        bool changed = false;
        RegisterSnapshotPtr s = builder.build(g_workingYear.right(4), g_workingYear, &changed);
        if (!changed)
            state.SkipWithError("the change was not seen");
        benchmark::DoNotOptimize(s.get());
    }
}

void BM_CompleteOwners(benchmark::State &state)
{
    const RegisterOverlay overlay(0, g_openRows);
    // What a typist types, one character more each keystroke.
    QStringList typed;
    for (const char *word : {"lefèvre", "van den", "martin p", "pontnard j"}) {
        const QString w = QString::fromUtf8(word);
        for (int n = 2; n <= w.size(); ++n)
            typed << w.left(n);
    }
    size_t i = 0;
    size_t found = 0;
    for (auto _ : state) {
        const std::vector<int> ids = g_snapshot->completeOwners(typed.at(qsizetype(i++ % size_t(typed.size()))),
                                                                &overlay);
        found += ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["shown"] = double(found) / double(state.iterations());
}

void BM_KeystrokeCompletion(benchmark::State &state)
{
    Category category(QDir(g_workingYear).filePath(categoryfile::fileName(0)));
    QString error;
    if (!category.load(&error))
        qFatal("cannot load a category: %s", qPrintable(error));
    const RegisterTypingHelp help([] { return g_snapshot; }, 0, kOnTheSpot);
    const int row = category.rows().Rows() - 1; // the blank row at the end
    // Names typed one character at a time, each taken off again after.
    std::vector<int> keys; // a byte to type, or -1: the erase key
    for (const char *text : {"lefèvre", "van den", "martin p", "pontnard j"}) {
        const QByteArray name = cp1252::encode(QString::fromUtf8(text));
        for (char c : name)
            keys.push_back(static_cast<unsigned char>(c));
        keys.insert(keys.end(), size_t(name.size()), -1);
    }
    // The window's status line asked about the first row once it opened:
    // the open rows are known before the first keystroke.
    bool mark = false;
    help.remark(category.rows(), 1, &mark);
    size_t i = 0;
    size_t lines = 0;
    qint64 slowestNs = 0;
    QElapsedTimer one;
    for (auto _ : state) {
        one.start();
        const int key = keys[i++ % keys.size()];
        if (key >= 0)
            category.typeCharacter(row, Column::Nom, static_cast<unsigned char>(key));
        else
            category.eraseCharacter(row, Column::Nom);
        const QList<Completion> offered = help.complete(category.rows(), row, Column::Nom);
        lines += size_t(offered.size());
        benchmark::DoNotOptimize(offered.constData());
        slowestNs = std::max(slowestNs, one.nsecsElapsed());
    }
    state.counters["lines"] = double(lines) / double(state.iterations());
    state.counters["slowest_ms"] = double(slowestNs) / 1e6;
}


void BM_RowNotes(benchmark::State &state)
{
    const RegisterOverlay overlay(0, g_openRows);
    int row = 0;
    for (auto _ : state) {
        RowNotes notes = checkRow(*g_snapshot, overlay, row);
        row = (row + 97) % kEntries;
        benchmark::DoNotOptimize(&notes);
    }
}

void BM_NearGroups(benchmark::State &state)
{
    size_t groups = 0;
    for (auto _ : state) {
        groups = nearSpellingGroups(*g_snapshot).size();
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = double(groups);
}

// The open category's rows in a grid's model, as the entry window has them.
std::unique_ptr<GridModel> openGrid()
{
    auto rows = std::make_unique<GridModel>();
    rows->setCols(Column::Count);
    rows->setRows(kEntries + 2);
    for (int r = 0; r < kEntries; ++r) {
        const RegisterOverlay::Row &o = g_openRows[size_t(r)];
        rows->setTextMatrix(r + 1, Column::Numero, o.card);
        rows->setTextMatrix(r + 1, Column::Nom, o.name);
        rows->setTextMatrix(r + 1, Column::Localite, o.locality);
        rows->setTextMatrix(r + 1, Column::Pigeon, o.ring);
    }
    return rows;
}

// The open rows read in full, as at the first question after opening.
void BM_OverlayRows(benchmark::State &state)
{
    const std::unique_ptr<GridModel> rows = openGrid();
    for (auto _ : state) {
        RegisterOverlay overlay(0, *rows);
        benchmark::DoNotOptimize(&overlay);
    }
}

// The open rows followed after one cell typed into: one row read again.
void BM_OverlayFollow(benchmark::State &state)
{
    const std::unique_ptr<GridModel> rows = openGrid();
    RegisterOverlay overlay(0, *rows);
    bool longer = false;
    for (auto _ : state) {
        if (longer)
            rows->chopByte(kEntries / 2, Column::Nom);
        else
            rows->appendByte(kEntries / 2, Column::Nom, 'x');
        longer = !longer;
        overlay.follow(0, *rows);
        benchmark::DoNotOptimize(&overlay);
    }
}

void BM_RowMarksTyped(benchmark::State &state)
{
    const std::unique_ptr<GridModel> rows = openGrid();
    const RegisterTypingHelp help([] { return g_snapshot; }, 0, kOnTheSpot);
    RowMarker marker(*rows);
    marker.setHelp(&help);
    constexpr int kTop = 4000;
    marker.refresh(kTop, kTop + 39);
    bool longer = false;
    for (auto _ : state) {
        // A character typed into a name in sight, or taken off again.
        if (longer)
            rows->chopByte(kTop + 5, Column::Nom);
        else
            rows->appendByte(kTop + 5, Column::Nom, 'x');
        longer = !longer;
        benchmark::DoNotOptimize(marker.refresh(kTop, kTop + 39));
    }
    state.counters["marked"] = double(rows->rowNotes().size());
}

void BM_RowMarksScrolled(benchmark::State &state)
{
    const std::unique_ptr<GridModel> rows = openGrid();
    const RegisterTypingHelp help([] { return g_snapshot; }, 0, kOnTheSpot);
    RowMarker marker(*rows);
    marker.setHelp(&help);
    marker.refresh(1, 40); // the overlay made once
    int top = 41;
    for (auto _ : state) {
        benchmark::DoNotOptimize(marker.refresh(top, top + 39));
        top += 40;
        if (top + 40 > kEntries) {
            state.PauseTiming();
            marker.invalidate();
            marker.refresh(1, 40);
            top = 41;
            state.ResumeTiming();
        }
    }
}

void BM_YearExhibitors(benchmark::State &state)
{
    const RegisterOverlay overlay(0, g_openRows);
    size_t exhibitors = 0;
    for (auto _ : state) {
        const YearExhibitors year = readYearExhibitors(g_workingYear, &overlay);
        exhibitors = year.exhibitors.size();
        benchmark::DoNotOptimize(exhibitors);
    }
    state.counters["exhibitors"] = double(exhibitors);
}

long peakKilobytes()
{
    return procStatusKiB("VmHWM:");
}

} // namespace

int main(int argc, char **argv)
{
    // Our own option, taken out before the benchmark library sees the rest.
    QString dataDir;
    QString cacheDir;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data-dir=", 11) == 0)
            dataDir = QFile::decodeName(argv[i] + 11);
        else if (std::strncmp(argv[i], "--cache-dir=", 12) == 0)
            cacheDir = QFile::decodeName(argv[i] + 12);
        else
            args.push_back(argv[i]);
    }
    argc = int(args.size());
    argv = args.data();
    QCoreApplication app(argc, argv);
    platform::keepFreedMemory(); // as the program does from its start
    QTemporaryDir work;
    if (!work.isValid())
        qFatal("no temporary folder");
    g_parent = dataDir.isEmpty() ? work.path() : dataDir;
    g_workingYear = QDir(g_parent).filePath(QString::number(kFirstYear + kYears - 1));
    const QString written = QDir(g_parent).filePath(QStringLiteral("years-written"));
    if (!QFile::exists(written)) {
        std::printf("Writing %d years x %d categories x %d records...\n", kYears, categories::kCount, kEntries);
        std::fflush(stdout);
        writeYears(g_parent);
        QFile mark(written);
        if (!mark.open(QIODevice::WriteOnly))
            qFatal("cannot write into %s", qPrintable(g_parent));
    }
    readOpenRows();
    // Writing the years is the benchmark's own doing, not the build's: the
    // memory it freed given back and the peak started again from here, so
    // that the build's peak is the one printed.
    platform::returnFreedMemory();
    resetPeak();
    const long before = peakKilobytes();
    QTemporaryDir cache;
    if (!cache.isValid())
        qFatal("no temporary folder");
    g_cacheFolder = cacheDir.isEmpty() ? cache.path() : cacheDir;
    {
        RegisterBuilder builder(g_cacheFolder);
        g_snapshot = builder.build(g_workingYear.right(4), g_workingYear);
        g_fromCache = builder.earlierFromCache();
        if (builder.earlierFromCache()) {
            std::printf("Earlier years taken from the cache in %s\n", qPrintable(g_cacheFolder));
        } else {
            QElapsedTimer saving;
            saving.start();
            if (!builder.saveCache())
                qFatal("the cache of earlier years was not written");
            std::printf("Cache of earlier years written in %lld ms\n", saving.elapsed());
        }
    }
    const long firstPeak = peakKilobytes();
    std::printf("Register: %zu owners, %zu rings, %zu places; peak memory %ld MB (%ld MB before)\n",
                g_snapshot->owners.size(), g_snapshot->ringCount(), g_snapshot->placeCount(),
                firstPeak / 1024, before / 1024);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The build reads its files on a few threads: the processor time of
    // them all.
    benchmark::RegisterBenchmark("register_build", BM_RegisterBuild)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("register_start", BM_RegisterStart)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("register_refresh", BM_RegisterRefresh)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("complete_owners", BM_CompleteOwners)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("keystroke_completion", BM_KeystrokeCompletion)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("overlay_rows", BM_OverlayRows)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("overlay_follow", BM_OverlayFollow)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("row_notes", BM_RowNotes)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("near_groups", BM_NearGroups)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("row_marks_typed", BM_RowMarksTyped)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("row_marks_scrolled", BM_RowMarksScrolled)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("year_exhibitors", BM_YearExhibitors)->Unit(benchmark::kMillisecond)->UseRealTime();
    SummaryReporter summary;
    benchmark::RunSpecifiedBenchmarks(&summary);

    const double build = summary.get("register_start");
    const double first = summary.get("register_build");
    const double keystroke = summary.get("keystroke_completion");
    const auto verdict = [](double v, bool met) { return v < 0 ? "not run" : met ? "met" : "MISSED"; };
    std::printf("\nTargets\n  register built at a start under 0.5 s   %.0f ms   %s\n", build * 1000,
                verdict(build, build < 0.5));
    std::printf("  first build (no cache) under 0.5 s   %.0f ms   %s\n", first * 1000, verdict(first, first < 0.5));
    // Measured when the cache is written (a run with --cache-dir of a cache
    // already there starts from it instead).
    if (!g_fromCache)
        std::printf("  first build at most 300 MB resident   %ld MB   %s\n", firstPeak / 1024,
                    verdict(double(firstPeak), firstPeak / 1024 <= 300));
    std::printf("  keystroke, list open, under 16 ms   %.3f ms  %s\n", keystroke * 1000,
                verdict(keystroke, keystroke < 0.016));
    benchmark::Shutdown();
    return 0;
}
