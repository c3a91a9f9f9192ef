#pragma once

#include "core/category/question.h"
#include "core/register/harmonise.h"
#include "core/register/yearexhibitors.h"

#include <QString>

class Category;
struct SpellingGroup;

// "Harmoniser" from this program: one spelling kept for a group of near
// spellings (spellinggroups.h) across the working year, the files rewritten
// as "Menu" stores them and the category open in the entry window rewritten
// in its rows.
namespace yearharmonise {

// The category index of an open category whose file is in yearFolder, or
// -1 (none, opened to consult only, or of another year folder).
int openIndex(const Category *open, const QString &yearFolder);

// The exhibitors of the year (readYearExhibitors), the rows of the open
// category counting instead of its file.
YearExhibitors exhibitors(const QString &yearFolder, const Category *open);

// The question asked first, titled with what it does; its safe answer
// (KeepSpellings, Entrée and Échap) changes nothing. openHere: a category of
// the year is open in the entry window (openIndex), which it mentions.
Question question(const QString &year, const SpellingGroup &group, const QString &keepName,
                  const QString &keepLocality, bool openHere);

// Rewrites every category file of yearFolder (harmonise()), except the one
// open here (openIndex), whose rows are rewritten through the open
// Category as one step of its history (changedOpen): its file is left to
// its "Menu".
HarmoniseResult apply(const QString &yearFolder, const Harmonisation &harmonisation, Category *open);

} // namespace yearharmonise
