#include "core/palmares/prizes.h"

namespace palmares {

int prizeCut(int ranked, int percent)
{
    if (ranked <= 0 || percent <= 0)
        return 0;
    const qint64 product = qint64(ranked) * qMin(percent, 100);
    return int((product + 99) / 100);
}

int markPrizes(PalmaresCategory &category, int percent)
{
    int ranked = 0;
    for (PalmaresEntry &e : category.entries) {
        e.prize = false;
        if (e.place > 0 && e.points > 0.0)
            ++ranked;
    }
    const int cut = prizeCut(ranked, percent);
    if (cut == 0)
        return 0;
    // The entries are in ranking order, the ranked ones first: the cut's
    // points are those of the last entry it takes.
    double last = 0.0;
    int taken = 0;
    int marked = 0;
    for (PalmaresEntry &e : category.entries) {
        if (e.place == 0 || !(e.points > 0.0))
            continue;
        if (taken < cut) {
            last = e.points;
            ++taken;
        } else if (e.points != last) {
            break;
        }
        e.prize = true;
        ++marked;
    }
    return marked;
}

} // namespace palmares
