#pragma once

#include "core/palmares/palmaresdata.h"

// The prize winners of each category: the given percentage of its ranked
// entries (those its printout lists with points above 0), rounded up, and
// every entry with as many points as the last one taken: ties at the cut
// all get the prize. An entry without points never does.
namespace palmares {

// How many entries of ranked a percentage takes before ties: ranked ×
// percent / 100 rounded up (25 % of 9 entries: 3).
int prizeCut(int ranked, int percent);

// Marks the prize winners of a category (PalmaresEntry::prize); returns
// how many. A percentage of 0 marks none.
int markPrizes(PalmaresCategory &category, int percent);

} // namespace palmares
