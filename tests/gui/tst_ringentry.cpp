// Rings typed in the entry window, through key events: a ring typed in
// full is written in its compact form when its cell is left, as a step of
// its own (Ctrl+Z gives the typed text back), and the status line says so,
// in the text a screen reader reads; a ring of no fitting form is told
// before the cell is left; the same pigeon in another notation and a ring
// of another age class are named.

#include "accessibletext.h"
#include "core/category/category.h"
#include "core/data/categorynames.h"
#include "core/register/yearregister.h"
#include "core/rows/gridmodel.h"
#include "entryfixture.h"
#include "platformskip.h"

#include <QDate>
#include <QLabel>

class TstRingEntry : public QObject {
    Q_OBJECT
private slots:
    void typedInFullWrittenCompact();
    void knownRingInAnotherNotation();
    void noFormFits();
    void ageClassMarked();
};

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }

// The working year of the fixture: the year of the system date.
int workingYear() { return QDate::currentDate().year(); }

// The whole of a label's text is on the screen: on one line, or wrapped
// into lines that its height holds (a long status line never runs out of
// the window).
bool wholeTextShown(QLabel *label)
{
    const int width = label->contentsRect().width();
    if (label->fontMetrics().horizontalAdvance(label->text()) <= width)
        return true;
    if (!label->wordWrap())
        return false; // cut at the window's edge
    const int needed = label->heightForWidth(label->width());
    return needed > 0 && needed <= label->height();
}

void waitForRegister(EntryFixture &fx)
{
    fx.program->yearRegister()->refresh();
    fx.program->yearRegister()->waitForIdle();
    QTRY_VERIFY(!fx.program->yearRegister()->snapshot()->empty());
}
} // namespace

void TstRingEntry::typedInFullWrittenCompact()
{
    EntryFixture fx;

    saisie *w = fx.open(6); // SPORT VIEUX MÄLES
    QVERIFY(w);
    Grid *g = w->current();
    QLabel *status = w->statusLine();
    QCOMPARE(accessibleText(status), u("Ligne d'état"));
    g->setRow(1);
    g->setCol(0);
    typeRow(g, {"7", "LEFEVRE Jean", "Huy"});
    QCOMPARE(g->Col(), int(Column::Pigeon));
    QTest::keyClicks(g, "BE-2026-1234567");
    // The whole ring while it is typed, and what leaving the cell writes.
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("BE-2026-1234567"));
    QVERIFY2(status->text().contains(u("la bague sera écrite « BE26-1234567 » en quittant la case")),
             qPrintable(status->text()));
    QCOMPARE(accessibleText(status), status->text());

    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(g->Col(), int(Column::Region));
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("BE26-1234567"));
    const QString said = status->text();
    QVERIFY2(said.contains(u("Bague « BE-2026-1234567 » écrite « BE26-1234567 »")), qPrintable(said));
    QCOMPARE(accessibleText(status), said);
    // A step of its own, named in the menu.
    QCOMPARE(w->annuler->text(), QString("&Annuler la forme courte de la bague"));
    // Long (the age class told after it), and whole in the window as it
    // opens.
    w->show();
    QTRY_VERIFY2(wholeTextShown(status), qPrintable(QStringLiteral("%1 px in %2 × %3: %4")
                                                       .arg(status->fontMetrics().horizontalAdvance(said))
                                                       .arg(status->width())
                                                       .arg(status->height())
                                                       .arg(said)));

    // Ctrl+Z: the typed text back, the cursor in its cell.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(g, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("BE-2026-1234567"));
    QCOMPARE(g->Row(), 1);
    QCOMPARE(g->Col(), int(Column::Pigeon));
    QVERIFY2(status->text().contains(u("en quittant la case")), qPrintable(status->text()));
    // Ctrl+Z again: the typing itself.
    QTest::keyClick(g, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString());
    // Ctrl+Y twice: the typed text, then its compact form.
    QTest::keyClick(g, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("BE-2026-1234567"));
    QTest::keyClick(g, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("BE26-1234567"));

    // A second pigeon of the same club: another serial, another pigeon.
    w->ajClick();
    g->setRow(2);
    g->setCol(0);
    typeRow(g, {"8", "LEFEVRE Jean", "Huy", "BE-2026-1234999"});
    QCOMPARE(rowCells(g, 2).join("|"), QString("8|LEFEVRE Jean|Huy|BE26-1234999||"));
    QVERIFY2(!status->text().contains(u("déjà engagé")), qPrintable(status->text()));

    // "Menu" stores the compact forms.
    QVERIFY(w->menuClick());
    const QByteArray stored = fx.readFile(6);
    QCOMPARE(stored.size(), 2 * 80);
    QCOMPARE(stored.mid(60, 12), QByteArray("BE26-1234567"));
    QCOMPARE(stored.mid(80 + 60, 12), QByteArray("BE26-1234999"));
}

// The pigeon already entered in another category in another notation: one
// pigeon, named by its card number (11), not by its place in the file (1).
void TstRingEntry::knownRingInAnotherNotation()
{
    SKIP_ON_WINDOWS("the data folder is moved with XDG_DATA_HOME, which Windows does not read");
    EntryFixture fx;
    fx.writeFile(0, record("11", "DUBOIS Marie", "Namur", "B-26-1234567", "1", "90"));
    waitForRegister(fx);
    saisie *w = fx.open(6);
    QVERIFY(w);
    Grid *g = w->current();
    g->setRow(1);
    g->setCol(0);
    typeRow(g, {"7", "LEFEVRE Jean", "Huy", "BE 26-1234567"});
    const QString said = w->statusLine()->text();
    QVERIFY2(said.contains(u("Pigeon déjà engagé : %1, N° 11").arg(categories::name(0))), qPrintable(said));
    QCOMPARE(accessibleText(w->statusLine()), said);
    // Typed in full, compacted: the same pigeon still.
    g->setCol(Column::Pigeon);
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(g, Qt::Key_Backspace);
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString());
    typeRow(g, {"BE-2026-1234567"});
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("BE26-1234567"));
    QVERIFY2(w->statusLine()->text().contains(u("Pigeon déjà engagé : %1, N° 11").arg(categories::name(0))),
             qPrintable(w->statusLine()->text()));
    // Another serial: another pigeon.
    g->setCol(Column::Pigeon);
    QTest::keyClick(g, Qt::Key_Backspace);
    typeRow(g, {"8"});
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("BE26-1234568"));
    QVERIFY2(!w->statusLine()->text().contains(u("déjà engagé")), qPrintable(w->statusLine()->text()));
}

// A German ring of a five-digit serial fits no 12 characters: told while it
// is typed, before the cell is left, what will be stored.
void TstRingEntry::noFormFits()
{
    EntryFixture fx;
    saisie *w = fx.open(0);
    QVERIFY(w);
    Grid *g = w->current();
    g->setRow(1);
    g->setCol(Column::Pigeon);
    QTest::keyClicks(g, "DV-06543-26-12345");
    QVERIFY2(w->statusLine()->text().contains(u("aucune forme de cette bague n'y tient ; seul « DV-06543-26- » sera enregistré")),
             qPrintable(w->statusLine()->text()));
    // Held whole until the cell is left; a click elsewhere leaves it.
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("DV-06543-26-12345"));
    const QRect other = g->visualRect(g->model()->index(0, Column::Nom));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, other.center());
    QCOMPARE(g->Col(), int(Column::Nom));
    QCOMPARE(g->TextMatrix(1, Column::Pigeon), QString("DV-06543-26-"));
    QVERIFY2(w->statusLine()->text().contains(u("coupé à 12 caractères")), qPrintable(w->statusLine()->text()));
    // Past the 24 characters a ring can take, the keys are refused, and
    // said.
    w->ajClick();
    g->setRow(2);
    g->setCol(Column::Pigeon);
    QTest::keyClicks(g, "BE-2026-1234567-1234567890");
    QCOMPARE(g->TextMatrix(2, Column::Pigeon).size(), kPigeonTypingWidth);
    QVERIFY2(w->statusLine()->text().contains(u("24 caractères au plus en saisie")),
             qPrintable(w->statusLine()->text()));
}

// A ring two seasons old in a category of young birds: told on the status
// line and marked in the grid; allowed (it is stored).
void TstRingEntry::ageClassMarked()
{
    EntryFixture fx;
    const QString old = QStringLiteral("BE-%1-1234567").arg((workingYear() - 2) % 100, 2, 10, QLatin1Char('0'));
    const QString young = QStringLiteral("BE-%1-7654321").arg(workingYear() % 100, 2, 10, QLatin1Char('0'));
    saisie *w = fx.open(10); // SPORT JEUNES MALES
    QVERIFY(w);
    Grid *g = w->current();
    g->setRow(1);
    g->setCol(0);
    typeRow(g, {"1", "MARTIN Paul", "Spa", old});
    const QString said = w->statusLine()->text();
    QVERIFY2(said.contains(u("Classe d'âge : bague de %1, la catégorie prend les bagues de %2 (jeunes)")
                               .arg(workingYear() - 2)
                               .arg(workingYear())),
             qPrintable(said));
    QTRY_VERIFY(w->category()->rows().rowNote(1).contains(u("Classe d'âge")));
    typeRow(g, {"", "5"});
    QCOMPARE(g->Row(), 2);
    g->setCol(0);
    typeRow(g, {"2", "MARTIN Paul", "Spa", young});
    QVERIFY2(!w->statusLine()->text().contains(u("Classe d'âge")), qPrintable(w->statusLine()->text()));
    QVERIFY(w->menuClick());
    QCOMPARE(fx.readFile(10).size(), 2 * 80);
}

QTEST_MAIN(TstRingEntry)
#include "tst_ringentry.moc"
