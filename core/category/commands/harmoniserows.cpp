/*
 * Scans the rows once for the span that holds every match, then builds the replacement for that
 * span, which the base class swaps in and out.
 */
#include "core/category/commands/harmoniserows.h"

#include "core/register/harmonise.h"
#include "core/rows/gridmodel.h"

#include <utility>

HarmoniseRows::HarmoniseRows(GridModel &rows, int first, std::vector<GridRow> before, std::vector<GridRow> after,
                             int count)
    : ReplaceRows(rows, first, std::move(before), std::move(after), QStringLiteral("Harmonisation\nl'harmonisation"))
    , m_count(count)
{
}

std::unique_ptr<HarmoniseRows> HarmoniseRows::make(GridModel &rows, const Harmonisation &h)
{
    const std::vector<GridRow> &data = rows.dataRows();
    size_t first = 0;
    size_t last = 0;
    int count = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if (!h.applies(data[i].cell(Column::Nom), data[i].cell(Column::Localite)))
            continue;
        // Matches at indexes 2 and 5 give first 2, last 5 and count 2: four rows are replaced from
        // grid row 3, two of them unchanged.
        if (count++ == 0)
            first = i;
        last = i;
    }
    if (count == 0)
        return nullptr;
    std::vector<GridRow> before(data.begin() + static_cast<std::ptrdiff_t>(first),
                                data.begin() + static_cast<std::ptrdiff_t>(last + 1));
    std::vector<GridRow> after = before;
    for (GridRow &r : after) {
        // Tested again because the span also holds rows that don't match; both cells are read
        // before either is rewritten.
        if (h.applies(r.cell(Column::Nom), r.cell(Column::Localite))) {
            r.setCell(Column::Nom, h.name);
            r.setCell(Column::Localite, h.locality);
        }
    }
    return std::unique_ptr<HarmoniseRows>(
        new HarmoniseRows(rows, static_cast<int>(first) + 1, std::move(before), std::move(after), count));
}
