#pragma once

#include "core/show/cataloguelayout.h"
#include "core/show/sheetpage.h"

#include <QList>
#include <QString>

class QIODevice;

// The documents made before the show as PDF, A4 portrait, painted by the
// printout's page code (pagepainter.h) in its fixed-pitch bold font.
namespace show {

// The catalogue's margins, in points, as the palmarès's: left, top, right,
// bottom.
constexpr double kCatalogueMarginLeftPt = 28;
constexpr double kCatalogueMarginTopPt = 34;
constexpr double kCatalogueMarginRightPt = 28;
constexpr double kCatalogueMarginBottomPt = 34;

// Each section from a new page. device must be open for writing; false
// when the PDF could not be painted.
bool writeSectionsPdf(QIODevice &device, const QString &title,
                      const QList<CatalogueSection> &sections);

// One PDF page per sheet page, with no margin: positions count from the
// paper's top left corner. Rules and box edges are 0.2 mm wide.
bool writeSheetsPdf(QIODevice &device, const QString &title, const QList<SheetPage> &pages);

} // namespace show
