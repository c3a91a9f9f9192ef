/*
 * Checks a pigeon's ring year against the age class that a category's name implies. ageClassOf()
 * finds the class by words in the name, fitsAgeClass() compares years, and ageClassNote() parses
 * the cell and words the mismatch. Class Any, or a season of 0 or less, turns the check off.
 */
#include "core/ring/ageclass.h"

#include "core/data/categorynames.h"

namespace rings {

AgeClass ageClassOf(const QString &categoryName)
{
    // Tested first, so that an OLYMPIQUE name also holding JEUNES or VIEUX stays unchecked. The
    // matches are case-sensitive.
    if (categoryName.startsWith(QLatin1String("OLYMPIQUE")))
        return AgeClass::Any;
    if (categoryName.contains(QLatin1String("JEUNES")))
        return AgeClass::Young;
    if (categoryName.contains(QLatin1String("D'UN AN")))
        return AgeClass::Yearling;
    if (categoryName.contains(QLatin1String("VIEUX")) || categoryName.contains(QLatin1String("VIELLES"))
        || categoryName.contains(QLatin1String("VIEILLES")))
        return AgeClass::Old;
    return AgeClass::Any;
}

AgeClass ageClassOfCategory(int index)
{
    return ageClassOf(categories::name(index));
}

bool fitsAgeClass(const Ring &ring, AgeClass ageClass, int season)
{
    if (season <= 0 || ageClass == AgeClass::Any)
        return true;
    // Two-digit years are resolved against the season: for 2026, 27 gives 2027 but 28 gives 1928,
    // which then counts as old.
    const int year = ring.fullYear(season);
    switch (ageClass) {
    case AgeClass::Young:
        return year == season;
    case AgeClass::Yearling:
        return year == season - 1;
    case AgeClass::Old:
        return year <= season - 2;
    case AgeClass::Any:
        break;
    }
    return true;
}

QString ageClassNote(const QString &pigeon, AgeClass ageClass, int season)
{
    if (season <= 0 || ageClass == AgeClass::Any)
        return QString();
    const std::optional<Ring> ring = Ring::parse(pigeon);
    if (!ring || fitsAgeClass(*ring, ageClass, season))
        return QString();
    QString takes;
    switch (ageClass) {
    case AgeClass::Young:
        takes = QStringLiteral("les bagues de %1 (jeunes)").arg(season);
        break;
    case AgeClass::Yearling:
        takes = QStringLiteral("les bagues de %1 (d'un an)").arg(season - 1);
        break;
    case AgeClass::Old:
        takes = QStringLiteral("les bagues de %1 ou avant (vieux)").arg(season - 2);
        break;
    case AgeClass::Any:
        break;
    }
    const int year = ring->fullYear(season);
    // A two-digit year gets here only as the season after; a four-digit one may lie further ahead.
    const QString future = year > season ? QStringLiteral(", une année à venir") : QString();
    return QStringLiteral("Classe d'âge : bague de %1%2, la catégorie prend %3").arg(year).arg(future, takes);
}

} // namespace rings
