// Benchmarks of the entry window on large categories, and beside them the
// floors they are judged against: bare loops doing the least work each step
// needs. Everything runs in one process under the offscreen platform, through
// the program's own code: the Program opens the entry window on a category
// file in its year folder, clicks go through the grid's header, "Menu" goes
// through the window's handler and the file code.
//
//   mervandes_bench [benchmark options]   runs the benchmarks, then prints a
//                                         summary with the ratios to the floors
//   mervandes_bench --peak-open=N         opens a category of N records once
//                                         and prints the peak memory
//   mervandes_bench --peak-register=N     the program as it runs: its register
//                                         built on a year of one category of
//                                         N records (many owners), then that
//                                         category opened and its rows
//                                         indexed; prints the resident memory
//                                         and the peak (with a --data-dir of
//                                         its own: a year folder holding
//                                         other categories is refused)
//   --data-dir=DIR                        keeps the generated category files
//                                         in DIR (year folder inside) and
//                                         uses those already there
//
// bench/run.sh builds and runs both.

#include "core/state/module1.h"
#include "app/program.h"
#include "core/category/category.h"
#include "core/data/categoryfile.h"
#include "core/journal/journalkeeper.h"
#include "core/data/fiche.h"
#include "core/rows/categorybytes.h"
#include "core/rows/sortkey.h"
#include "gui/entry/saisie.h"
#include "gui/grid/grid.h"
#include "gui/print/rankingprinter.h"
#include "core/year/yearfolder.h"
#include "core/register/yearregister.h"
#include "core/platform/allocator.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include "procstatus.h"
#include "summaryreporter.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCollatorSortKey>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[] = {1000, 10000, 100000, 1000000};

int sizeIndex(int n)
{
    for (int i = 0; i < 4; ++i)
        if (kSizes[i] == n)
            return i;
    qFatal("unknown size %d", n);
}

// ---------------------------------------------------------------------------
// Generated categories: plausible entries of a show.

const char *const kSurnames[] = {
    "Lefèvre", "Dubois", "MÜLLER", "Gérard", "Hélin", "Lambert", "Noël", "Mathieu",
    "François", "DUPONT", "Lemaître", "Renard", "Beaumont", "Verhaegen", "Peeters",
    "Janssens", "Desmet", "Thiry", "Collignon", "Bréda", "Piérard", "Hubert",
    "Leclercq", "Wéry", "Crèvecœur", "Delcourt", "Ghislain", "Stévens", "Rœlants", "Dœs",
};
const char *const kFirstNames[] = {
    "Émile", "Hélène", "José", "Jérôme", "André", "Françoise", "Noël", "Zoé", "Léon",
    "Marcel", "René", "Gaëtan", "Chloé", "Joël", "Benoît", "Jean-Noël", "Éric", "Agnès",
};
const char *const kPlaces[] = {
    "Liège", "Namur", "Mons", "Tournai", "Charleroi", "Verviers", "Huy", "Ciney", "Dinant",
    "Arlon", "Wavre", "Nivelles", "Écaussinnes", "Thuin", "Châtelet", "Fléron",
    "Sambreville", "Aubel", "Jodoigne", "Braine-l'Alleud", "Saint-Ghislain", "Hannut",
};

template <size_t N>
QString pick(const char *const (&list)[N], std::mt19937 &rng)
{
    return QString::fromUtf8(list[rng() % N]);
}

// Writes a category file of n records, a few thousand at a time so that the
// generation itself holds little memory; fill(i, f) makes the i-th record.
void writeRecords(const QString &path, int n, const std::function<void(int, FICHE &)> &fill)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    constexpr int kChunk = 4096;
    QByteArray chunk;
    chunk.reserve(kChunk * FICHE::kSize);
    char record[FICHE::kSize];
    for (int i = 0; i < n; ++i) {
        FICHE f;
        fill(i, f);
        encodeFiche(f, record);
        chunk.append(record, FICHE::kSize);
        if (chunk.size() >= kChunk * FICHE::kSize) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
    if (!file.flush())
        qFatal("cannot write %s", qPrintable(path));
}

// A category file of n records: card numbers 1 to n in shuffled order,
// accented names and places, regions 1 to 40, points in quarters from 0 to
// 399.75 (so many are equal) with about one in twelve at zero.
void writeCategory(const QString &path, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<int> cards(static_cast<size_t>(n));
    std::iota(cards.begin(), cards.end(), 1);
    std::shuffle(cards.begin(), cards.end(), rng);
    writeRecords(path, n, [&](int i, FICHE &f) {
        f.NUMERO = fitText(QString::number(cards[static_cast<size_t>(i)]), FICHE::kNumeroWidth);
        f.NOM = fitText(pick(kSurnames, rng) + QLatin1Char(' ') + pick(kFirstNames, rng), FICHE::kNomWidth);
        f.LOCALITE = fitText(pick(kPlaces, rng), FICHE::kLocaliteWidth);
        f.REGION = static_cast<qint16>(1 + rng() % 40);
        f.PIGEON = fitText(QStringLiteral("%1-%2").arg(1000000 + rng() % 9000000).arg(15 + rng() % 10),
                           FICHE::kPigeonWidth);
        f.POINTS = rng() % 12 == 0 ? 0.0 : (rng() % 1600) / 4.0;
    });
}

// ---------------------------------------------------------------------------
// The program, its year folder and the category files.

// Counts the paints of item views (the viewports of grids and tables).
class PaintSpy : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *view = qobject_cast<QAbstractItemView *>(watched->parent());
            if (view && view->viewport() == watched)
                ++paints;
        }
        return false;
    }
};

struct Setup {
    QString dir;
    std::unique_ptr<Program> program;
    QString yearFolder;
    QChar sep;
    PaintSpy spy;
};
Setup *g_setup = nullptr;

QString categoryPath(int index)
{
    return QDir(g_setup->yearFolder).filePath(categoryfile::fileName(index));
}

// The category a size is read from (index 0 to 3). Nothing writes it.
int ensureCategory(int n)
{
    const int index = sizeIndex(n);
    const QString path = categoryPath(index);
    if (!QFile::exists(path))
        writeCategory(path, n, 1234u + static_cast<unsigned>(n));
    return index;
}

// The copy "Menu" writes into (index 4 to 7), put back as generated.
int freshMenuCategory(int n)
{
    const int index = ensureCategory(n) + 4;
    QFile::remove(categoryPath(index));
    if (!QFile::copy(categoryPath(index - 4), categoryPath(index)))
        qFatal("cannot copy a category file");
    return index;
}

// Runs the event loop until an item view has been painted.
void waitForPaint()
{
    QElapsedTimer t;
    t.start();
    while (g_setup->spy.paints == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (t.elapsed() > 60000)
            qFatal("no paint within a minute");
    }
}

// What a category button does: the Program opens the entry window on it,
// which loads the file and is shown; then its grid is painted.
saisie *openEntry(int index)
{
    Module1::NUMCAT = index;
    g_setup->spy.paints = 0;
    saisie *w = g_setup->program->openCategory(index);
    if (!w)
        qFatal("the category could not be opened");
    waitForPaint();
    return w;
}

void closeEntry(saisie *w)
{
    // The rows a benchmark sorted or typed into are no work to keep: no
    // journal is left for the next opening to offer back.
    if (w->category() && w->category()->journal())
        w->category()->journal()->discard();
    delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------------------
// Floors: the least work of each step, written as bare loops.

std::array<char16_t, 256> unicodeTable()
{
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[static_cast<size_t>(b)] = cp1252::toUnicode(static_cast<unsigned char>(b));
    return t;
}
const std::array<char16_t, 256> kUnicode = unicodeTable();

void bareDecodeTrimmedInto(QString &s, const char *p, int width);
QString bareDecodeTrimmed(const char *p, int width);

QString bareNumberText(double v, QChar sep)
{
    if (v == 0.0)
        return QStringLiteral("0");
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    QString s(r.ptr - buf, Qt::Uninitialized);
    QChar *d = s.data();
    for (const char *q = buf; q < r.ptr; ++q)
        *d++ = *q == '.' ? sep : QLatin1Char(*q == 'e' ? 'E' : *q);
    return s;
}

// Reads the file and decodes every record into its six cell texts, all kept:
// what a grid filled cell by cell starts from.
std::vector<RowCells> decodeAll(const QString &path, QChar sep)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray all = file.readAll();
    const qsizetype n = all.size() / FICHE::kSize;
    std::vector<RowCells> rows;
    rows.reserve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        const char *r = all.constData() + i * FICHE::kSize;
        qint16 region;
        std::memcpy(&region, r + 58, sizeof region);
        double points;
        std::memcpy(&points, r + 72, sizeof points);
        rows.push_back(RowCells{bareDecodeTrimmed(r, 10), bareDecodeTrimmed(r + 10, 28),
                                bareDecodeTrimmed(r + 38, 20), bareDecodeTrimmed(r + 60, 12),
                                QString::number(region), bareNumberText(points, sep)});
    }
    return rows;
}

// Decodes a text field, trimmed, into a text reused from record to record.
void bareDecodeTrimmedInto(QString &s, const char *p, int width)
{
    int b = 0;
    int e = width;
    while (b < e && p[b] == ' ')
        ++b;
    while (e > b && p[e - 1] == ' ')
        --e;
    s.resize(e - b);
    char16_t *d = reinterpret_cast<char16_t *>(s.data());
    for (int i = b; i < e; ++i)
        *d++ = kUnicode[static_cast<unsigned char>(p[i])];
}

QString bareDecodeTrimmed(const char *p, int width)
{
    QString s;
    bareDecodeTrimmedInto(s, p, width);
    return s;
}

void bareAsciiInto(QString &s, const char *b, const char *e, QChar sep)
{
    s.resize(e - b);
    QChar *d = s.data();
    for (const char *q = b; q < e; ++q)
        *d++ = *q == '.' ? sep : QLatin1Char(*q == 'e' ? 'E' : *q);
}

// The floor of opening: reads the file and decodes every record into its
// six cell texts, the texts reused from one record to the next. This is the
// work of reading and decoding alone; keeping the texts is left out.
size_t floorReadDecode(const QString &path, QChar sep)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray all = file.readAll();
    const qsizetype n = all.size() / FICHE::kSize;
    std::array<QString, 6> cells;
    size_t total = 0;
    char buf[48];
    for (qsizetype i = 0; i < n; ++i) {
        const char *r = all.constData() + i * FICHE::kSize;
        bareDecodeTrimmedInto(cells[0], r, 10);
        bareDecodeTrimmedInto(cells[1], r + 10, 28);
        bareDecodeTrimmedInto(cells[2], r + 38, 20);
        bareDecodeTrimmedInto(cells[3], r + 60, 12);
        qint16 region;
        std::memcpy(&region, r + 58, sizeof region);
        auto res = std::to_chars(buf, buf + sizeof buf, int(region));
        bareAsciiInto(cells[4], buf, res.ptr, sep);
        double points;
        std::memcpy(&points, r + 72, sizeof points);
        if (points == 0.0) {
            buf[0] = '0';
            res.ptr = buf + 1;
        } else {
            res = std::to_chars(buf, buf + sizeof buf, points, std::chars_format::general, 15);
        }
        bareAsciiInto(cells[5], buf, res.ptr, sep);
        for (const QString &c : cells)
            total += static_cast<size_t>(c.size());
    }
    return total;
}

double bareNumber(const QString &s, QChar sep)
{
    char buf[64];
    int k = 0;
    for (QChar c : s) {
        if (k == 63)
            break;
        buf[k++] = c == sep ? '.' : static_cast<char>(c.unicode());
    }
    double v = 0.0;
    std::from_chars(buf, buf + k, v);
    return v;
}

void bareFit(const QString &s, char *out, int width)
{
    const int n = std::min<int>(static_cast<int>(s.size()), width);
    const char16_t *p = reinterpret_cast<const char16_t *>(s.utf16());
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i];
        const int code = (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) ? c : cp1252::code(c);
        out[i] = static_cast<char>(code < 0 ? '?' : code);
    }
    std::memset(out + n, ' ', static_cast<size_t>(width - n));
}

// Encodes the rows into records and writes them to a file.
void floorEncodeWrite(const std::vector<RowCells> &rows, const QString &path, QChar sep)
{
    QByteArray out(static_cast<qsizetype>(rows.size()) * FICHE::kSize, Qt::Uninitialized);
    char *p = out.data();
    for (const RowCells &c : rows) {
        bareFit(c[0], p, 10);
        bareFit(c[1], p + 10, 28);
        bareFit(c[2], p + 38, 20);
        const qint16 region = static_cast<qint16>(bareNumber(c[4], sep));
        std::memcpy(p + 58, &region, sizeof region);
        bareFit(c[3], p + 60, 12);
        const double points = bareNumber(c[5], sep);
        std::memcpy(p + 72, &points, sizeof points);
        p += FICHE::kSize;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(out) != out.size())
        qFatal("cannot write %s", qPrintable(path));
    file.close();
}

// The decoded rows of each size, made once for the floors that start from
// the texts.
const std::vector<RowCells> &decodedRows(int n)
{
    static std::map<int, std::vector<RowCells>> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache.emplace(n, decodeAll(categoryPath(ensureCategory(n)), g_setup->sep)).first;
    return it->second;
}

// ---------------------------------------------------------------------------
// Benchmarks.

void BM_Open(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const int index = ensureCategory(n);
    for (auto _ : state) {
        saisie *w = openEntry(index);
        state.PauseTiming();
        if (w->current()->Rows() != n + 2)
            state.SkipWithError("wrong row count");
        closeEntry(w);
        state.ResumeTiming();
    }
}

void BM_FloorReadDecode(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const QString path = categoryPath(ensureCategory(n));
    for (auto _ : state)
        benchmark::DoNotOptimize(floorReadDecode(path, g_setup->sep));
}

// What a plain implementation would do: a QTableWidget filled cell by cell
// from the decoded file, shown and painted.
void BM_NaiveGrid(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const QString path = categoryPath(ensureCategory(n));
    const QStringList heads{QStringLiteral("Numéro fiche"), QStringLiteral("NOM et Prénom"),
                            QStringLiteral("Localité"), QStringLiteral("Pigeons"),
                            QStringLiteral("Région"), QStringLiteral("points")};
    for (auto _ : state) {
        const std::vector<RowCells> rows = decodeAll(path, g_setup->sep);
        auto *table = new QTableWidget;
        table->setColumnCount(6);
        table->setHorizontalHeaderLabels(heads);
        table->verticalHeader()->hide();
        table->setRowCount(static_cast<int>(rows.size()) + 1);
        for (size_t r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 6; ++c)
                table->setItem(static_cast<int>(r), c, new QTableWidgetItem(rows[r][static_cast<size_t>(c)]));
        g_setup->spy.paints = 0;
        table->showMaximized();
        waitForPaint();
        state.PauseTiming();
        delete table;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// A click on the head of a column, as the user does it, on the rows in file
// order; timed until the grid has been painted again.
void sortByClick(benchmark::State &state, int col)
{
    const int n = static_cast<int>(state.range(0));
    saisie *w = openEntry(ensureCategory(n));
    Grid *g = w->current();
    const std::vector<GridRow> original = g->gridModel()->dataRows();
    QHeaderView *h = g->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
    for (auto _ : state) {
        state.PauseTiming();
        g->gridModel()->setDataRows(original);
        QCoreApplication::processEvents();
        g_setup->spy.paints = 0;
        state.ResumeTiming();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        waitForPaint();
    }
    if (g->Col() != col)
        state.SkipWithError("the click did not reach the column");
    closeEntry(w);
}

void BM_SortPoints(benchmark::State &state) { sortByClick(state, 5); }
void BM_SortName(benchmark::State &state) { sortByClick(state, 1); }

// Stable sort of row indices on keys computed beforehand, in the order
// `less` gives.
template <typename Key, typename Less>
void timeStableSort(benchmark::State &state, const std::vector<Key> &keys, Less less)
{
    for (auto _ : state) {
        std::vector<int> order(keys.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return less(keys[size_t(a)], keys[size_t(b)]); });
        benchmark::DoNotOptimize(order.data());
    }
}

void BM_FloorSortPoints(benchmark::State &state)
{
    std::vector<double> keys;
    for (const RowCells &r : decodedRows(static_cast<int>(state.range(0))))
        keys.push_back(bareNumber(r[5], g_setup->sep));
    timeStableSort(state, keys, std::greater<double>());
}

// Names sort by the French collation: the floor sorts their collation keys.
void BM_FloorSortName(benchmark::State &state)
{
    std::vector<QCollatorSortKey> keys;
    for (const RowCells &r : decodedRows(static_cast<int>(state.range(0))))
        keys.push_back(frenchCollator().sortKey(r[1]));
    timeStableSort(state, keys, [](const QCollatorSortKey &a, const QCollatorSortKey &b) {
        return a.compare(b) < 0;
    });
}

// One pass reading the keys from the cell texts.
void BM_FloorKeysPoints(benchmark::State &state)
{
    const std::vector<RowCells> &rows = decodedRows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<double> keys(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            keys[i] = bareNumber(rows[i][5], g_setup->sep);
        benchmark::DoNotOptimize(keys.data());
    }
}

void BM_FloorKeysName(benchmark::State &state)
{
    const std::vector<RowCells> &rows = decodedRows(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            keys.push_back(frenchCollator().sortKey(rows[i][1]));
        benchmark::DoNotOptimize(keys.data());
        state.PauseTiming();
        keys = {};
        state.ResumeTiming();
    }
}

// "Menu" on the rows in file order: sort by points, store every row, close
// the window.
void BM_Menu(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        saisie *w = openEntry(freshMenuCategory(n));
        state.ResumeTiming();
        const bool stored = w->menuClick();
        state.PauseTiming();
        if (!stored)
            state.SkipWithError("Menu stored nothing");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// A keystroke: one character typed into a cell of the last row (and taken
// off again at the next one), from the key event to the grid painted again,
// with the journal of the open category on (as the program runs) or off.
void keystroke(benchmark::State &state, bool journalOn)
{
    const int n = static_cast<int>(state.range(0));
    saisie *w = openEntry(ensureCategory(n));
    if (!journalOn)
        w->category()->stopJournal();
    Grid *g = w->current();
    g->setRow(g->Rows() - 1);
    g->setCol(1);
    bool add = true;
    // The slowest keystroke too: a journal written now and then must not
    // make one keystroke miss a frame, whatever the mean says.
    qint64 slowestNs = 0;
    QElapsedTimer one;
    for (auto _ : state) {
        one.start();
        g_setup->spy.paints = 0;
        QKeyEvent press(QEvent::KeyPress, add ? Qt::Key_A : Qt::Key_Backspace, Qt::NoModifier,
                        add ? QStringLiteral("a") : QStringLiteral("\b"));
        QApplication::sendEvent(g, &press);
        waitForPaint();
        add = !add;
        slowestNs = std::max(slowestNs, one.nsecsElapsed());
    }
    state.counters["slowest_ms"] = double(slowestNs) / 1e6;
    // After the loop nothing is timed any more.
    if (journalOn) {
        state.counters["journal_writes"] = w->category()->journal()->writes();
        // The next run opens the same category: no journal to offer back.
        w->category()->journal()->discard();
    }
    closeEntry(w);
}
void BM_KeystrokeJournal(benchmark::State &state) { keystroke(state, true); }
void BM_KeystrokeBare(benchmark::State &state) { keystroke(state, false); }

// "Annuler" after a click on the head of the name column: the rows come
// back in the order they had (the file's), until the grid is painted
// again. The sort is made again before each one, untimed.
void BM_UndoSort(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    saisie *w = openEntry(ensureCategory(n));
    w->category()->stopJournal();
    Grid *g = w->current();
    std::vector<QString> before;
    for (const GridRow &r : g->gridModel()->dataRows())
        before.push_back(r.cell(Column::Numero));
    g->setCol(Column::Nom);
    for (auto _ : state) {
        state.PauseTiming();
        w->TRIER();
        QCoreApplication::processEvents();
        g_setup->spy.paints = 0;
        state.ResumeTiming();
        w->annuler->trigger();
        waitForPaint();
    }
    const std::vector<GridRow> &after = g->gridModel()->dataRows();
    bool same = after.size() == before.size();
    for (size_t i = 0; same && i < after.size(); ++i)
        same = after[i].cell(Column::Numero) == before[i];
    if (!same)
        state.SkipWithError("the undo did not bring the order back");
    closeEntry(w);
}

// The journal written at once: the rows copied, encoded and written durably
// (synced, renamed, the folder synced).
void BM_JournalWrite(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    Category c(categoryPath(ensureCategory(n)));
    QString error;
    if (!c.load(&error))
        qFatal("cannot load");
    c.startJournal(QStringLiteral("BENCH"));
    c.typeCharacter(1, Column::Nom, 'x'); // the rows now differ from the file
    for (auto _ : state)
        if (!c.journal()->flushNow(&error))
            state.SkipWithError("journal not written");
    c.journal()->discard();
}

// The storing part of "Menu" alone: the rows to records, then the file.
void BM_SaveRows(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const int index = freshMenuCategory(n);
    const std::vector<GridRow> rows =
        rowsFromCategoryBytes([&] {
            QFile f(categoryPath(index));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }(), g_setup->sep);
    const QString path = categoryPath(index);
    // A store of the same records writes nothing: every other iteration
    // changes one byte of the first card number, so each one writes.
    char flip = 1;
    for (auto _ : state) {
        QByteArray bytes;
        qsizetype bad = -1;
        QString error;
        if (!buildCategoryBytes(rows, &bytes, &bad))
            state.SkipWithError("not stored");
        bytes[0] = static_cast<char>(bytes[0] ^ flip);
        flip ^= 1;
        if (CategoryStore::instance().save(path, bytes, &error) != SaveResult::Stored)
            state.SkipWithError("not stored");
    }
}

void BM_FloorEncodeWrite(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<RowCells> &rows = decodedRows(n);
    const QString path = categoryPath(ensureCategory(n) + 8);
    for (auto _ : state)
        floorEncodeWrite(rows, path, g_setup->sep);
}

// "Impression" into a PDF: the sort by points, the page laid out from the
// grid and painted page after page.
class PdfTarget : public PrinterTarget {
public:
    QString path;
    std::unique_ptr<QPrinter> createPrinter() override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return printer;
    }
};

void BM_Print(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    PdfTarget target;
    target.path = QDir(g_setup->dir).filePath(QStringLiteral("classement.pdf"));
    PrinterTarget::setInstance(&target);
    saisie *w = openEntry(ensureCategory(n));
    Grid *g = w->current();
    const std::vector<GridRow> original = g->gridModel()->dataRows();
    for (auto _ : state) {
        state.PauseTiming();
        g->gridModel()->setDataRows(original);
        QFile::remove(target.path);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w->prinClick();
    }
    if (QFileInfo(target.path).size() < 1000)
        state.SkipWithError("no PDF");
    state.counters["pdf_kB"] = QFileInfo(target.path).size() / 1024.0;
    PrinterTarget::setInstance(nullptr);
    closeEntry(w);
}

// ---------------------------------------------------------------------------
// Summary of one run.


std::string ms(double s)
{
    char buf[32];
    if (s < 0)
        return "-";
    std::snprintf(buf, sizeof buf, s < 0.01 ? "%.3f" : s < 1 ? "%.2f" : "%.0f", s * 1000.0);
    return buf;
}

std::string ratio(double a, double b)
{
    char buf[32];
    if (a < 0 || b <= 0)
        return "-";
    std::snprintf(buf, sizeof buf, "%.2f", a / b);
    return buf;
}

std::string perRecord(double s, int n)
{
    char buf[32];
    if (s < 0)
        return "-";
    std::snprintf(buf, sizeof buf, "%.0f", s * 1e9 / n);
    return buf;
}

void printSummary(const SummaryReporter &rep)
{
    auto get = [&](const char *name, int n) { return rep.get(name, n); };
    std::printf("\nSummary (ms per operation, ns per record, ratios to the floors)\n\n");
    std::printf("| records | open ms | ns/rec | read+decode floor ms | open / floor | naive grid ms | naive / open |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int n : kSizes) {
        const double open = get("open", n), fl = get("floor_read_decode", n), naive = get("naive_grid", n);
        std::printf("| %d | %s | %s | %s | %s | %s | %s |\n", n, ms(open).c_str(), perRecord(open, n).c_str(),
                    ms(fl).c_str(), ratio(open, fl).c_str(), ms(naive).c_str(), ratio(naive, open).c_str());
    }
    std::printf("\n| records | sort points ms | ns/rec | floor: stable sort + key pass ms | sort / floor | sort name ms | name floor ms | name / floor |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int n : kSizes) {
        const double sp = get("sort_points", n);
        const double fp = get("floor_sort_points", n) + get("floor_keys_points", n);
        const double sn = get("sort_name", n);
        const double fn = get("floor_sort_name", n) + get("floor_keys_name", n);
        std::printf("| %d | %s | %s | %s | %s | %s | %s | %s |\n", n, ms(sp).c_str(), perRecord(sp, n).c_str(),
                    ms(fp).c_str(), ratio(sp, fp).c_str(), ms(sn).c_str(), ms(fn).c_str(), ratio(sn, fn).c_str());
    }
    std::printf("\n| records | Menu ms | ns/rec | of which store ms | encode+write floor ms | Menu / floor | store / floor |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
    for (int n : kSizes) {
        const double menu = get("menu", n), save = get("save_rows", n), fl = get("floor_encode_write", n);
        std::printf("| %d | %s | %s | %s | %s | %s | %s |\n", n, ms(menu).c_str(), perRecord(menu, n).c_str(),
                    ms(save).c_str(), ms(fl).c_str(), ratio(menu, fl).c_str(), ratio(save, fl).c_str());
    }

    std::printf("\n| records | Impression into a PDF ms | ns/rec |\n|---:|---:|---:|\n");
    for (int n : kSizes) {
        const double pr = get("print_pdf", n);
        std::printf("| %d | %s | %s |\n", n, ms(pr).c_str(), perRecord(pr, n).c_str());
    }

    std::printf("\nTargets\n");
    auto check = [](const char *what, bool met, const std::string &figure) {
        const bool ran = figure[0] != '-';
        std::printf("  %-58s %-12s %s\n", what, figure.c_str(), !ran ? "not run" : met ? "met" : "MISSED");
    };
    const int big = 100000, huge = 1000000;
    {
        const double r = get("open", big) / get("floor_read_decode", big);
        check("open 100,000 within 3x read+decode floor", r <= 3.0, ratio(get("open", big), get("floor_read_decode", big)) + "x");
        const double q = get("naive_grid", big) / get("open", big);
        check("open 100,000 at least 2.5x faster than naive grid", q >= 2.5, ratio(get("naive_grid", big), get("open", big)) + "x");
        check("open 10,000 faster than the naive grid", get("naive_grid", 10000) > get("open", 10000),
              ratio(get("naive_grid", 10000), get("open", 10000)) + "x");
        check("open 1,000,000 under 200 ms", get("open", 1000000) >= 0 && get("open", 1000000) < 0.2,
              ms(get("open", 1000000)) + " ms");
    }
    {
        const double fl = get("floor_sort_points", big) + get("floor_keys_points", big);
        check("sort 100,000 by points within 2x floor", get("sort_points", big) / fl <= 2.0,
              ratio(get("sort_points", big), fl) + "x");
    }
    check("Menu 100,000 within 3x encode+write floor",
          get("menu", big) / get("floor_encode_write", big) <= 3.0,
          ratio(get("menu", big), get("floor_encode_write", big)) + "x");
    check("store 100,000 (Menu without its sort) within 3x floor",
          get("save_rows", big) / get("floor_encode_write", big) <= 3.0,
          ratio(get("save_rows", big), get("floor_encode_write", big)) + "x");
    check("Impression of 10,000 entries into a PDF under 0.5 s",
          get("print_pdf", 10000) >= 0 && get("print_pdf", 10000) < 0.5, ms(get("print_pdf", 10000)) + " ms");
    for (const char *op : {"sort_points", "sort_name", "menu"}) {
        const double s = get(op, huge);
        const std::string what = std::string(op) + " 1,000,000 under 1 s";
        check(what.c_str(), s >= 0 && s < 1.0, ms(s) + " ms");
    }
    {
        const double slowest = rep.counter("keystroke_journal", huge, "slowest_ms");
        char figure[32];
        std::snprintf(figure, sizeof figure, slowest < 0 ? "-" : "%.1f ms", slowest);
        check("slowest keystroke at 1,000,000, journal and marks on, < 16 ms", slowest >= 0 && slowest < 16.0,
              figure);
    }
    check("undo of a sort by name at 1,000,000 rows under 0.2 s",
          get("undo_sort", huge) >= 0 && get("undo_sort", huge) < 0.2, ms(get("undo_sort", huge)) + " ms");
    std::fflush(stdout);
}

long peakKiB()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Opens one category of n records in a fresh process and prints the peak
// resident memory, before and after.
int peakOpen(int n)
{
    const int index = ensureCategory(n);
    const long before = peakKiB();
    saisie *w = openEntry(index);
    const long after = peakKiB();
    std::printf("peak memory opening %d records: %.1f MB (%.1f MB before opening; file %.1f MB)\n", n,
                after / 1024.0, before / 1024.0, QFileInfo(categoryPath(index)).size() / 1048576.0);
    closeEntry(w);
    return 0;
}

long residentKiB()
{
    return procStatusKiB("VmRSS:");
}

// Writes a category of n records whose owners are many (about 70,000
// spellings of name and locality over a million records, as in a large
// federation's category): the names of kSurnames and kFirstNames with a
// letter after them, the places of kPlaces.
void writeManyOwners(const QString &path, int n, unsigned seed)
{
    std::mt19937 rng(seed);
    writeRecords(path, n, [&](int i, FICHE &f) {
        f.NUMERO = fitText(QString::number(i + 1), FICHE::kNumeroWidth);
        f.NOM = fitText(pick(kSurnames, rng) + QLatin1Char(' ') + pick(kFirstNames, rng) + QLatin1Char(' ')
                            + QChar(u'A' + char16_t(rng() % 6)),
                        FICHE::kNomWidth);
        f.LOCALITE = fitText(pick(kPlaces, rng), FICHE::kLocaliteWidth);
        f.REGION = static_cast<qint16>(1 + rng() % 40);
        f.PIGEON = fitText(QStringLiteral("BE%1-%2").arg(15 + rng() % 10).arg(1000000 + i), FICHE::kPigeonWidth);
        f.POINTS = (rng() % 1600) / 4.0;
    });
}

// The program as it runs: its register of the year started by the Program
// (the year folder holding one category of n records and nothing else),
// the category opened, then the register built and the open rows indexed
// for the marks. Prints the resident memory at each step and the peak.
int peakRegister(int n)
{
    // Nothing is removed or written over: a folder holding other
    // categories, or another first one, is refused.
    for (int c = 1; c < 24; ++c) {
        if (QFile::exists(categoryPath(c)))
            qFatal("%s holds other categories: give --peak-register a --data-dir of its own",
                   qPrintable(g_setup->yearFolder));
    }
    const QString path = categoryPath(0);
    if (QFile::exists(path) && QFileInfo(path).size() != qint64(n) * FICHE::kSize)
        qFatal("%s holds another category: give --peak-register a --data-dir of its own", qPrintable(path));
    if (!QFile::exists(path))
        writeManyOwners(path, n, 4321u);
    QElapsedTimer t;
    t.start();
    // As a start: the register built while the start window waits for a
    // click (a few hundred milliseconds), then the category opened.
    g_setup->program->yearRegister()->refresh();
    g_setup->program->yearRegister()->waitForIdle();
    std::printf("  register built in %lld ms: resident %.1f MB, peak %.1f MB\n", (long long)t.elapsed(),
                residentKiB() / 1024.0, peakKiB() / 1024.0);
    const long before = residentKiB();
    t.start();
    std::atomic<bool> sampling{true};
    std::atomic<long> highest{0};
    std::atomic<qint64> highestAt{0};
    std::thread sampler([&] {
        while (sampling) {
            const long now = residentKiB();
            if (now > highest) {
                highest = now;
                highestAt = t.elapsed();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    saisie *w = openEntry(0);
    const qint64 opened = t.elapsed();
    const long afterOpen = residentKiB();
    // Built and indexed: the register's thread idle, the pool's tasks done
    // and their results taken.
    g_setup->program->yearRegister()->waitForIdle();
    std::printf("  register built at %lld ms\n", (long long)t.elapsed());
    QThreadPool::globalInstance()->waitForDone();
    std::printf("  rows read at %lld ms\n", (long long)t.elapsed());
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThreadPool::globalInstance()->waitForDone();
    }
    const qint64 ready = t.elapsed();
    sampling = false;
    sampler.join();
    std::printf("  highest resident seen %.1f MB at %lld ms\n", highest / 1024.0, (long long)highestAt.load());
    const RegisterSnapshotPtr snap = g_setup->program->yearRegister()->snapshot();
    std::printf("the program with a category of %d records open and its register built:\n"
                "  %zu owners, %zu rings in the register\n"
                "  resident %.1f MB before opening, %.1f MB once open (%lld ms), %.1f MB once all is ready "
                "(%lld ms)\n  peak %.1f MB\n",
                n, snap->owners.size(), snap->ringCount(), before / 1024.0, afterOpen / 1024.0, opened,
                residentKiB() / 1024.0, ready, peakKiB() / 1024.0);
    closeEntry(w);
    return 0;
}

// The offscreen platform warns about every window feature it lacks.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type == QtDebugMsg || msg.startsWith(QLatin1String("This plugin does not support"))
        || msg.startsWith(QLatin1String("QStandardPaths:")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(msg));
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quietMessages);
    // glibc moves its threshold for serving large blocks from fresh mappings
    // up to the largest block freed so far, so that the same benchmark runs
    // on new or on recycled memory depending on what ran before it. Fixed at
    // its initial value, every block over 128 KiB is new memory each time,
    // as at the first opening in a session: the figures are the cold ones
    // and do not depend on the order the benchmarks run in.
    // Not for the peak memory of the program as it runs, which leaves the
    // allocator as it is.
    bool asRun = false;
    for (int i = 1; i < argc; ++i)
        asRun = asRun || std::strncmp(argv[i], "--peak-register=", 16) == 0;
    if (asRun)
        platform::keepFreedMemory(); // as the program's main() does
    else
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    QTemporaryDir work;
    if (!work.isValid())
        qFatal("no temporary folder");
    // Journals and recovery files of the runs stay in the run's folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(work.filePath(QStringLiteral("data"))));
    // The register's cache of earlier years too.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(work.filePath(QStringLiteral("cache"))));
    // The offscreen platform with one full HD screen, the size of a usual
    // office screen, so that the grid shows all its columns.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString config = work.filePath(QStringLiteral("screen.json"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                       R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
            qFatal("cannot write the screen settings");
        f.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    }
    // Our own option, taken out before the benchmark library sees the rest.
    int peak = 0;
    int peakWithRegister = 0;
    QString dataDir;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--peak-open=", 12) == 0)
            peak = std::atoi(argv[i] + 12);
        else if (std::strncmp(argv[i], "--peak-register=", 16) == 0)
            peakWithRegister = std::atoi(argv[i] + 16);
        else if (std::strncmp(argv[i], "--data-dir=", 11) == 0)
            dataDir = QFile::decodeName(argv[i] + 11);
        else
            args.push_back(argv[i]);
    }
    int nargs = static_cast<int>(args.size());

    // A French user: points show with a decimal comma.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Belgium));
    QApplication app(nargs, args.data());
    QApplication::setQuitOnLastWindowClosed(false);

    Setup setup;
    g_setup = &setup;
    setup.dir = dataDir.isEmpty() ? work.path() : dataDir;
    if (!QDir().mkpath(setup.dir))
        qFatal("cannot create %s", qPrintable(setup.dir));
    setProgramFolderOverride(setup.dir);
    setProgramFolderWritableOverride(true);
    setup.sep = decimalSeparator(QLocale());
    setup.program = std::make_unique<Program>();
    setup.program->show();
    setup.yearFolder = QDir::currentPath();
    app.installEventFilter(&setup.spy);
    QCoreApplication::processEvents();

    if (peak > 0)
        return peakOpen(peak);
    if (peakWithRegister > 0)
        return peakRegister(peakWithRegister);

    benchmark::Initialize(&nargs, args.data());
    if (benchmark::ReportUnrecognizedArguments(nargs, args.data()))
        return 1;

    auto sizes = [](benchmark::internal::Benchmark *b, int upTo) {
        for (int n : kSizes)
            if (n <= upTo)
                b->Arg(n);
        b->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    const int all = 1000000;
    sizes(benchmark::RegisterBenchmark("floor_read_decode", BM_FloorReadDecode), all);
    sizes(benchmark::RegisterBenchmark("open", BM_Open), all);
    sizes(benchmark::RegisterBenchmark("naive_grid", BM_NaiveGrid), 100000);
    sizes(benchmark::RegisterBenchmark("floor_keys_points", BM_FloorKeysPoints), all);
    sizes(benchmark::RegisterBenchmark("floor_sort_points", BM_FloorSortPoints), all);
    sizes(benchmark::RegisterBenchmark("sort_points", BM_SortPoints), all);
    sizes(benchmark::RegisterBenchmark("floor_keys_name", BM_FloorKeysName), all);
    sizes(benchmark::RegisterBenchmark("floor_sort_name", BM_FloorSortName), all);
    sizes(benchmark::RegisterBenchmark("sort_name", BM_SortName), all);
    sizes(benchmark::RegisterBenchmark("floor_encode_write", BM_FloorEncodeWrite), all);
    sizes(benchmark::RegisterBenchmark("save_rows", BM_SaveRows), all);
    sizes(benchmark::RegisterBenchmark("menu", BM_Menu), all);
    sizes(benchmark::RegisterBenchmark("print_pdf", BM_Print), 100000);
    for (int n : {100000, 1000000}) {
        benchmark::RegisterBenchmark("keystroke_bare", BM_KeystrokeBare)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
        // The slowest keystroke of all repetitions, not their median.
        benchmark::RegisterBenchmark("keystroke_journal", BM_KeystrokeJournal)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(3.0)
            ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
    }
    sizes(benchmark::RegisterBenchmark("journal_write", BM_JournalWrite), all);
    for (int n : {100000, 1000000})
        benchmark::RegisterBenchmark("undo_sort", BM_UndoSort)->Arg(n)->Unit(benchmark::kMillisecond)->UseRealTime();

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
