#include "core/rows/categorybytes.h"

#include "core/data/largepages.h"
#include "core/data/fiche.h"

bool buildCategoryBytes(const std::vector<GridRow> &rows, QByteArray *bytes, qsizetype *badRow)
{
    // One pass over the rows: room for all of them, then cut to the records
    // written (the room past them is never touched).
    bytes->resize(static_cast<qsizetype>(rows.size()) * FICHE::kSize);
    adviseLargePages(bytes->data(), bytes->size());
    char *const begin = bytes->data();
    char *out = begin;
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < rows.size(); ++i) {
#if defined(__GNUC__)
        // After a sort the rows' records lie anywhere in the file's buffer:
        // the record of the row 16 places ahead is asked for now. (Written
        // in the loop: GCC drops a call to a helper that only prefetches.)
        if (i + kAhead < rows.size())
            if (const char *ahead = rows[i + kAhead].record()) {
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + FICHE::kSize - 1);
            }
#endif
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
