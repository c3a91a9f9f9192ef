/*
 * Takes the working year as the season, turning negative years into 0.
 */
#include "core/ring/season.h"

namespace rings {

int seasonFor(const QString &yearFolder, int workingYear)
{
    Q_UNUSED(yearFolder);
    return workingYear > 0 ? workingYear : 0;
}

} // namespace rings
