#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The columns of a spreadsheet of entries, found by their heads: French
// heads with or without accents, in any case, blanks and punctuation
// ignored ("N° de carte", "numero carte", "Localité", "LOCALITE"...).
namespace importcolumns {

enum Field { Category = 0, Card, Name, Locality, Ring, Region, FieldCount };

// The French name of a field, as the preview shows it.
QString fieldName(Field field);

// The key a head is compared by: base letters and digits, case folded,
// everything else dropped ("N° de carte" -> "ndecarte").
QString headKey(const QString &head);

// The column of each field (index into heads), -1 when no head names it.
// A head names one field at most; the first head naming a field takes it.
QList<int> mapHeads(const QStringList &heads);

// The category of a cell: its caption (compared as headKey compares, so
// "Sport vieux mâles" is SPORT VIEUX MÄLES) or its index 0 to 23 as the
// category files number them; -1 for anything else.
int categoryOf(const QString &cell);

} // namespace importcolumns
