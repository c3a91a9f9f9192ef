/*
 * Shows a GridModel as a table and keeps its own current cell (m_row, m_col) and selection end
 * (m_rowSel, m_colSel). Row 0 is the header row, so data rows start at 1 and a model index uses
 * the row minus one. Keys, mouse, header clicks and the setters change these four numbers;
 * clampSelection() brings them into range where needed, and showSelection() then copies them into
 * the view. The grid edits nothing itself: it emits KeyDown, KeyPress and Click, and the handlers
 * change the model.
 */
#include "gui/grid/grid.h"

#include "core/text/cp1252.h"
#include "core/text/textutil.h"
#include "gui/grid/rowmarkdelegate.h"

#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

Grid::Grid(QWidget *parent)
    : QTableView(parent)
    , m_ownModel(new GridModel(this))
    , m_model(m_ownModel)
{
    setModel(m_model);
    m_model->setDecimalSeparator(decimalSeparator(QLocale()));
    // The selection is the grid's own (Row/Col to RowSel/ColSel) and is only
    // mirrored into the view for drawing.
    setSelectionMode(QAbstractItemView::NoSelection);
    // No cell editor opens; typed characters leave as KeyPress signals instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(true);
    // Accents typed with dead keys arrive through the input method.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(9.75);
    f.setBold(true);
    setFont(f);
    horizontalHeader()->setFont(f);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows share one height, which lets moveByKey() work out a page from the height of the first
    // row.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(f).height() + 6);

    // Selected cells: red text on light cyan, focused or not.
    QPalette p = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, QColor(128, 255, 255));
        p.setColor(g, QPalette::HighlightedText, QColor(255, 0, 0));
    }
    setPalette(p);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &Grid::onHeaderClicked);
    // A row with a note (an exhibitor close to a known one) is marked.
    setItemDelegate(new RowMarkDelegate(this));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &Grid::rowsInSightChanged);

    // Design settings: 2 rows (the header row and one data row), 5 columns.
    m_model->setCols(5);
    m_model->setRows(2);
    // Connected after the sizing above, so those changes do not each redraw the selection;
    // showSelection() draws it once.
    followModel();
    showSelection();
}

// Null brings back the grid's own model. A model passed in must outlive its use here, which is why
// the destructor of saisie sets null before its category goes.
void Grid::setGridModel(GridModel *model)
{
    if (!model)
        model = m_ownModel;
    if (model == m_model)
        return;
    // Otherwise the former model would go on triggering redraws here, and a model set a second
    // time would be connected twice.
    disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    // This gives the view a new selection model, so connections to selectionModel() belong after
    // the call, as in saisie::load().
    setModel(model);
    followModel();
    // Replaces the column widths, so setColWidth() has to come after setGridModel().
    fitColumnsToHeaders();
    clampSelection();
    showSelection();
}

void Grid::followModel()
{
    // Rows come and go, and move, through the model as well (an open
    // category sorts and edits its own rows): the current cell stays on the
    // grid and the selection is drawn again.
    auto follow = [this] {
        clampSelection();
        showSelection();
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, follow);
    connect(m_model, &QAbstractItemModel::modelReset, this, follow);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, follow);
    // The selection only mirrors Row/Col to RowSel/ColSel and is drawn again
    // right after a sort. Left in place through it, a whole column selected
    // would make the selection model follow every one of its rows with a
    // persistent index of its own.
    connect(m_model, &GridModel::aboutToReorder, this, [this] {
        if (QItemSelectionModel *sm = selectionModel())
            sm->clearSelection();
    });
}

// Gives the first and last visible grid rows, both included. Without data rows the pair is {1, 0},
// so a loop from first to last does nothing.
std::pair<int, int> Grid::rowsInSight() const
{
    const int last = Rows() - 1;
    if (last < 1)
        return {1, 0};
    // rowAt() gives -1 where there is no row. With rows 20 pixels high, a viewport of 300 and no
    // scrolling, 40 data rows give {1, 15}; with only 10, the bottom lookup fails and the last
    // row, 10, is used.
    const int top = rowAt(0);
    const int bottom = rowAt(std::max(viewport()->height() - 1, 0));
    return {top < 0 ? 1 : top + 1, bottom < 0 ? last : bottom + 1};
}

void Grid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Emitted after the base class has handled the new size, since listeners call rowsInSight() in
    // response.
    emit rowsInSightChanged();
}

void Grid::fitColumnsToHeaders()
{
    const QFontMetrics fm(horizontalHeader()->font());
    // A style margin of 4 gives 2 * 4 + 2 = 10, so a head 50 pixels wide gets a column of 60. Cell
    // contents do not count.
    const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 2;
    for (int c = 0; c < Cols(); ++c)
        setColumnWidth(c, fm.horizontalAdvance(m_model->TextMatrix(0, c)) + margin);
}

void Grid::setRows(int rows)
{
    m_model->setRows(rows);
    clampSelection();
    showSelection();
}

// Collapses the selection to one cell, as setCol() does. To select a range, set Row and Col first,
// then RowSel and ColSel; the other order loses the range.
void Grid::setRow(int row)
{
    m_row = row;
    m_rowSel = row;
    m_colSel = m_col;
    clampSelection();
    showSelection();
}

void Grid::setCol(int col)
{
    m_col = col;
    m_colSel = col;
    m_rowSel = m_row;
    clampSelection();
    showSelection();
}

// Moves only the end of the selection. It may lie above m_row, and that direction is kept: callers
// such as saisie::KeyDown() receive both numbers as they are.
void Grid::setRowSel(int row)
{
    m_rowSel = row;
    clampSelection();
    showSelection();
}

void Grid::setColSel(int col)
{
    m_colSel = col;
    clampSelection();
    showSelection();
}

void Grid::setFormatString(const QString &format)
{
    m_model->setFormatString(format);
    fitColumnsToHeaders();
    clampSelection();
    showSelection();
}

void Grid::setColWidth(int col, int twips)
{
    setColumnWidth(col, twipsToPixelsX(twips));
}

// Sorts by the current column, so setCol() comes first. The selection is drawn again because the
// aboutToReorder handler clears it.
void Grid::setSort(int mode)
{
    m_model->Sort(m_col, mode);
    showSelection();
}

void Grid::RemoveItem(int row)
{
    m_model->RemoveItem(row);
    clampSelection();
    showSelection();
}

void Grid::RemoveItems(int row, int count)
{
    m_model->RemoveItems(row, count);
    clampSelection();
    showSelection();
}

void Grid::setWidthTwips(int twips)
{
    resize(twipsToPixelsX(twips), height());
}

void Grid::setHeightTwips(int twips)
{
    resize(width(), twipsToPixelsY(twips));
}

// There are 1440 twips to an inch: at 96 dpi, 3500 twips give 233.3, rounded to 233 pixels.
int Grid::twipsToPixelsX(int twips) const
{
    return static_cast<int>(std::lround(twips * logicalDpiX() / 1440.0));
}

int Grid::twipsToPixelsY(int twips) const
{
    return static_cast<int>(std::lround(twips * logicalDpiY() / 1440.0));
}

// Translates Qt keys into Windows virtual-key codes, the numbers KeyDown handlers compare with;
// F3, for example, gives 112 + 2 = 114. A key without a code here gives 0.
short Grid::virtualKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<short>(key); // 65 to 90, as Qt's codes
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<short>(key); // 48 to 57
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<short>(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

// A key goes through three stages: KeyDown, then cell movement, then KeyPress for its characters.
// Each stage can end the handling, so changing their order changes what handlers can intercept.
void Grid::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    short keyCode = virtualKey(event->key());
    // Bit mask of 1 for Shift, 2 for Ctrl and 4 for Alt; Ctrl+Shift gives 3.
    const short shift = static_cast<short>(((mods & Qt::ShiftModifier) ? 1 : 0)
                                           | ((mods & Qt::ControlModifier) ? 2 : 0)
                                           | ((mods & Qt::AltModifier) ? 4 : 0));
    // The signal passes keyCode by reference, so the original is kept to tell a key that was taken
    // from one that had no code to begin with.
    const short pressed = keyCode;
    emit KeyDown(keyCode, shift);
    event->accept();
    // A handler that set the key code to 0 took the key (the list of
    // completions moves with Down and Up, closes with Échap).
    if (pressed != 0 && keyCode == 0)
        return;
    // Movement keys stop here; otherwise the text of Tab would go on to pressCharacters().
    if (moveByKey(event))
        return;

    // Character keys. Delete raises no character; Backspace, Enter and
    // Escape raise their control codes even when the platform gives no text.
    QString text = event->text();
    switch (event->key()) {
    case Qt::Key_Delete:
        return;
    case Qt::Key_Backspace:
        text = QStringLiteral("\b");
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        text = QStringLiteral("\r");
        break;
    case Qt::Key_Escape:
        text = QStringLiteral("\x1b");
        break;
    default:
        break;
    }
    pressCharacters(text);
}

// Emits one KeyPress per character, for typed keys and input method text alike. Characters for
// which cp1252::code() gives a negative value are skipped, as are both halves of a surrogate pair.
void Grid::pressCharacters(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        const int code = ch.isSurrogate() ? -1 : cp1252::code(ch.unicode());
        if (code < 0)
            continue;
        // Handlers may change this copy, but nothing reads it back: setting it to 0 has no effect
        // here, unlike in KeyDown.
        short keyAscii = static_cast<short>(code);
        emit KeyPress(keyAscii);
    }
}

void Grid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Set again after the base class, which can turn input methods off for cells that are not
    // editable.
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

void Grid::inputMethodEvent(QInputMethodEvent *event)
{
    // Only committed text counts, and it raises KeyPress without a KeyDown before it.
    pressCharacters(event->commitString());
    event->accept();
}

QVariant Grid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // Where a candidate window goes: the current cell.
        return visualRect(m_model->index(m_row - 1, m_col));
    case Qt::ImHints:
        return int(Qt::ImhNoPredictiveText);
    default:
        return QTableView::inputMethodQuery(query);
    }
}

// Returns true for a movement key even when the cell is already at the edge, and false for other
// keys or when there are no data rows. With Shift, only the selection end moves and m_row, m_col
// stay as the anchor.
bool Grid::moveByKey(QKeyEvent *event)
{
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int lastRow = Rows() - 1;
    const int lastCol = Cols() - 1;
    if (lastRow < 1 || lastCol < 0)
        return false;
    // Shift+Tab means going backwards, so its Shift must not extend the selection.
    const bool extend = shift && key != Qt::Key_Tab && key != Qt::Key_Backtab;
    int r = extend ? m_rowSel : m_row;
    int c = extend ? m_colSel : m_col;
    // One row less than fits, so a row stays in view from page to page: 300 / 20 - 1 = 14. The
    // inner max avoids dividing by zero.
    const int page = std::max(1, viewport()->height() / std::max(1, rowHeight(0)) - 1);
    switch (key) {
    case Qt::Key_Up: --r; break;
    case Qt::Key_Down: ++r; break;
    case Qt::Key_Left: --c; break;
    case Qt::Key_Right: ++c; break;
    case Qt::Key_PageUp: r -= page; break;
    case Qt::Key_PageDown: r += page; break;
    case Qt::Key_Home:
        c = 0;
        if (ctrl)
            r = 1;
        break;
    case Qt::Key_End:
        c = lastCol;
        if (ctrl)
            r = lastRow;
        break;
    case Qt::Key_Tab:
        // Wraps to the start of the next row. With 5 columns and 10 data rows, row 3, column 4
        // leads to row 4, column 0; from the last cell it goes back to column 0 of row 10.
        if (++c > lastCol) {
            c = 0;
            r = std::min(r + 1, lastRow);
        }
        break;
    case Qt::Key_Backtab:
        if (--c < 0) {
            c = lastCol;
            r = std::max(r - 1, 1);
        }
        break;
    default:
        return false;
    }
    // Up from row 1 gives 0, the header row, and is brought back to 1.
    r = std::clamp(r, 1, lastRow);
    c = std::clamp(c, 0, lastCol);
    if (extend) {
        m_rowSel = r;
        m_colSel = c;
    } else {
        m_row = m_rowSel = r;
        m_col = m_colSel = c;
    }
    showSelection();
    // Follows the end that moved, which with Shift is not the current cell.
    scrollTo(m_model->index(r - 1, c));
    return true;
}

// Returns the column as x and the grid row as y, or (-1, -1) outside the cells; callers test y.
QPoint Grid::cellAt(const QPoint &pos) const
{
    const QModelIndex i = indexAt(pos);
    if (!i.isValid())
        return QPoint(-1, -1);
    return QPoint(i.column(), i.row() + 1);
}

// Does not call the base class, so the view's own mouse handling cannot compete with the four
// numbers. Click waits for the release, when a dragged range is complete.
void Grid::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint cell = cellAt(event->position().toPoint());
    if (cell.y() < 0)
        return;
    if (event->modifiers() & Qt::ShiftModifier) {
        m_rowSel = cell.y();
        m_colSel = cell.x();
    } else {
        m_row = m_rowSel = cell.y();
        m_col = m_colSel = cell.x();
    }
    // Set only by a left press on a cell; without it, moves and releases are ignored.
    m_dragging = true;
    showSelection();
}

void Grid::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint pos = event->position().toPoint();
    QPoint cell = cellAt(pos);
    // The pointer is first pulled back into the viewport. If there is still no row or column at
    // that point, the last one is taken, so dragging into the blank area below the rows selects
    // down to the last.
    if (cell.y() < 0) {
        // Past the last row or column: keep to the edge.
        const int row = rowAt(std::clamp(pos.y(), 0, viewport()->height() - 1));
        const int col = columnAt(std::clamp(pos.x(), 0, viewport()->width() - 1));
        cell = QPoint(col < 0 ? Cols() - 1 : col, row < 0 ? Rows() - 1 : row + 1);
    }
    if (cell.y() == m_rowSel && cell.x() == m_colSel)
        return;
    m_rowSel = cell.y();
    m_colSel = cell.x();
    clampSelection();
    showSelection();
}

void Grid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    emit Click();
}

void Grid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this event in place of the second press. Without it the second release would find
    // m_dragging false and emit no Click.
    mousePressEvent(event);
}

bool Grid::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab move between cells (keyPressEvent), not out of the
    // grid.
    QKeyEvent event(QEvent::KeyPress, next ? Qt::Key_Tab : Qt::Key_Backtab, Qt::NoModifier);
    // Goes through the full key path, so a KeyDown handler can take Tab first, as the completion
    // list does. Returning true keeps the focus here even when no cell moved.
    keyPressEvent(&event);
    return true;
}

// Selects the column from row 1 down to the last row, then emits Click. saisie::Click() recognises
// a sort request by exactly this range, so the two must change together.
void Grid::onHeaderClicked(int section)
{
    m_col = m_colSel = section;
    m_row = 1;
    m_rowSel = Rows() - 1;
    clampSelection();
    showSelection();
    emit Click();
}

// Keeps the numbers valid after rows or columns go: with Rows() down from 10 to 6, row 9 becomes
// 5. Row 0 is allowed only when no data row exists.
void Grid::clampSelection()
{
    const int lastRow = std::max(Rows() - 1, 0);
    const int lastCol = std::max(Cols() - 1, 0);
    const int firstRow = lastRow >= 1 ? 1 : 0;
    m_row = std::clamp(m_row, firstRow, lastRow);
    m_rowSel = std::clamp(m_rowSel, firstRow, lastRow);
    m_col = std::clamp(m_col, 0, lastCol);
    m_colSel = std::clamp(m_colSel, 0, lastCol);
}

// Expects numbers already in range, as the model indexes are built straight from them.
void Grid::showSelection()
{
    QItemSelectionModel *sm = selectionModel();
    if (!sm)
        return;
    if (Rows() < 2 || Cols() < 1) {
        sm->clearSelection();
        return;
    }
    // The end may lie before the anchor: m_row 5 with m_rowSel 2 gives model rows 1 to 4.
    const int r0 = std::min(m_row, m_rowSel) - 1;
    const int r1 = std::max(m_row, m_rowSel) - 1;
    const int c0 = std::min(m_col, m_colSel);
    const int c1 = std::max(m_col, m_colSel);
    // The NoSelection mode only restrains user input, so selecting from code still works.
    sm->select(QItemSelection(m_model->index(r0, c0), m_model->index(r1, c1)),
               QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index without disturbing the range just selected. Listeners to
    // currentChanged, such as the one closing the completion list, are told from here.
    sm->setCurrentIndex(m_model->index(m_row - 1, m_col), QItemSelectionModel::NoUpdate);
}
