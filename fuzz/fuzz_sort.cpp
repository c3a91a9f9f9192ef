// The grid's sort over arbitrary cell texts. The order must be a strict weak
// ordering (std::stable_sort is undefined otherwise), the sorted rows must be
// a permutation of the rows, in order, with equal keys in their old order.
//
// Input: one control byte (bit 0 the decimal separator, bit 1 descending,
// bits 2-4 the column, bit 5 the ranking's rule: every cell but an empty one
// by the points it is stored with), then cells, each one length byte (0-31) and that many
// bytes as Windows-1252.

#include "fuzzcheck.h"

#include "core/rows/gridmodel.h"
#include "core/rows/sortkey.h"
#include "core/text/cp1252.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

void checkStrictWeakOrdering(const std::vector<SortKey> &keys)
{
    const size_t n = std::min<size_t>(keys.size(), 16);
    auto less = [&](size_t a, size_t b) { return sortKeyLess(keys[a], keys[b]); };
    auto equiv = [&](size_t a, size_t b) { return !less(a, b) && !less(b, a); };
    for (size_t a = 0; a < n; ++a) {
        FUZZ_CHECK(!less(a, a));
        for (size_t b = 0; b < n; ++b) {
            if (less(a, b))
                FUZZ_CHECK(!less(b, a));
            for (size_t c = 0; c < n; ++c) {
                if (less(a, b) && less(b, c))
                    FUZZ_CHECK(less(a, c));
                if (equiv(a, b) && equiv(b, c))
                    FUZZ_CHECK(equiv(a, c));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QChar sep = (data[0] & 1) ? QLatin1Char('.') : QLatin1Char(',');
    const bool descending = data[0] & 2;
    const int col = (data[0] >> 2) % 6;
    const int tagCol = (col + 1) % 6;
    const SortRule rule = (data[0] & 32) ? SortRule::StoredPoints : SortRule::Displayed;
    auto keyOf = [&](const QString &cell) {
        return rule == SortRule::StoredPoints ? SortKey::ofStoredPoints(cell) : SortKey::of(cell, sep);
    };

    QStringList cells;
    for (size_t i = 1; i < size && cells.size() < 512;) {
        const size_t len = std::min<size_t>(data[i] & 31, size - i - 1);
        // A text column holds no more than its record field.
        const int width = textWidth(col);
        cells << cp1252::decode(reinterpret_cast<const char *>(data + i + 1),
                                static_cast<qsizetype>(width >= 0 ? std::min<size_t>(len, width) : len));
        i += 1 + len;
    }

    GridModel model;
    model.setFormatString(QStringLiteral("a|b|c|d|e|f"));
    model.setDecimalSeparator(sep);
    model.setRows(static_cast<int>(cells.size()) + 1);
    for (int i = 0; i < cells.size(); ++i) {
        model.setTextMatrix(i + 1, col, cells[i]);
        model.setTextMatrix(i + 1, tagCol, QString::number(i));
    }
    model.Sort(col, descending ? 2 : 1, rule);

    // The rows are the same rows, every cell text kept.
    std::vector<int> tags;
    std::vector<SortKey> sorted;
    for (int r = 1; r < model.Rows(); ++r) {
        bool ok = false;
        const int tag = model.TextMatrix(r, tagCol).toInt(&ok);
        FUZZ_CHECK(ok && tag >= 0 && tag < cells.size());
        FUZZ_CHECK_TEXT(model.TextMatrix(r, col) == cells[tag], model.TextMatrix(r, col), cells[tag]);
        tags.push_back(tag);
        sorted.push_back(keyOf(model.TextMatrix(r, col)));
    }
    std::vector<int> seen = tags;
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < seen.size(); ++i)
        FUZZ_CHECK(seen[i] == static_cast<int>(i));

    // In order; equal keys keep their order (a single row is not sorted).
    if (cells.size() >= 2) {
        for (size_t i = 1; i < sorted.size(); ++i) {
            const SortKey &a = sorted[i - 1];
            const SortKey &b = sorted[i];
            FUZZ_CHECK_TEXT(descending ? !sortKeyLess(a, b) : !sortKeyLess(b, a),
                            model.TextMatrix(int(i), col), model.TextMatrix(int(i) + 1, col));
            if (!sortKeyLess(a, b) && !sortKeyLess(b, a))
                FUZZ_CHECK(tags[i - 1] < tags[i]);
        }
    }

    // The key order itself, on the keys as they came.
    std::vector<SortKey> keys;
    for (const QString &c : cells)
        keys.push_back(keyOf(c));
    checkStrictWeakOrdering(keys);
    // sortOrder gives the permutation Sort applied.
    const std::vector<int> order = sortOrder(keys, descending);
    if (cells.size() >= 2)
        FUZZ_CHECK(order == tags);
    return 0;
}
