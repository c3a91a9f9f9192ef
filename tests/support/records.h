#pragma once

// Category records made from the texts a person types in a grid row, for
// tests that set up a category file by hand.

#include "core/data/fiche.h"

#include <QByteArray>
#include <QString>

// The 80 bytes of the record made from a row's cells, whatever
// cellsToRecord makes of them, accepted or not.
inline QByteArray encodedRecord(const RowCells &cells)
{
    FICHE f;
    cellsToRecord(cells, &f);
    QByteArray out(FICHE::kSize, '\0');
    encodeFiche(f, out.data());
    return out;
}

// The 80 bytes of a record made from cell texts; empty when the texts make
// no record.
inline QByteArray record(const QString &numero, const QString &nom = {}, const QString &loc = {},
                         const QString &pigeon = {}, const QString &region = {},
                         const QString &points = {})
{
    FICHE f;
    if (!cellsToRecord(RowCells{numero, nom, loc, pigeon, region, points}, &f))
        return QByteArray();
    QByteArray out(FICHE::kSize, '\0');
    encodeFiche(f, out.data());
    return out;
}
