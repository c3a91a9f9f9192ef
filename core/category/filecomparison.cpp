#include "core/category/filecomparison.h"

#include "core/data/fiche.h"
#include "core/text/textutil.h"

#include <QHash>

#include <deque>

namespace {

// Everything a record holds but its card number, as "Menu" would store it:
// the two sides are compared as stored, so that "12,5" typed and 12.5 read
// are one value.
constexpr qsizetype kAfterCard = FICHE::kSize - kFields[Column::Numero].width;

QByteArray cellsAfterCard(const GridRow &row)
{
    char record[FICHE::kSize];
    if (!row.toRecord(record))
        return QByteArray(); // a region that cannot be stored: differs from any record
    return QByteArray(record + kFields[Column::Numero].width, kAfterCard);
}

} // namespace

FileComparison compareWithFile(const std::vector<GridRow> &rows, const QByteArray &records,
                               const std::optional<QByteArray> &base, QChar decimalSeparator)
{
    // The grid's stored rows by card number, in row order.
    QHash<QString, std::deque<QByteArray>> grid;
    for (const GridRow &r : rows)
        if (!r.isBlank(Column::Numero))
            grid[trimBlanks(r.cell(Column::Numero))].push_back(cellsAfterCard(r));

    const std::vector<GridRow> file = GridRow::fromRecords(records, decimalSeparator, 0);
    std::vector<QString> cards(file.size());
    std::vector<QByteArray> cells(file.size());
    std::vector<bool> settled(file.size(), false);
    for (size_t i = 0; i < file.size(); ++i) {
        if (file[i].isBlank(Column::Numero)) {
            settled[i] = true; // never stored, never offered
            continue;
        }
        cards[i] = trimBlanks(file[i].cell(Column::Numero));
        cells[i] = cellsAfterCard(file[i]);
    }
    // A record equal to a row of its card number: the same entry on both.
    for (size_t i = 0; i < file.size(); ++i) {
        if (settled[i])
            continue;
        const auto found = grid.find(cards[i]);
        if (found == grid.end())
            continue;
        std::deque<QByteArray> &same = found.value();
        for (auto it = same.begin(); it != same.end(); ++it) {
            if (*it == cells[i]) {
                same.erase(it);
                settled[i] = true;
                break;
            }
        }
    }
    // A record the rows were typed over, unchanged: deleted or changed here.
    if (base) {
        QHash<QByteArray, int> before;
        for (qsizetype at = 0; at + FICHE::kSize <= base->size(); at += FICHE::kSize)
            ++before[base->mid(at, FICHE::kSize)];
        for (size_t i = 0; i < file.size(); ++i) {
            if (settled[i])
                continue;
            const auto found = before.find(records.mid(static_cast<qsizetype>(i) * FICHE::kSize, FICHE::kSize));
            if (found != before.end() && found.value() > 0) {
                --found.value();
                settled[i] = true;
            }
        }
    }
    // The rest: modified when a row of its card number is left, else missing.
    FileComparison out;
    for (size_t i = 0; i < file.size(); ++i) {
        if (settled[i])
            continue;
        const auto found = grid.find(cards[i]);
        if (found != grid.end() && !found.value().empty()) {
            found.value().pop_front();
            out.modified.push_back(static_cast<qsizetype>(i));
            out.modifiedCards.append(cards[i]);
        } else {
            out.missing.push_back(static_cast<qsizetype>(i));
            out.missingCards.append(cards[i]);
        }
    }
    return out;
}
