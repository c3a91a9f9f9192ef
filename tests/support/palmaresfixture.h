#pragma once

// A small year for the palmarès: three categories with accents in their
// names, equal points, one owner in two categories (written with and
// without accents), two owners with equal totals, a card number used twice,
// a pigeon entered twice, a row without card number, an unplaced entry and
// a name of the full 28 characters.

#include "core/data/categoryfile.h"
#include "core/data/fiche.h"
#include "filebytes.h"
#include "records.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace palmaresfixture {

struct Row {
    const char *numero, *nom, *localite, *pigeon, *region, *points;
};

inline QByteArray records(const QList<Row> &rows)
{
    QByteArray out;
    for (const Row &r : rows) {
        out += encodedRecord(RowCells{QString::fromUtf8(r.numero), QString::fromUtf8(r.nom),
                                      QString::fromUtf8(r.localite), QString::fromUtf8(r.pigeon),
                                      QString::fromUtf8(r.region), QString::fromUtf8(r.points)});
    }
    return out;
}

// Index 0: OLYMPIQUE MÄLES STANDARD, stored out of ranking order.
inline const QList<Row> &olympique()
{
    static const QList<Row> rows = {
        {"1", "Lefèvre Jean", "Liège", "BE-001", "3", "120"},
        {"2", "Müller Anaïs", "Genève", "CH-002", "5", "145,5"},
        {"2", "Dupont Éric", "Namur", "BE-003", "1", "120"},
        {"", "Sans Carte", "Nulle", "XX-000", "0", "99"},
        {"5", "Petit Luc", "Spa", "be-001", "2", "50"},
        {"6", "Zoé Ébène", "Ostende", "BE-006", "2", "0"},
    };
    return rows;
}

// The full 28 characters of a name, and 20 of a locality.
inline const char *longName() { return "Vandenbroucke-Delacroix José"; }
inline const char *longLocality() { return "Sint-Pieters-Leeuw 1"; }

// Index 6: SPORT VIEUX MÄLES, two entries of equal points.
inline const QList<Row> &sport()
{
    static const QList<Row> rows = {
        {"10", "LEFEVRE JEAN", "LIEGE", "BE-100", "3", "80"},
        {"11", longName(), longLocality(), "BE-101", "3", "80"},
    };
    return rows;
}

// Index 18: BEAUTE VIEUX MÄLES.
inline const QList<Row> &beaute()
{
    static const QList<Row> rows = {
        {"20", "Petit Luc", "Spa", "BE-200", "4", "150"},
        {"21", "Müller Anaïs", "Genève", "CH-201", "5", "0"},
    };
    return rows;
}

// Writes the three category files into folder (created when missing).
inline bool writeYear(const QString &folder)
{
    QDir().mkpath(folder);
    const QDir dir(folder);
    return writeAll(dir.filePath(categoryfile::fileName(0)), records(olympique()))
        && writeAll(dir.filePath(categoryfile::fileName(6)), records(sport()))
        && writeAll(dir.filePath(categoryfile::fileName(18)), records(beaute()));
}

} // namespace palmaresfixture
