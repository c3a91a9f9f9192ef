/*
 * For each family, walks all categories once and keeps the entries that lead so far, so that a
 * higher score throws out the earlier leaders and an equal one joins them.
 */
#include "core/palmares/bestpigeons.h"

#include "core/data/categorynames.h"

#include <cmath>

QList<FamilyBest> bestPigeons(const QList<PalmaresCategory> &categories)
{
    QList<FamilyBest> result;
    for (const QString &family : categories::families()) {
        FamilyBest best;
        best.family = family;
        for (const PalmaresCategory &cat : categories) {
            if (categories::family(cat.index) != family)
                continue;
            for (const PalmaresEntry &e : cat.entries) {
                if (!(e.points > 0.0) || !std::isfinite(e.points))
                    continue;
                // Scores of 40, 50 and 50 leave two pigeons: the first 50 empties the list, the
                // second finds its score equal and is added.
                if (best.pigeons.isEmpty() || e.points > best.points) {
                    best.pigeons.clear();
                    best.points = e.points;
                }
                if (e.points == best.points)
                    best.pigeons.append({cat.index, cat.name, e});
            }
        }
        result.append(best);
    }
    return result;
}
