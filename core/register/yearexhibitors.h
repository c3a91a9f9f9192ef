#pragma once

#include "core/data/categorynames.h"
#include "core/register/spellinggroups.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class RegisterOverlay;

// One exhibitor of a year: an owner as the palmarès counts one (ownerkey:
// name and locality, case and accents aside) with its entries.
struct YearExhibitor {
    QString key;      // ownerkey::key
    QString name;     // the spelling typed most often (of equal counts, the first in text order)
    QString locality;
    std::array<int, categories::kCount> perCategory{};
    int total = 0;

    // The categories with entries, in category order, each with its count:
    // "Vieux mâles (3), Jeunes (2)".
    QString categoriesText() const;
};

// What the "Exposants" window shows of a year: first the groups of near
// spellings (nearSpellingGroups), then every exhibitor.
struct YearExhibitors {
    std::vector<SpellingGroup> groups;     // most entries first
    std::vector<YearExhibitor> exhibitors; // by name, then locality, case and accents aside
    int entries = 0;                        // every exhibitor's
    // French lines naming the category files that could not be read (the
    // others are counted).
    QStringList unreadable;
};

// Reads the 24 category files of yearFolder, read only (no lock, no write:
// a category open elsewhere counts as last stored). An entry is a record
// with a name or a locality. The rows of the category open in this
// program's entry window, when given, count instead of its file.
YearExhibitors readYearExhibitors(const QString &yearFolder, const RegisterOverlay *open = nullptr);
