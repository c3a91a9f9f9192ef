/*
 * Drives the entry window through a real program instance and checks what its grid, files,
 * messages and menu show afterwards. Each test builds its own EntryFixture, opens a category by
 * number with open(), then works on the saisie window it returns and on that window's current()
 * grid. Keys, clicks and menu actions go in as Qt events or triggers, and results are read back
 * through TextMatrix, Rows and the category file. Grid rows count the heading as row 0, so grid
 * row r is row r - 1 of the model behind it. Copied name and locality travel through the Module1
 * globals, which outlast a single window.
 */
#include "entryfixture.h"

#include <QLabel>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QMenuBar>

// The entry window: loading a category, the keys, sorting by column head,
// the row commands and the help.
class TstEntry : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test itself: it fills the table for the slot of the same name, which then runs once per row.
    // The type given to QFETCH must match the one given to addColumn.
    void loading_data();
    void loading();
    void loadingShowsRecordTexts();
    void windowShape();
    void closeRequestRefused();
    void gridFitsWindow();
    void unreadableCategoryTold();
    void categoryClickWhileOpenRaisesOnly();

    void typingIntoFreshCategory();
    void backspace();
    void inputMethodCommits_data();
    void inputMethodCommits();
    void textFitsItsField_data();
    void textFitsItsField();
    void enterWalksAndGrows_data();
    void enterWalksAndGrows();
    void deleteAndEscapeEmptySelection_data();
    void deleteAndEscapeEmptySelection();

    void headerClickOnPointsRanks();
    void headerClickAscendingDropsOnlyBlankRows();
    void dataCellClickDoesNotSort();
    void freshCategoryClickInCell();

    void pasteOverSelection_data();
    void pasteOverSelection();
    void copyCarriedToAnotherCategory();
    void addRow();
    void undoEntriesNameTheStep();
    void help();
};

void TstEntry::loading_data()
{
    // A record takes 80 bytes, and the expected row count is the whole records plus two: the
    // heading and one blank row to type into. 200 bytes hold two records and a half, so 2 + 2 = 4
    // rows and the half record is not shown; 40 bytes hold none, so 2 rows. A length of -1 means
    // that no file is written at all.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("rows");
    QTest::newRow("missing file") << -1 << 2;
    QTest::newRow("0 bytes") << 0 << 2;
    QTest::newRow("40 bytes") << 40 << 2;
    QTest::newRow("200 bytes") << 200 << 4;
    QTest::newRow("240 bytes") << 240 << 5;
}

void TstEntry::loading()
{
    QFETCH(int, length);
    QFETCH(int, rows);
    EntryFixture fx;
    if (length >= 0) {
        QByteArray bytes;
        // Enough whole records are built to cover the length, then the text is cut. For 200 bytes
        // the loop runs for i = 0, 1 and 2, giving 240 bytes, and left() leaves the third record
        // broken in the middle.
        for (int i = 0; i * 80 < length; ++i)
            bytes += record(QString::number(i + 1), QStringLiteral("NOM-%1").arg(i + 1));
        fx.writeFile(6, bytes.left(length));
    }
    saisie *w = fx.open(6);
    QVERIFY(w);
    Grid *g = w->current();
    QCOMPARE(g, w->Grid1(6));
    QCOMPARE(g->Rows(), rows);
    // The last row is left out here because it is the blank one, checked just below. With only two
    // rows the loop does not run.
    for (int r = 1; r < rows - 1; ++r) {
        QCOMPARE(g->TextMatrix(r, 0), QString::number(r));
        QCOMPARE(g->TextMatrix(r, 1), QStringLiteral("NOM-%1").arg(r));
    }
    for (int c = 0; c < 6; ++c)
        QVERIFY(g->TextMatrix(rows - 1, c).isEmpty());
    QCOMPARE(Module1::FICHIER, QString("fpigeons6"));
    QCOMPARE(w->windowTitle(), QString::fromUtf8("SPORT VIEUX MÄLES"));
    QVERIFY(QFileInfo(fx.categoryPath(6)).isFile());
    // Opening a category without a file creates an empty one, so the size is 0 and not the -1 of
    // the table.
    if (length < 0)
        QCOMPARE(QFileInfo(fx.categoryPath(6)).size(), 0);
    else
        QCOMPARE(fx.readFile(6).size(), length); // loading writes nothing
    // The window holds one grid for each of 24 categories. isVisibleTo asks whether a grid would
    // show if the window did, so the check does not depend on the window being on screen.
    for (int i = 0; i < 24; ++i)
        QCOMPARE(w->Grid1(i)->isVisibleTo(w), i == 6);
}

void TstEntry::loadingShowsRecordTexts()
{
    EntryFixture fx;
    // The card number is given with leading blanks and the points with a dot, to see both change
    // on loading: "  12" becomes "12" and "12.5" becomes "12,5". The accents check that the file's
    // bytes are decoded back to the right letters.
    QByteArray rec = record("  12", QString::fromUtf8("Dupré"), "Liège", "P-1", "-3", "12.5");
    rec += record("13", "B", "", "", "", "0");
    fx.writeFile(10, rec);
    saisie *w = fx.open(10);
    Grid *g = w->current();
    const QStringList row1{"12", QString::fromUtf8("Dupré"), QString::fromUtf8("Liège"), "P-1", "-3", "12,5"};
    for (int c = 0; c < 6; ++c)
        QCOMPARE(g->TextMatrix(1, c), row1[c]);
    // The second record was given an empty region, which the grid shows as 0, the same as points
    // of zero.
    QCOMPARE(g->TextMatrix(2, 4), QString("0"));
    QCOMPARE(g->TextMatrix(2, 5), QString("0"));
    // Column heads, leading blanks counted, all right-aligned.
    const QStringList heads{QString::fromUtf8("  Numéro fiche"), QString::fromUtf8("            NOM et Prénom "),
                            QString::fromUtf8("     Localité"), "        Pigeons", QString::fromUtf8("Région"), "    points"};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(g->TextMatrix(0, c), heads[c]);
        QVERIFY(g->gridModel()->isRightAligned(c));
    }
    // Widths are set in twips, so the expected values go through the grid's own conversion and
    // hold at any screen resolution.
    QCOMPARE(g->columnWidth(1), g->twipsToPixelsX(3500));
    QCOMPARE(g->columnWidth(2), g->twipsToPixelsX(3000));
    QCOMPARE(g->columnWidth(3), g->twipsToPixelsX(2000));
    QCOMPARE(g->columnWidth(5), g->twipsToPixelsX(2000));
    // The first column has no fixed width to compare with; it must only be wide enough for its
    // heading in the header's font.
    QVERIFY(g->columnWidth(0) >= QFontMetrics(g->horizontalHeader()->font()).horizontalAdvance(heads[0]));
}

void TstEntry::windowShape()
{
    EntryFixture fx;
    saisie *w = fx.open(0);
    QVERIFY(w->isVisible());
    QVERIFY(w->windowState() & Qt::WindowMaximized);
    const Qt::WindowFlags f = w->windowFlags();
    QVERIFY(!(f & Qt::WindowCloseButtonHint));
    QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(f & Qt::WindowSystemMenuHint));
    // Window types share bits: Qt::Tool contains the bit of Qt::Window, so a plain bit test would
    // also accept other types. Masking out the type and comparing it whole tells them apart.
    QCOMPARE(f & Qt::WindowType_Mask, Qt::Tool); // no taskbar button
    QStringList captions;
    for (QAction *a : w->menuBar()->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{"Menu", "Impression", "Ajouter une ligne", "Copier", "Co&ller", "&Annuler",
                                    QString::fromUtf8("&Rétablir"), "?"}));
    // Each entry of the bar is a command that acts at once, so none may carry a submenu.
    for (QAction *a : w->menuBar()->actions())
        QVERIFY(!a->menu());
    QVERIFY(fx.program->start()->isVisible()); // not hidden by the entry window
}

void TstEntry::closeRequestRefused()
{
    EntryFixture fx;
    // QPointer turns null when the window is deleted. A refused close must leave the object alive
    // as well as visible, and a plain pointer could not show the difference.
    QPointer<saisie> w = fx.open(0);
    w->current()->setTextMatrix(1, 0, "typed");
    QVERIFY(!w->close());
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->current()->TextMatrix(1, 0), QString("typed"));
}

void TstEntry::unreadableCategoryTold()
{
    EntryFixture fx;
    QVERIFY(QDir(fx.yearFolder()).mkdir("fpigeons4")); // a folder where the file should be
    // A folder cannot be opened as a file, so loading fails: open() gives no window, and exactly
    // one critical message names the category file.
    QVERIFY(!fx.open(4));
    QCOMPARE(fx.dialogs.messages.size(), 1);
    QVERIFY(fx.dialogs.messages[0].text.contains("fpigeons4"));
    QCOMPARE(fx.dialogs.messages[0].icon, QMessageBox::Critical);
    // The next category opens normally.
    QVERIFY(fx.open(5));
}

// Category 7 is open with unsaved text when the button of category 3 is clicked. The window, its
// grid, the current category number and the typed text must all stay as they were.
void TstEntry::categoryClickWhileOpenRaisesOnly()
{
    EntryFixture fx;
    saisie *w = fx.open(7);
    w->current()->setTextMatrix(1, 0, "typed");
    fx.program->start()->Command1(3)->click();
    QCOMPARE(fx.program->entry(), w);
    QCOMPARE(Module1::NUMCAT, 7);
    QCOMPARE(w->current(), w->Grid1(7));
    QCOMPARE(w->current()->TextMatrix(1, 0), QString("typed"));
    // Opening a category creates its missing file, so the absence of this one shows that category
    // 3 was never loaded.
    QVERIFY(!QFileInfo::exists(fx.categoryPath(3)));
}

void TstEntry::gridFitsWindow()
{
    // The grid fills the client area below the menu bar, whatever the
    // window's size (a desktop panel, a restored window), so its last rows
    // and lower scroll arrow are never below the window's edge.
    EntryFixture fx;
    saisie *w = fx.open(3);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    Grid *g = w->current();
    // The grid's geometry is counted from its parent, the central widget, so it should match that
    // widget's rect exactly. The next check adds the central widget's offset to compare with the
    // window's own height.
    QCOMPARE(g->geometry(), w->centralWidget()->rect());
    QVERIFY(g->geometry().bottom() + w->centralWidget()->y() < w->height());
    for (const QSize size : {QSize(640, 400), QSize(1000, 700), QSize(500, 900)}) {
        // The window opens maximized, and a maximized window does not keep a size given to it, so
        // it is restored before each resize.
        w->showNormal();
        w->resize(size);
        // The window system may apply the new size later, so both the size and the layout that
        // follows from it are waited for.
        QTRY_COMPARE(w->size(), size);
        QTRY_COMPARE(g->geometry(), w->centralWidget()->rect());
        QCOMPARE(w->centralWidget()->y(), w->menuBar()->height());
    }
}

void TstEntry::typingIntoFreshCategory()
{
    EntryFixture fx;
    // A fresh category starts with row 1, column 0 as the current cell, so keys can be sent
    // without choosing a cell first.
    Grid *g = fx.open(2)->current();
    QTest::keyClicks(g, "A12");
    QCOMPARE(g->TextMatrix(1, 0), QString("A12"));
    g->setCol(5);
    QTest::keyClicks(g, "12,5");
    QCOMPARE(g->TextMatrix(1, 5), QString("12,5"));
    g->setCol(1);
    // Œ and € are missing from Latin-1 but exist in Windows-1252, so this text also shows which of
    // the two sets decides what a cell accepts.
    typeText(g, QString::fromUtf8("Léa Œ€"));
    QCOMPARE(g->TextMatrix(1, 1), QString::fromUtf8("Léa Œ€"));
    // A character the category file cannot hold is refused.
    typeText(g, QString::fromUtf8("ā"));
    QCOMPARE(g->TextMatrix(1, 1), QString::fromUtf8("Léa Œ€"));
}

void TstEntry::backspace()
{
    EntryFixture fx;
    Grid *g = fx.open(2)->current();
    // Backspace in an empty cell must leave it empty. Further on, each press takes one character
    // off the end: "ab", "a", then nothing.
    QTest::keyClick(g, Qt::Key_Backspace);
    QCOMPARE(g->Text(), QString());
    QTest::keyClicks(g, "ab");
    QTest::keyClick(g, Qt::Key_Backspace);
    QCOMPARE(g->Text(), QString("a"));
    QTest::keyClick(g, Qt::Key_Backspace);
    QCOMPARE(g->Text(), QString());
}

void TstEntry::inputMethodCommits_data()
{
    // Each step is an input-method event: its pre-edit text, then its commit
    // string, as an input context sends them for dead keys and compose.
    QTest::addColumn<QList<QStringList>>("events");
    QTest::addColumn<QString>("expected");
    const auto u = [](const char *t) { return QString::fromUtf8(t); };
    // The pre-edit "^" is a passing display and is replaced by the commit, so the cell ends with
    // "ê" and not "^ê".
    QTest::newRow("dead circumflex then e") << QList<QStringList>{{u("^"), ""}, {"", u("ê")}} << u("ê");
    QTest::newRow("one letter") << QList<QStringList>{{"", u("ë")}} << u("ë");
    QTest::newRow("several letters") << QList<QStringList>{{"", u("Benoît Noël")}} << u("Benoît Noël");
    // The second commit is refused on its own and takes nothing from the first, so "Hô" remains.
    QTest::newRow("outside Windows-1252 refused") << QList<QStringList>{{"", u("Hô")}, {"", u("ā")}} << u("Hô");
    QTest::newRow("empty commit") << QList<QStringList>{{"", ""}} << QString();
    QTest::newRow("pre-edit alone stores nothing") << QList<QStringList>{{u("¨"), ""}} << QString();
    // Commits add to what the cell holds, whether typed or committed before: "H" from the
    // keyboard, then "ô", then "pital" make "Hôpital".
    QTest::newRow("after typed keys") << QList<QStringList>{{"", u("ô")}, {"", "pital"}} << u("Hôpital");
}

void TstEntry::inputMethodCommits()
{
    QFETCH(QList<QStringList>, events);
    QFETCH(QString, expected);
    EntryFixture fx;
    Grid *g = fx.open(2)->current();
    g->setCol(1);
    // Qt delivers input-method events from the platform only to a widget that has this attribute
    // and answers ImEnabled. The events below are sent straight to the grid and would arrive
    // without either, so both are checked separately.
    QVERIFY(g->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(g->inputMethodQuery(Qt::ImEnabled).toBool());
    if (QString(QTest::currentDataTag()) == "after typed keys")
        QTest::keyClicks(g, "H");
    for (const QStringList &e : events) {
        QInputMethodEvent event(e[0], {});
        event.setCommitString(e[1]);
        QApplication::sendEvent(g, &event);
    }
    QCOMPARE(g->TextMatrix(1, 1), expected);
}

void TstEntry::textFitsItsField_data()
{
    // The first three columns refuse characters past their limit while typing, so shown and kept
    // are equal. The pigeon column accepts a longer text for the moment and cuts it when the cell
    // is left, so the two differ. Region and points have no such cut for these inputs, and the
    // status line stays empty.
    QTest::addColumn<int>("col");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // while the cell is typed
    QTest::addColumn<QString>("kept");  // once it is left
    QTest::addColumn<QString>("told");  // on the status line while typed
    // The typed text has 13 characters; the first 10 are "BE-2026-12", and the keys "345" add
    // nothing.
    QTest::newRow("card number, 10") << 0 << "BE-2026-12345" << "BE-2026-12" << "BE-2026-12"
                                     << QString::fromUtf8("Numéro fiche : 10 caractères au plus ; « BE-2026-12 » est gardé");
    QTest::newRow("name, 28") << 1 << "VAN DEN BROECK Jean-Pierre et fils" << "VAN DEN BROECK Jean-Pierre e"
                              << "VAN DEN BROECK Jean-Pierre e"
                              << QString::fromUtf8("Nom et prénom : 28 caractères au plus ; « VAN DEN BROECK Jean-Pierre e » est gardé");
    QTest::newRow("locality, 20") << 2 << "Sint-Pieters-Leeuw-Zuid" << "Sint-Pieters-Leeuw-Z" << "Sint-Pieters-Leeuw-Z"
                                  << QString::fromUtf8("Localité : 20 caractères au plus ; « Sint-Pieters-Leeuw-Z » est gardé");
    // No ring (the year is not where a year goes): the whole text while it
    // is typed, its first 12 characters once the cell is left.
    QTest::newRow("pigeon, 12") << 3 << "BE-1234567-26" << "BE-1234567-26" << "BE-1234567-2"
                                << QString::fromUtf8("Pigeon : 12 caractères au plus ; seul « BE-1234567-2 » sera enregistré");
    QTest::newRow("region keeps its number rules") << 4 << "123456789012" << "123456789012" << "123456789012"
                                                   << QString();
    QTest::newRow("points keep their number rules") << 5 << "1234567890,25" << "1234567890,25" << "1234567890,25"
                                                    << QString();
}

// Puts the same limit through each way text reaches a cell: keys, an input-method commit and, for
// name and locality, a paste. The order matters, because the commit must meet a cell already full
// and the cell must be left before the stored text is read.
void TstEntry::textFitsItsField()
{
    QFETCH(int, col);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, kept);
    QFETCH(QString, told);
    EntryFixture fx;
    saisie *w = fx.open(2);
    Grid *g = w->current();
    g->setCol(col);
    QTest::keyClicks(g, typed);
    QCOMPARE(g->TextMatrix(1, col), shown);
    // Nothing cut without a word: the field's width and what it keeps.
    if (told.isEmpty())
        QCOMPARE(w->statusLine()->text(), QString());
    else
        QVERIFY2(w->statusLine()->text().startsWith(told), qPrintable(w->statusLine()->text()));
    // Committed text and pasted text stop at the field too.
    g->setCol(col);
    QInputMethodEvent event;
    event.setCommitString(QStringLiteral("xyz"));
    QApplication::sendEvent(g, &event);
    // Columns 0 to 2 are full here, so "xyz" must add nothing. The pigeon column may still grow
    // while it is current and is checked after leaving; the number columns have no limit under
    // test here.
    if (col < 3)
        QCOMPARE(g->TextMatrix(1, col), kept);
    // The cell left: what is stored.
    g->setCol(col == 5 ? 0 : col + 1);
    if (col < 4)
        QCOMPARE(g->TextMatrix(1, col), kept);
    // The first 12 characters are the same whatever was committed behind them, so "BE-1234567-2"
    // is kept, and the status line changes from announcing the cut to reporting it.
    if (col == 3)
        QVERIFY2(w->statusLine()->text().contains(QString::fromUtf8("coupé à 12 caractères : « BE-1234567-2 »")),
                 qPrintable(w->statusLine()->text()));
    // Only name and locality are pasted. Both globals get the over-long text directly, without a
    // copy from a cell that would already have cut it, so the same lines serve either column.
    // ajClick adds the row 2 that a fresh two-row grid does not have.
    if (col == 1 || col == 2) {
        Module1::NOMCOPIE = typed;
        Module1::LOCCOPIE = typed;
        w->ajClick();
        g->setRow(2);
        w->pasteClick();
        QCOMPARE(g->TextMatrix(2, col), kept);
    }
}

void TstEntry::enterWalksAndGrows_data()
{
    // From the last column Enter goes to the first column of the next row and keeps at least one
    // row below it. With 5 rows, numbered 0 to 4, leaving row 4 needs rows 5 and 6, so 7 in all;
    // leaving row 3 needs row 5, so 6; leaving row 2 reaches row 3 with row 4 already there.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("newRow");
    QTest::addColumn<int>("newCol");
    QTest::addColumn<int>("newRows");
    QTest::newRow("column 3 to 4") << 5 << 2 << 3 << 2 << 4 << 5;
    QTest::newRow("last row grows by two") << 5 << 4 << 5 << 5 << 0 << 7;
    QTest::newRow("row Rows-2 grows by one") << 5 << 3 << 5 << 4 << 0 << 6;
    QTest::newRow("row Rows-3 does not grow") << 5 << 2 << 5 << 3 << 0 << 5;
}

void TstEntry::enterWalksAndGrows()
{
    QFETCH(int, rows);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, newRow);
    QFETCH(int, newCol);
    QFETCH(int, newRows);
    EntryFixture fx;
    Grid *g = fx.open(2)->current();
    g->setRows(rows);
    g->setRow(row);
    g->setCol(col);
    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(g->Row(), newRow);
    QCOMPARE(g->Col(), newCol);
    QCOMPARE(g->Rows(), newRows);
    for (int r = 1; r < g->Rows(); ++r) // Enter types nothing
        for (int c = 0; c < 6; ++c)
            QVERIFY(g->TextMatrix(r, c).isEmpty());
}

void TstEntry::deleteAndEscapeEmptySelection_data()
{
    // The last value lists the emptied rows as digits, so "234" means rows 2, 3 and 4. Shift and
    // Ctrl change nothing for Delete. A selection runs from its anchor downwards: drawn from 5 up
    // to 2 it covers no row, and nothing is emptied.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("other");
    QTest::addColumn<QString>("emptied"); // rows of column 1 emptied
    QTest::newRow("delete down") << int(Qt::Key_Delete) << 0 << 2 << 4 << "234";
    QTest::newRow("shift delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << 2 << 4 << "234";
    QTest::newRow("ctrl delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << 2 << 4 << "234";
    QTest::newRow("escape down") << int(Qt::Key_Escape) << 0 << 3 << 3 << "3";
    QTest::newRow("delete drawn upwards") << int(Qt::Key_Delete) << 0 << 5 << 2 << "";
}

void TstEntry::deleteAndEscapeEmptySelection()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, anchor);
    QFETCH(int, other);
    QFETCH(QString, emptied);
    EntryFixture fx;
    Grid *g = fx.open(2)->current();
    g->setRows(7);
    for (int r = 1; r < 7; ++r)
        fillRow(g, r, {QString::number(r), "n", "l", "p", "1", "2"});
    // Row and column set the anchor, RowSel and ColSel the opposite corner. The selection spans
    // columns 1 to 3 on purpose, to show that the keys empty column 1 alone.
    g->setRow(anchor);
    g->setCol(1);
    g->setRowSel(other);
    g->setColSel(3);
    QTest::keyClick(g, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    for (int r = 1; r < 7; ++r) {
        // Looking up a row as a digit in the text works because the rows stay below 10.
        QCOMPARE(g->TextMatrix(r, 1).isEmpty(), emptied.contains(QString::number(r)));
        QCOMPARE(g->TextMatrix(r, 2), QString("l")); // only the current column
        QCOMPARE(g->TextMatrix(r, 0), QString::number(r));
    }
}

namespace {

// Gives the middle of a column head in the coordinates of the header's viewport, where the click
// is sent. The position follows horizontal scrolling, so a column scrolled out of sight gives a
// point outside the viewport and must be brought into view first.
QPoint headerCentre(Grid *g, int col)
{
    QHeaderView *h = g->horizontalHeader();
    return QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
}

// Reads a column from top to bottom without the heading, so a list has Rows() - 1 entries and
// shows the order after a sort in one comparison.
QStringList column(Grid *g, int col)
{
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r)
        out << g->TextMatrix(r, col);
    return out;
}

} // namespace

// Points sort from highest to lowest and as numbers: as text, "7" would come before "145,5". Rows
// without points go to the end, and the row count does not change.
void TstEntry::headerClickOnPointsRanks()
{
    EntryFixture fx;
    saisie *w = fx.open(10);
    Grid *g = w->current();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    g->setRows(6);
    fillRow(g, 1, {"1", "A", "", "", "", "120"});
    fillRow(g, 2, {"2", "B", "", "", "", "145,5"});
    fillRow(g, 3, {"3", "C", "", "", "", ""});
    fillRow(g, 4, {"4", "D", "", "", "", "7"});
    // Model row 0 is grid row 1. Scrolling to it brings column 5 into view, without which the
    // click could miss its head.
    g->scrollTo(g->gridModel()->index(0, 5));
    QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, headerCentre(g, 5));
    QCOMPARE(column(g, 5), (QStringList{"145,5", "120", "7", "", ""}));
    // The card numbers follow their points, so whole rows moved. Card 3 has no points but still
    // comes before the entirely blank row.
    QCOMPARE(column(g, 0), (QStringList{"2", "1", "4", "3", ""}));
    QCOMPARE(g->Rows(), 6);
}

void TstEntry::headerClickAscendingDropsOnlyBlankRows()
{
    EntryFixture fx;
    saisie *w = fx.open(10);
    Grid *g = w->current();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Six data rows, of which five are filled; row 6 stays blank and takes part in the sort.
    g->setRows(7);
    fillRow(g, 1, {"30", "Charles"});
    fillRow(g, 2, {"", "Sans carte"}); // name but no card number
    fillRow(g, 3, {"10", "Alice"});
    fillRow(g, 4, {"  ", "Blancs"});  // blanks only
    fillRow(g, 5, {"20", "Bob"});
    QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, headerCentre(g, 0));
    // Sorted: "", "", 10, 20, 30, "  " (blanks are a text, not empty). The
    // first row holds a name: it stays, and so does the blank row after it;
    // one blank row comes at the end.
    QCOMPARE(column(g, 0), (QStringList{"", "", "10", "20", "30", "  ", ""}));
    QCOMPARE(column(g, 1), (QStringList{"Sans carte", "", "Alice", "Bob", "Charles", "Blancs", ""}));
    // The heading, the six sorted rows and the blank one added make 8.
    QCOMPARE(g->Rows(), 8);

    // By name: the two blank rows sort first and are dropped, one is added.
    QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, headerCentre(g, 1));
    QCOMPARE(column(g, 1), (QStringList{"Alice", "Blancs", "Bob", "Charles", "Sans carte", ""}));
    // 8 rows, less the two blank ones dropped, plus the one added, make 7.
    QCOMPARE(g->Rows(), 7);
}

// The rows are in an order that a sort by points would reverse, 1 before 9, so an unwanted sort
// would show. The click must only make its cell the current one: model row 1 is grid row 2.
void TstEntry::dataCellClickDoesNotSort()
{
    EntryFixture fx;
    saisie *w = fx.open(10);
    Grid *g = w->current();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    g->setRows(4);
    fillRow(g, 1, {"2", "", "", "", "", "1"});
    fillRow(g, 2, {"1", "", "", "", "", "9"});
    const QPoint p = g->visualRect(g->gridModel()->index(1, 5)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QCOMPARE(column(g, 0), (QStringList{"2", "1", ""}));
    QCOMPARE(g->Row(), 2);
    QCOMPARE(g->Col(), 5);
}

void TstEntry::freshCategoryClickInCell()
{
    EntryFixture fx;
    saisie *w = fx.open(10);
    Grid *g = w->current();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // One blank data row: a click in it counts as the whole column.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->gridModel()->index(0, 2)).center());
    // The fresh grid had two rows, the heading and the blank one, so this click added one.
    QCOMPARE(g->Rows(), 3);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->gridModel()->index(0, 5)).center());
    QCOMPARE(g->Rows(), 3); // a click in the points column: sorted, nothing added
}

void TstEntry::pasteOverSelection_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("other");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<int>("newRows");
    // The last row of six is row 5. A paste that reaches it adds one, giving 7; one that ends at
    // row 3 does not.
    QTest::newRow("3 to 5 of 6 rows grows") << 6 << 3 << 5 << "345" << 7;
    // Drawn from 5 up to 3, the selection covers no row. Nothing is pasted and nothing added, even
    // though it starts on the last row.
    QTest::newRow("drawn upwards") << 6 << 5 << 3 << "" << 6;
    QTest::newRow("2 to 3 no growth") << 6 << 2 << 3 << "23" << 6;
}

void TstEntry::pasteOverSelection()
{
    QFETCH(int, rows);
    QFETCH(int, anchor);
    QFETCH(int, other);
    QFETCH(QString, pasted);
    QFETCH(int, newRows);
    EntryFixture fx;
    saisie *w = fx.open(1);
    Grid *g = w->current();
    g->setRows(rows);
    fillRow(g, 1, {"1", "Dupont Jean", "Namur", "P1"});
    // Each target row gets its own card number and a known filler in the other cells, so a value
    // written to the wrong row or column is seen.
    for (int r = 2; r < rows; ++r)
        fillRow(g, r, {QString::number(r), "x", "y", "p"});
    g->setRow(1);
    g->setRowSel(4); // the copy takes the current row only
    w->mnuEditCopy->trigger();
    QCOMPARE(Module1::NOMCOPIE, QString("Dupont Jean"));
    QCOMPARE(Module1::LOCCOPIE, QString("Namur"));
    g->setRow(anchor);
    g->setRowSel(other);
    w->Paste->trigger();
    for (int r = 2; r < rows; ++r) {
        const bool in = pasted.contains(QString::number(r));
        QCOMPARE(g->TextMatrix(r, 1), in ? QString("Dupont Jean") : QString("x"));
        QCOMPARE(g->TextMatrix(r, 2), in ? QString("Namur") : QString("y"));
        QCOMPARE(g->TextMatrix(r, 0), QString::number(r));
        QCOMPARE(g->TextMatrix(r, 3), QString("p"));
    }
    QCOMPARE(g->Rows(), newRows);
}

// The copied texts sit in Module1 globals and not in the window, so they survive leaving one
// category and opening another. The two fields follow the same rule separately: an empty text is
// not pasted, while a text of blanks is.
void TstEntry::copyCarriedToAnotherCategory()
{
    EntryFixture fx;
    saisie *w = fx.open(1);
    // Paste before any copy: nothing changes, the last-row rule still adds one.
    fillRow(w->current(), 1, {"1", "keep"});
    w->Paste->trigger();
    QCOMPARE(w->current()->TextMatrix(1, 1), QString("keep"));
    // Row 1 is the last row of a fresh grid, which is why the count goes from 2 to 3 even with
    // nothing to paste.
    QCOMPARE(w->current()->Rows(), 3);
    fillRow(w->current(), 1, {"1", "", "  "}); // empty name, blank locality
    w->mnuEditCopy->trigger();
    // The open category must be left first, because choosing another while one is open only raises
    // the window. The window pointer is then taken anew from open().
    QVERIFY(w->menuClick());
    w = fx.open(2);
    fillRow(w->current(), 1, {"9", "Nom", "Lieu"});
    w->Paste->trigger();
    QCOMPARE(w->current()->TextMatrix(1, 1), QString("Nom")); // empty copy leaves it
    QCOMPARE(w->current()->TextMatrix(1, 2), QString("  "));  // blanks are pasted
}

void TstEntry::addRow()
{
    EntryFixture fx;
    saisie *w = fx.open(1);
    w->aj->trigger();
    w->aj->trigger();
    // Two rows at the start and one for each command.
    QCOMPARE(w->current()->Rows(), 4);
    QVERIFY(w->menuClick());
    QCOMPARE(fx.readFile(1).size(), 0); // rows without card number are not stored
}

// "Annuler" and "Rétablir" name the step they take back or do again, and
// are enabled only when there is one; their keys stay.
void TstEntry::undoEntriesNameTheStep()
{
    EntryFixture fx;
    saisie *w = fx.open(3);
    Grid *g = w->current();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->annuler->shortcut(), QKeySequence(QKeySequence::Undo));
    QCOMPARE(w->retablir->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                                                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    QVERIFY(!w->annuler->isEnabled());
    QVERIFY(!w->retablir->isEnabled());
    // Both keys count as a single step: one undo further down empties the cell, and one redo
    // brings back "B2" whole.
    QTest::keyClicks(g, "B2");
    QCOMPARE(w->annuler->text(), QString("&Annuler la saisie"));
    QVERIFY(w->annuler->isEnabled());
    QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {}, headerCentre(g, 0));
    QCOMPARE(w->annuler->text(), QString("&Annuler le tri"));
    // Qt runs a shortcut only when its window is active, so the Ctrl+Z below would do nothing
    // without this wait.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(g, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->annuler->text(), QString("&Annuler la saisie"));
    QCOMPARE(w->retablir->text(), QString::fromUtf8("&Rétablir le tri"));
    QVERIFY(w->retablir->isEnabled());
    // The sort is already taken back, so this step reaches the typing. With no step left the entry
    // is disabled and its text returns to the bare command, while the redo entry now names the
    // typing.
    w->annuler->trigger();
    QCOMPARE(g->TextMatrix(1, 0), QString());
    QVERIFY(!w->annuler->isEnabled());
    QCOMPARE(w->annuler->text(), QString("&Annuler"));
    QCOMPARE(w->retablir->text(), QString::fromUtf8("&Rétablir la saisie"));
    QTest::keyClick(g, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(g->TextMatrix(1, 0), QString("B2"));
}

// The help is one information message, and asking for it hides the start window, which otherwise
// stays visible beside the entry window. Asking twice shows that this also works when it is
// already hidden. The selection is set beforehand to prove that the help leaves it alone.
void TstEntry::help()
{
    EntryFixture fx;
    saisie *w = fx.open(1);
    Grid *g = w->current();
    g->setRows(4);
    g->setRow(2);
    g->setRowSel(3);
    for (int i = 0; i < 2; ++i) {
        w->AIDE->trigger();
        QVERIFY(!fx.program->start()->isVisible());
    }
    QCOMPARE(fx.dialogs.messages.size(), 2);
    const auto &m = fx.dialogs.messages[1];
    QCOMPARE(m.title, QString("CLASSEMENT"));
    QCOMPARE(m.icon, QMessageBox::Information);
    const QStringList lines = m.text.split('\n');
    QCOMPARE(lines, (QStringList{
        "Pour trier cliquez sur la case en haut de la colonne.",
        QString::fromUtf8("Pour un nouvel amateur écrivez son nom et sa localité pour le 1er pigeon"),
        QString::fromUtf8("ajouter autant de lignes que de pigeons, sélectionnez la ligne du nom et cliquez sur copier"),
        QString::fromUtf8("sélectionnez toutes les lignes ajoutées et cliquez sur coller")}));
    QCOMPARE(g->Row(), 2);
    QCOMPARE(g->RowSel(), 3);
    // "Menu" brings the start window back.
    QVERIFY(w->menuClick());
    QVERIFY(fx.program->start()->isVisible());
}

// Supplies a main that creates the QApplication these widgets need and runs the slots. The
// generated moc code is included afterwards because the Q_OBJECT class is declared in a source
// file, not in a header.
QTEST_MAIN(TstEntry)
#include "tst_entry.moc"
