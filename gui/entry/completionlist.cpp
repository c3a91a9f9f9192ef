/*
 * Keeps a copy of the offered completions beside the displayed items, row for row, so that the
 * current row also indexes m_lines. offer() fills and places the list, move() changes the row,
 * chosen() reads it, and close() empties both sides together.
 */
#include "gui/entry/completionlist.h"

#include <QAccessible>

CompletionList::CompletionList(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("propositions"));
    setAccessibleName(QStringLiteral("Propositions"));
    setAccessibleDescription(QStringLiteral("Flèches haut et bas pour choisir, Entrée ou Tab pour accepter, "
                                            "Échap pour fermer"));
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
    hide();
}

void CompletionList::offer(const QList<Completion> &lines, const QRect &cell)
{
    m_lines = lines;
    clear();
    if (lines.isEmpty()) {
        hide();
        return;
    }
    for (const Completion &c : lines)
        addItem(c.shown);
    setCurrentRow(-1);
    int width = cell.width();
    for (int i = 0; i < count(); ++i)
        width = std::max(width, sizeHintForColumn(0) + 2 * frameWidth() + 8);
    const int height = sizeHintForRow(0) * count() + 2 * frameWidth();
    QRect r(cell.bottomLeft() + QPoint(0, 1), QSize(width, height));
    // With a parent 300 high, a cell at 260 and a list 92 high, the list would end at 371; as 260
    // - 92 is not negative, it goes above, from 168 to 259. With too little room on both sides it
    // stays below.
    if (QWidget *p = parentWidget(); p && r.bottom() > p->height() && cell.top() - height >= 0)
        r.moveBottom(cell.top() - 1); // above the cell when there is no room below
    setGeometry(r);
    raise();
    show();
}

void CompletionList::close()
{
    hide();
    clear();
    m_lines.clear();
}

// Up from the first line leaves none chosen, Up from none takes the first, and Down stops at the
// last. The name hides QWidget::move().
void CompletionList::move(int step)
{
    if (m_lines.isEmpty())
        return;
    int row = currentRow() + step;
    if (row < 0)
        row = currentRow() < 0 ? 0 : -1;
    row = std::min(row, int(m_lines.size()) - 1);
    setCurrentRow(row);
    if (QListWidgetItem *it = item(row)) {
        // The line chosen is what a screen reader says.
        QAccessibleEvent focus(this, QAccessible::Selection);
        focus.setChild(row);
        QAccessible::updateAccessibility(&focus);
        scrollToItem(it);
    }
}

const Completion *CompletionList::chosen() const
{
    const int row = currentRow();
    // Points into m_lines, so copy the completion before calling offer() or close().
    return row >= 0 && row < m_lines.size() ? &m_lines[row] : nullptr;
}
