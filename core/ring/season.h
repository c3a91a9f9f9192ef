#pragma once

#include <QString>

// The racing season whose birds a year's show judges: the reference of the
// age classes (jeunes carry that season's rings). It is the working year;
// a show held early in a year often judges the season before, which the
// year's show settings may name.
namespace rings {

// yearFolder: the working year's folder; workingYear: its year (0 when the
// working year is not a number: no season, no age check).
int seasonFor(const QString &yearFolder, int workingYear);

} // namespace rings
