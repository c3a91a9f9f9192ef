#include "core/rows/sortkey.h"

#include "core/rows/gridrow.h"
#include "core/data/fiche.h"
#include "core/data/largepages.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"

#include <QCollatorSortKey>
#include <QLocale>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <unordered_map>

const QCollator &frenchCollator()
{
    static const QCollator collator(QLocale(QLocale::French, QLocale::France));
    return collator;
}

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
    k.text = cell;
    return k;
}

SortKey SortKey::ofStoredPoints(const QString &cell)
{
    SortKey k;
    if (cell.isEmpty())
        return k;
    k.cls = Number;
    k.number = pointsValue(cell);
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
        return frenchCollator().compare(a.text, b.text) < 0;
    }
    return false;
}

std::vector<int> sortOrder(const std::vector<SortKey> &keys, bool descending)
{
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](int x, int y) { return sortKeyLess(keys[y], keys[x]); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](int x, int y) { return sortKeyLess(keys[x], keys[y]); });
    return order;
}

namespace {

// The key of one row: the class, then for a number its value as bits that
// order as the value does, for a text the rank of its collation key.
struct RowKey {
    quint64 bits = 0; // a number's ordered bits, a text's collation rank
    quint32 index = 0;
    quint8 cls = SortKey::Empty;
};

quint64 orderedBits(double v)
{
    const quint64 bits = std::bit_cast<quint64>(v + 0.0); // -0 as 0
    return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
}

} // namespace

std::vector<int> sortRowsOrder(const std::vector<GridRow> &rows, int col, QChar sep, bool descending,
                               SortRule rule)
{
    if (rows.size() > std::numeric_limits<quint32>::max()) {
        std::vector<SortKey> keys;
        keys.reserve(rows.size());
        for (const GridRow &r : rows)
            keys.push_back(rule == SortRule::StoredPoints ? SortKey::ofStoredPoints(r.cell(col))
                                                          : SortKey::of(r.cell(col), sep));
        return sortOrder(keys, descending);
    }

    const int sepCode = cp1252::code(sep.unicode());
    // Loaded rows write their numbers with their own separator; where it is
    // the one the column is read with, and a plain one, their region and
    // points give the key without their text.
    const bool plainSep = sep == QLatin1Char(',') || sep == QLatin1Char('.');

    // The class and value of one row's cell; a text is left in *text.
    GridRow::NumberBuffer buf;
    auto classify = [&](const GridRow &row, double *v, QByteArrayView *text) -> SortKey::Class {
        if (rule == SortRule::StoredPoints) {
            // Every cell but an empty one is the number it is stored as.
            if (!row.exactNumber(col, v)) {
                if (row.isEmpty(col))
                    return SortKey::Empty;
                *v = row.storedPoints(col);
            }
            return SortKey::Number;
        }
        if (plainSep && row.decimalSeparator() == sep && row.exactNumber(col, v))
            return SortKey::Number;
        const QByteArrayView t = row.cellBytes(col, buf);
        if (t.isEmpty())
            return SortKey::Empty;
        if (parseDisplayedNumber(t.data(), t.size(), sepCode, v))
            return SortKey::Number;
        *text = t;
        return SortKey::Text;
    };
    // After an earlier sort the rows' records lie anywhere in the file's
    // buffer: the record of the row 16 places ahead is asked for before it
    // is read. (A macro: GCC drops a call to a helper that only prefetches.)
    constexpr size_t kAhead = 16;
#if defined(__GNUC__)
#define PREFETCH_AHEAD(i)                                                           \
    if ((i) + kAhead < rows.size())                                                 \
        if (const char *ahead = rows[(i) + kAhead].record()) {                      \
            __builtin_prefetch(ahead);                                              \
            __builtin_prefetch(ahead + 79);                                         \
        }
#else
#define PREFETCH_AHEAD(i)
#endif

    // A column of numbers and empty cells, the usual case, sorts on one
    // 128-bit integer per row: the value's ordered bits (empty cells 0, below
    // every number), inverted for descending order, then the row index.
    {
        std::vector<unsigned __int128> keys;
        keys.reserve(rows.size());
        adviseLargePages(keys.data(), static_cast<qsizetype>(keys.capacity() * sizeof keys[0]));
        keys.resize(rows.size());
        size_t i = 0;
        for (; i < rows.size(); ++i) {
            PREFETCH_AHEAD(i)
            double v = 0.0;
            QByteArrayView text;
            const SortKey::Class cls = classify(rows[i], &v, &text);
            if (cls == SortKey::Text)
                break;
            quint64 bits = cls == SortKey::Empty ? 0 : orderedBits(v);
            if (descending)
                bits = ~bits;
            keys[i] = (static_cast<unsigned __int128>(bits) << 64) | i;
        }
        if (i == rows.size()) {
            std::sort(keys.begin(), keys.end());
            std::vector<int> order(keys.size());
            for (size_t k = 0; k < keys.size(); ++k)
                order[k] = static_cast<int>(static_cast<quint64>(keys[k]));
            return order;
        }
    }

    std::vector<RowKey> keys;
    keys.reserve(rows.size());
    adviseLargePages(keys.data(), static_cast<qsizetype>(keys.capacity() * sizeof(RowKey)));
    keys.resize(rows.size());
    // Each distinct text gets one collation key (a club's names and places
    // repeat from row to row), the distinct texts are put in collation
    // order once, and each row's key becomes the rank of its text there:
    // the rows then sort on plain integers.
    std::unordered_map<std::string, quint32> distinct;
    std::vector<quint32> textOfRow;
    for (size_t i = 0; i < rows.size(); ++i) {
        PREFETCH_AHEAD(i)
        RowKey &k = keys[i];
        k.index = static_cast<quint32>(i);
        double v = 0.0;
        QByteArrayView text;
        switch (classify(rows[i], &v, &text)) {
        case SortKey::Empty:
            break;
        case SortKey::Number:
            k.cls = SortKey::Number;
            k.bits = orderedBits(v);
            break;
        case SortKey::Text: {
            k.cls = SortKey::Text;
            const auto [at, added] = distinct.try_emplace(std::string(text.data(), static_cast<size_t>(text.size())),
                                                          static_cast<quint32>(distinct.size()));
            k.bits = at->second; // the text's number, made its rank below
            break;
        }
        }
    }
    if (!distinct.empty()) {
        const QCollator &collator = frenchCollator();
        std::vector<QCollatorSortKey> collation;
        std::vector<const std::string *> textOf(distinct.size());
        collation.reserve(distinct.size());
        for (const auto &[text, number] : distinct)
            textOf[number] = &text;
        for (const std::string *t : textOf)
            collation.push_back(collator.sortKey(cp1252::decode(t->data(), static_cast<qsizetype>(t->size()))));
        std::vector<quint32> byCollation(distinct.size());
        std::iota(byCollation.begin(), byCollation.end(), 0u);
        std::sort(byCollation.begin(), byCollation.end(),
                  [&](quint32 a, quint32 b) { return collation[a].compare(collation[b]) < 0; });
        // Texts the collation finds equal share a rank.
        std::vector<quint64> rank(distinct.size());
        quint64 r = 0;
        for (size_t n = 0; n < byCollation.size(); ++n) {
            if (n > 0 && collation[byCollation[n - 1]].compare(collation[byCollation[n]]) != 0)
                ++r;
            rank[byCollation[n]] = r;
        }
        for (RowKey &k : keys)
            if (k.cls == SortKey::Text)
                k.bits = rank[k.bits];
    }

    // Equal keys keep their order: the row index decides between them, so
    // an unstable sort gives the stable order without a merge buffer.
    auto less = [](const RowKey &a, const RowKey &b) {
        if (a.cls != b.cls)
            return a.cls < b.cls;
        return a.bits < b.bits;
    };
    if (descending)
        std::sort(keys.begin(), keys.end(), [&](const RowKey &a, const RowKey &b) {
            return less(b, a) || (!less(a, b) && a.index < b.index);
        });
    else
        std::sort(keys.begin(), keys.end(), [&](const RowKey &a, const RowKey &b) {
            return less(a, b) || (!less(b, a) && a.index < b.index);
        });

    std::vector<int> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = static_cast<int>(keys[i].index);
    return order;
#undef PREFETCH_AHEAD
}
