#pragma once

#include <QChar>
#include <QCollator>
#include <QString>

#include <vector>

class GridRow;

// The order the grid sorts a column by. Each cell falls into a class:
// empty (no character at all), number (a number in the form number writing
// gives it, with the user's decimal separator, between optional blanks), or
// text. Classes order empty < number < text; numbers compare by value and
// texts by the French collation (frenchCollator: accents, then case, only
// tell apart texts that are otherwise alike). Descending order is the exact
// reverse, so empty cells come first in ascending order and last in
// descending order.
//
// The ranking sorts the points by another rule, SortRule::StoredPoints:
// every cell that is not empty is a number, the value the cell is stored as
// (pointsValue: "12.5" and "12,5" alike, a text without a number as 0), so
// that the order on screen and on paper is the order of the stored points.
//
// Ordering the classes first keeps the order total and consistent (a strict
// weak ordering): comparing pairs by value or as text alone is cyclic
// ("2" < "10" by value, "10" < "1a" and "1a" < "2" as text).
struct SortKey {
    enum Class : unsigned char { Empty = 0, Number = 1, Text = 2 };
    Class cls = Empty;
    double number = 0.0;
    QString text; // the cell, for the text class only

    static SortKey of(const QString &cell, QChar decimalSeparator);
    // The key under SortRule::StoredPoints.
    static SortKey ofStoredPoints(const QString &cell);
};

enum class SortRule { Displayed, StoredPoints };

// The collation texts are sorted by: French, default strength.
const QCollator &frenchCollator();

// Strict weak ordering of two keys in ascending order.
bool sortKeyLess(const SortKey &a, const SortKey &b);

// The stable order of row indices (0-based) sorting the keys ascending
// (descending = false) or descending.
std::vector<int> sortOrder(const std::vector<SortKey> &keys, bool descending);

// The same order as sortOrder over the keys SortKey::of (or, under
// SortRule::StoredPoints, SortKey::ofStoredPoints) gives the cells of column
// col, found from the rows' bytes: each row's key is made once.
std::vector<int> sortRowsOrder(const std::vector<GridRow> &rows, int col, QChar decimalSeparator,
                               bool descending, SortRule rule = SortRule::Displayed);
