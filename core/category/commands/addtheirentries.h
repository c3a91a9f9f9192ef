#pragma once

#include "core/category/commands/replacerows.h"

class GridModel;

// "Ajouter les fiches de l'autre poste" («Ajout des fiches de l'autre
// poste»): another station's entries appended after the last row with text,
// ahead of the blank rows at the end, in the order given; with one blank
// row after them for the next entry when none is left.
class AddTheirEntries : public ReplaceRows {
public:
    AddTheirEntries(GridModel &rows, std::vector<GridRow> entries);
    // The first row added.
    int firstRow() const { return m_row; }

private:
    static int insertionRow(const GridModel &rows);
};
