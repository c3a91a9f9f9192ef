/*
 * Keeps one field number per spreadsheet column, filled from the heads or column by column, and
 * can turn it round into one column per field. A missing or doubled field is accepted by setField
 * and columns() alike, so problem() has to be asked before the columns are used for an import.
 */
#include "core/import/importmapping.h"

#include "core/text/textutil.h"

#include "core/import/importcolumns.h"

#include <algorithm>

ImportMapping::ImportMapping(int columnCount) : m_fields(std::max(0, columnCount), kIgnored) {}

ImportMapping ImportMapping::fromHeads(const QStringList &heads, int columnCount)
{
    // mapHeads answers with indices into heads, so the mapping is at least as wide as heads; with
    // columnCount 0 the writes below still stay in range.
    ImportMapping mapping(std::max(int(heads.size()), columnCount));
    const QList<int> columns = importcolumns::mapHeads(heads);
    for (int f = 0; f < columns.size(); ++f) {
        if (columns.at(f) >= 0)
            mapping.m_fields[columns.at(f)] = f;
    }
    return mapping;
}

int ImportMapping::field(int column) const
{
    return column >= 0 && column < m_fields.size() ? m_fields.at(column) : kIgnored;
}

void ImportMapping::setField(int column, int field)
{
    if (column < 0)
        return;
    if (column >= m_fields.size())
        m_fields.resize(column + 1, kIgnored);
    // An unknown field number is stored as kIgnored, which keeps m_fields to -1 or a valid field;
    // columns() indexes with these values unchecked above.
    m_fields[column] = field >= 0 && field < importcolumns::FieldCount ? field : kIgnored;
}

QList<int> ImportMapping::columns() const
{
    QList<int> out(importcolumns::FieldCount, -1);
    for (int c = 0; c < m_fields.size(); ++c) {
        const int f = m_fields.at(c);
        // Fields 2, 0, 2 over three columns give out[2] = 0 and out[0] = 1; the third column is
        // passed over.
        if (f >= 0 && out.at(f) < 0)
            out[f] = c;
    }
    return out;
}

namespace {

QString mappedColumnShown(const QStringList &heads, int column)
{
    const QString head = heads.value(column).trimmed();
    return head.isEmpty() ? QStringLiteral("la colonne %1").arg(column + 1)
                          : QStringLiteral("« %1 »").arg(shortened(head));
}

} // namespace

QString ImportMapping::problem(const QStringList &heads) const
{
    QStringList problems;
    for (int f = 0; f < importcolumns::FieldCount; ++f) {
        QList<int> taken;
        for (int c = 0; c < m_fields.size(); ++c) {
            if (m_fields.at(c) == f)
                taken << c;
        }
        const QString name = importcolumns::fieldName(importcolumns::Field(f));
        if (taken.isEmpty() && (f == importcolumns::Category || f == importcolumns::Name)) {
            problems << QStringLiteral("Il n'y a pas de colonne « %1 ».").arg(name);
        } else if (taken.size() > 1) {
            QStringList shown;
            for (int c : taken)
                shown << mappedColumnShown(heads, c);
            // Taken off before the join, so that columns A, B and C read "A, B et C".
            const QString last = shown.takeLast();
            problems << QStringLiteral("« %1 » est choisi pour plusieurs colonnes : %2 et %3.")
                            .arg(name, shown.join(QStringLiteral(", ")), last);
        }
    }
    return problems.join(QLatin1Char('\n'));
}

QString ImportMapping::choiceName(int field)
{
    if (field >= 0 && field < importcolumns::FieldCount)
        return importcolumns::fieldName(importcolumns::Field(field));
    return QStringLiteral("(ignorée)");
}
