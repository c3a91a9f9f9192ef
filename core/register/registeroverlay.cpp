/*
 * Turns the rows of the open category into three lookup tables: owner key to owner with its row
 * count, folded ring to rows, and card number to rows. Both constructors that take rows store
 * blank-trimmed cells first and then call index(), which adds to the tables and so must run once,
 * on empty ones. The queries only read, so changed rows need a new overlay. Ring and card queries
 * normalise their argument as the index did, while ownerRows() takes a key already built by
 * ownerkey::key.
 */
#include "core/register/registeroverlay.h"

#include "core/data/fiche.h"
#include "core/register/ownerkey.h"
#include "core/register/registersnapshot.h"
#include "core/text/textutil.h"

RegisterOverlay::RegisterOverlay(int category, int rowCount,
                                 const std::function<QString(int row, int col)> &cell)
    : m_category(category)
{
    // A negative rowCount would turn into a huge size_t; raised to 0 it reserves nothing, and the
    // loop then adds no row.
    m_rows.reserve(size_t(std::max(0, rowCount)));
    for (int r = 0; r < rowCount; ++r) {
        m_rows.push_back(Row{trimBlanks(cell(r, Column::Numero)), trimBlanks(cell(r, Column::Nom)),
                             trimBlanks(cell(r, Column::Localite)),
                             trimBlanks(cell(r, Column::Pigeon))});
    }
    index();
}

RegisterOverlay::RegisterOverlay(int category, std::vector<Row> rows)
    : m_category(category), m_rows(std::move(rows))
{
    for (Row &row : m_rows) {
        row.card = trimBlanks(row.card);
        row.name = trimBlanks(row.name);
        row.locality = trimBlanks(row.locality);
        row.ring = trimBlanks(row.ring);
    }
    index();
}

void RegisterOverlay::index()
{
    // Rows repeat their owners: each exact spelling is folded once.
    QHash<QString, int> byExact;
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const Row &row = m_rows[size_t(r)];
        if (!row.name.isEmpty() || !row.locality.isEmpty()) {
            // The newline keeps the two parts apart: without it, "AB" with "C" and "A" with "BC"
            // would count as one spelling.
            const QString exact = row.name + QLatin1Char('\n') + row.locality;
            auto known = byExact.constFind(exact);
            if (known != byExact.cend()) {
                ++m_owners[size_t(*known)].count;
            } else {
                // A new exact spelling can still give a known key. It then adds to that owner's
                // count, and byExact sends its next rows straight there.
                const QString key = ownerkey::key(row.name, row.locality);
                auto it = m_ownerByKey.constFind(key);
                int id;
                if (it == m_ownerByKey.cend()) {
                    id = int(m_owners.size());
                    m_ownerByKey.insert(key, id);
                    m_owners.push_back(Owner{key, row.name, row.locality, ownerkey::fold(row.name), 1});
                } else {
                    id = *it;
                    ++m_owners[size_t(id)].count;
                }
                byExact.insert(exact, id);
            }
        }
        // Blank rings and cards stay out of the tables, so asking for a blank one gives an empty
        // list and not every unfilled row.
        if (!row.ring.isEmpty())
            m_rowsByRing[foldRing(row.ring)].append(r);
        if (!row.card.isEmpty())
            m_rowsByCard[row.card].append(r);
    }
}

int RegisterOverlay::ownerRows(const QString &key) const
{
    const auto it = m_ownerByKey.constFind(key);
    return it == m_ownerByKey.cend() ? 0 : m_owners[size_t(*it)].count;
}

QList<int> RegisterOverlay::rowsWithRing(const QString &ring) const
{
    return m_rowsByRing.value(foldRing(ring));
}

QList<int> RegisterOverlay::rowsWithCard(const QString &card) const
{
    return m_rowsByCard.value(trimBlanks(card));
}
