#pragma once

#include <QFont>
#include <QStringList>

// The faces the printed pages are laid out for, best first: "Courier New",
// then faces with its metrics or at least a fixed pitch (Liberation Mono
// and Cousine have the metrics of Courier New).
QStringList rankingFamilies();

// The font of the printed pages at a size, bold: the first of
// rankingFamilies() the system has, or another fixed-pitch face.
QFont rankingFont(int pointSize);

// A bold font of the first of `families` the system has that is of fixed
// pitch; when none is, the system's fixed-pitch font, and failing that the
// first fixed-pitch family the system has (a Windows system without
// "Courier New" would otherwise give a proportional face, and the
// characters, placed at a fixed pitch, would stand apart within words).
// Needs a QGuiApplication.
QFont fixedPitchFont(const QStringList &families, int pointSize);
