/*
 * Marks the grid rows whose model returns a non-empty RowNoteRole text: the style option gets the
 * tint, and the bar is painted in column 0.
 */
#include "gui/grid/rowmarkdelegate.h"

#include "core/rows/gridmodel.h"

#include <QPainter>

namespace {

bool hasRowNote(const QModelIndex &index)
{
    return !index.data(GridModel::RowNoteRole).toString().isEmpty();
}

const QColor kMarkBackground(255, 226, 180);
const QColor kMarkBar(200, 100, 0);

} // namespace

void RowMarkDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (hasRowNote(index))
        option->backgroundBrush = kMarkBackground;
}

void RowMarkDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base paint comes first because it fills the cell, selection colour included, and would
    // cover a bar drawn before it.
    QStyledItemDelegate::paint(painter, option, index);
    if (index.column() == 0 && hasRowNote(index)) {
        const QRect r = option.rect;
        painter->fillRect(QRect(r.left(), r.top(), 4, r.height()), kMarkBar);
    }
}
