#pragma once

#include "core/print/pagelayout.h"
#include "core/show/showentries.h"

#include <QList>
#include <QString>
#include <QStringList>

// The catalogue of a show as page data (pagelayout.h), painted by the
// printout's page code: one section per category holding entries, then the
// list of exhibitors; each section starts a new page.
//
// A category's section: its caption as title, the show's name and its place
// and dates when exposition.ini gives them, "Catalogue <year>" and its
// number of entries, the heads, then one row per entry in card-number
// order: card number, name, locality, ring (no points). The list of
// exhibitors: one row per owner (name and locality, compared as the
// palmarès compares owners: ownerkey::key), sorted by the French collation, with
// one line per category of theirs: "<category> : 3, 7, 12".
struct CatalogueSection {
    int category = -1; // its category index; -1: the list of exhibitors
    QList<PageLine> lines;
};

struct CatalogueExhibitor {
    QString name;
    QString locality;
    QStringList cards; // "<category> : 3, 7", category order
};

namespace show {

// Columns of a category's rows, millimetres from the printable area's left.
constexpr double kCatCardMm = 0.0;
constexpr double kCatNameMm = 24.0;
constexpr double kCatLocalityMm = 92.0;
constexpr double kCatRingMm = 146.0;
constexpr double kCatEndMm = 188.0;
// Columns of the list of exhibitors.
constexpr double kExhNameMm = 0.0;
constexpr double kExhLocalityMm = 62.0;
constexpr double kExhCardsMm = 108.0;

QList<CatalogueExhibitor> catalogueExhibitors(const ShowEntries &entries);
QList<CatalogueSection> catalogueSections(const ShowEntries &entries);

} // namespace show
