// The journal over random editing: a grid loaded from records is edited by a
// sequence of operations (typing, erasing, clearing a column, sorting, rows
// added or dropped) cut at random points where the journal is written. What
// reading the last journal gives back must be the grid as it stood then:
// every row with text, in order, each cell byte for byte. Any journal cut
// short or with a byte changed must be refused, never misread.
//
// Input: one byte, the number of loaded records (0-7, 80 bytes each taken
// from the input), then operations of three bytes: the kind, a row, and a
// column or a character.

#include "fuzzcheck.h"

#include "core/rows/gridmodel.h"
#include "core/journal/journal.h"

#include <cstdint>
#include <vector>

namespace {

QStringList rowsWithText(const std::vector<GridRow> &rows)
{
    QStringList out;
    for (const GridRow &r : rows) {
        if (!GridModel::hasText(r))
            continue;
        QStringList cells;
        for (int c = 0; c < GridRow::kCells; ++c)
            cells << r.cell(c);
        out << cells.join(QChar(0x1F));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QChar sep = QLatin1Char(',');
    size_t at = 1;
    const size_t records = std::min<size_t>(data[0] & 7, (size - 1) / 80);
    const QByteArray loaded(reinterpret_cast<const char *>(data + at), qsizetype(records * 80));
    at += records * 80;

    GridModel grid;
    grid.setCols(GridRow::kCells);
    grid.setDecimalSeparator(sep);
    grid.setDataRows(GridRow::fromRecords(loaded, sep, 1));

    QByteArray lastJournal;
    QStringList atLastJournal;
    const auto writeJournal = [&] {
        journal::Snapshot s;
        s.categoryPath = QStringLiteral("/x/2026/fpigeons1");
        s.baseSize = loaded.size();
        s.baseHash = journal::hashOf(loaded);
        for (const GridRow &r : grid.dataRows())
            if (GridModel::hasText(r))
                s.rows.push_back(r);
        lastJournal = journal::encode(s);
        atLastJournal = rowsWithText(grid.dataRows());
    };

    for (; at + 3 <= size; at += 3) {
        const int kind = data[at] % 8;
        const int row = 1 + (grid.Rows() > 1 ? data[at + 1] % (grid.Rows() - 1) : 0);
        const int col = data[at + 2] % GridRow::kCells;
        switch (kind) {
        case 0:
        case 1:
            grid.appendByte(row, data[at + 1] % GridRow::kCells, static_cast<char>(data[at + 2]));
            break;
        case 2:
            grid.chopByte(row, col);
            break;
        case 3:
            grid.setColumnText(row, row + data[at + 2] % 4, col, QString());
            break;
        case 4:
            grid.Sort(col, 1 + data[at + 1] % 2);
            break;
        case 5:
            grid.setRows(grid.Rows() + 1 + data[at + 2] % 3);
            break;
        case 6:
            grid.RemoveItem(row);
            break;
        case 7:
            writeJournal();
            break;
        }
    }
    if (lastJournal.isEmpty())
        writeJournal();

    journal::Snapshot back;
    QString error;
    FUZZ_CHECK(journal::decode(lastJournal, sep, &back, &error));
    const QStringList got = rowsWithText(back.rows);
    FUZZ_CHECK(got.size() == atLastJournal.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        FUZZ_CHECK_TEXT(got[i] == atLastJournal[i], got[i], atLastJournal[i]);
    FUZZ_CHECK(back.rows.size() == size_t(got.size()));

    // A journal cut anywhere, or with one byte changed, is refused.
    const qsizetype cut = qsizetype(data[0]) * 131 % lastJournal.size();
    FUZZ_CHECK(!journal::decode(lastJournal.left(cut), sep, &back, &error));
    QByteArray changed = lastJournal;
    changed[cut] = char(changed[cut] ^ (1 + (data[size - 1] % 255)));
    FUZZ_CHECK(!journal::decode(changed, sep, &back, &error));
    return 0;
}
