#pragma once

#include "core/ring/ring.h"

#include <QString>

// The age class a category takes its pigeons in, from its name: JEUNES the
// season's rings, D'UN AN the season before, VIEUX and VIELLES two seasons
// before or older; the OLYMPIQUE categories none (not checked).
namespace rings {

enum class AgeClass { Any, Young, Yearling, Old };

AgeClass ageClassOf(const QString &categoryName);
// The class of category index (0 to 23), by its name.
AgeClass ageClassOfCategory(int index);

// Whether a ring's year fits the class for the season (season 0: always).
bool fitsAgeClass(const Ring &ring, AgeClass ageClass, int season);

// What is said of a pigeon cell's text in a category of that class: empty
// when it is no ring or its year fits; otherwise, in French, the ring's
// year and the years the category takes, e.g. «Classe d'âge : bague de
// 2024, la catégorie prend les bagues de 2026 (jeunes)».
QString ageClassNote(const QString &pigeon, AgeClass ageClass, int season);

} // namespace rings
