// Putting a file's content and a folder's entries on the disk: success on
// what can be synced, the errno of what cannot, and the seams that make a
// file's or one folder's sync fail.

#include "core/platform/filesync.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

// Drives platform::syncFolder and platform::syncFile through tables of cases, each pairing a
// situation with the errno expected, 0 standing for success. The test body builds that situation
// in a fresh temporary folder, then checks both the return value and the code written through the
// pointer. Forced failures live in the platform's testing seams, outside the test object, so they
// must be cleared between rows.
class TstFileSync : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void syncFolder_data();
    void syncFolder();
    void syncFile_data();
    void syncFile();
};

// Qt Test runs this after each data row, even one that stopped at a failed check, so a forced
// error cannot reach the next row.
void TstFileSync::cleanup()
{
    platform::testing::setSyncFailure(0);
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
        // x is never created: the seam goes by the path given, and a failure set for a child must
        // not touch its parent.
        platform::testing::setFolderSyncFailure(dir.filePath(QStringLiteral("x")), EIO);
    }
    // Neither 0 nor a real errno, so the success rows prove that 0 is written too.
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
        // The inner scope closes this writer, so its 80 bytes are in the file before it is opened
        // again below.
        QFile w(file.fileName());
        QVERIFY(w.open(QIODevice::WriteOnly) && w.write(QByteArray(80, 'x')) == 80);
    }
    if (what == "read") {
        QVERIFY(file.open(QIODevice::ReadOnly));
    } else if (what != "closed") {
        // Append keeps the first 80 bytes, which WriteOnly alone would truncate.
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
        // file is still open, so the 160 bytes seen here cannot be owed to its closing.
        QVERIFY(r.open(QIODevice::ReadOnly));
        QCOMPARE(r.readAll(), QByteArray(80, 'x') + QByteArray(80, 'y'));
    }
}

QTEST_GUILESS_MAIN(TstFileSync)
#include "tst_filesync.moc"
