#pragma once

#include "core/rows/gridrow.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The records of the rows to store, in row order: every row whose card
// number is not blank becomes one 80-byte record, the records back to back
// with no gap. Returns false when a row's region cannot be stored
// (outside -32768..32767); *badRow is then that row's index in rows.
bool buildCategoryBytes(const std::vector<GridRow> &rows, QByteArray *bytes, qsizetype *badRow);

// The rows of a category file's whole records, with one blank row after
// them, as the loading shows them.
std::vector<GridRow> rowsFromCategoryBytes(const QByteArray &recordBytes, QChar decimalSeparator);
