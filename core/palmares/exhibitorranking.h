#pragma once

#include "core/palmares/palmaresdata.h"

#include <QList>
#include <QString>

// The exhibitors' ranking ("Classement des amateurs"): one line per owner
// across the categories. An owner is a name and a locality, blank-trimmed
// and recognised by its owner key (core/register/ownerkey.h), so that case
// and accents do not tell two owners apart ("Lefèvre" at "Liège" and
// "LEFEVRE" at "LIEGE" are one). The line shows the name and locality as
// first met (category order, then ranking order).
struct ExhibitorLine {
    int place = 0;         // equal totals share a place
    bool exAequo = false;  // another line has the same place
    QString name;
    QString locality;
    int entered = 0;       // published entries
    int placed = 0;        // entries with points above 0
    double total = 0.0;    // sum of the points as stored
    int bestPlace = 0;     // best place in a category's printout; 0: none
    int prizes = 0;        // entries among their category's prize winners
};

// Ordered by total points, highest first, then pigeons placed, most first,
// then by name and locality (collation); places are the rank of the total:
// 1, 1, 3 for totals 50, 50, 40. best > 0: the total is the sum of the
// owner's best pigeons, that many at most, over all categories (the
// show's "meilleurs"); 0: of all their pigeons.
QList<ExhibitorLine> rankExhibitors(const QList<PalmaresCategory> &categories, int best = 0);
// The same from a year's reading (palmaresreader.h), each entry's owner
// found through its spelling, whose owner key was made once.
QList<ExhibitorLine> rankExhibitors(const QList<PalmaresCategory> &categories,
                                    const QList<PalmaresSpelling> &spellings, int best = 0);

// The rule of the ranking for its heading: «sur les 3 meilleurs pigeons»,
// «sur le meilleur pigeon»; empty for all pigeons.
QString exhibitorRule(int best);

