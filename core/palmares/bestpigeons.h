#pragma once

#include "core/palmares/palmaresdata.h"

#include <QList>
#include <QString>

// The best pigeons: the categories form four families by the first word of
// their names (OLYMPIQUE, SPORT, ALAIRE, BEAUTE); a family's best pigeon is
// its entry with the most points as stored, all of them when several have
// that many. A family without an entry above 0 points has none.
struct BestPigeon {
    int category = 0;
    QString categoryName;
    PalmaresEntry entry; // its place is its place in the category
};

struct FamilyBest {
    QString family;
    double points = 0.0;
    QList<BestPigeon> pigeons; // category order, then ranking order; empty: none
};

// One line per family, in the order OLYMPIQUE, SPORT, ALAIRE, BEAUTE.
QList<FamilyBest> bestPigeons(const QList<PalmaresCategory> &categories);
