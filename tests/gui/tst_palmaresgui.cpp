// The start window's "Palmarès": the palmarès of the working year written
// into its year folder, then the PDF opened, or its folder named.

#include "core/data/categoryfile.h"
#include "core/state/module1.h"
#include "core/year/yearfolder.h"
#include "currentyear.h"
#include "gui/start/depart.h"
#include "palmaresfixture.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace fx = palmaresfixture;

// QtTest calls init() before and cleanup() after each test function, so each one starts from its
// own setUpYear(). In the tests the ScriptedDialogs is declared before the window, so it is in
// place when the action runs and outlives the window.
class TestPalmaresGui : public QObject, CurrentYearFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensThePdf();
    void namesTheFolderWithoutViewer();
    void tellsWhatCouldNotBeRead();
    void yearWithoutCategories();

private:
    // The path is compared as text with what was opened, hence absolute and with native
    // separators. For the year 2024 it ends in palmares/palmares-2024.pdf.
    QString pdf() const
    {
        return QDir::toNativeSeparators(
            QDir(yearFolder()).absoluteFilePath(QStringLiteral("palmares/palmares-%1.pdf").arg(year())));
    }
};

void TestPalmaresGui::init()
{
    setUpYear();
}

void TestPalmaresGui::cleanup()
{
    tearDownYear();
}

void TestPalmaresGui::opensThePdf()
{
    ScriptedDialogs dialogs;
    depart w;
    w.palm->trigger();
    QCOMPARE(dialogs.opened, QStringList{pdf()});
    // size() is 0 for a missing file as well, so this checks that the PDF exists and has content.
    QVERIFY(QFileInfo(pdf()).size() > 0);
    // The checks are in the PDF; nothing else to say.
    QVERIFY(dialogs.messages.isEmpty());
}

void TestPalmaresGui::namesTheFolderWithoutViewer()
{
    ScriptedDialogs dialogs;
    dialogs.viewerAnswers = false;
    depart w;
    w.palm->trigger();
    // The attempt to open is still recorded when no viewer answers; the message comes on top of
    // it.
    QCOMPARE(dialogs.opened.size(), 1);
    QCOMPARE(dialogs.messages.size(), 1);
    const QString text = dialogs.messages.first().text;
    // absolutePath() leaves out the file name, so the folder is what the message has to name.
    QVERIFY2(text.contains(QDir::toNativeSeparators(QFileInfo(pdf()).absolutePath())), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("signale 3 point(s)")), qPrintable(text));
    QCOMPARE(dialogs.messages.first().title, QStringLiteral("Palmarès"));
}

void TestPalmaresGui::tellsWhatCouldNotBeRead()
{
    const QString sport = QDir(yearFolder()).filePath(categoryfile::fileName(6));
    QVERIFY(QFile::remove(sport));
    // A folder under the category file's name exists but cannot be read as a file. Just removing
    // the file would not do: a missing category is accepted without a message, as
    // yearWithoutCategories() shows.
    QVERIFY(QDir().mkdir(sport));
    ScriptedDialogs dialogs;
    depart w;
    w.palm->trigger();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().icon, QMessageBox::Warning);
    const QString text = dialogs.messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("SPORT VIEUX MÄLES : le fichier")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Les autres fichiers ont été écrits.")));
    QCOMPARE(dialogs.opened, QStringList{pdf()}); // the rest is published
}

// A year folder without category files still gets its (empty) palmarès.
void TestPalmaresGui::yearWithoutCategories()
{
    // remove() fails on a file that is not there, so this also checks that the fixture had written
    // these three.
    for (int i : {0, 6, 18})
        QVERIFY(QFile::remove(QDir(yearFolder()).filePath(categoryfile::fileName(i))));
    ScriptedDialogs dialogs;
    depart w;
    w.palm->trigger();
    QCOMPARE(dialogs.opened, QStringList{pdf()});
    QVERIFY(dialogs.messages.isEmpty());
}

QTEST_MAIN(TestPalmaresGui)
#include "tst_palmaresgui.moc"
