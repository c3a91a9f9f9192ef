// "Menu" and "Quitter" in ordinary hands: a slip that would empty the file,
// a file changed by someone else, the previous version kept, a folder that
// can never be written, a category held by another window, "Quitter" with
// entries not stored, a row typed name first and sorted, and the journal
// offered back at opening.

#include "core/category/category.h"
#include "core/data/categorylock.h"
#include "core/data/categoryfile.h"
#include "core/data/backups.h"
#include "core/data/recovery.h"
#include "core/journal/journal.h"
#include "accessibletext.h"
#include "entryfixture.h"
#include "filebytes.h"
#include "platformskip.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>

Q_DECLARE_METATYPE(CategoryLock::Check)

class TstNothingLost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fewerEntriesAsked_data();
    void fewerEntriesAsked();
    void changedOnDiskAsked_data();
    void changedOnDiskAsked();
    void otherStationsEntriesAdded();
    void previousVersionKeptNeverLoaded();
    void visitsKeepTheVersions();
    void neverTrapped_data();
    void neverTrapped();
    void leftUnstoredWayBack_data();
    void leftUnstoredWayBack();
    void categoryHeldElsewhere();
    void quitAnswered_data();
    void quitAnswered();
    void typedRowSurvivesSort_data();
    void typedRowSurvivesSort();
    void journalOfferedAtOpening_data();
    void journalOfferedAtOpening();
    void unreadableJournalSetAside();
    void journalFailureMarked();
    void lockVerified_data() { lockChanges(); }
    void lockVerified();
    void lockLostWhileTyping_data() { lockChanges(); }
    void lockLostWhileTyping();

private:
    static void lockChanges();
    QTemporaryDir m_home;
};

namespace {

// A store whose saves fail, as a folder that can never be written.
struct FailingStore : CategoryStore {
    int saves = 0;
    int failuresLeft = 1000;
    FailingStore() { CategoryStore::setInstance(this); }
    ~FailingStore() override { CategoryStore::setInstance(nullptr); }
    SaveResult save(const QString &path, const QByteArray &bytes, const SaveOptions &options,
                    QString *error) override
    {
        ++saves;
        if (failuresLeft-- > 0) {
            *error = QStringLiteral("l'accès est refusé");
            return SaveResult::Failed;
        }
        return CategoryStore::save(path, bytes, options, error);
    }
};

const QByteArray kThree = record("1", "A", "", "", "", "30") + record("2", "B", "", "", "", "20")
                        + record("3", "C", "", "", "", "10");

} // namespace

void TstNothingLost::initTestCase()
{
    SKIP_ON_WINDOWS("the data folder is moved with XDG_DATA_HOME, which Windows does not read");
    // Recovery files go to the per-user data folder: a throwaway one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
}

void TstNothingLost::fewerEntriesAsked_data()
{
    QTest::addColumn<QList<Question::Answer>>("answers");
    QTest::newRow("Enter goes back: the file and the grid kept") << QList<Question::Answer>{};
    QTest::newRow("Enter at the second question goes back too") << QList<Question::Answer>{Question::Answer::Store};
    QTest::newRow("stored when told so twice")
        << QList<Question::Answer>{Question::Answer::Store, Question::Answer::Store};
}

void TstNothingLost::fewerEntriesAsked()
{
    QFETCH(QList<Question::Answer>, answers);
    EntryFixture fx;
    fx.writeFile(5, kThree);
    QPointer<saisie> w = fx.open(5);
    Grid *g = w->current();
    // The whole card column selected and emptied: the slip of a head click
    // followed by Échap.
    QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(g->columnViewportPosition(0) + 5, 5));
    QTest::keyClick(g, Qt::Key_Escape);
    QCOMPARE(g->TextMatrix(1, 0), QString());
    fx.dialogs.choices = answers;
    const bool stored = w->menuClick();
    // First the rows left without card number, named; then the count.
    QCOMPARE(fx.dialogs.questions.size(), std::min<qsizetype>(answers.size() + 1, 2));
    QVERIFY2(fx.dialogs.questions[0].text.contains(QString::fromUtf8("3 lignes n'ont pas de numéro de fiche")),
             qPrintable(fx.dialogs.questions[0].text));
    if (fx.dialogs.questions.size() > 1)
        QVERIFY2(fx.dialogs.questions[1].text.contains(QString::fromUtf8("3 fiches chargées, 0 à enregistrer")),
                 qPrintable(fx.dialogs.questions[1].text));
    if (answers.size() < 2) {
        QVERIFY(!stored);
        QVERIFY(w && w->isVisible());
        QCOMPARE(fx.readFile(5), kThree);
        QCOMPARE(g->TextMatrix(1, 1), QString("A")); // the rows are all there
    } else {
        QVERIFY(stored);
        QCOMPARE(fx.readFile(5), QByteArray());
    }
}

void TstNothingLost::changedOnDiskAsked_data()
{
    QTest::addColumn<Question::Answer>("answer");
    QTest::newRow("Revenir à la saisie keeps the other's file") << Question::Answer::Back;
    QTest::newRow("Remplacer replaces it, the other's kept as a backup") << Question::Answer::Replace;
}

void TstNothingLost::changedOnDiskAsked()
{
    QFETCH(Question::Answer, answer);
    EntryFixture fx;
    fx.writeFile(7, kThree);
    QPointer<saisie> w = fx.open(7);
    fillRow(w->current(), 4, {"4", "D", "", "", "", "5"});
    // Someone else stores the category meanwhile (same length, other bytes).
    const QByteArray theirs = record("1", "A", "", "", "", "30") + record("2", "B", "", "", "", "20")
                            + record("9", "Z", "", "", "", "99");
    fx.writeFile(7, theirs);

    fx.dialogs.choices << answer;
    const bool stored = w->menuClick();
    QCOMPARE(fx.dialogs.questions.size(), 1);
    QVERIFY2(fx.dialogs.questions[0].text.contains(QString::fromUtf8("a été modifié")),
             qPrintable(fx.dialogs.questions[0].text));
    const QString backups = categoryfile::backupFolderFor(fx.categoryPath(7));
    if (answer == Question::Answer::Back) {
        QVERIFY(!stored);
        QVERIFY(w && w->isVisible());
        QCOMPARE(fx.readFile(7), theirs);
        QCOMPARE(w->current()->TextMatrix(4, 1), QString("D"));
    } else {
        QVERIFY(stored);
        QCOMPARE(fx.readFile(7), kThree + record("4", "D", "", "", "", "5"));
        const QStringList kept = categoryfile::listBackups(backups, "fpigeons7");
        QCOMPARE(kept.size(), 1);
        QFile f(kept.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), theirs);
    }
}

// Another station stored the category meanwhile: "Menu" names what its file
// holds that the grid lacks, and adds those entries to the grid as one step,
// not stored; the next "Menu" stores them with the rest without asking
// again, unless the step was taken back.
void TstNothingLost::otherStationsEntriesAdded()
{
    EntryFixture fx;
    fx.writeFile(7, kThree);
    QPointer<saisie> w = fx.open(7);
    Grid *g = w->current();
    fillRow(g, 4, {"4", "D", "", "", "", "5"});
    const QByteArray theirs = record("1", "A", "", "", "", "30") + record("2", "B2", "", "", "", "20")
                            + record("3", "C", "", "", "", "10") + record("12", "X", "", "", "", "8")
                            + record("15", "Y", "", "", "", "1");
    fx.writeFile(7, theirs);

    fx.dialogs.choices << Question::Answer::AddTheirs;
    QVERIFY(!w->menuClick());
    QVERIFY(w && w->isVisible());
    QCOMPARE(fx.dialogs.questions.size(), 1);
    const Question &asked = fx.dialogs.asked[0];
    QVERIFY2(asked.text.contains(QString::fromUtf8("Le fichier contient 2 fiches qui ne sont pas dans la grille "
                                                   "(N° 12, 15) et 1 fiche modifiée (N° 2).")),
             qPrintable(asked.text));
    QCOMPARE(asked.safe, Question::Answer::Back);
    QCOMPARE(fx.dialogs.messages.size(), 1);
    const QString said = fx.dialogs.messages[0].text;
    QVERIFY2(said.contains(QString::fromUtf8("(N° 12, 15)")) && said.contains(QString::fromUtf8("Rien n'est encore "
                                                                                              "enregistré"))
                 && said.contains(QString::fromUtf8("(N° 2) garde la version de la grille")),
             qPrintable(said));
    // Added after the rows typed here, in file order, the first in sight;
    // the grid's version of the modified entry kept; nothing stored.
    QStringList shown;
    for (int r = 1; r < g->Rows(); ++r)
        shown << g->TextMatrix(r, 0) + ":" + g->TextMatrix(r, 1);
    QCOMPARE(shown, (QStringList{"1:A", "2:B", "3:C", "4:D", "12:X", "15:Y", ":"}));
    QCOMPARE(g->Row(), 5);
    QCOMPARE(fx.readFile(7), theirs);

    // Taken back with Ctrl+Z: "Menu" asks again, and adds them again.
    w->undoClick();
    QCOMPARE(g->TextMatrix(5, 0), QString());
    fx.dialogs.choices << Question::Answer::AddTheirs;
    QVERIFY(!w->menuClick());
    QCOMPARE(fx.dialogs.questions.size(), 2);
    QVERIFY2(fx.dialogs.asked[1].text.contains(QString::fromUtf8("(N° 12, 15)")), qPrintable(fx.dialogs.asked[1].text));
    QCOMPARE(g->TextMatrix(5, 0), QString("12"));
    QCOMPARE(fx.readFile(7), theirs);

    // Then stored without another question, every entry of both stations.
    QVERIFY(w->menuClick());
    QCOMPARE(fx.dialogs.questions.size(), 2);
    QCOMPARE(fx.readFile(7), record("1", "A", "", "", "", "30") + record("2", "B", "", "", "", "20")
                                 + record("3", "C", "", "", "", "10") + record("12", "X", "", "", "", "8")
                                 + record("4", "D", "", "", "", "5") + record("15", "Y", "", "", "", "1"));
    const QStringList kept = categoryfile::listBackups(categoryfile::backupFolderFor(fx.categoryPath(7)), "fpigeons7");
    QCOMPARE(kept.size(), 1);
    QFile f(kept.first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), theirs);
}

void TstNothingLost::previousVersionKeptNeverLoaded()
{
    EntryFixture fx;
    fx.writeFile(2, kThree);
    for (int round = 0; round < 7; ++round) {
        saisie *w = fx.open(2);
        QVERIFY(w);
        // What is shown is the category file, never a backup.
        QCOMPARE(w->current()->Rows(), 3 + round + 2);
        fillRow(w->current(), 4 + round, {QString::number(10 + round), "N", "", "", "", "1"});
        QVERIFY(w->menuClick());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const QString backups = categoryfile::backupFolderFor(fx.categoryPath(2));
    const QStringList kept = categoryfile::listBackups(backups, "fpigeons2");
    QCOMPARE(kept.size(), 7); // all of them: none is a week old
    // The newest backup is the file the last "Menu" replaced.
    QFile newest(kept.first());
    QVERIFY(newest.open(QIODevice::ReadOnly));
    QCOMPARE(newest.size(), (3 + 6) * 80);
    QVERIFY(QFileInfo(kept.first()).fileName().startsWith("fpigeons2 "));
    // The oldest is the file before the first "Menu" of the seven.
    QFile oldest(kept.last());
    QVERIFY(oldest.open(QIODevice::ReadOnly));
    QCOMPARE(oldest.readAll(), kThree);
}

// Six visits that only look ("Menu" without a change) keep the version the
// first "Menu" replaced, and the category file is not even rewritten.
void TstNothingLost::visitsKeepTheVersions()
{
    EntryFixture fx;
    // Not in points order: the first "Menu" stores it ranked.
    const QByteArray unranked = record("3", "C", "", "", "", "10") + record("1", "A", "", "", "", "30")
                              + record("2", "B", "", "", "", "20");
    fx.writeFile(4, unranked);
    const QString backups = categoryfile::backupFolderFor(fx.categoryPath(4));
    for (int visit = 0; visit < 7; ++visit) {
        QVERIFY(fx.open(4)->menuClick());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(fx.readFile(4), kThree);
        const QStringList kept = categoryfile::listBackups(backups, "fpigeons4");
        QCOMPARE(kept.size(), 1);
        QFile f(kept.first());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), unranked);
    }
    QCOMPARE(QDir(backups).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TstNothingLost::neverTrapped_data()
{
    QTest::addColumn<QList<Question::Answer>>("answers");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("back to the grid")
        << QList<Question::Answer>{Question::Answer::Back} << "open";
    QTest::newRow("try again, then it works")
        << QList<Question::Answer>{Question::Answer::Retry} << "stored";
    QTest::newRow("leave without storing")
        << QList<Question::Answer>{Question::Answer::Retry, Question::Answer::LeaveUnstored} << "recovered";
}

void TstNothingLost::neverTrapped()
{
    QFETCH(QList<Question::Answer>, answers);
    QFETCH(QString, outcome);
    EntryFixture fx;
    fx.writeFile(4, kThree);
    QPointer<saisie> w = fx.open(4);
    fillRow(w->current(), 4, {"4", QString::fromUtf8("NOËL Benoît"), "Liège", "BE-1", "3", "15,5"});
    const QByteArray expected = record("1", "A", "", "", "", "30") + record("2", "B", "", "", "", "20")
                              + record("4", QString::fromUtf8("NOËL Benoît"), "Liège", "BE-1", "3", "15.5")
                              + record("3", "C", "", "", "", "10");
    FailingStore store;
    store.failuresLeft = outcome == "stored" ? 1 : 1000;
    fx.dialogs.choices = answers;
    const bool stored = w->menuClick();
    QCOMPARE(fx.dialogs.questions.size(), answers.size());

    if (outcome == "open") {
        QVERIFY(!stored);
        QVERIFY(w && w->isVisible());
        QCOMPARE(fx.readFile(4), kThree);
    } else if (outcome == "stored") {
        QVERIFY(stored);
        QCOMPARE(fx.readFile(4), expected);
    } else {
        QVERIFY(!stored);
        QTRY_VERIFY(!w); // the window is closed
        QCOMPARE(fx.readFile(4), kThree);
        const QStringList files = QDir(recovery::folder()).entryList({"*fpigeons4*"}, QDir::Files);
        QString data;
        for (const QString &f : files)
            if (!f.endsWith(".txt"))
                data = QDir(recovery::folder()).filePath(f);
        QVERIFY2(!data.isEmpty(), qPrintable(files.join(' ')));
        QFile f(data);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), expected); // the rows, byte for byte
        QCOMPARE(fx.dialogs.messages.size(), 1);
        QVERIFY2(fx.dialogs.messages[0].text.contains(QDir::toNativeSeparators(data)),
                 qPrintable(fx.dialogs.messages[0].text));
        QVERIFY(QFile::remove(data));
    }
}

void TstNothingLost::leftUnstoredWayBack_data()
{
    QTest::addColumn<bool>("journalWritten");
    QTest::newRow("journal written: offered again") << true;
    QTest::newRow("journal not written: put back by hand") << false;
}

// Left without storing, the entries are offered again at the next opening
// when the journal holds them (and the recovery file is a spare copy, never
// to be copied over the category file: that would pass by the lock, the
// question about a file changed meanwhile and the backups, and lose the
// row typed without a card number). Only when the journal could not be
// written does the message say how to put the file back by hand, the
// current file put aside first.
void TstNothingLost::leftUnstoredWayBack()
{
    QFETCH(bool, journalWritten);
    EntryFixture fx;
    fx.writeFile(4, kThree);
    if (!journalWritten)
        journal::testing::setWriteFailure(QString::fromUtf8("le disque est plein"));
    QPointer<saisie> w = fx.open(4);
    Grid *g = w->current();
    g->setRow(4);
    g->setCol(0);
    typeRow(g, {"4", "D", "", "", "", "5"});
    g->setRow(5);
    g->setCol(1);
    typeRow(g, {QString::fromUtf8("DUPONT Jean"), "Anvers"});
    const QString path = fx.categoryPath(4);
    {
        FailingStore store;
        // Stored without the row that has no card number, then the store
        // fails and the window is left without storing.
        fx.dialogs.choices = {Question::Answer::Store, Question::Answer::LeaveUnstored};
        QVERIFY(!w->menuClick());
        QTRY_VERIFY(!w);
    }
    journal::testing::setWriteFailure(QString());
    QCOMPARE(fx.readFile(4), kThree);
    QCOMPARE(fx.dialogs.messages.size(), 1);
    const QString text = fx.dialogs.messages[0].text;
    QStringList rescued = QDir(recovery::folder()).entryList({"*fpigeons4 *"}, QDir::Files);
    QCOMPARE(rescued.size(), 2);
    const QString data = QDir(recovery::folder()).filePath(rescued.filter(QRegularExpression("\\d$")).value(0));
    QVERIFY2(text.contains(QDir::toNativeSeparators(data)), qPrintable(text));
    if (journalWritten) {
        QVERIFY2(text.contains(QString::fromUtf8("seront proposées à la prochaine ouverture de la catégorie"))
                     && text.contains(QString::fromUtf8("copie de secours")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QString::fromUtf8("à la place de")), qPrintable(text));
    } else {
        QVERIFY2(text.contains(QString::fromUtf8("ne les garde pas")) && text.contains("le disque est plein")
                     && text.contains(QString::fromUtf8("mettez d'abord de côté le fichier actuel de la catégorie\n")
                                      + QDir::toNativeSeparators(path))
                     && text.contains(QString::fromUtf8("vérifiez qu'aucun autre poste ne l'a enregistré depuis"))
                     && text.endsWith(QString::fromUtf8("à la place de\n") + QDir::toNativeSeparators(path)),
                 qPrintable(text));
    }

    // The next opening.
    fx.dialogs.choices = {Question::Answer::TakeBack};
    w = fx.open(4);
    QVERIFY(w);
    g = w->current();
    if (journalWritten) {
        // Every row typed, the one without a card number too.
        QCOMPARE(fx.dialogs.questions.size(), 3);
        QVERIFY2(fx.dialogs.questions[2].text.contains("5 lignes"), qPrintable(fx.dialogs.questions[2].text));
        QStringList shown;
        for (int r = 1; r < g->Rows(); ++r)
            shown << rowCells(g, r).join('|');
        QVERIFY2(shown.contains("4|D||||5") && shown.contains(QString::fromUtf8("|DUPONT Jean|Anvers|||")),
                 qPrintable(shown.join(' ')));
    } else {
        QCOMPARE(fx.dialogs.questions.size(), 2);
        QCOMPARE(g->Rows(), 5);
    }
}

void TstNothingLost::categoryHeldElsewhere()
{
    // A second program on the same folder (in this process: its own lock
    // all the same) is refused the category the first one holds.
    EntryFixture fx;
    fx.writeFile(3, kThree);
    QPointer<saisie> first = fx.open(3);
    QVERIFY(first);
    QVERIFY(QFileInfo::exists(fx.categoryPath(3) + ".verrou"));

    Program second;
    QVERIFY(!second.openCategory(3));
    QCOMPARE(fx.dialogs.messages.size(), 1);
    QVERIFY2(fx.dialogs.messages[0].text.contains(QString::fromUtf8("déjà ouverte")),
             qPrintable(fx.dialogs.messages[0].text));
    // Another category is free.
    QVERIFY(second.openCategory(4));
    // Once the first has left with "Menu", the category opens again.
    QVERIFY(first->menuClick());
    QVERIFY(!QFileInfo::exists(fx.categoryPath(3) + ".verrou"));
    delete second.entry();
    QVERIFY(fx.open(3));
}

void TstNothingLost::quitAnswered_data()
{
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QList<Question::Answer>>("answers");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("nothing typed: quits at once") << false << QList<Question::Answer>{} << "quit";
    QTest::newRow("Enter or Escape: back to the grid") << true << QList<Question::Answer>{} << "back";
    QTest::newRow("store and quit") << true << QList<Question::Answer>{Question::Answer::StoreAndQuit} << "stored";
    QTest::newRow("quit without storing: the journal stays")
        << true << QList<Question::Answer>{Question::Answer::QuitUnstored} << "journal";
}

void TstNothingLost::quitAnswered()
{
    QFETCH(bool, typed);
    QFETCH(QList<Question::Answer>, answers);
    QFETCH(QString, outcome);
    EntryFixture fx;
    fx.writeFile(6, kThree);
    QPointer<saisie> w = fx.open(6);
    QVERIFY(w);
    Grid *g = w->current();
    if (typed) {
        g->setRow(4);
        g->setCol(0);
        typeRow(g, {"4", QString::fromUtf8("NOËL"), "", "", "", "5"});
    }
    const QString journalPath = journal::pathFor(fx.categoryPath(6));
    fx.dialogs.choices = answers;
    // "Quitter" of the start window.
    const bool quitting = fx.program->quit();
    QCOMPARE(quitting, outcome != "back");
    QCOMPARE(fx.dialogs.questions.size(), typed ? 1 : 0);
    if (typed) {
        QCOMPARE(fx.dialogs.questions[0].title, w ? w->windowTitle() : fx.program->start()->caption(6));
        QCOMPARE(fx.dialogs.asked[0].safe, Question::Answer::Back);
    }
    if (outcome == "back") {
        QVERIFY(w && w->isVisible());
        QCOMPARE(fx.readFile(6), kThree);
        QCOMPARE(g->TextMatrix(4, 1), QString::fromUtf8("NOËL"));
    } else if (outcome == "stored") {
        QCOMPARE(fx.readFile(6), record("1", "A", "", "", "", "30") + record("2", "B", "", "", "", "20")
                                     + record("3", "C", "", "", "", "10")
                                     + record("4", QString::fromUtf8("NOËL"), "", "", "", "5"));
        QVERIFY(!QFile::exists(journalPath));
    } else if (outcome == "journal") {
        QCOMPARE(fx.readFile(6), kThree);
        journal::Snapshot s;
        QString error;
        QVERIFY(journal::read(journalPath, QLatin1Char(','), &s, &error));
        QCOMPARE(s.rows.size(), size_t(4));
        QCOMPARE(s.rows[3].cell(Column::Nom), QString::fromUtf8("NOËL"));
    } else {
        QCOMPARE(fx.readFile(6), kThree);
        QVERIFY(!QFile::exists(journalPath));
    }
}

void TstNothingLost::typedRowSurvivesSort_data()
{
    QTest::addColumn<int>("column");
    for (int c = 0; c < 6; ++c)
        QTest::addRow("sort by column %d", c) << c;
}

void TstNothingLost::typedRowSurvivesSort()
{
    QFETCH(int, column);
    EntryFixture fx;
    fx.writeFile(8, kThree);
    QPointer<saisie> w = fx.open(8);
    Grid *g = w->current();
    // Typed name first, the card number not yet known.
    g->setRow(4);
    g->setCol(1);
    typeRow(g, {QString::fromUtf8("DUPONT Jean"), "Anvers"});
    QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(g->columnViewportPosition(column) + 5, 5));
    int found = 0;
    for (int r = 1; r < g->Rows(); ++r)
        found += g->TextMatrix(r, 1) == QString::fromUtf8("DUPONT Jean") && g->TextMatrix(r, 2) == "Anvers";
    QCOMPARE(found, 1);
    // "Menu" names it before leaving it out; Enter goes back to the grid.
    QVERIFY(!w->menuClick());
    QCOMPARE(fx.dialogs.questions.size(), 1);
    const QString text = fx.dialogs.questions[0].text;
    QVERIFY2(text.contains(QString::fromUtf8("DUPONT Jean, Anvers")), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("ligne ")), qPrintable(text));
    QCOMPARE(fx.readFile(8), kThree);
    QVERIFY(w && w->isVisible());
    // Stored without it when told so.
    fx.dialogs.choices << Question::Answer::Store;
    QVERIFY(w->menuClick());
    QCOMPARE(fx.readFile(8), kThree);
}

void TstNothingLost::journalOfferedAtOpening_data()
{
    QTest::addColumn<Question::Answer>("answer");
    QTest::newRow("take the entries back (Enter)") << Question::Answer::TakeBack;
    QTest::newRow("open the stored file") << Question::Answer::OpenStored;
}

void TstNothingLost::journalOfferedAtOpening()
{
    QFETCH(Question::Answer, answer);
    EntryFixture fx;
    fx.writeFile(3, kThree);
    {
        QPointer<saisie> w = fx.open(3);
        Grid *g = w->current();
        g->setRow(4);
        g->setCol(0);
        typeRow(g, {"9", "Z", "", "", "", "1"});
        QVERIFY(fx.program->keepJournal(false)); // as on a signal
        // The program ends without "Menu".
        fx.program.reset();
        fx.program = std::make_unique<Program>();
        fx.program->show();
    }
    fx.dialogs.choices << answer;
    QPointer<saisie> w = fx.open(3);
    QVERIFY(w);
    QCOMPARE(fx.dialogs.questions.size(), 1);
    QCOMPARE(fx.dialogs.asked[0].title, w->windowTitle());
    Grid *g = w->current();
    const QString journalPath = journal::pathFor(fx.categoryPath(3));
    if (answer == Question::Answer::TakeBack) {
        QCOMPARE(rowCells(g, 4), QStringList({"9", "Z", "", "", "", "1"}));
        QCOMPARE(fx.readFile(3), kThree); // shown, not stored
        QVERIFY(QFile::exists(journalPath));
        QVERIFY(w->menuClick());
        QVERIFY(!QFile::exists(journalPath));
        QCOMPARE(fx.readFile(3).size(), 4 * 80);
    } else {
        QCOMPARE(g->Rows(), 5);
        QVERIFY(!QFile::exists(journalPath));
        const QStringList aside = QDir(recovery::folder()).entryList({"*.journal"});
        QVERIFY2(!aside.isEmpty(), "the journal is set aside, never deleted");
        QCOMPARE(fx.dialogs.messages.size(), 1);
        QVERIFY(fx.dialogs.messages[0].text.contains(QDir::toNativeSeparators(recovery::folder())));
    }
}

// A journal that does not read back whole (a disk error, a copy cut short)
// is never taken for rows, and never written over by the next journal: it
// is set aside, with a message, and the stored file opens.
void TstNothingLost::unreadableJournalSetAside()
{
    EntryFixture fx;
    fx.writeFile(3, kThree);
    const QString journalPath = journal::pathFor(fx.categoryPath(3));
    QVERIFY(QDir().mkpath(QFileInfo(journalPath).absolutePath()));
    const QByteArray damaged("not a journal at all");
    {
        QFile f(journalPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
    }
    QPointer<saisie> w = fx.open(3);
    QVERIFY(w);
    QCOMPARE(fx.dialogs.questions.size(), 0); // nothing offered
    QCOMPARE(w->current()->Rows(), 5);
    QVERIFY(!QFile::exists(journalPath));
    QCOMPARE(fx.dialogs.messages.size(), 1);
    QVERIFY(fx.dialogs.messages[0].text.contains(QString::fromUtf8("illisible")));
    const QStringList aside = QDir(recovery::folder()).entryList({"*.journal"});
    QCOMPARE(aside.size(), 1);
    QFile kept(QDir(recovery::folder()).filePath(aside[0]));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), damaged);
}

// A journal that cannot be written (a full disk) is said at the window's
// foot, without a question that would catch the keys being typed, and the
// mark stays until a journal is written again.
void TstNothingLost::journalFailureMarked()
{
    EntryFixture fx;
    fx.writeFile(3, kThree);
    QPointer<saisie> w = fx.open(3);
    QLabel *mark = w->journalMark();
    QVERIFY(!mark->isVisible());
    QVERIFY(!mark->accessibleName().isEmpty());
    journal::testing::setWriteFailure(QString::fromUtf8("il n'y a plus de place sur le disque"));
    Grid *g = w->current();
    g->setRow(4);
    g->setCol(0);
    typeRow(g, {"4", "D"});
    QTRY_VERIFY_WITH_TIMEOUT(mark->isVisible(), 10000);
    QVERIFY2(mark->text().contains(QString::fromUtf8("ne sont pas protégées"))
                 && mark->text().contains(QString::fromUtf8("plus de place")),
             qPrintable(mark->text()));
    QCOMPARE(accessibleText(mark), mark->text());
    QCOMPARE(fx.dialogs.messages.size(), 0);
    QCOMPARE(fx.dialogs.questions.size(), 0);
    QVERIFY(g->hasFocus() || !QApplication::focusWidget() || QApplication::focusWidget() == g);
    journal::testing::setWriteFailure(QString());
    QTRY_VERIFY_WITH_TIMEOUT(!mark->isVisible(), 10000);
    QVERIFY(QFile::exists(journal::pathFor(fx.categoryPath(3))));
    QVERIFY(w->menuClick());
}

namespace {

// A lock file as another program, on another computer, writes it.
QByteArray otherHolderLock()
{
    CategoryLock::Holder h;
    h.user = QStringLiteral("jdupont");
    h.machine = QStringLiteral("AUTRE-PC");
    h.machineId = QStringLiteral("0123456789abcdef");
    h.since = QDateTime(QDate(2026, 12, 15), QTime(14, 3)).toOffsetFromUtc(3600);
    h.pid = 4242;
    h.system = QStringLiteral("linux");
    return CategoryLock::format(h);
}

// Does to a lock file what the row of lockChanges() names.
void changeLock(const QString &lockPath, const QString &change)
{
    if (change == "intact")
        return;
    QVERIFY(QFile::remove(lockPath));
    if (change == "removed")
        return;
    QFile f(lockPath);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
    f.write(change == "replaced by another holder" ? otherHolderLock() : QByteArray("\xff\xfe garbage"));
}

} // namespace

// What may happen to the lock file of a category held while typing: left
// alone, deleted (the refusal tells people they may when a station seems
// off), or another program's lock there now.
void TstNothingLost::lockChanges()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<CategoryLock::Check>("check"); // what verify() says
    QTest::addColumn<QString>("holder");            // named in the mark and the question
    QTest::newRow("intact") << "intact" << CategoryLock::Check::Held << QString();
    QTest::newRow("removed: made again") << "removed" << CategoryLock::Check::Missing << QString();
    QTest::newRow("replaced by another holder")
        << "replaced by another holder" << CategoryLock::Check::TakenOver
        << QString::fromUtf8("jdupont sur l'ordinateur AUTRE-PC");
    QTest::newRow("replaced by a text that is no lock")
        << "replaced by garbage" << CategoryLock::Check::TakenOver << QString::fromUtf8("un autre programme");
}

void TstNothingLost::lockVerified()
{
    QFETCH(QString, change);
    QFETCH(CategoryLock::Check, check);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("fpigeons7");
    const QString lockPath = CategoryLock::lockFilePath(path);
    CategoryLock lock;
    QCOMPARE(lock.verify(), CategoryLock::Check::NotLocked);
    QVERIFY(lock.tryLock(path));
    const QByteArray mine = readAll(lockPath);
    changeLock(lockPath, change);
    const QByteArray there = readAll(lockPath);
    CategoryLock::Holder holder;
    QCOMPARE(lock.verify(&holder), check);
    QCOMPARE(readAll(lockPath), there); // only looked at
    if (change == "replaced by another holder")
        QVERIFY(holder.known && holder.user == "jdupont" && holder.machine == "AUTRE-PC");
    if (change == "replaced by garbage")
        QVERIFY(!holder.known);
    // Made again only where no one else's lock is.
    const CategoryLock::Check after = lock.restore();
    QCOMPARE(after, check == CategoryLock::Check::TakenOver ? CategoryLock::Check::TakenOver : CategoryLock::Check::Held);
    QCOMPARE(readAll(lockPath), check == CategoryLock::Check::TakenOver ? there : mine);
    // Given back, another program's lock stays.
    lock.unlock();
    QCOMPARE(QFileInfo::exists(lockPath), check == CategoryLock::Check::TakenOver);
}

// The lock looked at while the window is open and at "Menu": deleted, it is
// made again and "Menu" stores as ever; another program's lock there now is
// marked in the window's foot (no box while typing), and "Menu" asks as
// over a changed file, naming who holds it; Enter keeps the file.
void TstNothingLost::lockLostWhileTyping()
{
    QFETCH(QString, change);
    QFETCH(QString, holder);
    EntryFixture fx;
    fx.writeFile(7, kThree);
    QPointer<saisie> w = fx.open(7);
    QVERIFY(w);
    fillRow(w->current(), 4, {"4", "D", "", "", "", "5"});
    const QString lockPath = CategoryLock::lockFilePath(fx.categoryPath(7));
    const QByteArray mine = readAll(lockPath);
    changeLock(lockPath, change);

    w->checkLock(); // what the window's timer does
    const bool lost = !holder.isEmpty();
    QCOMPARE(w->lockMark()->isVisibleTo(w), lost);
    if (lost) {
        QVERIFY2(w->lockMark()->text().contains(holder), qPrintable(w->lockMark()->text()));
        // Read out: the mark's text is what a screen reader reads.
        QCOMPARE(accessibleText(w->lockMark()), w->lockMark()->text());
    } else
        QCOMPARE(readAll(lockPath), mine);
    QCOMPARE(fx.dialogs.messages.size(), 0);
    QCOMPARE(fx.dialogs.questions.size(), 0);

    const bool stored = w->menuClick();
    QCOMPARE(stored, !lost);
    if (!lost) {
        QCOMPARE(fx.dialogs.questions.size(), 0);
        QCOMPARE(fx.readFile(7).size(), 4 * 80);
        QVERIFY(!QFileInfo::exists(lockPath)); // given back
        return;
    }
    QCOMPARE(fx.dialogs.questions.size(), 1);
    const Question &asked = fx.dialogs.asked[0];
    QVERIFY2(asked.text.contains(QString::fromUtf8("maintenant ouverte aussi par ") + holder)
                 && asked.text.contains(QString::fromUtf8("n'a pas changé depuis son ouverture")),
             qPrintable(asked.text));
    QVERIFY(asked.offers(Question::Answer::Replace));
    QCOMPARE(asked.safe, Question::Answer::Back);
    QVERIFY(w && w->isVisible());
    QCOMPARE(fx.readFile(7), kThree);
    QVERIFY(w->lockMark()->isVisibleTo(w));
    // Replaced when told so; the other program's lock stays its own.
    const QByteArray theirs = readAll(lockPath);
    fx.dialogs.choices << Question::Answer::Replace;
    QVERIFY(w->menuClick());
    QCOMPARE(fx.readFile(7).size(), 4 * 80);
    QCOMPARE(readAll(lockPath), theirs);
}

QTEST_MAIN(TstNothingLost)
#include "tst_nothinglost.moc"
