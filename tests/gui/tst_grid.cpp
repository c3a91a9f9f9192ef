/*
 * Qt Test cases for the grid widget, the item model behind it and the conversion between a row and
 * its 80-byte record. The model and record tests need no widget; the others build a new Grid,
 * drive it through setters or synthetic mouse and key events, and read the selection back. Row()
 * and Col() are the anchor, RowSel() and ColSel() the far end. Grid rows count the header as row
 * 0, while model indexes start at the first data row, so a grid row is one more than its index
 * row. Where events matter, a Raised is connected before the first input.
 */
#include "core/data/fiche.h"
#include "gui/grid/grid.h"
#include "core/rows/gridmodel.h"
#include "core/rows/gridrow.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <cstring>

// Records what the grid raised, in order.
struct Raised {
    QList<int> keyDown;
    QList<int> keyPress;
    int clicks = 0;
    // The lambdas capture this, so a Raised must stay where it was built: a copy would receive
    // nothing. Tests declare it after the grid and keep it for as long as input is sent.
    explicit Raised(Grid &g)
    {
        QObject::connect(&g, &Grid::KeyDown, [this](short &k, short) { keyDown << k; });
        QObject::connect(&g, &Grid::KeyPress, [this](short &k) { keyPress << k; });
        QObject::connect(&g, &Grid::Click, [this] { ++clicks; });
    }
};

class TstGrid : public QObject {
    Q_OBJECT
private slots:
    void modelPassesTester();
    void rowRoundTripMatchesRecordRules_data();
    void rowRoundTripMatchesRecordRules();
    void newGridDesign();
    void rowsGrowAndShrink();
    void setRowColCollapseSelection();
    void headerClickSelectsColumn();
    void dragSelectsDownAndUp();
    void keyCodes_data();
    void keyCodes();
    void arrowsMoveAndShiftExtends();
};

void TstGrid::modelPassesTester()
{
    GridModel model;
    // Attached before the first change, so that each later insertion, removal and sort is checked
    // as its signals arrive; a broken model rule then counts as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setCols(5);
    model.setRows(2);
    // The six fields raise the column count from 5 to 6. A leading > makes a column right-aligned;
    // the third field has none, so column 2 is not.
    model.setFormatString(">a|>b|c|>d|>e|>f");
    QCOMPARE(model.Cols(), 6);
    QCOMPARE(model.TextMatrix(0, 2), QString("c"));
    QVERIFY(model.isRightAligned(0));
    QVERIFY(!model.isRightAligned(2));
    model.setRows(6);
    for (int r = 1; r < 6; ++r)
        model.setTextMatrix(r, 5, QString::number(10 * r));
    // Rows 1 to 5 hold 10 to 50, and order 2 puts the greatest first: 50, 40, 30, 20, 10. The
    // removals below take out 50, then 40 and 30, leaving the header, 20 and 10.
    model.Sort(5, 2);
    QCOMPARE(model.TextMatrix(1, 5), QString("50"));
    model.RemoveItem(1);
    model.RemoveItems(1, 2);
    QCOMPARE(model.Rows(), 3);
    QCOMPARE(model.TextMatrix(1, 5), QString("20"));
    // Data rows only: the header is kept apart, so three rows here make Rows() 4. In the same way
    // Rows() is 1 below when rowCount() is 0.
    std::vector<GridRow> rows(3);
    rows[0].setCell(1, "x");
    model.setDataRows(std::move(rows));
    QCOMPARE(model.Rows(), 4);
    model.setRows(1);
    QCOMPARE(model.rowCount(), 0);
    model.setRows(0); // the header row always stays
    QCOMPARE(model.Rows(), 1);
}

// The row's own record conversion must give the same bytes as the record
// rules on cell texts, and loading a record must give the record's cell
// texts.
void TstGrid::rowRoundTripMatchesRecordRules_data()
{
    // No expected bytes are listed, since the test compares two conversions of the same cells. A
    // new case therefore needs just six texts, in column order.
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("plain") << QStringList{"12", "Dupont", "Liège", "P1", "3", "145,5"};
    QTest::newRow("untrimmed and long") << QStringList{"  12", QString(40, 'n'), " L ", "123456789012345", " 7", " 12.5 "};
    QTest::newRow("empty numbers") << QStringList{"1", "", "", "", "", ""};
    QTest::newRow("letters in numbers") << QStringList{"1", "é€œ", "", "", "abc", "x"};
    QTest::newRow("half to even") << QStringList{"1", "", "", "", "-2.5", "1,2,3"};
    QTest::newRow("region 3,7") << QStringList{"1", "", "", "", "3,7", "-0"};
}

void TstGrid::rowRoundTripMatchesRecordRules()
{
    QFETCH(QStringList, cells);
    GridRow row;
    RowCells rc;
    for (int c = 0; c < 6; ++c) {
        row.setCell(c, cells[c]);
        rc[c] = cells[c];
    }
    char viaRow[80];
    QVERIFY(row.toRecord(viaRow));
    FICHE f;
    QVERIFY(cellsToRecord(rc, &f));
    char viaFiche[80];
    encodeFiche(f, viaFiche);
    // The explicit length of 80 makes the comparison cover zero bytes too, where a C string would
    // stop.
    QCOMPARE(QByteArray(viaRow, 80), QByteArray(viaFiche, 80));

    // The decimal separator is not in the record but chosen on loading, so the same bytes are read
    // back with both.
    for (QChar sep : {QChar(','), QChar('.')}) {
        GridRow loaded;
        loaded.assignFromRecord(viaRow, sep);
        const RowCells expected = recordToCells(decodeFiche(viaRow), sep);
        for (int c = 0; c < 6; ++c)
            QCOMPARE(loaded.cell(c), expected[c]);
    }
}

void TstGrid::newGridDesign()
{
    Grid g;
    QCOMPARE(g.Rows(), 2);
    QCOMPARE(g.Cols(), 5);
    QCOMPARE(g.Row(), 1);
    QCOMPARE(g.Col(), 0);
    QCOMPARE(g.RowSel(), 1);
    QVERIFY(g.verticalHeader()->isHidden());
    QCOMPARE(g.palette().color(QPalette::Highlight), QColor(128, 255, 255));
    QCOMPARE(g.palette().color(QPalette::HighlightedText), QColor(255, 0, 0));
    QVERIFY(g.font().bold());
}

void TstGrid::rowsGrowAndShrink()
{
    Grid g;
    g.setTextMatrix(1, 0, "keep");
    g.setRows(5);
    QCOMPARE(g.TextMatrix(1, 0), QString("keep"));
    QCOMPARE(g.TextMatrix(4, 0), QString());
    g.setRow(4);
    // Three rows are numbered 0 to 2, so the current row 4 is pulled back to 2.
    g.setRows(3); // the current cell stays inside the grid
    QCOMPARE(g.Row(), 2);
}

// Setting the row or the column moves the anchor and drops the extended selection, whereas
// setRowSel() moves the far end alone. A caller that wants a range must therefore set the anchor
// first and the far end last.
void TstGrid::setRowColCollapseSelection()
{
    Grid g;
    g.setRows(6);
    g.setRow(2);
    g.setRowSel(5);
    QCOMPARE(g.RowSel(), 5);
    g.setCol(3);
    QCOMPARE(g.Row(), 2);
    QCOMPARE(g.RowSel(), 2);
    g.setRowSel(4);
    g.setRow(3);
    QCOMPARE(g.RowSel(), 3);
}

namespace {

// A shown grid of six columns and `rows` rows.
void showGrid(Grid &g, int rows)
{
    g.setFormatString(">a|>b|>c|>d|>e|>f");
    g.setRows(rows);
    g.resize(600, 400);
    g.show();
    // Cell rectangles and header positions are used as mouse targets, so the window has to be up
    // before a test asks for them.
    QVERIFY(QTest::qWaitForWindowExposed(&g));
}

// The row is a grid row from 1 up. Row 0 would ask for index row -1, which is invalid and has no
// rectangle.
QPoint centre(Grid &g, int row, int col)
{
    return g.visualRect(g.gridModel()->index(row - 1, col)).center();
}

// Presses on one cell, moves with the button held to another, releases.
void drag(Grid &g, int fromRow, int fromCol, int toRow, int toCol)
{
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, centre(g, fromRow, fromCol));
    const QPoint to = centre(g, toRow, toCol);
    // Built by hand to state both button fields: no button changed during the move, but the left
    // one is still held, which is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, to, g.viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &move);
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, to);
}

} // namespace

void TstGrid::headerClickSelectsColumn()
{
    Grid g;
    showGrid(g, 7);
    Raised raised(g);
    QHeaderView *h = g.horizontalHeader();
    const QPoint p(h->sectionViewportPosition(3) + h->sectionSize(3) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(raised.clicks, 1);
    QCOMPARE(g.Col(), 3);
    // Seven rows include the header, so the whole column runs from row 1 to row 6.
    QCOMPARE(g.Row(), 1);
    QCOMPARE(g.RowSel(), 6);
}

void TstGrid::dragSelectsDownAndUp()
{
    Grid g;
    showGrid(g, 8);
    Raised raised(g);
    drag(g, 2, 1, 5, 2);
    // Press, move and release together raise a single Click.
    QCOMPARE(raised.clicks, 1);
    QCOMPARE(g.Row(), 2);
    QCOMPARE(g.Col(), 1);
    QCOMPARE(g.RowSel(), 5);
    QCOMPARE(g.ColSel(), 2);

    // Drawn upwards: the anchor stays below.
    drag(g, 6, 0, 3, 0);
    QCOMPARE(g.Row(), 6);
    QCOMPARE(g.RowSel(), 3);

    // Shift+click extends from the anchor.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(g, 7, 0));
    // The anchor from the upward drag survives, and the far end swings from row 3 above it to row
    // 7 below.
    QCOMPARE(g.Row(), 6);
    QCOMPARE(g.RowSel(), 7);
}

void TstGrid::keyCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("keyDown");
    QTest::addColumn<QList<int>>("keyPress");
    // KeyDown carries the code of the key, KeyPress that of the character: the A key is 65, the
    // letter a is 97.
    QTest::newRow("letter") << int(Qt::Key_A) << "a" << 0 << QList<int>{65} << QList<int>{97};
    QTest::newRow("e acute") << int(Qt::Key_Eacute) << QString::fromUtf8("é") << 0 << QList<int>{0} << QList<int>{233};
    // Characters are given by their Windows-1252 code, so the euro sign is 128 and not its Unicode
    // value. A character without such a code, as in the next two rows, raises no KeyPress at all.
    QTest::newRow("euro") << int(Qt::Key_unknown) << QString::fromUtf8("€") << 0 << QList<int>{0} << QList<int>{128};
    QTest::newRow("not in code page") << int(Qt::Key_unknown) << QString::fromUtf8("ā") << 0 << QList<int>{0} << QList<int>{};
    QTest::newRow("emoji") << int(Qt::Key_unknown) << QString::fromUtf8("😀") << 0 << QList<int>{0} << QList<int>{};
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << "" << 0 << QList<int>{8} << QList<int>{8};
    QTest::newRow("enter") << int(Qt::Key_Return) << "\r" << 0 << QList<int>{13} << QList<int>{13};
    QTest::newRow("keypad enter") << int(Qt::Key_Enter) << "" << int(Qt::KeypadModifier) << QList<int>{13} << QList<int>{13};
    QTest::newRow("escape") << int(Qt::Key_Escape) << "\x1b" << 0 << QList<int>{27} << QList<int>{27};
    // The Delete key brings the text 0x7f but must raise no KeyPress, while the same text from an
    // unknown key gives 127. The key has to be looked at before the text.
    QTest::newRow("delete") << int(Qt::Key_Delete) << "\x7f" << 0 << QList<int>{46} << QList<int>{};
    QTest::newRow("shift delete") << int(Qt::Key_Delete) << "" << int(Qt::ShiftModifier) << QList<int>{46} << QList<int>{};
    QTest::newRow("DEL character") << int(Qt::Key_unknown) << "\x7f" << 0 << QList<int>{0} << QList<int>{127};
}

void TstGrid::keyCodes()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, keyDown);
    QFETCH(QList<int>, keyPress);
    Grid g;
    Raised raised(g);
    // Sent as a ready-made event so that key and text are exactly those of the data row, even
    // where they do not belong together.
    QKeyEvent ev(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(&g, &ev);
    QCOMPARE(raised.keyDown, keyDown);
    QCOMPARE(raised.keyPress, keyPress);
}

void TstGrid::arrowsMoveAndShiftExtends()
{
    Grid g;
    g.setFormatString(">a|>b|>c|>d|>e|>f");
    g.setRows(6);
    Raised raised(g);
    QTest::keyClick(&g, Qt::Key_Down);
    QTest::keyClick(&g, Qt::Key_Right);
    QCOMPARE(g.Row(), 2);
    QCOMPARE(g.Col(), 1);
    // The anchor stays on row 2 while the far end goes to 4; the three Ups that follow take it
    // through 3 and 2 to 1.
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&g, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(g.Row(), 2);
    QCOMPARE(g.RowSel(), 4);
    QTest::keyClick(&g, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&g, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&g, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(g.RowSel(), 1); // above the anchor
    // Tab moves one column right, from 1 to 2, and collapses the selection like a plain arrow.
    QTest::keyClick(&g, Qt::Key_Tab);
    QCOMPARE(g.Col(), 2);
    QCOMPARE(g.RowSel(), g.Row());
    QTest::keyClick(&g, Qt::Key_Up);
    QTest::keyClick(&g, Qt::Key_Up);
    QCOMPARE(g.Row(), 1); // never onto the header row
    QVERIFY(raised.keyPress.isEmpty()); // moving edits nothing
    for (int r = 1; r < g.Rows(); ++r)
        for (int c = 0; c < g.Cols(); ++c)
            QVERIFY(g.TextMatrix(r, c).isEmpty());
}

QTEST_MAIN(TstGrid)
#include "tst_grid.moc"
