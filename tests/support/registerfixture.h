#pragma once

// Two years of a club for the register: 2025 and 2026 side by side (and a
// 2027 that the register of 2026 must not read).
//
// One exhibitor typed five ways: "Lefèvre Jean" at Liège (the usual),
// "LEFEVRE JEAN" at "LIEGE" (the same owner), "Lefèbvre Jean" (a letter),
// "Jean Lefèvre" (word order), "Lefèvre Jean" at "Liege-Angleur" (another
// locality). Two exhibitors of one town that must stay apart: "Martin
// Paul" and "Martin Pauline" at Spa. An old bird entered again in 2026
// ("be-2025-100", first typed "BE-2025-100"), a ring entered in two
// categories of 2026, an exhibitor seen only in 2025.

#include "palmaresfixture.h"

#include <QDir>

namespace registerfixture {

using Row = palmaresfixture::Row;

inline const QList<Row> &y2025cat0()
{
    static const QList<Row> rows = {
        {"1", "Lefèvre Jean", "Liège", "BE-2025-100", "1", "10"},
        {"2", "Lefèvre Jean", "Liège", "BE-2025-101", "1", "20"},
        {"3", "Dubois Marie", "Namur", "BE-2025-200", "1", "30"},
        {"4", "Martin Paul", "Spa", "BE-2025-300", "1", "40"},
    };
    return rows;
}

inline const QList<Row> &y2025cat6()
{
    static const QList<Row> rows = {
        {"1", "LEFEVRE JEAN", "LIEGE", "BE-2025-100", "1", "10"},
        {"2", "Marchal Luc", "Huy", "", "1", "10"},
        {"3", "Marchal Luc", "Huy", "", "1", "10"},
        {"4", "Marchal Luc", "Huy", "BE-2025-900", "1", "10"},
    };
    return rows;
}

inline const QList<Row> &y2026cat0()
{
    static const QList<Row> rows = {
        {"1", "Lefèvre Jean", "Liège", "BE26-1234567", "1", "10"},
        {"2", "Lefèvre Jean", "Liège", "be-2025-100", "1", "20"},
        {"3", "Martin Pauline", "Spa", "BE-2026-400", "1", "30"},
        {"4", "Martin Paul", "Spa", "BE-2026-401", "1", "40"},
        {"5", "Lefèbvre Jean", "Liège", "BE-2026-500", "1", "50"},
    };
    return rows;
}

inline const QList<Row> &y2026cat6()
{
    static const QList<Row> rows = {
        {"7", "Jean Lefèvre", "Liège", "BE26-1234567", "1", "10"},
        {"8", "Lefèvre Jean", "Liege-Angleur", "BE-2026-600", "1", "10"},
        {"9", "Dubois Marie", "Namur", "BE-2026-700", "1", "10"},
    };
    return rows;
}

inline const QList<Row> &y2027cat0()
{
    static const QList<Row> rows = {
        {"1", "Futur Exposant", "Spa", "BE-2027-1", "1", "10"},
    };
    return rows;
}

// Writes the three year folders into parent.
inline bool write(const QString &parent)
{
    const QDir dir(parent);
    const auto put = [&dir](const char *year, int category, const QList<Row> &rows) {
        dir.mkpath(QString::fromLatin1(year));
        return writeAll(
QDir(dir.filePath(QString::fromLatin1(year))).filePath(categoryfile::fileName(category)),
palmaresfixture::records(rows));
    };
    return put("2025", 0, y2025cat0()) && put("2025", 6, y2025cat6()) && put("2026", 0, y2026cat0())
        && put("2026", 6, y2026cat6()) && put("2027", 0, y2027cat0());
}

} // namespace registerfixture
