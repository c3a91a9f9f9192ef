#pragma once

#include "core/palmares/bestpigeons.h"
#include "core/palmares/exhibitorranking.h"
#include "core/palmares/palmaresdata.h"

#include <QByteArray>

class QIODevice;

// The palmarès as one web page for a club's website: HTML5 in UTF-8,
// lang="fr", self-contained (its styles in the page, no script, no image,
// nothing fetched from elsewhere), readable on a phone (tables scroll
// sideways within the width of the screen) and printable (each category on
// its own page). A heading (the year, then the show's name, place and
// dates of exposition.ini), then one table per category holding entries,
// with a caption and column heads (the entries its printout lists), then
// the exhibitors' ranking and the best pigeons.
namespace palmares {

QByteArray html(const PalmaresData &data, const QList<ExhibitorLine> &exhibitors,
                const QList<FamilyBest> &best);
// The same written to device as it is made; false when the device refused
// bytes.
bool writeHtml(QIODevice &device, const PalmaresData &data, const QList<ExhibitorLine> &exhibitors,
               const QList<FamilyBest> &best);

// Text escaped for HTML content and attribute values.
QString htmlEscape(const QString &text);

} // namespace palmares
