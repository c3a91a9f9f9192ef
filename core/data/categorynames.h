#pragma once

#include <QString>

// The 24 categories of a year, index 0 to 23: their names (the captions of
// the start window's buttons, printed after "CLASSEMENT ") and their family,
// the first word of the name.
namespace categories {

constexpr int kCount = 24;

// The name of category index, or an empty text outside 0 to 23.
QString name(int index);

// The family of a category: the first word of its name ("OLYMPIQUE",
// "SPORT", "ALAIRE" or "BEAUTE").
QString family(int index);

// The four families in the order the palmarès lists them.
const QStringList &families();

} // namespace categories
