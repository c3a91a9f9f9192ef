#include "core/palmares/exhibitorranking.h"

#include "core/rows/sortkey.h"
#include "core/register/ownerkey.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Owner {
    ExhibitorLine line;
    QCollatorSortKey key; // for the final tie break
};

} // namespace

QList<ExhibitorLine> rankExhibitors(const QList<PalmaresCategory> &categories)
{
    // Exact texts first (cheap), then their primary forms: a year holds
    // many entries for few owners.
    QHash<QString, int> byExact;   // name + '\n' + locality -> owner
    QHash<QString, int> byPrimary; // primary forms -> owner
    std::vector<Owner> owners;
    const QCollator &collator = frenchCollator();
    for (const PalmaresCategory &cat : categories) {
        for (const PalmaresEntry &e : cat.entries) {
            const QString &name = e.cells[Column::Nom];
            const QString &locality = e.cells[Column::Localite];
            const QString exact = name + QLatin1Char('\n') + locality;
            int id;
            auto it = byExact.constFind(exact);
            if (it != byExact.cend()) {
                id = *it;
            } else {
                const QString primary = ownerkey::key(name, locality);
                auto p = byPrimary.constFind(primary);
                if (p != byPrimary.cend()) {
                    id = *p;
                } else {
                    id = int(owners.size());
                    Owner o{ExhibitorLine{}, collator.sortKey(exact)};
                    o.line.name = name;
                    o.line.locality = locality;
                    owners.push_back(std::move(o));
                    byPrimary.insert(primary, id);
                }
                byExact.insert(exact, id);
            }
            ExhibitorLine &line = owners[id].line;
            ++line.entered;
            if (e.points > 0.0)
                ++line.placed;
            if (std::isfinite(e.points))
                line.total += e.points;
            if (e.place > 0 && (line.bestPlace == 0 || e.place < line.bestPlace))
                line.bestPlace = e.place;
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
        line.place = (i > 0 && owners[i - 1].line.total == line.total) ? lines.last().place
                                                                         : int(i + 1);
        lines.append(line);
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        lines[i].exAequo = (i > 0 && lines[i - 1].place == lines[i].place)
            || (i + 1 < lines.size() && lines[i + 1].place == lines[i].place);
    }
    return lines;
}
