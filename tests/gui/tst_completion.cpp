// Typing helped by the year's register, in the entry window, through key
// events: two characters of a name offer the known exhibitors, Down and
// Enter write the registered name and locality and move on to the pigeon;
// the status line names a ring already entered; Ctrl+Z and Ctrl+Y take the
// completion and the typing back and do them again.

#include "core/register/yearregister.h"
#include "entryfixture.h"
#include "gui/entry/completionlist.h"
#include "platformskip.h"

#include <QLabel>

class TstCompletion : public QObject {
    Q_OBJECT
private slots:
    void nameCompletedThenUndone();
};

void TstCompletion::nameCompletedThenUndone()
{
    SKIP_ON_WINDOWS("the data folder is moved with XDG_DATA_HOME, which Windows does not read");
    EntryFixture fx;
    // Another category of the year holds the exhibitor, twice.
    fx.writeFile(2, record("1", QString::fromUtf8("LEFÈVRE Jean"), QString::fromUtf8("Liège"), "BE26-1234567", "3", "20")
                        + record("2", QString::fromUtf8("LEFÈVRE Jean"), QString::fromUtf8("Liège"), "BE26-7654321", "3", "10")
                        + record("3", "MARTIN Paul", "Anvers", "BE26-1111111", "1", "5"));
    fx.program->yearRegister()->refresh();
    fx.program->yearRegister()->waitForIdle();
    QTRY_VERIFY2(!fx.program->yearRegister()->snapshot()->empty(),
                 qPrintable(fx.program->yearRegister()->snapshot()->years.join(' ') + " | "
                            + fx.program->yearRegister()->unreadable().join(' ') + " | " + fx.yearFolder()
                            + " | " + fx.program->start()->categoryFolder()));

    saisie *w = fx.open(5);
    QVERIFY(w);
    Grid *g = w->current();
    CompletionList *list = w->completionList();
    QVERIFY(!list->accessibleName().isEmpty());
    g->setRow(1);
    g->setCol(0);
    typeRow(g, {"7"}); // Enter: on to the name
    QCOMPARE(g->Col(), int(Column::Nom));
    QTest::keyClick(g, Qt::Key_L);
    QVERIFY(!list->isOpen()); // from the second character
    QTest::keyClick(g, Qt::Key_E);
    QVERIFY(list->isOpen());
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QString::fromUtf8("LEFÈVRE Jean — Liège"));
    QVERIFY(!list->chosen());
    QTest::keyClick(g, Qt::Key_Down);
    QCOMPARE(g->Row(), 1); // the grid did not move
    QVERIFY(list->chosen());
    QTest::keyClick(g, Qt::Key_Return);
    QVERIFY(!list->isOpen());
    QCOMPARE(g->TextMatrix(1, Column::Nom), QString::fromUtf8("LEFÈVRE Jean"));
    QCOMPARE(g->TextMatrix(1, Column::Localite), QString::fromUtf8("Liège"));
    QCOMPARE(g->Col(), int(Column::Pigeon));

    // The pigeon cell offers the exhibitor's rings; one already entered
    // this year is named on the status line.
    QTest::keyClick(g, Qt::Key_B);
    QVERIFY(list->isOpen());
    QCOMPARE(list->count(), 2);
    QTest::keyClick(g, Qt::Key_Down);
    QTest::keyClick(g, Qt::Key_Tab);
    QVERIFY(g->TextMatrix(1, Column::Pigeon).startsWith("BE26-"));
    QVERIFY2(w->statusLine()->text().contains(QString::fromUtf8("Pigeon déjà engagé")),
             qPrintable(w->statusLine()->text()));

    // Échap closes the list and keeps the text typed.
    g->setCol(Column::Localite);
    QTest::keyClick(g, Qt::Key_Backspace);
    QTest::keyClick(g, Qt::Key_Backspace);
    QTest::keyClick(g, Qt::Key_Backspace);
    QTest::keyClick(g, Qt::Key_Backspace);
    QTest::keyClick(g, Qt::Key_Backspace);
    QTest::keyClick(g, Qt::Key_A);
    QTest::keyClick(g, Qt::Key_N);
    QVERIFY(list->isOpen());
    QTest::keyClick(g, Qt::Key_Escape);
    QVERIFY(!list->isOpen());
    QCOMPARE(g->TextMatrix(1, Column::Localite), QString("an"));

    // Ctrl+Z: the locality typed, then the ring, then the completion, back.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(g, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g->TextMatrix(1, Column::Localite), QString::fromUtf8("Liège"));
    QTest::keyClick(g, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("b"));
    QTest::keyClick(g, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(g, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g->TextMatrix(1, Column::Nom), QString("le"));
    QCOMPARE(g->TextMatrix(1, Column::Localite), QString());
    QTest::keyClick(g, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(g->TextMatrix(1, Column::Nom), QString::fromUtf8("LEFÈVRE Jean"));
    QTest::keyClick(g, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("b"));
}

QTEST_MAIN(TstCompletion)
#include "tst_completion.moc"
