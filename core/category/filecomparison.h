#pragma once

#include "core/rows/gridrow.h"

#include <QByteArray>
#include <QChar>
#include <QStringList>

#include <optional>
#include <vector>

// What a category file stored elsewhere holds against the rows of the grid,
// by card number (blank-trimmed): the file's entries whose card number no
// row holds, and those whose card number a row holds with other cells.
//
// Only rows and records with a card number count: the others are never
// stored. A card number used several times is matched entry by entry: a
// record equal to a row of its card number pairs with that row first, the
// rest pair in order, and a record left without a row is missing from the
// grid. When the file state the rows were typed over is known (base), a
// record that was already there, unchanged, is the rows' own past and is
// not the other station's work: a row deleted or changed here is neither
// offered back nor called modified.
struct FileComparison {
    std::vector<qsizetype> missing;  // indices of the file's records the grid lacks, in file order
    std::vector<qsizetype> modified; // indices of records whose card number's row differs
    QStringList missingCards;        // their card numbers, blank-trimmed, in the same order
    QStringList modifiedCards;
};

// rows: the grid's data rows; records: the file's whole records back to
// back; base: the records the rows were typed over, when known.
FileComparison compareWithFile(const std::vector<GridRow> &rows, const QByteArray &records,
                               const std::optional<QByteArray> &base, QChar decimalSeparator);
