#pragma once

#include "core/show/cataloguelayout.h"
#include "core/show/showentries.h"

#include <QList>
#include <QStringList>

// The judges' sheets: for each judge of exposition.ini, the categories
// given to them, each with its card numbers and rings in card-number order
// and its count; never an owner (judging is anonymous). A first page lists
// the judges with their loads and warns of a judge given more than
// kJudgeLoad entries and of a category holding entries that no judge is
// given.
namespace show {

// About 80 cages a judge is the usual load.
constexpr int kJudgeLoad = 80;

// The warnings of the first page, in French.
QStringList judgeWarnings(const ShowEntries &entries);

// The first page, then one section per judge.
QList<CatalogueSection> judgeSections(const ShowEntries &entries);

} // namespace show
