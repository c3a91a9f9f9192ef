#pragma once

#include "core/data/fiche.h"
#include "core/print/pagelayout.h"
#include "core/year/showsettings.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the palmarès of a year is made of, read from the year's category
// files (palmaresreader.h) and summed up across categories
// (exhibitorranking.h, bestpigeons.h).

// One published entry of a category: a record with a card number.
struct PalmaresEntry {
    int record = 0; // its record number in the category file, from 1
    int place = 0;  // its rank in the category's printout; 0: not listed
    // The cell texts as the entry window shows them: the four texts after
    // blank trimming, region and points in number writing with a comma.
    RowCells cells;
    // The points it is ranked by, as stored (pointsValue of its text: a
    // value that is not a finite number counts as 0).
    double points = 0.0;
    // Its owner's exact spelling in PalmaresData::spellings; -1 when not
    // known (an entry made apart from a year's reading).
    int spelling = -1;
    // Among the prize winners of its category (prizes.h).
    bool prize = false;
};

// One exact spelling of an owner in a year: a name and a locality as typed
// (blank-trimmed), with its owner key (core/register/ownerkey.h), made once
// for all its entries.
struct PalmaresSpelling {
    QString name;
    QString locality;
    QString key;
    int entries = 0;
};

// One category whose file could be read.
struct PalmaresCategory {
    int index = 0;
    QString name;
    // Its published entries in ranking order (points as stored, highest
    // first, records of equal points in file order).
    QList<PalmaresEntry> entries;
    // The entries its printout lists, ranks 1 to listed: those before the
    // first entry without points. Its page, laid out as "Impression" lays
    // it out, is made when it is written (palmares::rankingPage): the pages
    // of a large year would take more memory than its entries.
    int listed = 0;
    // Who holds it open in an entry window, in French ("Jean Dupont sur
    // l'ordinateur club-1 depuis le 15 décembre 2026 à 14:03"), empty when
    // nobody does.
    QString holder;
};

// A year's categories and what was found on the way.
struct PalmaresData {
    QString year;
    QList<PalmaresCategory> categories; // index order; files that are missing are left out
    // French messages naming the category files that could not be read.
    QStringList unreadable;
    // French lines of the section "À vérifier".
    QStringList checks;
    // French lines naming the categories held open and their holders.
    QStringList holders;
    // The exact spellings of the entries' owners, in the order first met
    // (category order, then ranking order).
    QList<PalmaresSpelling> spellings;
    // The show's settings of the year folder (exposition.ini): its heading,
    // the share of prize winners, the pigeons the exhibitors' ranking sums,
    // the season the rings are checked against.
    ShowSettings show;
    // French: the values of exposition.ini refused (not among the checks).
    QStringList showProblems;
};
