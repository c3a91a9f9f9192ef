// The start window's menu "Avant l'exposition": the catalogue, the judging
// cards and the cage labels of the working year written into its year
// folder, then the PDF opened, or its folder named; the labels' sheet and
// first label asked first.

#include "core/state/module1.h"
#include "core/year/yearfolder.h"
#include "gui/start/depart.h"
#include "gui/start/labelsdialog.h"
#include "palmaresfixture.h"
#include "printcheck.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace fx = palmaresfixture;

// Runs the exhibition menu of a real start window against a throwaway program folder and checks
// what reaches the disk and the user. Before each test init() points the program at a new
// temporary folder holding a written year, and cleanup() undoes that. A test creates a
// ScriptedDialogs, then the window, triggers a menu action, and compares the recorded openings and
// messages with the path document() builds. The labels entry also needs its answer scheduled
// before the trigger, because the dialog blocks until it is closed.
class TestShowGui : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init() and cleanup() around each test function and around each data row, so the
    // three rows of opensEachDocument() never see each other's files.
    void init();
    void cleanup();

    void menuEntriesNamed();
    void opensEachDocument_data();
    void opensEachDocument();
    void namesTheFolderWithoutViewer();
    void labelsAskSheetAndFirst();
    void labelsCancelled();
    void importsChosenFile();

private:
    QString year() const { return QDate::currentDate().toString(QStringLiteral("yyyy")); }
    QString yearFolder() const { return m_dir->filePath(year()); }
    QString document(const QString &stem) const
    {
        // Absolute and with native separators, because tests compare it as a plain string with the
        // path that was opened. For stem "fiches" it ends in exposition/fiches-, the year and
        // .pdf.
        return QDir::toNativeSeparators(QDir(yearFolder()).absoluteFilePath(
            QStringLiteral("exposition/%1-%2.pdf").arg(stem, year())));
    }
    // Answers the labels dialog once it shows: sheet index, first label;
    // a negative index cancels.
    void answerLabels(int sheet, int first);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCurrent;
};

void TestShowGui::init()
{
    m_oldCurrent = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    setProgramFolderOverride(m_dir->path());
    setProgramFolderWritableOverride(true);
    // A failed check here makes QtTest skip the test function, so no test runs on a half-written
    // year.
    QVERIFY(fx::writeYear(yearFolder()));
}

void TestShowGui::cleanup()
{
    // Leave the temporary folder before m_dir.reset() deletes it: Windows refuses to remove a
    // process's current directory.
    QDir::setCurrent(m_oldCurrent);
    setProgramFolderOverride(QString());
    setProgramFolderWritableOverride(std::nullopt);
    m_dir.reset();
}

void TestShowGui::menuEntriesNamed()
{
    depart w;
    QCOMPARE(w.avant->title(), QStringLiteral("Avant l'exposition"));
    QStringList texts;
    for (QAction *a : w.avant->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    QCOMPARE(texts, QStringList({"Catalogue", "Fiches de jugement A6 (4 par page)",
                                 "Fiches de jugement A5 (2 par page)", "Étiquettes des cages…",
                                 "Importer des engagements…"}));
    LabelsDialog dialog;
    // findChildren() searches all levels, so a control added later inside a nested container must
    // have an accessible name too if it can take focus.
    for (QWidget *control : dialog.findChildren<QWidget *>()) {
        // Qt's own parts of a control (a spin box's line edit) excepted.
        if (control->focusPolicy() != Qt::NoFocus && !control->objectName().startsWith(QLatin1String("qt_")))
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    }
    QCOMPARE(dialog.sheets->count(), 3);
    // The first label's range follows the sheet.
    QCOMPARE(dialog.first->maximum(), 24);
    dialog.sheets->setCurrentIndex(2);
    QCOMPARE(dialog.first->maximum(), 14);
    QCOMPARE(dialog.sheet().name, QStringLiteral("2x7"));
}

void TestShowGui::opensEachDocument_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<int>("pages");
    QTest::newRow("catalogue") << "catalogue" << "catalogue" << 4;
    // Both card formats share the stem "fiches" and so the same path; the page count, 3 against 5,
    // tells them apart.
    QTest::newRow("cards A6") << "fichesA6" << "fiches" << 3;
    QTest::newRow("cards A5") << "fichesA5" << "fiches" << 5;
}

void TestShowGui::opensEachDocument()
{
    QFETCH(QString, action);
    QFETCH(QString, stem);
    QFETCH(int, pages);
    ScriptedDialogs dialogs;
    depart w;
    // findChild() sees only actions owned by the menu. One merely added to it, with another
    // parent, is found by the loop over actions().
    QAction *entry = w.avant->findChild<QAction *>(action);
    if (!entry) {
        for (QAction *a : w.avant->actions()) {
            if (a->objectName() == action)
                entry = a;
        }
    }
    QVERIFY(entry);
    entry->trigger();
    // Comparing the whole list also proves that exactly one document was opened.
    QCOMPARE(dialogs.opened, QStringList{document(stem)});
    QVERIFY(dialogs.messages.isEmpty());
    int read = 0;
    printcheck::readWords(document(stem), &read);
    QCOMPARE(read, pages);
}

void TestShowGui::namesTheFolderWithoutViewer()
{
    ScriptedDialogs dialogs;
    dialogs.viewerAnswers = false;
    depart w;
    w.catalogue->trigger();
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages.first().text.contains(
                 QDir::toNativeSeparators(QDir(yearFolder()).absoluteFilePath(QStringLiteral("exposition")))),
             qPrintable(dialogs.messages.first().text));
    QCOMPARE(dialogs.messages.first().title, QStringLiteral("Avant l'exposition"));
}

void TestShowGui::answerLabels(int sheet, int first)
{
    // The zero timer fires only once an event loop runs, which is the dialog's own after the
    // caller triggers the entry. A failed QVERIFY in here leaves just the lambda, not the calling
    // test.
    QTimer::singleShot(0, [sheet, first] {
        auto *dialog = qobject_cast<LabelsDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (auto *d = qobject_cast<LabelsDialog *>(w); d && d->isVisible())
                    dialog = d;
            }
        }
        QVERIFY(dialog);
        if (sheet < 0) {
            dialog->reject();
            return;
        }
        // Sheet first: it sets the maximum of the spin box, and setValue() clamps to the maximum
        // in force. Label 20 set under 24 labels would not survive a change to 2x7, which ends at
        // 14.
        dialog->sheets->setCurrentIndex(sheet);
        dialog->first->setValue(first);
        dialog->accept();
    });
}

void TestShowGui::labelsAskSheetAndFirst()
{
    ScriptedDialogs dialogs;
    depart w;
    answerLabels(2, 14); // 2x7, the last label: the second entry on a new sheet
    w.etiquettes->trigger();
    QCOMPARE(dialogs.opened, QStringList{document(QStringLiteral("etiquettes"))});
    int read = 0;
    const QList<printcheck::Word> words = printcheck::readWords(document(QStringLiteral("etiquettes")), &read);
    QCOMPARE(read, 2);
    QVERIFY(!words.isEmpty());
    QCOMPARE(words.first().text, QStringLiteral("1"));
    QVERIFY(words.first().x0 > 105); // the right column: label 14
}

void TestShowGui::labelsCancelled()
{
    ScriptedDialogs dialogs;
    depart w;
    answerLabels(-1, 0);
    w.etiquettes->trigger();
    QVERIFY(dialogs.opened.isEmpty());
    // Meaningful because init() gave this test a new folder, so no earlier labels file can be
    // lying there.
    QVERIFY(!QFileInfo::exists(document(QStringLiteral("etiquettes"))));
}

void TestShowGui::importsChosenFile()
{
    const QString sheet = m_dir->filePath(QStringLiteral("engagements.csv"));
    QFile f(sheet);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The literal is split after the byte order mark because a hex escape takes every hex digit
    // that follows, and "Ca" would be read as part of \xBF. The quoted name holds a comma, which
    // must not split the field.
    f.write("\xEF\xBB\xBF" "Cat\xC3\xA9gorie,Nom,Pigeon\r\n"
            "SPORT VIEUX M\xC3\x84LES,\"Martin, Jo\",BE-900\r\n"
            "SPORT VIEUX M\xC3\x84LES,Autre,BE-100\r\n");
    // Closing flushes the buffered bytes, so the import reads the complete file.
    f.close();
    ScriptedDialogs dialogs;
    dialogs.files << sheet;
    depart w;
    w.importer->trigger();
    QCOMPARE(dialogs.messages.size(), 1);
    const QString text = dialogs.messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("1 ligne(s) importée(s) sur 2")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("SPORT VIEUX MÄLES : 1 engagement(s) ajouté(s).")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Ligne 3 : le pigeon « BE-100 » est déjà inscrit")), qPrintable(text));
    QCOMPARE(dialogs.messages.first().icon, QMessageBox::Warning);

    // Cancelled: nothing asked further, nothing written.
    ScriptedDialogs none;
    w.importer->trigger();
    QVERIFY(none.messages.isEmpty());
}

// Supplies the QApplication that widgets need. The .moc include below is required because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestShowGui)
#include "tst_showgui.moc"
