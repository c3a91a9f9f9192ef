#include "core/category/categorydocument.h"

#include "core/category/commands/addtheirentries.h"
#include "core/category/commands/celltyping.h"
#include "core/category/commands/harmoniserows.h"
#include "core/category/commands/reorderrows.h"
#include "core/category/commands/replacerows.h"
#include "core/register/harmonise.h"
#include "core/rows/sortkey.h"
#include "core/text/textutil.h"

#include <QLocale>

#include <algorithm>
#include <memory>

namespace {

// The header texts and alignment of the six columns.
const char *const kFormat = ">  Numéro fiche|>            NOM et Prénom |>     Localité|>        Pigeons|>Région|>    points";

} // namespace

CategoryDocument::CategoryDocument()
{
    m_rows.setDecimalSeparator(decimalSeparator(QLocale()));
    m_rows.setFormatString(QString::fromUtf8(kFormat));
    m_rows.setRows(2);
    // The one stream of changes: whatever changed the rows, a command done
    // or undone, it is told once, as the rows tell it.
    connect(&m_rows, &GridModel::contentChanged, this, [this] {
        // Rows changed by no command (straight on the model) are not the
        // stored ones until the next store, whatever the stack says.
        if (m_applying == 0)
            m_editedOutside = true;
        const auto [first, last] = m_rows.lastEdit();
        emit rowsChanged(first, last);
    });
    connect(&m_undo, &QUndoStack::indexChanged, this, &CategoryDocument::stepped);
}

CategoryDocument::~CategoryDocument()
{
    // The stack empties itself as it goes: no step is told then (the rows
    // are not back to the file's, and what follows them is gone).
    disconnect(&m_undo, nullptr, this, nullptr);
}

void CategoryDocument::stepped(int index)
{
    // An undo or a redo, from here or from the menu's actions, ends the
    // typing step: the next character starts another.
    if (!m_pushingTyping)
        m_typing.reset();
    if (m_resetting)
        return;
    // A step done or undone that changed nothing the file holds (a ranking
    // that moved nothing, blank rows at the end) leaves the rows as stored:
    // the clean state goes along.
    if (index != m_index && m_undo.cleanIndex() == m_index && m_rows.generation() == m_indexGeneration)
        m_undo.setClean();
    const bool unstored = hasUnstoredChanges();
    const bool back = m_unstored && !unstored;
    m_index = index;
    m_indexGeneration = m_rows.generation();
    m_unstored = unstored;
    if (back)
        emit backToStored();
}

void CategoryDocument::reset()
{
    m_editedOutside = false;
    m_index = m_undo.index();
    m_indexGeneration = m_rows.generation();
    m_unstored = hasUnstoredChanges();
    m_typing.reset();
}

void CategoryDocument::setRowsAnew(std::vector<GridRow> rows, bool stored)
{
    m_resetting = true;
    m_undo.clear();
    m_resetting = false;
    ++m_applying;
    m_rows.setDataRows(std::move(rows));
    --m_applying;
    // Not the file's rows: no undo leads back to them.
    if (!stored)
        m_undo.resetClean();
    reset();
}

void CategoryDocument::setStored()
{
    m_undo.setClean();
    reset();
}

std::vector<GridRow> CategoryDocument::rowsCopy(int first, int last) const
{
    first = std::max(first, 1);
    last = std::min(last, m_rows.Rows() - 1);
    if (first > last)
        return {};
    const auto &rows = m_rows.dataRows();
    return std::vector<GridRow>(rows.begin() + (first - 1), rows.begin() + last);
}

void CategoryDocument::push(QUndoCommand *command)
{
    m_typing.reset();
    ++m_applying;
    m_undo.push(command);
    --m_applying;
}

void CategoryDocument::pushTyping(QUndoCommand *command, int row, int col)
{
    m_pushingTyping = true;
    push(command);
    m_pushingTyping = false;
    m_typing = TypedCell{row, col};
}

void CategoryDocument::sortBy(int column)
{
    const bool ranking = column == Column::Points;
    const std::vector<GridRow> &rows = m_rows.dataRows();
    std::vector<int> order;
    // The ranking by the points each row is stored with, from the highest
    // down; any other column ascending, as shown.
    if (column >= 0 && column < m_rows.Cols() && rows.size() >= 2)
        order = sortRowsOrder(rows, column, m_rows.decimalSeparator(), ranking,
                              ranking ? SortRule::StoredPoints : SortRule::Displayed);
    if (ranking && order.empty())
        return;
    auto sort = std::make_unique<ReorderRows>(m_rows, order);
    if (!ranking) {
        // The leading rows whose every cell is blank once sorted are
        // dropped, one data row kept; a row with any text (typed name first,
        // its card number not yet known) stays where the sort put it. Then
        // one blank row at the end.
        const auto sorted = [&](size_t i) -> const GridRow & {
            return rows[order.empty() ? i : static_cast<size_t>(order[i])];
        };
        size_t blank = 0;
        while (blank + 1 < rows.size() && !GridModel::hasText(sorted(blank)))
            ++blank;
        if (blank > 0) {
            std::vector<GridRow> dropped;
            dropped.reserve(blank);
            for (size_t i = 0; i < blank; ++i)
                dropped.push_back(sorted(i));
            new ReplaceRows(m_rows, 1, std::move(dropped), {}, QString(), sort.get());
        }
        new ReplaceRows(m_rows, static_cast<int>(rows.size() - blank) + 1, {}, {GridRow()}, QString(), sort.get());
    }
    push(sort.release());
}

bool CategoryDocument::typeCharacter(int row, int column, unsigned char code)
{
    if (row < 1 || row >= m_rows.Rows() || column < 0 || column >= m_rows.Cols())
        return false;
    GridRow after = m_rows.dataRow(row);
    if (!after.appendByte(column, static_cast<char>(code)))
        return false;
    const bool joins = m_typing && m_typing->row == row && m_typing->col == column;
    pushTyping(new CellTyping(m_rows, row, column, m_rows.dataRow(row), std::move(after), joins), row, column);
    return true;
}

void CategoryDocument::eraseCharacter(int row, int column)
{
    if (row < 1 || row >= m_rows.Rows() || column < 0 || column >= m_rows.Cols()
        || m_rows.dataRow(row).isEmpty(column))
        return;
    GridRow after = m_rows.dataRow(row);
    after.chopByte(column);
    const bool joins = m_typing && m_typing->row == row && m_typing->col == column;
    pushTyping(new CellTyping(m_rows, row, column, m_rows.dataRow(row), std::move(after), joins), row, column);
}

void CategoryDocument::growRows(int rows)
{
    const int end = m_rows.Rows();
    if (rows <= end)
        return;
    // Joins the characters typed just before (Enter walks on from them), or
    // the blank rows Enter added just before.
    const TypedCell cell = m_typing.value_or(TypedCell{});
    pushTyping(new CellTyping(m_rows, end, rows, m_typing.has_value()), cell.row, cell.col);
}

void CategoryDocument::clearCells(int first, int last, int column)
{
    std::vector<GridRow> before = rowsCopy(first, last);
    if (before.empty() || column < 0 || column >= m_rows.Cols())
        return;
    std::vector<GridRow> after = before;
    for (GridRow &r : after)
        r.setCell(column, QString());
    push(new ReplaceRows(m_rows, std::max(first, 1), std::move(before), std::move(after),
                         QStringLiteral("Effacement\nl'effacement")));
}

void CategoryDocument::setCells(int row, const QList<std::pair<int, QString>> &cells, const QString &step)
{
    if (row < 1 || row >= m_rows.Rows() || cells.isEmpty())
        return;
    std::vector<GridRow> before = rowsCopy(row, row);
    std::vector<GridRow> after = before;
    for (const auto &[column, text] : cells)
        if (column >= 0 && column < m_rows.Cols())
            after.front().setCell(column, text);
    push(new ReplaceRows(m_rows, row, std::move(before), std::move(after), step));
}

void CategoryDocument::addRow()
{
    push(new ReplaceRows(m_rows, m_rows.Rows(), {}, {GridRow()}, QStringLiteral("Ajout d'une ligne\nl'ajout d'une ligne")));
}

void CategoryDocument::pasteOwner(int first, int last, const QString &name, const QString &locality)
{
    std::vector<GridRow> before = rowsCopy(first, last);
    // An empty copy leaves the cells as they are; pasting into the last row
    // adds a blank row after it.
    const bool pastes = !before.empty() && (!name.isEmpty() || !locality.isEmpty());
    const bool grows = last == m_rows.Rows() - 1;
    if (!pastes && !grows)
        return;
    auto paste = std::make_unique<QUndoCommand>(QStringLiteral("Collage\nle collage"));
    if (pastes) {
        std::vector<GridRow> after = before;
        for (GridRow &r : after) {
            if (!name.isEmpty())
                r.setCell(Column::Nom, name);
            if (!locality.isEmpty())
                r.setCell(Column::Localite, locality);
        }
        new ReplaceRows(m_rows, std::max(first, 1), std::move(before), std::move(after), QString(), paste.get());
    }
    if (grows)
        new ReplaceRows(m_rows, m_rows.Rows(), {}, {GridRow()}, QString(), paste.get());
    push(paste.release());
}

int CategoryDocument::harmonise(const Harmonisation &harmonisation)
{
    std::unique_ptr<HarmoniseRows> command = HarmoniseRows::make(m_rows, harmonisation);
    if (!command)
        return 0;
    const int count = command->count();
    push(command.release());
    return count;
}

int CategoryDocument::addTheirEntries(std::vector<GridRow> entries)
{
    if (entries.empty())
        return 0;
    auto *command = new AddTheirEntries(m_rows, std::move(entries));
    const int first = command->firstRow();
    push(command);
    return first;
}

bool CategoryDocument::undo()
{
    return step(true);
}

bool CategoryDocument::redo()
{
    return step(false);
}

bool CategoryDocument::step(bool back)
{
    if (back ? !m_undo.canUndo() : !m_undo.canRedo())
        return false;
    ++m_applying;
    if (back)
        m_undo.undo();
    else
        m_undo.redo();
    --m_applying;
    return true;
}
