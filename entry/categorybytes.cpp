#include "entry/categorybytes.h"

#include "data/categoryfile.h"
#include "data/fiche.h"

#include <algorithm>

namespace {

// After a sort the rows' records lie anywhere in the file's buffer: ask for
// a row's record a little before it is needed.
inline void prefetchRecord(const std::vector<GridRow> &rows, size_t i)
{
#if defined(__GNUC__)
    if (i < rows.size())
        if (const char *r = rows[i].record()) {
            __builtin_prefetch(r);
            __builtin_prefetch(r + FICHE::kSize - 1);
        }
#else
    Q_UNUSED(rows);
    Q_UNUSED(i);
#endif
}

} // namespace

bool buildCategoryBytes(const std::vector<GridRow> &rows, QByteArray *bytes, qsizetype *badRow)
{
    // One pass over the rows: room for all of them, then cut to the records
    // written (the room past them is never touched).
    bytes->resize(static_cast<qsizetype>(rows.size()) * FICHE::kSize);
    adviseLargePages(bytes->data(), bytes->size());
    char *const begin = bytes->data();
    char *out = begin;
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < std::min(kAhead, rows.size()); ++i)
        prefetchRecord(rows, i);
    for (size_t i = 0; i < rows.size(); ++i) {
        prefetchRecord(rows, i + kAhead);
        const GridRow &r = rows[i];
        if (r.isBlank(0))
            continue;
        if (!r.toRecord(out)) {
            *badRow = static_cast<qsizetype>(i);
            bytes->clear();
            return false;
        }
        out += FICHE::kSize;
    }
    bytes->resize(out - begin);
    return true;
}

std::vector<GridRow> rowsFromCategoryBytes(const QByteArray &recordBytes, QChar sep)
{
    // The rows share the records' bytes: nothing is decoded or copied here.
    return GridRow::fromRecords(recordBytes, sep, 1);
}
