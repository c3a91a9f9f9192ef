#pragma once

#include "core/data/fiche.h"
#include "core/year/showsettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The entries of a year as the documents made before the show list them:
// each category holding entries with its entries in card-number order. Read
// from the year's category files exactly as the palmarès reads them
// (palmaresreader.h): only read, never locked; a record without card
// number is not listed.
struct ShowEntry {
    RowCells cells; // the cell texts as the entry window shows them
};

struct ShowCategory {
    int index = 0;
    QString name;
    QList<ShowEntry> entries; // card-number order
};

struct ShowEntries {
    QString year;
    QList<ShowCategory> categories; // index order; only those holding entries
    QStringList unreadable;         // French: category files that could not be read
    QStringList holders;            // French: categories open in an entry window
    int total = 0;                  // entries in all categories
    ShowSettings show;              // the year folder's exposition.ini
    QStringList settingsProblems;   // French: its values refused
};

namespace show {

// Card-number order: card numbers that are whole numbers first, by value,
// then the others by text; equal ones keep their file order.
bool cardBefore(const QString &a, const QString &b);

// Reads a year folder. afterCategory, when given, is called after each of
// the 24 category indexes.
ShowEntries readEntries(const QString &year, const QString &yearFolder,
                        const std::function<void(int index)> &afterCategory = {});

} // namespace show
