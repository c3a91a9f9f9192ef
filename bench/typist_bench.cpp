// A typist entering a show, key by key, with and without the completion
// offered from the year's register.
//
//   mervandes_bench_typist
//
// A show of 300 entries from 60 exhibitors over 6 categories is made up
// once (50 of the exhibitors were there last year, whose folder is beside
// this year's; a third of the pigeons are old birds of theirs). The typist
// enters it twice, category after category, through the same core path as
// the entry window's keys: the open Category's commands for every
// character, Enter walking to the next cell, and, while typing the name,
// the locality and the pigeon, the lines RegisterTypingHelp offers; a
// category is stored ("Menu") and the register built again before the next
// one, as the program does.
//
//   without completion  every character of every cell, and Enter after it;
//   with completion     the same, but as soon as the line wanted is offered
//                       the typist takes it: Down as many times as its
//                       place in the list, then Enter (a name line fills
//                       the name and the locality and goes on to the
//                       pigeon, a pigeon line goes on to the region).
//
// Both runs must store the same category files byte for byte (the
// completions wrote what the typist would have typed). It prints the keys
// pressed each way, the saving (goal: at least 35 % fewer keys with
// completion) and the time the completion queries took.

#include "core/category/category.h"
#include "core/data/categoryfile.h"
#include "core/data/fiche.h"
#include "core/register/registerbuilder.h"
#include "core/register/registertypinghelp.h"
#include "core/text/cp1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kCategories = 6;
constexpr int kEntries = 300;
constexpr int kExhibitors = 60;
constexpr int kReturning = 50; // exhibitors of last year too
const QString kLastYear = QStringLiteral("2025");
const QString kYear = QStringLiteral("2026");

const char *const kSurnames[] = {
    "Lefèvre", "Dubois", "Müller", "Gérard", "Hélin", "Lambert", "Noël", "Mathieu", "François", "Dupont",
    "Lemaître", "Renard", "Beaumont", "Verhaegen", "Peeters", "Janssens", "Desmet", "Thiry", "Collignon",
    "Bréda", "Piérard", "Hubert", "Leclercq", "Wéry", "Crèvecœur", "Delcourt", "Ghislain", "Stévens",
    "Martin", "Lejeune", "Simon", "Laurent", "Michel", "Dumont", "Denis", "Jacobs"};
const char *const kFirstNames[] = {"Émile", "Hélène", "José", "Jérôme", "André", "Françoise", "Zoé",
                                   "Léon",  "Marcel", "René", "Gaëtan", "Paul",   "Pauline",   "Jean"};
const char *const kPlaces[] = {"Liège",    "Namur",   "Mons",          "Tournai",   "Charleroi",
                               "Verviers", "Huy",     "Ciney",         "Dinant",    "Arlon",
                               "Wavre",    "Fléron",  "Écaussinnes",   "Châtelet",  "Jodoigne",
                               "Hannut",   "Aubel",   "Saint-Ghislain", "Sambreville", "Thuin"};

struct Exhibitor {
    QString name;
    QString locality;
    int region = 0;
    std::vector<QString> loft; // last year's rings
};

using Cells = std::array<QString, 6>; // in grid column order

struct Show {
    std::vector<Exhibitor> exhibitors;
    // Per category: last year's rows and this year's entries, in typing order.
    std::array<std::vector<Cells>, kCategories> lastYear;
    std::array<std::vector<Cells>, kCategories> thisYear;
};

QString points(std::mt19937 &rng)
{
    const int quarters = int(rng() % 1600);
    QString text = QString::number(quarters / 4);
    if (quarters % 4 != 0)
        text += QLatin1Char(',') + QString::fromLatin1(quarters % 4 == 2 ? "5" : quarters % 4 == 1 ? "25" : "75");
    return text;
}

Show makeShow()
{
    std::mt19937 rng(20260601u);
    Show show;
    std::vector<std::pair<int, int>> names;
    while (int(show.exhibitors.size()) < kExhibitors) {
        const std::pair<int, int> n{int(rng() % std::size(kSurnames)), int(rng() % std::size(kFirstNames))};
        if (std::find(names.begin(), names.end(), n) != names.end())
            continue;
        names.push_back(n);
        Exhibitor e;
        e.name = QString::fromUtf8(kSurnames[n.first]) + QLatin1Char(' ') + QString::fromUtf8(kFirstNames[n.second]);
        e.locality = QString::fromUtf8(kPlaces[rng() % std::size(kPlaces)]);
        e.region = 1 + int(rng() % 40);
        show.exhibitors.push_back(e);
    }
    // Some exhibitors bring many birds, most a few.
    std::vector<double> weights;
    for (int i = 0; i < kExhibitors; ++i)
        weights.push_back(i % 7 == 0 ? 4.0 : i % 3 == 0 ? 2.0 : 1.0);
    std::discrete_distribution<int> returning(weights.begin(), weights.begin() + kReturning);
    std::discrete_distribution<int> anyone(weights.begin(), weights.end());

    int serial = 4100000;
    const auto newRing = [&serial](const char *prefix) {
        return QString::fromLatin1(prefix) + QString::number(++serial);
    };
    const auto cells = [&rng](const Exhibitor &e, int card, const QString &ring) {
        return Cells{QString::number(card), e.name, e.locality, ring, QString::number(e.region), points(rng)};
    };
    for (int c = 0; c < kCategories; ++c) {
        for (int i = 0; i < kEntries / kCategories; ++i) {
            Exhibitor &e = show.exhibitors[size_t(returning(rng))];
            const QString ring = newRing(rng() % 2 ? "BE24-" : "BE25-");
            e.loft.push_back(ring);
            show.lastYear[size_t(c)].push_back(cells(e, i + 1, ring));
        }
    }
    // This year: a third of the birds of returning exhibitors are old ones,
    // each entered once.
    std::vector<std::vector<QString>> unused;
    for (const Exhibitor &e : show.exhibitors)
        unused.push_back(e.loft);
    for (int c = 0; c < kCategories; ++c) {
        for (int i = 0; i < kEntries / kCategories; ++i) {
            const int who = anyone(rng);
            std::vector<QString> &old = unused[size_t(who)];
            QString ring;
            if (!old.empty() && rng() % 3 == 0) {
                const size_t k = rng() % old.size();
                ring = old[k];
                old.erase(old.begin() + qsizetype(k));
            } else {
                ring = newRing("BE26-");
            }
            show.thisYear[size_t(c)].push_back(cells(show.exhibitors[size_t(who)], i + 1, ring));
        }
    }
    return show;
}

// Stores a category as "Menu" does: ranked, then written.
void store(Category &category)
{
    category.rank();
    QByteArray records;
    int bad = 0;
    QString error;
    if (!category.recordsToStore(&records, &bad) || category.store(records, &error) == SaveResult::Failed)
        qFatal("cannot store %s: %s", qPrintable(category.path()), qPrintable(error));
}

void writeLastYear(const Show &show, const QString &folder)
{
    QDir().mkpath(folder);
    for (int c = 0; c < kCategories; ++c) {
        Category category(QDir(folder).filePath(categoryfile::fileName(c)));
        QString error;
        if (!category.load(&error))
            qFatal("%s", qPrintable(error));
        const std::vector<Cells> &rows = show.lastYear[size_t(c)];
        category.growRows(int(rows.size()) + 2);
        for (int r = 0; r < int(rows.size()); ++r) {
            QList<std::pair<int, QString>> set;
            for (int col = 0; col < 6; ++col)
                set.append({col, rows[size_t(r)][size_t(col)]});
            category.setCells(r + 1, set);
        }
        store(category);
    }
}

struct Count {
    long keys = 0;
    long characters = 0;
    long enters = 0;
    long downs = 0;
    int names = 0;      // name lines taken
    int localities = 0; // locality lines taken
    int rings = 0;      // pigeon lines taken
    long queries = 0;
    qint64 queryNs = 0;
    qint64 slowestQueryNs = 0;
};

// The entry window's keys over one open category, as saisie's handlers do
// them, and a typist who knows the entries to type.
class Typist {
public:
    Typist(Category &category, const TypingHelp *help, Count &count)
        : m_category(category)
        , m_help(help)
        , m_count(count)
    {
    }

    void enter(const Cells &entry)
    {
        const int row = m_row;
        while (m_row == row) {
            const int col = m_col;
            bool taken = false;
            for (QChar ch : entry[size_t(col)]) {
                press(ch);
                if ((taken = takeWanted(entry)))
                    break;
            }
            if (!taken)
                pressEnter();
        }
    }

private:
    void press(QChar ch)
    {
        ++m_count.keys;
        ++m_count.characters;
        const int code = cp1252::code(ch.unicode());
        if (code < 0 || !m_category.typeCharacter(m_row, m_col, static_cast<unsigned char>(code)))
            qFatal("a character was refused");
        offer();
    }

    void offer()
    {
        m_lines.clear();
        if (!m_help || (m_col != Column::Nom && m_col != Column::Localite && m_col != Column::Pigeon))
            return;
        QElapsedTimer t;
        t.start();
        m_lines = m_help->complete(m_category.rows(), m_row, m_col);
        const qint64 ns = t.nsecsElapsed();
        ++m_count.queries;
        m_count.queryNs += ns;
        m_count.slowestQueryNs = std::max(m_count.slowestQueryNs, ns);
    }

    // Enter with no line chosen: the list goes, the cursor walks on (to the
    // first cell of the next row after the last column).
    void pressEnter()
    {
        ++m_count.keys;
        ++m_count.enters;
        m_lines.clear();
        if (m_col < Column::Points) {
            ++m_col;
        } else {
            m_category.growRows(m_row + 3);
            ++m_row;
            m_col = 0;
        }
    }

    // The line that writes exactly the entry's cells, when offered: Down to
    // it, Enter.
    bool takeWanted(const Cells &entry)
    {
        for (int i = 0; i < int(m_lines.size()); ++i) {
            const Completion &line = m_lines[i];
            const bool wanted = std::all_of(line.cells.begin(), line.cells.end(), [&](const auto &cell) {
                return entry[size_t(cell.first)] == cell.second;
            });
            if (!wanted)
                continue;
            m_count.downs += i + 1;
            m_count.enters += 1;
            m_count.keys += i + 2;
            const int col = m_col;
            m_category.setCells(m_row, line.cells);
            m_col = line.nextColumn;
            m_lines.clear();
            (col == Column::Nom ? m_count.names : col == Column::Localite ? m_count.localities : m_count.rings)++;
            return true;
        }
        return false;
    }

    Category &m_category;
    const TypingHelp *m_help;
    Count &m_count;
    QList<Completion> m_lines;
    int m_row = 1;
    int m_col = 0;
};

// Types this year's show into folder, category after category, and returns
// the keys; withHelp: with the register's completion.
Count typeShow(const Show &show, const QString &folder, bool withHelp)
{
    QDir().mkpath(folder);
    Count count;
    RegisterBuilder builder;
    RegisterSnapshotPtr snapshot = builder.build(kYear, folder);
    for (int c = 0; c < kCategories; ++c) {
        Category category(QDir(folder).filePath(categoryfile::fileName(c)));
        QString error;
        if (!category.load(&error))
            qFatal("%s", qPrintable(error));
        const RegisterTypingHelp help([&snapshot] { return snapshot; }, c);
        Typist typist(category, withHelp ? &help : nullptr, count);
        for (const Cells &entry : show.thisYear[size_t(c)])
            typist.enter(entry);
        store(category);
        snapshot = builder.build(kYear, folder); // after "Menu", the register follows
    }
    return count;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

void print(const char *what, const Count &c)
{
    std::printf("  %-20s %6ld keys  (%.1f an entry: %ld characters, %ld Enter, %ld Down)\n", what, c.keys,
                double(c.keys) / kEntries, c.characters, c.enters, c.downs);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Belgium));
    QTemporaryDir work;
    if (!work.isValid())
        qFatal("no temporary folder");
    const Show show = makeShow();
    const QDir plain(work.filePath(QStringLiteral("sans")));
    const QDir helped(work.filePath(QStringLiteral("avec")));
    writeLastYear(show, plain.filePath(kLastYear));
    writeLastYear(show, helped.filePath(kLastYear));

    const Count without = typeShow(show, plain.filePath(kYear), false);
    const Count with = typeShow(show, helped.filePath(kYear), true);

    for (int c = 0; c < kCategories; ++c) {
        const QString name = categoryfile::fileName(c);
        if (fileBytes(QDir(plain.filePath(kYear)).filePath(name)) != fileBytes(QDir(helped.filePath(kYear)).filePath(name)))
            qFatal("the two runs stored different files (%s)", qPrintable(name));
    }
    int typedNew = 0;
    for (const auto &rows : show.thisYear)
        typedNew += int(rows.size());

    std::printf("A show of %d entries, %d exhibitors (%d of last year), %d categories; the same files stored both "
                "ways\n",
                typedNew, kExhibitors, kReturning, kCategories);
    print("without completion", without);
    print("with completion", with);
    std::printf("  lines taken: %d names, %d localities, %d pigeons; %ld completion queries, %.3f ms on average, "
                "%.3f ms the slowest\n",
                with.names, with.localities, with.rings, with.queries,
                with.queries ? double(with.queryNs) / double(with.queries) / 1e6 : 0.0,
                double(with.slowestQueryNs) / 1e6);
    const double saving = 1.0 - double(with.keys) / double(without.keys);
    std::printf("\nTarget\n  at least 35 %% fewer keys with completion   %.1f %% fewer   %s\n", saving * 100,
                saving >= 0.35 ? "met" : "MISSED");
    return 0;
}
