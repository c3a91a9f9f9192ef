#pragma once

#include "core/rows/gridmodel.h"

#include <QTableView>

#include <utility>

// The grid control of the entry window: a table of text cells over one
// GridModel. Row 0 is the header row; the current cell is (Row, Col), which
// is also the anchor of the selection; the selection runs from Row to RowSel
// (which may lie above Row) and from Col to ColSel. The grid edits no cell by
// itself: it raises KeyDown and KeyPress, and the window's handlers edit.
class Grid : public QTableView {
    Q_OBJECT
public:
    explicit Grid(QWidget *parent = nullptr);

    GridModel *gridModel() const { return m_model; }
    // Shows another model's rows (an open category's), each column as wide
    // as its header text; nullptr goes back to the grid's own design rows.
    // The model is not owned and must outlive its use here.
    void setGridModel(GridModel *model);

    int Rows() const { return m_model->Rows(); }
    void setRows(int rows);
    int Cols() const { return m_model->Cols(); }

    int Row() const { return m_row; }
    int Col() const { return m_col; }
    int RowSel() const { return m_rowSel; }
    int ColSel() const { return m_colSel; }
    // Moves the current cell; the selection becomes that cell alone.
    void setRow(int row);
    void setCol(int col);
    // Sets the other end of the selection (what a drag or Shift does).
    void setRowSel(int row);
    void setColSel(int col);

    QString Text() const { return TextMatrix(m_row, m_col); }
    void setText(const QString &text) { setTextMatrix(m_row, m_col, text); }
    QString TextMatrix(int row, int col) const { return m_model->TextMatrix(row, col); }
    void setTextMatrix(int row, int col, const QString &text) { m_model->setTextMatrix(row, col, text); }

    void setFormatString(const QString &format);
    void setColWidth(int col, int twips);
    // 1 ascending, 2 descending, by column Col.
    void setSort(int mode);
    void RemoveItem(int row);
    void RemoveItems(int row, int count);

    // The grid rows in sight, {first, last} (1 and up; first > last when
    // there is no data row).
    std::pair<int, int> rowsInSight() const;

    // Width and height in twips.
    void setWidthTwips(int twips);
    void setHeightTwips(int twips);

    // Screen conversions through the logical DPI.
    int twipsToPixelsX(int twips) const;
    int twipsToPixelsY(int twips) const;

    // Windows virtual-key code of a key (27 Escape, 46 Delete, ...), 0 when
    // it has none.
    static short virtualKey(int qtKey);

signals:
    // After a mouse click has set the current cell and the selection. A click
    // on a header cell selects its whole column (Row 1 to Rows - 1).
    void Click();
    void KeyDown(short &KeyCode, short Shift);
    // KeyAscii is the character's code in Windows-1252 (8 Backspace,
    // 13 Enter); a handler may set it to 0 to swallow the key.
    void KeyPress(short &KeyAscii);
    // Other rows came into sight: scrolled, or the grid resized.
    void rowsInSightChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Text committed by an input method (dead keys, compose, ibus and the
    // like) raises KeyPress for each character, as typed characters do; a
    // pre-edit text is stored only once committed.
    void inputMethodEvent(QInputMethodEvent *event) override;
    // The view turns input methods off on a cell it cannot edit with an
    // editor of its own; every cell of this grid takes typing.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

public:
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void onHeaderClicked(int section);
    void fitColumnsToHeaders();
    void followModel();
    void clampSelection();
    void showSelection();
    bool moveByKey(QKeyEvent *event);
    // Raises KeyPress for each character of a text that Windows-1252 can
    // hold; the others are swallowed, since the category file could not
    // store them.
    void pressCharacters(const QString &text);
    QPoint cellAt(const QPoint &pos) const;

    GridModel *m_ownModel;
    GridModel *m_model;
    int m_row = 1;
    int m_col = 0;
    int m_rowSel = 1;
    int m_colSel = 0;
    bool m_dragging = false;
};
