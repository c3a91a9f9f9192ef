#pragma once

#include <QString>

#include <functional>

class Category;
class QWidget;

// The start window's "Exposants": the exhibitors of the working year and
// its groups of near spellings in their dialog (the data read by the core:
// yearharmonise::exhibitors). "Harmoniser" on a group asks the core's
// question first (its safe answer changes nothing); then the year is
// rewritten (yearharmonise::apply: the files, and the category open in the
// entry window in its rows), what was done is told, and the dialog shows
// the year read again. openCategory gives the category open in the entry
// window (nullptr: none); filesChanged is called after files of the year
// were rewritten.
void runExhibitors(QWidget *parent, const QString &year, const QString &yearFolder,
                   const std::function<Category *()> &openCategory,
                   const std::function<void()> &filesChanged);
