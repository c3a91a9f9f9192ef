// Putting a file's content and a folder's entries on the disk: success on
// what can be synced, the errno of what cannot, and the seams that make a
// file's or one folder's sync, or the flush after a replacing rename, fail.
// Then a store whose flush after the rename fails: not confirmed, its
// journal kept.

#include "core/category/category.h"
#include "core/journal/journal.h"
#include "core/journal/journalkeeper.h"
#include "core/platform/filesync.h"
#include "core/platform/replacefile.h"
#include "filebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

class TstFileSync : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void syncFolder_data();
    void syncFolder();
    void syncFile_data();
    void syncFile();
    void syncRenamed_data();
    void syncRenamed();
    void storeKeepsJournalUntilRenameFlushed_data();
    void storeKeepsJournalUntilRenameFlushed();

private:
    QTemporaryDir m_home;
};

void TstFileSync::initTestCase()
{
    // The journals of this test go to a data folder of its own: a throwaway
    // one on Linux, an application name of its own on Windows.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.path()));
    QCoreApplication::setApplicationName(
        QStringLiteral("MERVANDES-tst_filesync-%1").arg(QRandomGenerator::global()->generate(), 0, 16));
}

void TstFileSync::cleanupTestCase()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (data.contains(QStringLiteral("MERVANDES-tst_filesync-")))
        QDir(data).removeRecursively();
}

void TstFileSync::cleanup()
{
    platform::testing::setSyncFailure(0);
    platform::testing::setRenamedSyncFailure(0);
    platform::testing::setFolderSyncFailure(QString(), 0);
}

void TstFileSync::syncFolder_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("code"); // 0: synced
    QTest::newRow("a folder") << "folder" << 0;
    QTest::newRow("a folder while file syncs fail") << "folder, seam" << 0;
    QTest::newRow("a folder whose syncs fail") << "folder, its seam" << EIO;
    QTest::newRow("a folder while another one's syncs fail") << "folder, another's seam" << 0;
    QTest::newRow("no such folder") << "missing" << ENOENT;
    QTest::newRow("a file, not a folder") << "file" << ENOTDIR;
}

void TstFileSync::syncFolder()
{
    QFETCH(QString, what);
    QFETCH(int, code);
    QTemporaryDir dir;
    QString path = dir.path();
    if (what == "missing") {
        path = dir.filePath("parti");
    } else if (what == "file") {
        path = dir.filePath("fichier");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else if (what == "folder, seam") {
        platform::testing::setSyncFailure(EIO);
    } else if (what == "folder, its seam") {
        // Named another way: the same folder.
        platform::testing::setFolderSyncFailure(dir.filePath(QStringLiteral("x/..")), EIO);
    } else if (what == "folder, another's seam") {
        platform::testing::setFolderSyncFailure(dir.filePath(QStringLiteral("x")), EIO);
    }
    int got = -1;
    QCOMPARE(platform::syncFolder(path, &got), code == 0);
    QCOMPARE(got, code);
}

void TstFileSync::syncFile_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("code"); // 0: synced
    QTest::newRow("written, open for writing") << "written" << 0;
    QTest::newRow("open for reading") << "read" << 0;
    QTest::newRow("not open") << "closed" << EBADF;
    QTest::newRow("the seam: an input-output error") << "seam EIO" << EIO;
    QTest::newRow("the seam: a full disk") << "seam ENOSPC" << ENOSPC;
}

void TstFileSync::syncFile()
{
    QFETCH(QString, what);
    QFETCH(int, code);
    QTemporaryDir dir;
    QFile file(dir.filePath("fpigeons0"));
    {
        QFile w(file.fileName());
        QVERIFY(w.open(QIODevice::WriteOnly) && w.write(QByteArray(80, 'x')) == 80);
    }
    if (what == "read") {
        QVERIFY(file.open(QIODevice::ReadOnly));
    } else if (what != "closed") {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        QCOMPARE(file.write(QByteArray(80, 'y')), qint64(80)); // still in the buffer
    }
    if (what.startsWith("seam"))
        platform::testing::setSyncFailure(code);
    int got = -1;
    QCOMPARE(platform::syncFile(file, &got), code == 0);
    QCOMPARE(got, code);
    if (what == "written") {
        // Flushed: another reader sees the written bytes.
        QFile r(file.fileName());
        QVERIFY(r.open(QIODevice::ReadOnly));
        QCOMPARE(r.readAll(), QByteArray(80, 'x') + QByteArray(80, 'y'));
    }
}

void TstFileSync::syncRenamed_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("code"); // 0: synced
    QTest::newRow("renamed over another file") << "renamed" << 0;
    QTest::newRow("renamed while file syncs fail") << "renamed, file seam" << 0;
    QTest::newRow("the seam: the flush after the rename fails") << "renamed, seam EIO" << EIO;
    QTest::newRow("its folder gone") << "no folder" << ENOENT;
}

void TstFileSync::syncRenamed()
{
    QFETCH(QString, what);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("fpigeons6"));
    QVERIFY(writeAll(target, "old"));
    QVERIFY(writeAll(dir.filePath(QStringLiteral(".fpigeons6.nouveau")), "new"));
    int got = -1;
    QVERIFY(platform::replaceFile(dir.filePath(QStringLiteral(".fpigeons6.nouveau")), target, &got));
    if (what.endsWith("file seam"))
        platform::testing::setSyncFailure(EIO);
    else if (what.endsWith("seam EIO"))
        platform::testing::setRenamedSyncFailure(EIO);
    const QString path = what == "no folder" ? dir.filePath(QStringLiteral("parti/fpigeons6")) : target;
    QCOMPARE(platform::syncRenamed(path, &got), code == 0);
    QCOMPARE(got, code);
    QCOMPARE(readAll(target), QByteArray("new"));
}

void TstFileSync::storeKeepsJournalUntilRenameFlushed_data()
{
    QTest::addColumn<int>("flushFailure"); // after the replacing rename; 0: none
    QTest::newRow("stored and flushed") << 0;
    QTest::newRow("the disk fails the flush after the rename") << EIO;
}

// The journal of a category goes only once the stored file is on the disk,
// its rename included: when the flush after the rename fails, the store is
// told as made but not confirmed, and the journal stays with the rows.
void TstFileSync::storeKeepsJournalUntilRenameFlushed()
{
    QFETCH(int, flushFailure);
    QTemporaryDir year;
    const QString path = year.filePath(QStringLiteral("fpigeons6"));
    FICHE old;
    cellsToRecord(RowCells{QStringLiteral("1"), QStringLiteral("Ancien")}, &old);
    QByteArray oldBytes(FICHE::kSize, '\0');
    encodeFiche(old, oldBytes.data());
    QVERIFY(writeAll(path, oldBytes));
    Category c(path);
    QString error;
    QVERIFY(c.load(&error));
    c.startJournal(QStringLiteral("CAT"));
    QVERIFY(c.typeCharacter(1, Column::Nom, 'x'));
    QVERIFY(c.flushJournal(&error));
    const QString journalPath = c.journal()->path();
    const QByteArray journalBytes = readAll(journalPath);
    QVERIFY(!journalBytes.isEmpty());
    QByteArray records;
    int bad = 0;
    QVERIFY(c.recordsToStore(&records, &bad));

    platform::testing::setRenamedSyncFailure(flushFailure);
    const SaveResult stored = c.store(records, &error);
    platform::testing::setRenamedSyncFailure(0);
    QCOMPARE(readAll(path), records); // the rename was made either way
    QVERIFY(!c.hasUnstoredChanges());
    if (flushFailure == 0) {
        QVERIFY2(stored == SaveResult::Stored, qPrintable(error));
        QVERIFY(!QFile::exists(journalPath));
        return;
    }
    QVERIFY(stored == SaveResult::Unconfirmed);
    QVERIFY(!error.isEmpty());
    c.stopJournal(); // the window goes
    journal::Snapshot kept;
    QVERIFY2(journal::read(journalPath, QLatin1Char(','), &kept, &error), qPrintable(error));
    QCOMPARE(kept.rows.size(), size_t(1));
    QCOMPARE(kept.rows[0].cell(Column::Nom), QStringLiteral("Ancienx"));
}

QTEST_GUILESS_MAIN(TstFileSync)
#include "tst_filesync.moc"
