// The start window's dialogs "Exposition…" and "Comptes…", driven with key
// events and answered through the dialog seam: a value refused with its
// French message and the dialog kept open, the settings and a judge stored,
// Escape with changes asking and keeping them by default; an exhibitor
// found by typing, a payment typed for them, removed after its question, and the accounts
// written and opened; the judges' sheets written from the menu with what to
// check.

#include "core/category/question.h"
#include "core/show/payments.h"
#include "core/year/showsettings.h"
#include "core/year/yearfolder.h"
#include "currentyear.h"
#include "gui/start/accountsdialog.h"
#include "gui/start/depart.h"
#include "gui/start/showsettingsdialog.h"
#include "palmaresfixture.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace fx = palmaresfixture;

namespace {

template <typename Dialog>
Dialog *shownDialog()
{
    if (auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
        return d;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

} // namespace

class TestShowDialogs : public QObject, CurrentYearFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void settingsDialog();
    void settingsStoredElsewhere();
    void settingsTextsShownWhole();
    void accountsDialog();
    void judgesSheets();
};

void TestShowDialogs::init()
{
    setUpYear();
}

void TestShowDialogs::cleanup()
{
    tearDownYear();
}

void TestShowDialogs::settingsDialog()
{
    ScriptedDialogs dialogs;
    depart w;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *d = shownDialog<ShowSettingsDialog>();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Exposition %1").arg(year()));
        for (QWidget *field : d->findChildren<QWidget *>()) {
            if (qobject_cast<QLineEdit *>(field) && field->parent() == d)
                QVERIFY2(!field->accessibleName().isEmpty(), qPrintable(field->objectName()));
        }
        QTest::keyClicks(d->name, QStringLiteral("Exposition de Huy"));
        QTest::keyClicks(d->place, QStringLiteral("Salle des f"));
        d->place->insert(QStringLiteral("êtes")); // keyClicks types ASCII only
        QTest::keyClicks(d->entryFee, QStringLiteral("1,50"));
        QTest::keyClicks(d->prizes, QStringLiteral("140"));
        // Enter: refused with its message, nothing stored, still open.
        QTest::keyClick(d->prizes, Qt::Key_Return);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages.first().text.contains(QStringLiteral("« 140 » n'est pas un pourcentage")));
        QVERIFY(d->isVisible());
        QVERIFY(!QFileInfo::exists(showsettings::filePath(yearFolder())));
        QCOMPARE(d->focusWidget(), d->prizes); // the field to correct

        d->prizes->selectAll();
        QTest::keyClicks(d->prizes, QStringLiteral("25"));
        QTest::keyClicks(d->best, QStringLiteral("3"));
        QTest::mouseClick(d->addJudge, Qt::LeftButton);
        QCOMPARE(d->judges->rowCount(), 1);
        d->judges->item(0, 0)->setText(QStringLiteral("Jean Juge"));
        d->judges->item(0, 1)->setText(QStringLiteral("0 6"));

        // Escape with changes: asked, and the safe answer keeps the dialog.
        QTest::keyClick(d, Qt::Key_Escape);
        QCOMPARE(dialogs.asked.size(), 1);
        QCOMPARE(dialogs.asked.first().safe, Question::Answer::Back);
        QCOMPARE(dialogs.asked.first().title, QStringLiteral("Exposition %1").arg(year()));
        QVERIFY(d->isVisible());

        QTest::keyClick(d->best, Qt::Key_Return);
        ran = true;
    });
    w.exposition->trigger();
    QVERIFY(ran);
    QCOMPARE(dialogs.messages.size(), 1);
    const ShowSettings s = showsettings::read(yearFolder());
    QCOMPARE(s.name, QStringLiteral("Exposition de Huy"));
    QCOMPARE(s.place, QStringLiteral("Salle des fêtes"));
    QCOMPARE(s.entryFeeCents, 150);
    QCOMPARE(s.prizePercent, 25);
    QCOMPARE(s.bestCount, 3);
    QCOMPARE(s.judges.size(), 1);
    QCOMPARE(s.judgeOf(6), QStringLiteral("Jean Juge"));

    // Opened again: the values as stored; Escape without change closes.
    bool again = false;
    QTimer::singleShot(0, [&] {
        auto *d = shownDialog<ShowSettingsDialog>();
        QVERIFY(d);
        QCOMPARE(d->prizes->text(), QStringLiteral("25"));
        QCOMPARE(d->judges->item(0, 1)->text(), QStringLiteral("0 6"));
        QTest::keyClick(d, Qt::Key_Escape);
        again = !d->isVisible();
    });
    w.exposition->trigger();
    QVERIFY(again);
    QCOMPARE(dialogs.asked.size(), 1);
}

// Another station stores the settings while the dialog is open: asked
// before replacing, the safe answer keeping theirs and the dialog open.
void TestShowDialogs::settingsStoredElsewhere()
{
    ScriptedDialogs dialogs;
    depart w;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *d = shownDialog<ShowSettingsDialog>();
        QVERIFY(d);
        QTest::keyClicks(d->name, QStringLiteral("Ici"));
        QVERIFY(writeAll(showsettings::filePath(yearFolder()), "[exposition]\nnom=Ailleurs\n"));
        QTest::keyClick(d->name, Qt::Key_Return);
        QCOMPARE(dialogs.asked.size(), 1);
        QCOMPARE(dialogs.asked.first().safe, Question::Answer::Back);
        QVERIFY(d->isVisible());
        QCOMPARE(showsettings::read(yearFolder()).name, QStringLiteral("Ailleurs"));
        dialogs.choices = {Question::Answer::Replace};
        QTest::keyClick(d->name, Qt::Key_Return);
        ran = !d->isVisible();
    });
    w.exposition->trigger();
    QVERIFY(ran);
    QCOMPARE(showsettings::read(yearFolder()).name, QStringLiteral("Ici"));
}

void TestShowDialogs::accountsDialog()
{
    QVERIFY(writeAll(showsettings::filePath(yearFolder()), "[tarifs]\nengagement=1,50\ncatalogue=5\n"));
    ScriptedDialogs dialogs;
    depart w;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto *d = shownDialog<AccountsDialog>();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Comptes %1").arg(year()));
        QCOMPARE(d->exhibitors->rowCount(), 6);
        // Typed in the search, case aside: the exhibitor is chosen.
        QTest::keyClicks(d->search, QStringLiteral("PETIT"));
        const int petit = d->exhibitors->currentRow();
        QCOMPARE(d->exhibitors->item(petit, 0)->text(), QStringLiteral("Petit Luc"));
        QCOMPARE(d->exhibitors->item(petit, 3)->text(), QStringLiteral("8,00"));
        QTest::keyClick(d->search, Qt::Key_Return);
        QCOMPARE(d->focusWidget(), d->amount);

        // A refused amount, then a good one typed and entered.
        QTest::keyClicks(d->amount, QStringLiteral("huit"));
        QTest::keyClick(d->amount, Qt::Key_Return);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(payments::read(yearFolder()).isEmpty());
        d->amount->clear();
        QTest::keyClicks(d->amount, QStringLiteral("5,50"));
        QTest::keyClick(d->amount, Qt::Key_Return);
        QList<Payment> paid = payments::read(yearFolder());
        QCOMPARE(paid.size(), 1);
        QCOMPARE(paid.first().name, QStringLiteral("Petit Luc"));
        QCOMPARE(paid.first().cents, 550);
        QCOMPARE(d->exhibitors->item(d->exhibitors->currentRow(), 0)->text(), QStringLiteral("Petit Luc"));
        QCOMPARE(d->exhibitors->item(d->exhibitors->currentRow(), 5)->text(), QStringLiteral("2,50"));
        QCOMPARE(d->paymentList->count(), 1);

        // Removing asks; the safe answer keeps it, then it is removed.
        QTest::mouseClick(d->removePayment, Qt::LeftButton);
        QCOMPARE(dialogs.asked.size(), 1);
        QCOMPARE(dialogs.asked.first().safe, Question::Answer::Back);
        QCOMPARE(payments::read(yearFolder()).size(), 1);
        dialogs.choices = {Question::Answer::RemovePayment};
        QTest::mouseClick(d->removePayment, Qt::LeftButton);
        QVERIFY(payments::read(yearFolder()).isEmpty());
        QCOMPARE(d->paymentList->count(), 0);

        QTest::mouseClick(d->writeDocuments, Qt::LeftButton);
        QTest::keyClick(d, Qt::Key_Escape);
        ran = !d->isVisible();
    });
    w.comptes->trigger();
    QVERIFY(ran);
    const QString pdf = QDir::toNativeSeparators(
        QDir(yearFolder()).absoluteFilePath(QStringLiteral("exposition/comptes-%1.pdf").arg(year())));
    QCOMPARE(dialogs.opened, QStringList{pdf});
    QVERIFY(QFileInfo::exists(QDir(yearFolder()).filePath(QStringLiteral("exposition/comptes-%1.csv").arg(year()))));
    QCOMPARE(dialogs.messages.size(), 1);
}

// "Feuilles des juges": written, opened, and what to check told.
void TestShowDialogs::judgesSheets()
{
    ScriptedDialogs dialogs;
    depart w;
    w.juges->trigger();
    const QString pdf = QDir::toNativeSeparators(
        QDir(yearFolder()).absoluteFilePath(QStringLiteral("exposition/juges-%1.pdf").arg(year())));
    QCOMPARE(dialogs.opened, QStringList{pdf});
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages.first().text.startsWith(
                 QStringLiteral("À vérifier :\nAucun juge n'est inscrit dans les réglages de l'exposition.")),
             qPrintable(dialogs.messages.first().text));
}

// The show's name, place, dates and club, as a show writes them, are seen
// whole in the dialog as it opens, not only their ends.
void TestShowDialogs::settingsTextsShownWhole()
{
    ShowSettings s;
    s.name = QStringLiteral("Exposition régionale de la Meuse");
    s.place = QStringLiteral("Salle des fêtes de Huy");
    s.dates = QStringLiteral("14 et 15 novembre 2026");
    s.club = QStringLiteral("Union colombophile hutoise");
    QString error;
    QVERIFY2(showsettings::write(yearFolder(), s, &error), qPrintable(error));
    ShowSettingsDialog dialog(year(), yearFolder());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    for (const char *name : {"nom", "lieu", "dates", "club"}) {
        auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(name));
        QVERIFY2(edit, name);
        QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) < edit->contentsRect().width() - 4,
                 qPrintable(QStringLiteral("%1 : %2 px in %3").arg(QLatin1String(name))
                                .arg(edit->fontMetrics().horizontalAdvance(edit->text()))
                                .arg(edit->contentsRect().width())));
    }
}

QTEST_MAIN(TestShowDialogs)
#include "tst_showdialogs.moc"
