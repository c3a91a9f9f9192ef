#include "core/category/sortkey.h"

#include "core/data/largepages.h"
#include "core/category/gridrow.h"
#include "core/text/cp1252.h"
#include "core/text/textutil.h"


#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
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
    if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](int x, int y) { return sortKeyLess(keys[y], keys[x]); });
    else
        std::stable_sort(order.begin(), order.end(),
                         [&](int x, int y) { return sortKeyLess(keys[x], keys[y]); });
    return order;
}

namespace {

// Texts compare by their case-folded characters. Each of the 256 bytes of
// Windows-1252 folds to one character; ranking the distinct folded
// characters from 1 gives each byte a rank that orders as its folded
// character does, so that texts compare rank by rank, the shorter first when
// one is the start of the other.
struct FoldRanks {
    bool usable = false;
    std::array<quint8, 256> rank{};
};

const FoldRanks &foldRanks()
{
    static const FoldRanks ranks = [] {
        FoldRanks r;
        std::array<char16_t, 256> folded{};
        for (int b = 0; b < 256; ++b) {
            const QString f = QString(QChar(cp1252::toUnicode(static_cast<unsigned char>(b)))).toCaseFolded();
            if (f.size() != 1)
                return r; // a character folding to several: texts take the slow way
            folded[static_cast<size_t>(b)] = f.at(0).unicode();
        }
        std::vector<char16_t> distinct(folded.begin(), folded.end());
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        if (distinct.size() > 255)
            return r;
        for (size_t b = 0; b < 256; ++b)
            r.rank[b] = static_cast<quint8>(
                1 + (std::lower_bound(distinct.begin(), distinct.end(), folded[b]) - distinct.begin()));
        r.usable = true;
        return r;
    }();
    return ranks;
}

// The key of one row: the class, then for a number its value as bits that
// order as the value does, for a text the ranks of its first 16 characters
// (0 past its end).
struct RowKey {
    quint64 hi = 0;
    quint64 lo = 0;
    quint32 index = 0;
    quint8 cls = SortKey::Empty;
    bool longText = false; // more than 16 characters: ties need the rest
};

quint64 orderedBits(double v)
{
    const quint64 bits = std::bit_cast<quint64>(v + 0.0); // -0 as 0
    return (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
}

void setNumber(RowKey &k, double v)
{
    k.cls = SortKey::Number;
    k.hi = orderedBits(v);
}

void setText(RowKey &k, QByteArrayView t, const FoldRanks &f)
{
    k.cls = SortKey::Text;
    const qsizetype n = std::min<qsizetype>(t.size(), 16);
    for (qsizetype i = 0; i < n; ++i) {
        const quint64 r = f.rank[static_cast<unsigned char>(t[i])];
        if (i < 8)
            k.hi |= r << (56 - 8 * i);
        else
            k.lo |= r << (56 - 8 * (i - 8));
    }
    k.longText = t.size() > 16;
}

} // namespace

std::vector<int> sortRowsOrder(const std::vector<GridRow> &rows, int col, QChar sep, bool descending)
{
    const FoldRanks &fold = foldRanks();
    if (!fold.usable || rows.size() > std::numeric_limits<quint32>::max()) {
        std::vector<SortKey> keys;
        keys.reserve(rows.size());
        for (const GridRow &r : rows)
            keys.push_back(SortKey::of(r.cell(col), sep));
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
            setNumber(k, v);
            break;
        case SortKey::Text:
            setText(k, text, fold);
            break;
        }
    }

    // Three-way comparison of two keys in ascending order.
    auto compare = [&](const RowKey &a, const RowKey &b) -> int {
        if (a.cls != b.cls)
            return a.cls < b.cls ? -1 : 1;
        if (a.hi != b.hi)
            return a.hi < b.hi ? -1 : 1;
        if (a.lo != b.lo)
            return a.lo < b.lo ? -1 : 1;
        if (a.cls != SortKey::Text || (!a.longText && !b.longText))
            return 0;
        if (a.longText != b.longText)
            return a.longText ? 1 : -1;
        // Both longer than 16 characters, the first 16 alike.
        GridRow::NumberBuffer ba;
        GridRow::NumberBuffer bb;
        const QByteArrayView ta = rows[a.index].cellBytes(col, ba);
        const QByteArrayView tb = rows[b.index].cellBytes(col, bb);
        const qsizetype n = std::min(ta.size(), tb.size());
        for (qsizetype i = 16; i < n; ++i) {
            const int ra = fold.rank[static_cast<unsigned char>(ta[i])];
            const int rb = fold.rank[static_cast<unsigned char>(tb[i])];
            if (ra != rb)
                return ra < rb ? -1 : 1;
        }
        return ta.size() == tb.size() ? 0 : (ta.size() < tb.size() ? -1 : 1);
    };
    // Equal keys keep their order: the row index decides between them, so
    // an unstable sort gives the stable order without a merge buffer.
    if (descending)
        std::sort(keys.begin(), keys.end(), [&](const RowKey &a, const RowKey &b) {
            const int c = compare(a, b);
            return c != 0 ? c > 0 : a.index < b.index;
        });
    else
        std::sort(keys.begin(), keys.end(), [&](const RowKey &a, const RowKey &b) {
            const int c = compare(a, b);
            return c != 0 ? c < 0 : a.index < b.index;
        });

    std::vector<int> order(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = static_cast<int>(keys[i].index);
    return order;
#undef PREFETCH_AHEAD
}
