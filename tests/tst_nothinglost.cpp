// "Menu" in ordinary hands: a slip that would empty the file, a file changed
// by someone else, the previous version kept, a folder that can never be
// written, and a category held by another window.

#include "core/data/categoryfile.h"
#include "core/data/recovery.h"
#include "entryfixture.h"

#include <QHeaderView>
#include <QPointer>
#include <QStandardPaths>

class TstNothingLost : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fewerEntriesAsked_data();
    void fewerEntriesAsked();
    void changedOnDiskAsked_data();
    void changedOnDiskAsked();
    void previousVersionKeptNeverLoaded();
    void visitsKeepTheVersions();
    void neverTrapped_data();
    void neverTrapped();
    void categoryHeldElsewhere();

private:
    QTemporaryDir m_home;
};

namespace {

// A store whose saves fail, as a folder that can never be written.
struct FailingStore : CategoryStore {
    int saves = 0;
    int failuresLeft = 1000;
    FailingStore() { CategoryStore::setInstance(this); }
    ~FailingStore() override { CategoryStore::setInstance(nullptr); }
    bool save(const QString &path, const QByteArray &bytes, const SaveOptions &options,
              QString *error) override
    {
        ++saves;
        if (failuresLeft-- > 0) {
            *error = QStringLiteral("l'accès est refusé");
            return false;
        }
        return CategoryStore::save(path, bytes, options, error);
    }
};

const QByteArray kThree = record("1", "A", "", "", "", "30") + record("2", "B", "", "", "", "20")
                        + record("3", "C", "", "", "", "10");

} // namespace

void TstNothingLost::initTestCase()
{
    // Recovery files go to the per-user data folder: a throwaway one.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
}

void TstNothingLost::fewerEntriesAsked_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("Non keeps the file and the grid") << QMessageBox::No;
    QTest::newRow("Oui stores what is left") << QMessageBox::Yes;
}

void TstNothingLost::fewerEntriesAsked()
{
    QFETCH(QMessageBox::StandardButton, answer);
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
    fx.dialogs.choices << answer;
    const bool stored = w->menuClick();
    QCOMPARE(fx.dialogs.questions.size(), 1);
    QVERIFY2(fx.dialogs.questions[0].text.contains(QString::fromUtf8("3 fiches chargées, 0 à enregistrer")),
             qPrintable(fx.dialogs.questions[0].text));
    if (answer == QMessageBox::No) {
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
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::newRow("Non keeps the other's file") << QMessageBox::No;
    QTest::newRow("Oui replaces it, the other's kept as a backup") << QMessageBox::Yes;
}

void TstNothingLost::changedOnDiskAsked()
{
    QFETCH(QMessageBox::StandardButton, answer);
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
    if (answer == QMessageBox::No) {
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
    QCOMPARE(kept.size(), 5); // the five newest
    // The newest backup is the file the last "Menu" replaced.
    QFile newest(kept.first());
    QVERIFY(newest.open(QIODevice::ReadOnly));
    QCOMPARE(newest.size(), (3 + 6) * 80);
    QVERIFY(QFileInfo(kept.first()).fileName().startsWith("fpigeons2 "));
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
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("back to the grid")
        << QList<QMessageBox::StandardButton>{QMessageBox::Cancel} << "open";
    QTest::newRow("try again, then it works")
        << QList<QMessageBox::StandardButton>{QMessageBox::Retry} << "stored";
    QTest::newRow("leave without storing")
        << QList<QMessageBox::StandardButton>{QMessageBox::Retry, QMessageBox::Discard} << "recovered";
}

void TstNothingLost::neverTrapped()
{
    QFETCH(QList<QMessageBox::StandardButton>, answers);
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

QTEST_MAIN(TstNothingLost)
#include "tst_nothinglost.moc"
