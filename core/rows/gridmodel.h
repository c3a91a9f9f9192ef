#pragma once

#include "core/rows/gridrow.h"
#include "core/rows/sortkey.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

// One change to the data rows, as GridModel logs it for those that keep an
// index of the rows and follow it instead of reading every row again.
struct RowChange {
    enum class Kind {
        Edited,  // rows row to row + count - 1 changed in place
        Moved,   // the rows reordered: row i (0-based) became the old row order[i]
        Spliced, // removed rows from `row` on replaced by `added` new ones
        Reset,   // every row replaced
    };
    Kind kind = Kind::Reset;
    int row = 0; // the first data row (1 and up)
    int count = 0;
    int added = 0;
    std::shared_ptr<const std::vector<int>> order;
    // The changes it stands for (changeCount() numbers, from 1): edits of
    // the same rows one after the other are logged as one.
    quint64 first = 0;
    quint64 last = 0;
};

// The cells of the grid. Rows are counted as the grid counts them: row 0 is
// the header row (the model's horizontal header), rows 1 to Rows() - 1 are
// the data rows (model rows 0 to Rows() - 2).
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);

    int Rows() const { return static_cast<int>(m_rows.size()) + 1; }
    // A larger count appends blank rows, a smaller one drops rows at the end;
    // at least the header row stays.
    void setRows(int rows);

    int Cols() const { return m_cols; }
    void setCols(int cols);

    // Text of any cell; row 0 gives the header texts.
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString &text);
    // Typing into one cell: appends one Windows-1252 byte (false when the
    // cell is full, see GridRow), or takes the last character off.
    bool appendByte(int row, int col, char byte);
    void chopByte(int row, int col);
    // Sets column col of data rows first to last (in increasing order) to
    // one text, with one change notice for the range.
    void setColumnText(int first, int last, int col, const QString &text);

    // Items separated by "|" give one column each: the item's text is the
    // column's header; a leading ">" (not shown) aligns the column right.
    void setFormatString(const QString &format);
    bool isRightAligned(int col) const;

    // Sorts the data rows by a column: 1 ascending, 2 descending (see
    // SortKey). Whole rows move; equal keys keep their order. Returns the
    // order applied (see permute); empty when nothing was sorted.
    std::vector<int> Sort(int col, int mode, SortRule rule = SortRule::Displayed);
    // Reorders the data rows: row i (0-based) becomes the old row order[i].
    void permute(const std::vector<int> &order);
    // Replaces count data rows from `row` on (1 or more; row may be
    // Rows() to append) by the rows given, in one step.
    void replaceRows(int row, int count, std::vector<GridRow> rows);
    // Removes data row `row` (1 or more); the rows below move up.
    void RemoveItem(int row);
    // Removes count data rows from `row` on in one step.
    void RemoveItems(int row, int count);

    // The decimal separator numbers are recognised with when sorting.
    void setDecimalSeparator(QChar sep) { m_sep = sep; }
    QChar decimalSeparator() const { return m_sep; }

    // Direct access for loading, saving and printing.
    const std::vector<GridRow> &dataRows() const { return m_rows; }
    const GridRow &dataRow(int row) const { return m_rows[static_cast<size_t>(row - 1)]; }
    void setDataRows(std::vector<GridRow> rows);

    // The data rows as the records of one buffer they were loaded from, in
    // any order, and copies of the rows of their own: a handle on the
    // buffer (no copy of it), each row's record offset in it (kOwnRow for
    // a row of its own), and those rows, by row index (from 0). False (and
    // nothing given) when the loaded rows come from more than one buffer.
    static constexpr quint32 kOwnRow = 0xFFFFFFFFu;
    struct LoadedRecords {
        QByteArray bytes;
        std::vector<quint32> offsets;
        std::vector<std::pair<int, GridRow>> own;
    };
    bool loadedRecords(LoadedRecords *out) const;

    // Counts the changes to what the rows hold: a cell's text, the order of
    // the rows, a row with text added or removed. Blank rows added or taken
    // off at the end (Enter, "Ajouter une ligne") are no change.
    quint64 generation() const { return m_generation; }
    // The data rows the last change edited, when it only changed cells in
    // place (typing, erasing, a column set): {first, last}. {0, 0} when it
    // moved, added or removed rows.
    std::pair<int, int> lastEdit() const { return {m_editFirst, m_editLast}; }
    // True when some data row has a cell that is not blank.
    static bool hasText(const GridRow &row);

    // Counts every change to the data rows, blank rows added or taken off
    // included. changesSince(n) gives the changes after the first n, oldest
    // first; false when the log no longer reaches back that far (it keeps
    // the last few dozen changes, edits of the same rows one after the
    // other counting as one, and the orders of the last few sorts).
    quint64 changeCount() const { return m_changeCount; }
    bool changesSince(quint64 since, std::vector<RowChange> *out) const;

    // Notes on data rows for the views (an exhibitor close to a known one):
    // every cell of a noted row gives its note as its tooltip, its
    // accessible description and RowNoteRole, which the grid paints as a
    // mark. They are no content (generation() does not count them) and stay
    // on their row numbers until set again: whoever sets them follows the
    // changes (RowMarker).
    static constexpr int RowNoteRole = Qt::UserRole + 1;
    void setRowNotes(QHash<int, QString> notes);
    QString rowNote(int row) const { return m_notes.value(row); }
    const QHash<int, QString> &rowNotes() const { return m_notes; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

signals:
    // Sent before the rows are reordered by Sort, ahead of
    // layoutAboutToBeChanged: a view clears its selection here, so that no
    // persistent index is kept for each selected row through the sort.
    void aboutToReorder();
    // Sent after each change counted by generation().
    void contentChanged();

private:
    bool validData(int row, int col) const
    {
        return row >= 1 && row < Rows() && col >= 0 && col < m_cols;
    }

    void log(RowChange change);
    void logEdit(int first, int last) { log({RowChange::Kind::Edited, first, last - first + 1, 0, {}}); }
    void logSplice(int row, int removed, int added)
    {
        log({RowChange::Kind::Spliced, row, removed, added, {}});
    }

    void changed(int editFirst = 0, int editLast = 0)
    {
        m_editFirst = editFirst;
        m_editLast = editLast;
        ++m_generation;
        emit contentChanged();
    }

    std::vector<GridRow> m_rows;
    quint64 m_generation = 0;
    quint64 m_changeCount = 0;
    std::deque<RowChange> m_log; // the last changes, up to m_changeCount
    int m_logOrders = 0;         // of them, the sorts
    int m_editFirst = 0;
    int m_editLast = 0;
    int m_cols = 0;
    QStringList m_headers;
    std::vector<bool> m_right;
    QHash<int, QString> m_notes; // by grid row
    QChar m_sep = QLatin1Char(',');
};
