#include "entry/categorybytes.h"

#include "data/fiche.h"

bool buildCategoryBytes(const std::vector<GridRow> &rows, QByteArray *bytes, qsizetype *badRow)
{
    qsizetype stored = 0;
    for (const GridRow &r : rows)
        if (!r.isBlank(0))
            ++stored;
    bytes->resize(stored * FICHE::kSize);
    char *out = bytes->data();
    for (size_t i = 0; i < rows.size(); ++i) {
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
    return true;
}

std::vector<GridRow> rowsFromCategoryBytes(const QByteArray &recordBytes, QChar sep)
{
    // The rows share the records' bytes: nothing is decoded or copied here.
    return GridRow::fromRecords(recordBytes, sep, 1);
}
