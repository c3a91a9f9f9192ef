/*
 * Turns the entries of all the categories into one ranked line per exhibitor. Both rankExhibitors
 * overloads make a tally, find each entry's owner, count the entry in, then call lines() once at
 * the end. Owners are numbered by their position in one vector, and the hashes hold those numbers.
 * The second overload spares text lookups by remembering the owner of each spelling.
 */
#include "core/palmares/exhibitorranking.h"

#include "core/rows/sortkey.h"
#include "core/register/ownerkey.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

struct Owner {
    ExhibitorLine line;
    QCollatorSortKey key; // for the final tie break
    std::vector<double> points; // each pigeon's, when only the best count
};

// The owners of a year as their entries are counted in.
class ExhibitorTally {
public:
    explicit ExhibitorTally(int best) : m_best(best) {}

    // The owner of a name and locality, made when first met.
    int ownerOf(const QString &name, const QString &locality, const QString &primary)
    {
        // The first spelling met gives the name and locality shown; later spellings with the same
        // primary form only find its number.
        auto p = m_byPrimary.constFind(primary);
        if (p != m_byPrimary.cend())
            return *p;
        // The number is the index the owner is about to take. Numbers stay good when the vector
        // grows, where pointers or references would not.
        const int id = int(m_owners.size());
        Owner o{ExhibitorLine{}, m_collator.sortKey(name + QLatin1Char('\n') + locality), {}};
        o.line.name = name;
        o.line.locality = locality;
        m_owners.push_back(std::move(o));
        m_byPrimary.insert(primary, id);
        return id;
    }

    // The owner of an entry found by its exact texts first (cheap), then by
    // their primary forms: a year holds many entries for few owners.
    int ownerOf(const PalmaresEntry &e)
    {
        const QString &name = e.cells[Column::Nom];
        const QString &locality = e.cells[Column::Localite];
        const std::pair<QString, QString> exact(name, locality);
        auto it = m_byExact.constFind(exact);
        if (it != m_byExact.cend())
            return *it;
        // Two spellings of one owner each get an entry in m_byExact, both leading to the same
        // number, so the primary form is worked out once per spelling.
        const int id = ownerOf(name, locality, ownerkey::key(name, locality));
        m_byExact.insert(exact, id);
        return id;
    }

    void count(int id, const PalmaresEntry &e)
    {
        Owner &owner = m_owners[size_t(id)];
        ExhibitorLine &line = owner.line;
        ++line.entered;
        if (e.points > 0.0)
            ++line.placed;
        if (e.prize)
            ++line.prizes;
        // A NaN or infinite value would spoil the total and the order of the sorts; such an entry
        // still counts as entered.
        if (std::isfinite(e.points)) {
            // The best points are known only after the last entry, so they are kept until lines();
            // with no limit a running sum is enough.
            if (m_best > 0)
                owner.points.push_back(e.points);
            else
                line.total += e.points;
        }
        // A bestPlace of 0 means none yet, so the first real place always replaces it.
        if (e.place > 0 && (line.bestPlace == 0 || e.place < line.bestPlace))
            line.bestPlace = e.place;
    }

    QList<ExhibitorLine> lines();

private:
    int m_best = 0;
    const QCollator &m_collator = frenchCollator();
    std::vector<Owner> m_owners;
    QHash<std::pair<QString, QString>, int> m_byExact; // name, locality -> owner
    QHash<QString, int> m_byPrimary;                   // primary forms -> owner
};

// Call it once, after the last count(): sorting moves the owners, so the numbers in the hashes no
// longer match, and the kept points are emptied.
QList<ExhibitorLine> ExhibitorTally::lines()
{
    std::vector<Owner> &owners = m_owners;
    if (m_best > 0) {
        for (Owner &o : owners) {
            // An owner with fewer pigeons than the limit has them all summed. With a limit of 3,
            // points 10, 40, 20 and 30 give 90.
            const size_t n = std::min(o.points.size(), size_t(m_best));
            std::partial_sort(o.points.begin(), o.points.begin() + std::ptrdiff_t(n), o.points.end(),
                              std::greater<double>());
            double total = 0.0;
            for (size_t i = 0; i < n; ++i)
                total += o.points[i];
            o.line.total = total;
            o.points = {};
        }
    }
    std::stable_sort(owners.begin(), owners.end(), [](const Owner &a, const Owner &b) {
        if (a.line.total != b.line.total)
            return a.line.total > b.line.total;
        if (a.line.placed != b.line.placed)
            return a.line.placed > b.line.placed;
        return a.key.compare(b.key) < 0;
    });

    QList<ExhibitorLine> lines;
    lines.reserve(qsizetype(owners.size()));
    for (size_t i = 0; i < owners.size(); ++i) {
        ExhibitorLine line = owners[i].line;
        // Only the total decides a shared place; the placed count and the name merely order the
        // lines within it. Totals 50, 40, 40, 30 give places 1, 2, 2, 4.
        line.place = (i > 0 && owners[i - 1].line.total == line.total) ? lines.last().place
                                                                         : int(i + 1);
        lines.append(line);
    }
    // A second pass, because the first line of a tie is known as such only once the next line has
    // its place.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        lines[i].exAequo = (i > 0 && lines[i - 1].place == lines[i].place)
            || (i + 1 < lines.size() && lines[i + 1].place == lines[i].place);
    }
    return lines;
}

} // namespace

QList<ExhibitorLine> rankExhibitors(const QList<PalmaresCategory> &categories, int best)
{
    ExhibitorTally ranking(best);
    for (const PalmaresCategory &cat : categories) {
        for (const PalmaresEntry &e : cat.entries)
            ranking.count(ranking.ownerOf(e), e);
    }
    return ranking.lines();
}

QList<ExhibitorLine> rankExhibitors(const QList<PalmaresCategory> &categories,
                                    const QList<PalmaresSpelling> &spellings, int best)
{
    ExhibitorTally ranking(best);
    // Indexed by spelling number; -1 marks a spelling whose owner has not been looked up yet.
    std::vector<int> ownerOfSpelling(size_t(spellings.size()), -1);
    for (const PalmaresCategory &cat : categories) {
        for (const PalmaresEntry &e : cat.entries) {
            int id;
            if (e.spelling >= 0 && e.spelling < spellings.size()) {
                int &known = ownerOfSpelling[size_t(e.spelling)];
                if (known < 0) {
                    const PalmaresSpelling &s = spellings.at(e.spelling);
                    // The spelling's key shares m_byPrimary with the keys made by ownerkey::key,
                    // so both must have the same form for an owner reached both ways to stay one.
                    known = ranking.ownerOf(s.name, s.locality, s.key);
                }
                id = known;
            } else {
                // An entry without a valid spelling number is found by its own texts.
                id = ranking.ownerOf(e);
            }
            ranking.count(id, e);
        }
    }
    return ranking.lines();
}

QString exhibitorRule(int best)
{
    // Empty when every pigeon counts, as there is no limit to state.
    if (best <= 0)
        return QString();
    if (best == 1)
        return QStringLiteral("sur le meilleur pigeon");
    return QStringLiteral("sur les %1 meilleurs pigeons").arg(best);
}
