#pragma once

#include "core/palmares/bestpigeons.h"
#include "core/palmares/exhibitorranking.h"
#include "core/palmares/palmaresdata.h"

#include <QList>
#include <QString>

class QIODevice;

// The palmarès as a PDF, A4 portrait, every text in a bold fixed-pitch font
// of the printout's character width (Courier Bold, or the printout's own
// font when painted: see PdfWay):
//   - a first page: "PALMARÈS <year>", the show's name, place and dates
//     (exposition.ini), the meaning of the prize mark, each category holding entries with
//     its number of entries, of ranked entries and the page it starts on,
//     then the pages of the summaries;
//   - each such category's ranking, from a new page, laid out exactly as
//     "Impression" lays it out (the same page data: positions, fonts,
//     continuation lines, the stop at the first entry without points), the
//     prize winners' ranks followed by a '*';
//   - the exhibitors' ranking, the best pigeons and "À vérifier", each from
//     a new page.
namespace palmares {

// The margins of the pages, in points (the PDF writer keeps whole points):
// left, top, right, bottom. Positions on a page count from the top left of
// the area inside them.
constexpr double kMarginLeftPt = 28;
constexpr double kMarginTopPt = 34;
constexpr double kMarginRightPt = 28;
constexpr double kMarginBottomPt = 34;

// The lines of the summary sections (exposed for tests).
// best: the show's "meilleurs" (the rule under the title); prizes: a
// column of the prizes won.
QList<PageLine> exhibitorLines(const QString &year, const QList<ExhibitorLine> &exhibitors,
                               int best = 0, bool prizes = false);
// The first page's heading: "PALMARÈS <year>", then the show's name, its
// place and dates, and the prize mark's meaning when prizes are marked.
QList<PageLine> headingLines(const PalmaresData &data);
QList<PageLine> bestPigeonLines(const QString &year, const QList<FamilyBest> &best);
QList<PageLine> checkLines(const PalmaresData &data);

// How the pages are made: written directly as PDF text in the standard
// Courier Bold (see textpdf.h), or painted by Qt's PDF writer with the
// printout's font. Both give the same page data; the direct way is much
// faster, and falls back to painting when a text holds a character outside
// Windows-1252 (a year or a holder's name typed elsewhere).
enum class PdfWay { Direct, Painter };

// Writes the whole document into device, which must be open for writing.
// Returns false when the PDF could not be made.
bool writePdf(QIODevice &device, const PalmaresData &data, const QList<ExhibitorLine> &exhibitors,
              const QList<FamilyBest> &best, PdfWay way = PdfWay::Direct);

} // namespace palmares
