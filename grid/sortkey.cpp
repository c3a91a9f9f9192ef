/*
 * Turns cell texts into sort keys and computes a row permutation from them, leaving the keys in
 * place. The class is compared first, so a number is never compared with a text.
 */
#include "grid/sortkey.h"

#include "text/textutil.h"

#include <algorithm>
#include <numeric>

SortKey SortKey::of(const QString &cell, QChar sep)
{
    SortKey k;
    if (cell.isEmpty())
        return k;
    if (parseDisplayedNumber(cell, sep, &k.number)) {
        k.cls = Number;
        return k;
    }
    k.cls = Text;
    k.text = cell.toCaseFolded();
    return k;
}

bool sortKeyLess(const SortKey &a, const SortKey &b)
{
    if (a.cls != b.cls)
        return a.cls < b.cls;
    switch (a.cls) {
    case SortKey::Empty:
        return false;
    case SortKey::Number:
        return a.number < b.number;
    case SortKey::Text:
        return a.text < b.text;
    }
    return false;
}

std::vector<int> sortOrder(const std::vector<SortKey> &keys, bool descending)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    // Swapping the arguments, not reversing the result, keeps equal keys in their old order: 5, 7,
    // 5 gives 1, 0, 2.
    if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](int x, int y) { return sortKeyLess(keys[y], keys[x]); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](int x, int y) { return sortKeyLess(keys[x], keys[y]); });
    return order;
}
