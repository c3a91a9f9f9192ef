/*
 * Finds where the rows with text end and leaves the inserting and undoing to the base class.
 */
#include "core/category/commands/addtheirentries.h"

#include "core/rows/gridmodel.h"

#include <utility>

int AddTheirEntries::insertionRow(const GridModel &rows)
{
    const std::vector<GridRow> &data = rows.dataRows();
    size_t at = data.size();
    while (at > 0 && !GridModel::hasText(data[at - 1]))
        --at;
    // Of 5 data rows with the last 2 blank, at stops at 3: the entries start at grid row 4.
    return static_cast<int>(at) + 1;
}

AddTheirEntries::AddTheirEntries(GridModel &rows, std::vector<GridRow> entries)
    : ReplaceRows(rows, insertionRow(rows), {}, std::move(entries),
                  QStringLiteral("Ajout des fiches de l'autre poste\nl'ajout des fiches de l'autre poste"))
{
    // The grid's rows once they are in: a blank row follows when they end it.
    const int end = m_row + static_cast<int>(m_after.size());
    // Nothing is inserted yet, so Rows() is still the old count; equality means no blank row lay
    // below the insertion point.
    if (end == rows.Rows() + static_cast<int>(m_after.size()))
        new ReplaceRows(rows, end, {}, {GridRow()}, QString(), this);
}
