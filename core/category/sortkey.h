#pragma once

#include <QChar>
#include <QString>

#include <vector>

class GridRow;

// The order the grid sorts a column by. Each cell falls into a class:
// empty (no character at all), number (a number in the form number writing
// gives it, with the user's decimal separator, between optional blanks), or
// text. Classes order empty < number < text; numbers compare by value and
// texts case-insensitively. Descending order is the exact reverse, so empty
// cells come first in ascending order and last in descending order.
//
// Ordering the classes first keeps the order total and consistent (a strict
// weak ordering): comparing pairs by value or as text alone is cyclic
// ("2" < "10" by value, "10" < "1a" and "1a" < "2" as text).
struct SortKey {
    enum Class : unsigned char { Empty = 0, Number = 1, Text = 2 };
    Class cls = Empty;
    double number = 0.0;
    QString text; // case-folded, for the text class only

    static SortKey of(const QString &cell, QChar decimalSeparator);
};

// Strict weak ordering of two keys in ascending order.
bool sortKeyLess(const SortKey &a, const SortKey &b);

// The stable order of row indices (0-based) sorting the keys ascending
// (descending = false) or descending.
std::vector<int> sortOrder(const std::vector<SortKey> &keys, bool descending);

// The same order as sortOrder over the keys SortKey::of gives the cells of
// column col, found from the rows' bytes: each row's key is read once,
// without making its text.
std::vector<int> sortRowsOrder(const std::vector<GridRow> &rows, int col, QChar decimalSeparator,
                               bool descending);
