#pragma once

#include <QStyledItemDelegate>

// Paints the cells of the grid, a row with a note (GridModel::RowNoteRole:
// an exhibitor close to a known one) on a light orange background with an
// orange bar at its left edge, which stays when the row is selected. The
// note itself is the cells' tooltip and accessible description.
class RowMarkDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
