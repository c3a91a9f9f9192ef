/*
 * Holds the grid's data rows and tells others of changes in three ways: model signals for views, a
 * bounded log for those that follow the rows, and a generation count for content. Methods that
 * change data rows alter m_rows first, inside the begin and end calls where rows come or go, then
 * log, then call changed(), which is left out when the rows added or removed are all blank. Grid
 * row r is m_rows[r - 1] and model row r - 1, hence the index arithmetic throughout.
 */
#include "core/rows/gridmodel.h"

#include "core/rows/sortkey.h"

#include "core/data/largepages.h"

#include <algorithm>

GridModel::GridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void GridModel::setRows(int rows)
{
    // The header row counts as one, so rows - 1 below cannot go negative.
    rows = std::max(rows, 1);
    const int have = Rows();
    if (rows > have) {
        // Growing from 3 grid rows to 5 inserts model rows 2 to 3.
        beginInsertRows(QModelIndex(), have - 1, rows - 2);
        m_rows.resize(static_cast<size_t>(rows - 1));
        endInsertRows();
        // Blank rows are logged, as followers must know of them, but they are no content, so
        // changed() is not called.
        logSplice(have, 0, rows - have);
    } else if (rows < have) {
        // Asked before the resize, while the dropped rows still exist.
        const bool dropsText = std::any_of(m_rows.begin() + (rows - 1), m_rows.end(), hasText);
        beginRemoveRows(QModelIndex(), rows - 1, have - 2);
        m_rows.resize(static_cast<size_t>(rows - 1));
        endRemoveRows();
        logSplice(rows, have - rows, 0);
        if (dropsText)
            changed();
    }
}

bool GridModel::loadedRecords(LoadedRecords *out) const
{
    *out = LoadedRecords();
    const char *base = nullptr;
    out->offsets.resize(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const GridRow &row = m_rows[i];
        const char *record = row.record();
        if (!record) {
            // A row without a record has no place in the buffer: it is marked, and copied with its
            // 0-based index.
            out->offsets[i] = kOwnRow;
            out->own.emplace_back(int(i), row);
            continue;
        }
        // The first loaded row fixes the buffer: its record's address less its offset is the
        // buffer's start, and each later loaded row must lead to the same address.
        if (!base) {
            out->bytes = row.loadedBuffer();
            base = record - row.recordOffset();
        } else if (record - row.recordOffset() != base) {
            *out = LoadedRecords();
            return false;
        }
        out->offsets[i] = quint32(row.recordOffset());
    }
    return true;
}

bool GridModel::hasText(const GridRow &row)
{
    // Looks at all kCells cells, not just the m_cols shown, so text in a column not shown still
    // counts.
    for (int c = 0; c < GridRow::kCells; ++c)
        if (!row.isBlank(c))
            return true;
    return false;
}

void GridModel::setCols(int cols)
{
    cols = std::clamp(cols, 0, GridRow::kCells);
    if (cols == m_cols)
        return;
    if (cols > m_cols) {
        beginInsertColumns(QModelIndex(), m_cols, cols - 1);
        m_cols = cols;
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), cols, m_cols - 1);
        m_cols = cols;
        endRemoveColumns();
    }
    // Headers grow but are not cut here, so a column taken off and brought back has its former
    // text until a new one is set.
    while (m_headers.size() < m_cols)
        m_headers.append(QString());
    // Sized for the largest column count, so that setFormatString can index it for any column
    // setCols allows.
    m_right.resize(static_cast<size_t>(GridRow::kCells), false);
}

QString GridModel::TextMatrix(int row, int col) const
{
    if (row == 0 && col >= 0 && col < m_headers.size())
        return m_headers.at(col);
    if (!validData(row, col))
        return QString();
    return dataRow(row).cell(col);
}

void GridModel::setTextMatrix(int row, int col, const QString &text)
{
    // Header texts are neither logged nor counted by generation(): both concern data rows only.
    if (row == 0 && col >= 0 && col < m_cols) {
        m_headers[col] = text;
        emit headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    if (!validData(row, col))
        return;
    m_rows[static_cast<size_t>(row - 1)].setCell(col, text);
    const QModelIndex i = index(row - 1, col);
    emit dataChanged(i, i, {Qt::DisplayRole});
    logEdit(row, row);
    changed(row, row);
}

bool GridModel::appendByte(int row, int col, char byte)
{
    // A byte the row refuses ends here, with no signal, log entry or new generation.
    if (!validData(row, col) || !m_rows[static_cast<size_t>(row - 1)].appendByte(col, byte))
        return false;
    const QModelIndex i = index(row - 1, col);
    emit dataChanged(i, i, {Qt::DisplayRole});
    logEdit(row, row);
    changed(row, row);
    return true;
}

void GridModel::chopByte(int row, int col)
{
    // Taking a character off an empty cell changes nothing, so it must not count as a change.
    if (!validData(row, col) || m_rows[static_cast<size_t>(row - 1)].isEmpty(col))
        return;
    m_rows[static_cast<size_t>(row - 1)].chopByte(col);
    const QModelIndex i = index(row - 1, col);
    emit dataChanged(i, i, {Qt::DisplayRole});
    logEdit(row, row);
    changed(row, row);
}

void GridModel::setColumnText(int first, int last, int col, const QString &text)
{
    // The range is cut to the data rows; with only a header row, last becomes 0, below first, and
    // nothing happens.
    first = std::max(first, 1);
    last = std::min(last, Rows() - 1);
    if (first > last || col < 0 || col >= m_cols)
        return;
    for (int r = first; r <= last; ++r)
        m_rows[static_cast<size_t>(r - 1)].setCell(col, text);
    emit dataChanged(index(first - 1, col), index(last - 1, col), {Qt::DisplayRole});
    logEdit(first, last);
    changed(first, last);
}

void GridModel::setFormatString(const QString &format)
{
    const QStringList items = format.split(QLatin1Char('|'));
    // setCols may allow fewer columns than there are items, which is why the loop below runs to
    // m_cols.
    setCols(static_cast<int>(items.size()));
    for (int c = 0; c < m_cols; ++c) {
        QString item = items.at(c);
        const bool right = item.startsWith(QLatin1Char('>'));
        // All three markers are stripped from the header text, but only ">" has an effect: the
        // other items align left.
        if (right || item.startsWith(QLatin1Char('<')) || item.startsWith(QLatin1Char('^')))
            item.remove(0, 1);
        m_right[static_cast<size_t>(c)] = right;
        m_headers[c] = item;
    }
    if (m_cols > 0) {
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
        if (!m_rows.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, m_cols - 1),
                             {Qt::TextAlignmentRole});
    }
}

bool GridModel::isRightAligned(int col) const
{
    // m_right is empty until the column count first changes, hence the size test.
    return col >= 0 && col < static_cast<int>(m_right.size()) && m_right[static_cast<size_t>(col)];
}

std::vector<int> GridModel::Sort(int col, int mode, SortRule rule)
{
    if (col < 0 || col >= m_cols || m_rows.size() < 2 || (mode != 1 && mode != 2))
        return {};
    // This only works out the order; permute moves the rows, signals and logs. A column already in
    // order still returns its order, not an empty one.
    std::vector<int> order = sortRowsOrder(m_rows, col, m_sep, mode == 2, rule);
    permute(order);
    return order;
}

void GridModel::permute(const std::vector<int> &order)
{
    // Only the length is tested: the caller must give each old index exactly once, as a row is
    // moved out of m_rows when its index comes up.
    if (order.size() != m_rows.size())
        return;
    // An order that leaves each row in place still sends the layout signals, but is neither logged
    // nor counted.
    bool moved = false;
    for (size_t i = 0; i < order.size() && !moved; ++i)
        moved = order[i] != static_cast<int>(i);
    emit aboutToReorder();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Row i becomes old row order[i]: the rows are gathered into a new
    // vector in their new order, each asked for a little before it moves.
    std::vector<GridRow> sorted;
    sorted.reserve(order.size());
    adviseLargePages(sorted.data(), static_cast<qsizetype>(sorted.capacity() * sizeof(GridRow)));
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < order.size(); ++i) {
#if defined(__GNUC__)
        if (i + kAhead < order.size())
            __builtin_prefetch(&m_rows[static_cast<size_t>(order[i + kAhead])]);
#endif
        sorted.push_back(std::move(m_rows[static_cast<size_t>(order[i])]));
    }
    // Swapped before layoutChanged, so that views reading the rows on that signal get the new
    // order.
    m_rows.swap(sorted);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    if (moved) {
        // The log keeps its own copy of the order, shared by the entries changesSince hands out.
        log({RowChange::Kind::Moved, 1, static_cast<int>(order.size()), 0,
             std::make_shared<const std::vector<int>>(order)});
        changed();
    }
}

void GridModel::replaceRows(int row, int count, std::vector<GridRow> rows)
{
    // Row may equal Rows() only with a count of 0, which appends.
    if (row < 1 || row > Rows() || count < 0 || count > Rows() - row)
        return;
    const auto at = m_rows.begin() + (row - 1);
    // Both sides are examined now, because the old rows are overwritten and the new ones moved
    // from below.
    const bool text = std::any_of(at, at + count, hasText) || std::any_of(rows.begin(), rows.end(), hasText);
    const int added = static_cast<int>(rows.size());
    // With row 4, count 5 and 3 new rows, model rows 3 to 5 are replaced in place and 6 to 7
    // removed; with count 2 instead, 3 and 4 are replaced and one row is inserted at 5.
    const int same = std::min(count, added);
    // Rows replaced in place, then the surplus removed or the rest inserted.
    for (int i = 0; i < same; ++i)
        m_rows[static_cast<size_t>(row - 1 + i)] = std::move(rows[static_cast<size_t>(i)]);
    if (same > 0)
        emit dataChanged(index(row - 1, 0), index(row - 2 + same, std::max(m_cols - 1, 0)), {Qt::DisplayRole});
    if (count > same) {
        beginRemoveRows(QModelIndex(), row - 1 + same, row - 2 + count);
        m_rows.erase(m_rows.begin() + (row - 1 + same), m_rows.begin() + (row - 1 + count));
        endRemoveRows();
    } else if (added > same) {
        beginInsertRows(QModelIndex(), row - 1 + same, row - 2 + added);
        m_rows.insert(m_rows.begin() + (row - 1 + same), std::make_move_iterator(rows.begin() + same),
                      std::make_move_iterator(rows.end()));
        endInsertRows();
    }
    // Views may have had two signals, but followers get one entry: an edit when the number of rows
    // is unchanged, otherwise a splice.
    if (count == added) {
        if (count > 0)
            logEdit(row, row + count - 1);
    } else {
        logSplice(row, count, added);
    }
    if (text) {
        if (count == added)
            changed(row, row + count - 1);
        else
            changed();
    }
}

void GridModel::RemoveItem(int row)
{
    if (row < 1 || row >= Rows())
        return;
    const bool hadText = hasText(m_rows[static_cast<size_t>(row - 1)]);
    beginRemoveRows(QModelIndex(), row - 1, row - 1);
    m_rows.erase(m_rows.begin() + (row - 1));
    endRemoveRows();
    logSplice(row, 1, 0);
    if (hadText)
        changed();
}

void GridModel::RemoveItems(int row, int count)
{
    // Cutting count first makes a row past the end give 0 or less, which the next test turns away.
    count = std::min(count, Rows() - row);
    if (row < 1 || count <= 0)
        return;
    const auto from = m_rows.begin() + (row - 1);
    const bool hadText = std::any_of(from, from + count, hasText);
    beginRemoveRows(QModelIndex(), row - 1, row - 2 + count);
    m_rows.erase(m_rows.begin() + (row - 1), m_rows.begin() + (row - 1 + count));
    endRemoveRows();
    logSplice(row, count, 0);
    if (hadText)
        changed();
}

void GridModel::setDataRows(std::vector<GridRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    // A default RowChange is a Reset, which tells followers to read every row again.
    log({});
    changed();
}

void GridModel::log(RowChange change)
{
    // A sort's order is as long as the rows: only the last few are kept.
    constexpr size_t kChanges = 64;
    constexpr int kOrders = 3;
    // Counted before any merging, so that a merged edit also advances changeCount().
    ++m_changeCount;
    // Typing into one cell after another of the same rows is one change to
    // those who follow the rows: they read those rows again once.
    if (change.kind == RowChange::Kind::Edited && !m_log.empty()) {
        RowChange &back = m_log.back();
        if (back.kind == RowChange::Kind::Edited && back.row == change.row && back.count == change.count
            && back.last + 1 == m_changeCount) {
            // Only last moves: edits 7, 8 and 9 of the same row leave one entry with first 7 and
            // last 9.
            back.last = m_changeCount;
            return;
        }
    }
    change.first = change.last = m_changeCount;
    m_logOrders += change.order ? 1 : 0;
    m_log.push_back(std::move(change));
    // Entries leave from the front only, keeping the log free of gaps: a fourth sort drops the
    // oldest kept sort and everything before it.
    while (m_log.size() > kChanges || m_logOrders > kOrders) {
        m_logOrders -= m_log.front().order ? 1 : 0;
        m_log.pop_front();
    }
}

bool GridModel::changesSince(quint64 since, std::vector<RowChange> *out) const
{
    out->clear();
    if (since > m_changeCount)
        return false;
    if (since == m_changeCount)
        return true;
    // With since 10 and a front entry starting at 12, change 11 is lost and the caller cannot
    // catch up from the log.
    if (m_log.empty() || m_log.front().first > since + 1)
        return false;
    // The entries with a change after since; one that began before it
    // stands for edits a follower reads again harmlessly.
    auto from = m_log.end();
    // With since 8, an entry covering 7 to 9 is included, as its last is past 8.
    while (from != m_log.begin() && std::prev(from)->last > since)
        --from;
    out->assign(from, m_log.end());
    return true;
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_cols)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_rows[static_cast<size_t>(index.row())].cell(index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (isRightAligned(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
    case RowNoteRole:
        if (m_notes.isEmpty())
            return QVariant();
        // Notes are kept by grid row, one more than the model row.
        if (const auto it = m_notes.constFind(index.row() + 1); it != m_notes.cend())
            return *it;
        return QVariant();
    default:
        return QVariant();
    }
}

void GridModel::setRowNotes(QHash<int, QString> notes)
{
    if (notes == m_notes)
        return;
    // The rows whose note came, went or changed are drawn again.
    QList<int> touched;
    // A missing key reads as an empty text, so this pass finds notes removed as well as reworded;
    // the next finds rows newly noted.
    for (auto it = m_notes.cbegin(); it != m_notes.cend(); ++it) {
        if (notes.value(it.key()) != it.value())
            touched << it.key();
    }
    for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
        if (!m_notes.contains(it.key()))
            touched << it.key();
    }
    // Stored before the signals, since views ask data() for the new notes in answer.
    m_notes = std::move(notes);
    const QList<int> roles = {Qt::ToolTipRole, Qt::AccessibleDescriptionRole, RowNoteRole};
    for (int row : std::as_const(touched)) {
        // A note can outlast its row, as removing rows leaves the notes alone; such a row has no
        // index to signal.
        if (row >= 1 && row < Rows() && m_cols > 0)
            emit dataChanged(index(row - 1, 0), index(row - 1, m_cols - 1), roles);
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only columns have headers; a vertical section gets no value.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_cols)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_headers.value(section);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (isRightAligned(section) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return QVariant();
    }
}
