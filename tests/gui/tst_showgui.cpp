// The start window's menu "Avant l'exposition": the catalogue, the judging
// cards and the cage labels of the working year written into its year
// folder, then the PDF opened, or its folder named; the labels' sheet and
// first label asked first.

#include "core/data/backups.h"
#include "core/data/fiche.h"
#include "core/state/module1.h"
#include "core/text/textutil.h"
#include "core/year/yearfolder.h"
#include "currentyear.h"
#include "gui/start/depart.h"
#include "gui/start/importpreview.h"
#include "gui/start/labelsdialog.h"
#include "filebytes.h"
#include "palmaresfixture.h"
#include "printcheck.h"
#include "scripteddialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace fx = palmaresfixture;

// A menu action opens its dialog modally, so a test queues the answer first and then triggers the
// action. The private base CurrentYearFixture supplies year(), yearFolder() and m_dir, and
// ScriptedDialogs records the messages and the documents opened. QtTest runs the private slots,
// with init and cleanup around each test function and each data row.
class TestShowGui : public QObject, CurrentYearFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuEntriesNamed();
    void opensEachDocument_data();
    void opensEachDocument();
    void namesTheFolderWithoutViewer();
    void labelsAskSheetAndFirst();
    void labelsCancelled();
    void importsChosenFile();
    void hugeCellShortenedInPreviewAndSummary();
    void previewChangesMapping();
    void previewCancelled();

private:
    // The path has native separators because it is compared as text with the path that the dialog
    // seam recorded.
    QString document(const QString &stem) const
    {
        return QDir::toNativeSeparators(QDir(yearFolder()).absoluteFilePath(
            QStringLiteral("exposition/%1-%2.pdf").arg(stem, year())));
    }
    // Answers the labels dialog once it shows: sheet index, first label;
    // a negative index cancels.
    void answerLabels(int sheet, int first);
    // Hands the import's preview, once it shows, to answer (which accepts
    // or rejects it); *shown tells it came.
    void answerPreview(const std::function<void(ImportPreviewDialog *)> &answer, bool *shown);
    // Returns the path of the sheet written, or an empty string when it could not be written
    // whole; callers check this before they go on.
    QString writeSheet(const QByteArray &bytes) const;
};

void TestShowGui::init()
{
    setUpYear();
}

// QtTest calls this after a failed check too, so the next test starts from a year of its own.
void TestShowGui::cleanup()
{
    tearDownYear();
}

void TestShowGui::menuEntriesNamed()
{
    depart w;
    QCOMPARE(w.avant->title(), QStringLiteral("Avant l'exposition"));
    QStringList texts;
    // Separators are actions as well and are skipped, so the list compared holds the entries a
    // person can choose, in menu order.
    for (QAction *a : w.avant->actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    QCOMPARE(texts, QStringList({"Exposition…", "Catalogue", "Fiches de jugement A6 (4 par page)",
                                 "Fiches de jugement A5 (2 par page)", "Étiquettes des cages…",
                                 "Feuilles des juges", "Comptes…", "Importer des engagements…"}));
    // The dialog is built but not shown: its controls, names and ranges can be read without a
    // modal loop.
    LabelsDialog dialog;
    for (QWidget *control : dialog.findChildren<QWidget *>()) {
        // Qt's own parts of a control (a spin box's line edit) excepted.
        if (control->focusPolicy() != Qt::NoFocus && !control->objectName().startsWith(QLatin1String("qt_")))
            QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    }
    QCOMPARE(dialog.sheets->count(), 3);
    // The first label's range follows the sheet.
    QCOMPARE(dialog.first->maximum(), 24);
    // Index 2 is the third sheet: 2 columns by 7 rows give 14 labels, so the highest first label
    // drops from 24 to 14.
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
    // Both card formats are written under the stem "fiches", so the file name cannot tell which
    // one was made; the page count does, 3 against 5.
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
    // findChild sees only objects that the menu owns. When the action belongs to another object,
    // the loop below finds it among the actions the menu shows.
    QAction *entry = w.avant->findChild<QAction *>(action);
    if (!entry) {
        for (QAction *a : w.avant->actions()) {
            if (a->objectName() == action)
                entry = a;
        }
    }
    QVERIFY(entry);
    // trigger() runs the whole command before it returns, so the results can be checked at once
    // without waiting.
    entry->trigger();
    QCOMPARE(dialogs.opened, QStringList{document(stem)});
    QVERIFY(dialogs.messages.isEmpty());
    int read = 0;
    // The words are not needed here; the call is made for the number of pages it puts into read.
    printcheck::readWords(document(stem), &read);
    QCOMPARE(read, pages);
}

void TestShowGui::namesTheFolderWithoutViewer()
{
    ScriptedDialogs dialogs;
    // The seam now answers that no viewer opened the PDF. The program must then name the folder of
    // the document, so the person can find it.
    dialogs.viewerAnswers = false;
    depart w;
    w.catalogue->trigger();
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages.first().text.contains(
                 QDir::toNativeSeparators(QDir(yearFolder()).absoluteFilePath(QStringLiteral("exposition")))),
             qPrintable(dialogs.messages.first().text));
    QCOMPARE(dialogs.messages.first().title, QStringLiteral("Avant l'exposition"));
}

// The answer is queued with a zero timer before the dialog exists, and runs once the dialog's own
// event loop turns. The two numbers are captured by value because this method has returned by
// then.
void TestShowGui::answerLabels(int sheet, int first)
{
    QTimer::singleShot(0, [sheet, first] {
        // The active modal widget is tried first; otherwise a visible labels dialog is looked for
        // among the top-level windows.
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
        // The sheet goes first because it sets the range of the first label. In the other order a
        // value could be cut: 20 fits a sheet of 24 but would become 14 on the change to 2x7.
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
    // One entry fills label 14 of the first page and the rest go to a second page, hence two
    // pages.
    QCOMPARE(read, 2);
    QVERIFY(!words.isEmpty());
    // The first word read is the first entry's, so its position shows where printing began.
    QCOMPARE(words.first().text, QStringLiteral("1"));
    QVERIFY(words.first().x0 > 105); // the right column: label 14
}

void TestShowGui::labelsCancelled()
{
    ScriptedDialogs dialogs;
    depart w;
    // The negative sheet index makes the helper reject the dialog; the 0 is not used.
    answerLabels(-1, 0);
    w.etiquettes->trigger();
    QVERIFY(dialogs.opened.isEmpty());
    // Nothing was opened, and nothing was written either: a cancel has to stop before the PDF is
    // made.
    QVERIFY(!QFileInfo::exists(document(QStringLiteral("etiquettes"))));
}

// The caller's shown must outlive the trigger that opens the preview, since the timer writes to it
// later. It is reset here, so a true value afterwards proves that the preview came and that the
// checks inside answer had their chance to run.
void TestShowGui::answerPreview(const std::function<void(ImportPreviewDialog *)> &answer, bool *shown)
{
    *shown = false;
    // answer is copied into the timer's lambda. Callers pass a temporary function, which is gone
    // when this method returns, before the timer fires.
    QTimer::singleShot(0, [answer, shown] {
        auto *dialog = qobject_cast<ImportPreviewDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        *shown = true;
        answer(dialog);
        // A failed QCOMPARE inside answer returns from answer alone and control arrives here. The
        // dialog still exists at this point, because its modal loop cannot end until this callback
        // returns.
        if (dialog->isVisible())
            dialog->reject(); // a failed check above: end the dialog all the same
    });
}

QString TestShowGui::writeSheet(const QByteArray &bytes) const
{
    const QString sheet = m_dir->filePath(QStringLiteral("engagements.csv"));
    QFile f(sheet);
    // A short write counts as a failure. The file is closed when f goes out of scope, so the bytes
    // are on disk before the import reads them.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return sheet;
}

// A cell of ten million characters: the preview shows it and the summary
// names it shortened (the whole text would freeze the window for minutes).
void TestShowGui::hugeCellShortenedInPreviewAndSummary()
{
    const QByteArray huge(10'000'000, 'A');
    const QString sheet = writeSheet("Cat\xC3\xA9gorie;Nom;Pigeon\n0;" + huge + ";BE-1\n0;Paul;BE-2\n");
    QVERIFY(!sheet.isEmpty());
    ScriptedDialogs dialogs;
    dialogs.files << sheet;
    depart w;
    // The shortened form is 60 characters and an ellipsis, 61 in all; the preview and the summary
    // must cut alike.
    const QString cut = QString(60, QLatin1Char('A')) + QChar(0x2026);
    bool shown = false;
    answerPreview(
        [&cut](ImportPreviewDialog *d) {
            // Row 0 of the table is not a data line, so data line n stands in row n: the huge name
            // in row 1, Paul in row 2.
            QCOMPARE(d->table->item(1, 1)->text(), cut);
            QCOMPARE(d->table->item(2, 1)->text(), QStringLiteral("Paul"));
            d->importButton->click();
        },
        &shown);
    w.importer->trigger();
    QVERIFY(shown);
    QCOMPARE(dialogs.messages.size(), 1);
    const QString text = dialogs.messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("1 ligne(s) importée(s) sur 2")), qPrintable(text));
    // The summary counts lines as the file does, heads included, so the first data line is "Ligne
    // 2". It gives the full length although the text is cut.
    QVERIFY2(text.contains(QStringLiteral("Ligne 2 : « %1 » (NOM et Prénom) a 10000000 caractères").arg(cut)),
             qPrintable(text.left(500)));
    // This bound would fail if the whole cell had slipped in anywhere else in the message.
    QVERIFY(text.size() < 1000);
}

void TestShowGui::importsChosenFile()
{
    // The sheet has a byte order mark, commas, CRLF line ends and a quoted name with a comma in
    // it, each of which the reader has to cope with. The literal is split after the mark because
    // the C of "Cat" is a hexadecimal digit and would be taken into the escape.
    const QString sheet = writeSheet("\xEF\xBB\xBF" "Cat\xC3\xA9gorie,Nom,Pigeon\r\n"
                                     "SPORT VIEUX M\xC3\x84LES,\"Martin, Jo\",BE-900\r\n"
                                     "SPORT VIEUX M\xC3\x84LES,Autre,BE-100\r\n");
    QVERIFY(!sheet.isEmpty());
    ScriptedDialogs dialogs;
    dialogs.files << sheet;
    depart w;
    int filesChanged = 0; // the register told to read the year again
    w.yearFilesChanged = [&filesChanged] { ++filesChanged; };
    bool shown = false;
    answerPreview([](ImportPreviewDialog *d) { d->importButton->click(); }, &shown);
    w.importer->trigger();
    QVERIFY(shown);
    // One call for the whole import, not one for each line.
    QCOMPARE(filesChanged, 1);
    QCOMPARE(dialogs.messages.size(), 1);
    const QString text = dialogs.messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("1 ligne(s) importée(s) sur 2")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("SPORT VIEUX MÄLES : 1 engagement(s) ajouté(s).")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Ligne 3 : le pigeon « BE-100 » est déjà inscrit")), qPrintable(text));
    // A refused line makes the summary a warning; when each line goes in, as in
    // previewChangesMapping, it is plain information.
    QCOMPARE(dialogs.messages.first().icon, QMessageBox::Warning);

    // Cancelled: nothing asked further, nothing written.
    ScriptedDialogs none;
    // The new ScriptedDialogs has no file queued, so the question for a file is answered as a
    // cancel and the counter stays at 1.
    w.importer->trigger();
    QVERIFY(none.messages.isEmpty());
    QCOMPARE(filesChanged, 1);
}

void TestShowGui::previewChangesMapping()
{
    // A form's export: "Numéro" holds the ring, which the heads alone take
    // as the card number; "MULLER anais" at "GENEVE" is a known exhibitor.
    const QString sheet = writeSheet("Cat\xC3\xA9gorie;Nom;Num\xC3\xA9ro;Ville;Remarque\n"
                                     "SPORT VIEUX M\xC3\x84LES;MULLER anais;BE-950;GENEVE;x\n"
                                     "6;Petit Luc;BE-951;Spa;\n");
    QVERIFY(!sheet.isEmpty());
    // The bytes before the import are kept, to show later that existing records were not touched.
    const QByteArray sportBefore = readAll(QDir(yearFolder()).filePath(categoryfile::fileName(6)));
    ScriptedDialogs dialogs;
    dialogs.files << sheet;
    depart w;
    bool shown = false;
    answerPreview([](ImportPreviewDialog *d) {
        // Every control named; "Annuler" answers Enter.
        for (QWidget *control : d->findChildren<QWidget *>()) {
            if (control->focusPolicy() != Qt::NoFocus && !control->objectName().startsWith(QLatin1String("qt_")))
                QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        }
        QVERIFY(d->cancelButton->isDefault());
        // Preset from the heads; the lines below them.
        QCOMPARE(d->choices.size(), 5);
        QList<int> preset;
        for (QComboBox *c : d->choices)
            preset << c->currentData().toInt();
        // The values stand for what a column is taken as: 0 category, 1 card number, 2 name, 3
        // town, 4 ring, -1 ignored. "Numéro" is therefore preset to 1 although it holds rings,
        // which is what the person must correct.
        QCOMPARE(preset, QList<int>({0, 2, 1, 3, -1}));
        QCOMPARE(d->choices.at(4)->currentText(), QStringLiteral("(ignorée)"));
        QCOMPARE(d->table->rowCount(), 3);
        QCOMPARE(d->table->item(2, 2)->text(), QStringLiteral("BE-951"));
        QCOMPARE(d->table->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Numéro"));
        QVERIFY(d->importButton->isEnabled());
        QVERIFY(d->problem->isHidden());

        // Two columns taken as the name: told, and nothing to import.
        d->choices.at(2)->setCurrentIndex(d->choices.at(2)->findData(2));
        // The button follows the mapping at once, so a mapping with two name columns cannot be
        // accepted.
        QVERIFY(!d->importButton->isEnabled());
        QCOMPARE(d->problem->text(), QStringLiteral("« NOM et Prénom » est choisi pour plusieurs "
                                                    "colonnes : « Nom » et « Numéro »."));
        QVERIFY(!d->problem->isHidden());
        // The category left out: told too.
        d->choices.at(0)->setCurrentIndex(d->choices.at(0)->findData(-1));
        // The name is still chosen twice here, so two problems exist together; the missing
        // category is the one told first.
        QVERIFY(d->problem->text().startsWith(QStringLiteral("Il n'y a pas de colonne « Catégorie ».")));
        // Put right: the ring where it is.
        d->choices.at(0)->setCurrentIndex(d->choices.at(0)->findData(0));
        // With this column moved from card number to ring, no column gives the card number any
        // more, and the import has to number the entries itself.
        d->choices.at(2)->setCurrentIndex(d->choices.at(2)->findData(4));
        QVERIFY(d->importButton->isEnabled());
        QVERIFY(d->problem->isHidden());
        d->importButton->click();
    }, &shown);
    w.importer->trigger();
    QVERIFY(shown);

    QCOMPARE(dialogs.messages.size(), 1);
    const QString text = dialogs.messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("2 ligne(s) importée(s) sur 2")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Écrit comme au registre :\nLigne 2 : « MULLER anais — GENEVE » "
                                          "écrit « Müller Anaïs — Genève », comme au registre.")),
             qPrintable(text));
    QCOMPARE(dialogs.messages.first().icon, QMessageBox::Information);
    const QByteArray sport = readAll(QDir(yearFolder()).filePath(categoryfile::fileName(6)));
    // The old content must still be the start of the new file: the import appends and rewrites
    // nothing.
    QCOMPARE(sport.left(sportBefore.size()), sportBefore);
    // This check must come before the decoding below, which reads a record from behind the old
    // content and needs those bytes to be there.
    QCOMPARE(sport.size(), sportBefore.size() + 2 * FICHE::kSize);
    const FICHE added = decodeFiche(sport.constData() + sportBefore.size());
    QCOMPARE(trimBlanks(added.NUMERO), QStringLiteral("12")); // numbered: the next free card
    QCOMPARE(trimBlanks(added.PIGEON), QStringLiteral("BE-950"));
    QCOMPARE(trimBlanks(added.NOM), QStringLiteral("Müller Anaïs"));
}

void TestShowGui::previewCancelled()
{
    // Thirty lines: the first twenty shown, with their line numbers.
    QByteArray bytes = "Cat\xC3\xA9gorie;Nom;Pigeon\n";
    for (int i = 1; i <= 30; ++i)
        bytes += "6;Abel " + QByteArray::number(i) + ";BE-7" + QByteArray::number(i) + "\n";
    const QString sheet = writeSheet(bytes);
    QVERIFY(!sheet.isEmpty());
    const QByteArray sportBefore = readAll(QDir(yearFolder()).filePath(categoryfile::fileName(6)));
    ScriptedDialogs dialogs;
    dialogs.files << sheet;
    depart w;
    bool shown = false;
    answerPreview([](ImportPreviewDialog *d) {
        QCOMPARE(d->table->rowCount(), ImportPreviewDialog::kShownLines + 1);
        QCOMPARE(d->table->model()->headerData(ImportPreviewDialog::kShownLines, Qt::Vertical).toString(),
                 QStringLiteral("Ligne 21"));
        QCOMPARE(d->table->item(ImportPreviewDialog::kShownLines, 1)->text(), QStringLiteral("Abel 20"));
        // Escape is sent in place of a click, so the keyboard way out is tested too.
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(!d->isVisible());
    }, &shown);
    w.importer->trigger();
    QVERIFY(shown);
    QVERIFY(dialogs.messages.isEmpty());
    // A cancelled import leaves the category file as it was, byte for byte, and the check below
    // shows that no backup was taken either.
    QCOMPARE(readAll(QDir(yearFolder()).filePath(categoryfile::fileName(6))), sportBefore);
    QVERIFY(categoryfile::listBackups(categoryfile::backupFolderFor(
                                          QDir(yearFolder()).filePath(categoryfile::fileName(6))),
                                      categoryfile::fileName(6))
                .isEmpty());
}

// Makes the application object and runs the test class. The moc output is included below because a
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestShowGui)
#include "tst_showgui.moc"
