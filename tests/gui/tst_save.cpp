#include "core/category/category.h"
#include "core/data/categoryfile.h"
#include "core/data/backups.h"
#include "core/journal/journal.h"
#include "core/platform/filesync.h"
#include "entryfixture.h"
#include "platformskip.h"

#include <cerrno>

// "Menu": storing the grid into the category file and returning.
class TstSave : public QObject {
    Q_OBJECT
private slots:
    void typedEntriesStoredInRankingOrder();
    void unchangedCategoryWrittenBackInPointsOrder();
    void whichRowsAreStored();
    void blankedCardRemovesEntry();
    void saveGoesToLoadedFileAfterYearChange();
    void regionOutOfRangeRefused();
    void failedSaveLosesNothing_data();
    void failedSaveLosesNothing();
    void removedFolderThenRetry();
    void syncFailureAroundTheReplace_data();
    void syncFailureAroundTheReplace();
};

namespace {

// A store whose saves fail, as a full disk or a read-only folder would.
struct FailingStore : CategoryStore {
    int saves = 0;
    FailingStore() { CategoryStore::setInstance(this); }
    ~FailingStore() override { CategoryStore::setInstance(nullptr); }
    SaveResult save(const QString &, const QByteArray &, const SaveOptions &, QString *error) override
    {
        ++saves;
        *error = QStringLiteral("le disque est plein");
        return SaveResult::Failed;
    }
};

// The folder whose sync fails once the new file is about to take the old
// one's place (set by the test, armed by the store's hook).
QString g_failingFolder;

void failFolderSyncFromNowOn(const QString &)
{
    platform::testing::setFolderSyncFailure(g_failingFolder, EIO);
}

// Every sync failure injected, taken back at the end of the test.
struct InjectedSyncFailures {
    ~InjectedSyncFailures()
    {
        platform::testing::setSyncFailure(0);
        platform::testing::setFolderSyncFailure(QString(), 0);
        categoryfile::testing::setBeforeReplace(nullptr);
    }
};

} // namespace

void TstSave::typedEntriesStoredInRankingOrder()
{
    EntryFixture fx;
    QPointer<saisie> w = fx.open(3);
    Grid *g = w->current();
    typeRow(g, {"1", "Abel", QString::fromUtf8("Liège"), "P1", "3", "120"});
    typeRow(g, {"2", "Bea", "Namur", "P2", "12", "145,5"});
    typeRow(g, {"3", "Cy", "Huy", "P3", "-1", "7"});
    QCOMPARE(g->Rows(), 6); // the walk keeps blank rows below
    QVERIFY(w->menuClick());
    QVERIFY(!fx.program->entry());
    QTRY_VERIFY(!w); // destroyed
    QVERIFY(fx.program->start()->isVisible());
    QCOMPARE(fx.readFile(3), record("2", "Bea", "Namur", "P2", "12", "145.5")
                                 + record("1", "Abel", QString::fromUtf8("Liège"), "P1", "3", "120")
                                 + record("3", "Cy", "Huy", "P3", "-1", "7"));
    QVERIFY(fx.dialogs.messages.isEmpty()); // storing is silent

    // Reopening shows what was stored, then one blank row.
    Grid *again = fx.open(3)->current();
    QCOMPARE(again->Rows(), 5);
    QCOMPARE(again->TextMatrix(1, 5), QString("145,5"));
    QCOMPARE(again->TextMatrix(2, 2), QString::fromUtf8("Liège"));
    QCOMPARE(again->TextMatrix(3, 4), QString("-1"));
}

void TstSave::unchangedCategoryWrittenBackInPointsOrder()
{
    EntryFixture fx;
    const QByteArray a = record("10", "A", "", "", "1", "5");
    const QByteArray b = record("11", "B", "", "", "2", "50.25");
    const QByteArray c = record("12", "C", "", "", "3", "0");
    const QByteArray d = record("13", "D", "", "", "4", "17");
    fx.writeFile(8, a + b + c + d + QByteArray(30, 'z')); // with a trailing piece
    QVERIFY(fx.open(8)->menuClick());
    QCOMPARE(fx.readFile(8), b + d + a + c);
}

void TstSave::whichRowsAreStored()
{
    EntryFixture fx;
    saisie *w = fx.open(3);
    Grid *g = w->current();
    g->setRows(6);
    fillRow(g, 1, {"", "Sans carte", "Lieu", "P", "1", "99"});
    fillRow(g, 2, {"   ", "Blancs", "Lieu", "P", "1", "98"});
    fillRow(g, 3, {"7"});
    fillRow(g, 4, {"  8", "N", "", "", "", "1"});
    // The rows that hold text without card number are named first.
    fx.dialogs.choices << Question::Answer::Store;
    QVERIFY(w->menuClick());
    QCOMPARE(fx.dialogs.questions.size(), 1);
    QVERIFY(fx.dialogs.questions[0].text.contains("Sans carte, Lieu"));
    QVERIFY(fx.dialogs.questions[0].text.contains("Blancs, Lieu"));
    const QByteArray onlyCard = QByteArray("7") + QByteArray(9 + 28 + 20, ' ') + QByteArray(2, '\0')
                              + QByteArray(12, ' ') + QByteArray(8, '\0');
    QCOMPARE(fx.readFile(3), record("  8", "N", "", "", "", "1") + onlyCard);
}

void TstSave::blankedCardRemovesEntry()
{
    EntryFixture fx;
    fx.writeFile(5, record("1", "A", "", "", "", "30") + record("2", "B", "", "", "", "20")
                        + record("3", "C", "", "", "", "10"));
    saisie *w = fx.open(5);
    Grid *g = w->current();
    g->setRow(1);
    g->setCol(0);
    QTest::keyClick(g, Qt::Key_Delete); // the card number of the first entry
    // A row without card number, then one entry fewer than loaded: both
    // asked, and stored when told so.
    fx.dialogs.choices << Question::Answer::Store << Question::Answer::Store;
    QVERIFY(w->menuClick());
    QCOMPARE(fx.dialogs.questions.size(), 2);
    QVERIFY2(fx.dialogs.questions[1].text.contains(QString::fromUtf8("3 fiches chargées, 2 à enregistrer")),
             qPrintable(fx.dialogs.questions[1].text));
    QCOMPARE(fx.readFile(5), record("2", "B", "", "", "", "20") + record("3", "C", "", "", "", "10"));
    QCOMPARE(fx.open(5)->current()->Rows(), 4);
}

void TstSave::saveGoesToLoadedFileAfterYearChange()
{
    EntryFixture fx;
    const QString firstYearFile = fx.categoryPath(2);
    saisie *w = fx.open(2);
    fillRow(w->current(), 1, {"1", "A"});
    fx.dialogs.answers << "1999";
    fx.program->start()->an->trigger();
    QCOMPARE(Module1::ANNEE, QString("1999"));
    QVERIFY(w->menuClick());
    QFile f(firstYearFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), record("1", "A"));
    QVERIFY(!QFileInfo::exists(fx.categoryPath(2))); // nothing in the new year
}

void TstSave::regionOutOfRangeRefused()
{
    EntryFixture fx;
    const QByteArray old = record("1", "A", "", "", "", "3");
    fx.writeFile(4, old);
    QPointer<saisie> w = fx.open(4);
    Grid *g = w->current();
    fillRow(g, 2, {"77", "B", "", "", "40000", "2"});
    QVERIFY(!w->menuClick());
    QVERIFY(w && w->isVisible());
    QCOMPARE(fx.dialogs.messages.size(), 1);
    QVERIFY(fx.dialogs.messages[0].text.contains("40000"));
    QVERIFY(fx.dialogs.messages[0].text.contains("77"));
    QCOMPARE(fx.readFile(4), old);
    // Corrected, it stores.
    g->setTextMatrix(2, 4, "4");
    QVERIFY(w->menuClick());
    QCOMPARE(fx.readFile(4), old + record("77", "B", "", "", "4", "2"));
}

void TstSave::failedSaveLosesNothing_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("store refuses") << "store";
    QTest::newRow("file replaced by a folder") << "folder";
    QTest::newRow("the disk fails the sync") << "sync";
}

void TstSave::failedSaveLosesNothing()
{
    QFETCH(QString, fault);
    EntryFixture fx;
    const QByteArray old = record("1", "A", "", "", "", "3") + record("2", "B", "", "", "", "9");
    fx.writeFile(9, old);
    QPointer<saisie> w = fx.open(9);
    Grid *g = w->current();
    fillRow(g, 3, {"3", "Nouveau", "Lieu", "P", "1", "5"});
    std::unique_ptr<FailingStore> store;
    struct SyncFailure {
        SyncFailure() { platform::testing::setSyncFailure(EIO); }
        ~SyncFailure() { platform::testing::setSyncFailure(0); }
    };
    std::unique_ptr<SyncFailure> syncFailure;
    if (fault == "store") {
        store = std::make_unique<FailingStore>();
    } else if (fault == "sync") {
        syncFailure = std::make_unique<SyncFailure>();
    } else {
        QVERIFY(QFile::rename(fx.categoryPath(9), fx.categoryPath(9) + ".keep"));
        QVERIFY(QDir(fx.yearFolder()).mkdir("fpigeons9"));
        // The file is no longer there: storing anew is asked first.
        fx.dialogs.choices << Question::Answer::Store;
    }
    QVERIFY(!w->menuClick()); // answered "Revenir à la saisie"
    QVERIFY(w && w->isVisible());
    QVERIFY(fx.program->entry());
    QCOMPARE(fx.dialogs.questions.size(), fault == "folder" ? 2 : 1);
    const QString text = fx.dialogs.questions.last().text;
    QVERIFY2(text.contains(QString::fromUtf8("n'ont pas été enregistrées")), qPrintable(text));
    QVERIFY(text.contains("fpigeons9"));
    if (fault == "sync")
        QVERIFY2(text.contains(QString::fromUtf8("(les données n'ont pas pu être écrites sur le disque")),
                 qPrintable(text));
    // Everything typed is still there, sorted by points.
    QCOMPARE(g->TextMatrix(1, 1), QString("B"));
    QCOMPARE(g->TextMatrix(2, 1), QString("Nouveau"));
    QCOMPARE(g->TextMatrix(3, 1), QString("A"));
    if (fault != "folder") {
        QCOMPARE(fx.readFile(9), old);
        QCOMPARE(QDir(fx.yearFolder()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"fpigeons9", "fpigeons9.verrou"}));
        QVERIFY(categoryfile::listBackups(categoryfile::backupFolderFor(fx.categoryPath(9)), "fpigeons9").isEmpty());
    } else {
        QFile keep(fx.categoryPath(9) + ".keep");
        QVERIFY(keep.open(QIODevice::ReadOnly));
        QCOMPARE(keep.readAll(), old);
    }
}

void TstSave::removedFolderThenRetry()
{
    SKIP_ON_WINDOWS("Windows refuses to remove a folder while a file in it is open");
    EntryFixture fx;
    saisie *w = fx.open(11);
    fillRow(w->current(), 1, {"5", "E", "", "", "", "1"});
    const QString folder = fx.yearFolder();
    QVERIFY(QDir(folder).removeRecursively());
    fx.dialogs.choices << Question::Answer::Store; // the file is gone: store anew
    QVERIFY(!w->menuClick());
    QCOMPARE(fx.dialogs.questions.size(), 2);
    QCOMPARE(w->current()->TextMatrix(1, 0), QString("5"));
    QVERIFY(QDir().mkpath(folder));
    // The file it was loaded from is gone: replacing it is asked too.
    fx.dialogs.choices << Question::Answer::Store;
    QVERIFY(w->menuClick());
    QCOMPARE(fx.readFile(11), record("5", "E", "", "", "", "1"));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"fpigeons11"});
}

// Where the disk fails a sync decides what "Menu" says: before the new file
// takes the old one's place, nothing is stored; after it (the year folder's
// sync, or that of "sauvegardes" once the oldest copy is removed), the
// entries are stored and the disk did not confirm it. Then the window tells
// so once and leaves as after a store, the loaded file is the one stored (a
// "Menu" after that asks nothing about a changed file), and the journal
// stays on the disk until a store is confirmed.
void TstSave::syncFailureAroundTheReplace_data()
{
    QTest::addColumn<QString>("failing"); // what the disk does not sync
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("copiesKept"); // in "sauvegardes" afterwards
    QTest::newRow("the new file, before the rename: not stored") << "file" << false << 5;
    QTest::newRow("the year folder, after the rename: stored, not confirmed") << "year folder" << true << 6;
    QTest::newRow("sauvegardes, after the oldest copy went: stored, not confirmed") << "sauvegardes" << true << 5;
}

void TstSave::syncFailureAroundTheReplace()
{
    QFETCH(QString, failing);
    QFETCH(bool, stored);
    QFETCH(int, copiesKept);
    InjectedSyncFailures injected;
    EntryFixture fx;
    const QString path = fx.categoryPath(9);
    const QString backups = categoryfile::backupFolderFor(path);
    const QByteArray old = record("1", "A", "", "", "", "3") + record("2", "B", "", "", "", "9");
    fx.writeFile(9, old);
    // Five copies kept already: this store removes the oldest.
    QVERIFY(QDir().mkpath(backups));
    for (int i = 1; i <= 5; ++i) {
        QFile copy(categoryfile::backupName(backups, "fpigeons9", i, QStringLiteral("2026-01-0%1 10-00-00").arg(i)));
        QVERIFY(copy.open(QIODevice::WriteOnly));
    }
    QPointer<saisie> w = fx.open(9);
    QVERIFY(w);
    fillRow(w->current(), 3, {"3", "Nouveau", "Lieu", "P", "1", "5"});
    const QByteArray typed = record("2", "B", "", "", "", "9") + record("3", "Nouveau", "Lieu", "P", "1", "5")
                           + record("1", "A", "", "", "", "3");
    if (failing == "file") {
        platform::testing::setSyncFailure(EIO);
    } else {
        g_failingFolder = failing == "year folder" ? fx.yearFolder() : backups;
        categoryfile::testing::setBeforeReplace(failFolderSyncFromNowOn);
    }

    QCOMPARE(w->menuClick(), stored);
    const QString journalPath = journal::pathFor(path);
    if (!stored) {
        // Asked, answered "Revenir à la saisie": the old file as it was.
        QCOMPARE(fx.dialogs.questions.size(), 1);
        QVERIFY2(fx.dialogs.questions[0].text.contains(QString::fromUtf8("n'ont pas été enregistrées")),
                 qPrintable(fx.dialogs.questions[0].text));
        QCOMPARE(fx.dialogs.messages.size(), 0);
        QVERIFY(w && w->isVisible());
        QCOMPARE(fx.readFile(9), old);
        QCOMPARE(w->category()->loaded().recordBytes, old);
        QVERIFY(w->category()->hasUnstoredChanges());
        QCOMPARE(categoryfile::listBackups(backups, "fpigeons9").size(), copiesKept);
        // The disk well again, "Menu" stores without another question.
        platform::testing::setSyncFailure(0);
        QVERIFY(w->menuClick());
        QCOMPARE(fx.dialogs.questions.size(), 1);
        QCOMPARE(fx.readFile(9), typed);
        QVERIFY(!QFile::exists(journalPath));
        return;
    }
    // Told once, as stored; no question.
    QCOMPARE(fx.dialogs.questions.size(), 0);
    QCOMPARE(fx.dialogs.messages.size(), 1);
    const QString text = fx.dialogs.messages[0].text;
    QVERIFY2(text.startsWith(QString::fromUtf8("Les fiches ont été enregistrées dans le fichier\n")
                             + QDir::toNativeSeparators(path) + QString::fromUtf8("\nmais le disque n'a pas "
                                                                                  "confirmé")),
             qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("(le disque signale une erreur d'entrée-sortie)")), qPrintable(text));
    QCOMPARE(fx.dialogs.messages[0].icon, QMessageBox::Warning);
    QCOMPARE(fx.readFile(9), typed);
    QCOMPARE(categoryfile::listBackups(backups, "fpigeons9").size(), copiesKept);
    // Left as after a store, the file it stored taken as the one loaded.
    QVERIFY(!fx.program->entry());
    QVERIFY(fx.program->start()->isVisible());
    QVERIFY(w);
    QCOMPARE(w->category()->loaded().recordBytes, typed);
    QVERIFY(!w->category()->hasUnstoredChanges());
    QVERIFY(!w->category()->replaceQuestion(QStringLiteral("CAT")));
    // The journal stays, with every row typed, until a store is confirmed.
    journal::Snapshot kept;
    QString error;
    QVERIFY2(journal::read(journalPath, QLatin1Char(','), &kept, &error), qPrintable(error));
    QCOMPARE(kept.rows.size(), size_t(3));
    QTRY_VERIFY(!w);

    // Opened again with the disk well: whatever it says of the journal, the
    // next "Menu" asks nothing about a changed file and stores the same.
    platform::testing::setFolderSyncFailure(QString(), 0);
    categoryfile::testing::setBeforeReplace(nullptr);
    w = fx.open(9);
    QVERIFY(w);
    QVERIFY(w->menuClick());
    for (const Question &q : fx.dialogs.asked)
        QVERIFY2(!q.offers(Question::Answer::Replace), qPrintable(q.text));
    QCOMPARE(fx.readFile(9), typed);
    QVERIFY(!QFile::exists(journalPath));
}

QTEST_MAIN(TstSave)
#include "tst_save.moc"
