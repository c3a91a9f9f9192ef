#pragma once

#include "core/category/commands/replacerows.h"

#include <memory>

class GridModel;
struct Harmonisation;

// One spelling for an exhibitor («Harmonisation»): every row whose owner
// the harmonisation applies to gets the spelling kept, name and locality.
// The rows from the first rewritten to the last are replaced at once (one
// change told); the rows between keep what they are.
class HarmoniseRows : public ReplaceRows {
public:
    // Null when no row is to be rewritten.
    static std::unique_ptr<HarmoniseRows> make(GridModel &rows, const Harmonisation &harmonisation);
    // The number of rows rewritten.
    int count() const { return m_count; }

private:
    HarmoniseRows(GridModel &rows, int first, std::vector<GridRow> before, std::vector<GridRow> after, int count);
    int m_count;
};
