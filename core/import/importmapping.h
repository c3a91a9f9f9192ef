#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What each column of a spreadsheet of entries is taken as: one field of an
// entry (importcolumns::Field) or nothing, the column being ignored. Found
// from the heads by default; the import's preview lets the person change it
// column by column before anything is read into the categories.
class ImportMapping {
public:
    static constexpr int kIgnored = -1;

    ImportMapping() = default;
    // columnCount columns, all ignored.
    explicit ImportMapping(int columnCount);

    // The mapping the heads name (importcolumns::mapHeads), over columnCount
    // columns (at least as many as there are heads).
    static ImportMapping fromHeads(const QStringList &heads, int columnCount = 0);

    int columnCount() const { return int(m_fields.size()); }
    // The field column is taken as, kIgnored when none (or out of range).
    int field(int column) const;
    // Takes column as field (kIgnored to ignore it); a column out of range
    // widens the mapping.
    void setField(int column, int field);

    // Per field, the column taken as it, -1 when none: the form
    // importcolumns::mapHeads gives. When two columns are taken as one
    // field, the first.
    QList<int> columns() const;

    // Empty when lines can be imported with this mapping; otherwise a French
    // message naming what is wrong: a field that must be given (the
    // category, the name) that no column is taken as, or a field two
    // columns are taken as, those columns named by their heads (heads may be
    // shorter than the columns).
    QString problem(const QStringList &heads) const;

    // What the preview offers for a column: the field's caption, or
    // "(ignorée)" for kIgnored.
    static QString choiceName(int field);

    bool operator==(const ImportMapping &other) const { return m_fields == other.m_fields; }

private:
    QList<int> m_fields; // per column
};
