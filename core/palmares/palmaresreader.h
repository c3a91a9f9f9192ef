#pragma once

#include "core/palmares/palmaresdata.h"

#include <QString>

#include <functional>

// Reads the category files of a year folder for the palmarès, and only
// reads them: no file is created, locked, written or backed up, and a lock
// file beside a category is read to name its holder, never taken. A file
// that cannot be read is named in data.unreadable and the others are still
// read.
//
// Each category's records become its published entries: the records with a
// card number, ranked as the printout ranks them, and laid out as its page.
// Records without card number are never published; the checks name them,
// with the card numbers and pigeon identifications used twice in one
// category.
namespace palmares {

// afterCategory, when given, is called after each of the 24 category
// indexes, with the index. The show's settings are read here too, once
// (PalmaresData::show, their refused values in showProblems).
PalmaresData readYear(const QString &year, const QString &yearFolder,
                      const std::function<void(int index)> &afterCategory = {});

// One category from the bytes of its whole records (tests and readYear).
// Adds the category's checks to *checks.
// season: the racing season of the year (showsettings::seasonFor), against which
// the entries' rings are checked for the category's age class (0: not).
PalmaresCategory readCategory(int index, const QByteArray &recordBytes, QStringList *checks, int season = 0);

// A category's ranking laid out as "Impression" lays it out, the ranks of
// its prize winners followed by a '*'.
RankingPage rankingPage(const PalmaresCategory &category);

// The line naming a category file that could not be read, and so is not
// published: "<category> : le fichier « <path> » n'a pas pu être lu
// (<error>) ; la catégorie n'est pas publiée."
QString unpublishedText(int index, const QString &path, const QString &error);

} // namespace palmares
