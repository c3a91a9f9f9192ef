/*
 * Keeps the category captions in one table indexed by category number and cuts the family out of
 * the caption, so only the family list is spelled a second time.
 */
#include "core/data/categorynames.h"

#include <QStringList>

namespace {

// Position is the category's index, so moving an entry renames categories; each first word must
// match a text in families().
const char *const kNames[categories::kCount] = {
    "OLYMPIQUE MÄLES STANDARD", "OLYMPIQUE FEMELLES STANDARD", "OLYMPIQUE CATEGORIE A",
    "OLYMPIQUE CATEGORIE B",    "OLYMPIQUE CATEGORIE C",       "OLYMPIQUE CATEGORIE D",
    "SPORT VIEUX MÄLES",        "SPORT VIELLES FEMELLES",      "SPORT MALES D'UN AN",
    "SPORT FEMELLES D'UN AN",   "SPORT JEUNES MALES",          "SPORT JEUNES FEMELLES",
    "ALAIRE VIEUX MÄLES",       "ALAIRE VIELLES FEMELLES",     "ALAIRE MALES D'UN AN",
    "ALAIRE FEMELLES D'UN AN",  "ALAIRE JEUNES MALES",         "ALAIRE JEUNES FEMELLES",
    "BEAUTE VIEUX MÄLES",       "BEAUTE VIELLES FEMELLES",     "BEAUTE MALES D'UN AN",
    "BEAUTE FEMELLES D'UN AN",  "BEAUTE JEUNES MALES",         "BEAUTE JEUNES FEMELLES",
};

} // namespace

namespace categories {

QString name(int index)
{
    // The Ä needs UTF-8 decoding.
    return (index >= 0 && index < kCount) ? QString::fromUtf8(kNames[index]) : QString();
}

QString family(int index)
{
    // Index 7, "SPORT VIELLES FEMELLES", gives "SPORT"; an index out of range gives an empty text.
    return name(index).section(QLatin1Char(' '), 0, 0);
}

const QStringList &families()
{
    static const QStringList list = {QStringLiteral("OLYMPIQUE"), QStringLiteral("SPORT"),
                                     QStringLiteral("ALAIRE"), QStringLiteral("BEAUTE")};
    return list;
}

} // namespace categories
