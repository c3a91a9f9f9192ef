// The platform layer on the system it was built for (Linux, or Windows under
// Wine): hard links, file sizes, replacing a file in one step, the removal
// of a stale lock under a kernel lock, and the identity of processes. Names
// with accents and spaces throughout, as year folders and shares have them.

#include "core/data/categoryfile.h"
#include "core/platform/filesize.h"
#include "core/platform/hardlink.h"
#include "core/platform/lockedremoval.h"
#include "core/platform/process.h"
#include "core/platform/replacefile.h"
#include "filebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace {

// A folder with an accent and a space, as "Année 2026" on a share.
QString folderIn(const QTemporaryDir &dir)
{
    // The folder lives only as long as `dir`, so the caller keeps `dir` in a variable of its own.
    // Calling this again for the same `dir` gives the same folder, since mkpath() accepts one that
    // exists.
    const QString folder = dir.filePath(QStringLiteral("Année 2026"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace

class TstPlatform : public QObject {
    Q_OBJECT
private slots:
    void hardLinkIsTheSameFile();
    void hardLinkRefusals_data();
    void hardLinkRefusals();
    void fileSizes();
    void replaceFileReplacesInOneStep();
    void staleLockRemovedOnlyAsJudged_data();
    void staleLockRemovedOnlyAsJudged();
    void processIdentity();
};

void TstPlatform::hardLinkIsTheSameFile()
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    const QString from = folder + QStringLiteral("/fpigeons6");
    const QString to = folder + QStringLiteral("/fpigeons6 0001 sauvegardé");
    QVERIFY(writeAll(from, "before"));
    // Starts at a value that is not success, so the check for 0 below proves that makeHardLink()
    // sets the code when it succeeds too.
    int code = -1;
    QVERIFY2(platform::makeHardLink(from, to, &code), qPrintable(categoryfile::describeErrno(code)));
    QCOMPARE(code, 0);
    QCOMPARE(platform::hardLinkCount(from), 2);
    QCOMPARE(platform::hardLinkCount(to), 2);
    // One file under two names: a change through one shows through the other
    // (a copy or a shortcut would not).
    QVERIFY(writeAll(from, "after, longer"));
    // This relies on writeAll() writing into the existing file: a new file renamed over `from`
    // would have left `to` with the old bytes.
    QCOMPARE(readAll(to), QByteArray("after, longer"));
    // The old name removed, the other stays, alone again.
    QVERIFY(QFile::remove(from));
    QCOMPARE(readAll(to), QByteArray("after, longer"));
    QCOMPARE(platform::hardLinkCount(to), 1);
    // A name that no longer exists gives -1, which cannot be taken for a real count.
    QCOMPARE(platform::hardLinkCount(from), -1);
}

void TstPlatform::hardLinkRefusals_data()
{
    QTest::addColumn<bool>("sourceThere");
    QTest::addColumn<bool>("targetThere");
    QTest::addColumn<int>("code");
    // Both files exist here, so the only ground for refusal is the taken name. A lock can rest on
    // this: of two takers linking to the same name, one gets EEXIST.
    QTest::newRow("name taken: never replaced") << true << true << EEXIST;
    QTest::newRow("no such file") << false << false << ENOENT;
}

void TstPlatform::hardLinkRefusals()
{
    QFETCH(bool, sourceThere);
    QFETCH(bool, targetThere);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    const QString from = folder + QStringLiteral("/fpigeons6");
    const QString to = folder + QStringLiteral("/fpigeons6.verrou");
    if (sourceThere)
        QVERIFY(writeAll(from, "mine"));
    if (targetThere)
        QVERIFY(writeAll(to, "someone else's"));
    // Starts as success, so a refusal that forgot to set the code would fail the comparison below.
    int got = 0;
    QVERIFY(!platform::makeHardLink(from, to, &got));
    QCOMPARE(got, code);
    // Neither refusal may pass for a file system without hard links: a taken name and a missing
    // source are answers about these files, not about what the share can do.
    QVERIFY(!categoryfile::linksUnsupported(got));
    // A refusal leaves no trace: the other's file keeps its content, and no target appears where
    // there was none.
    if (targetThere)
        QCOMPARE(readAll(to), QByteArray("someone else's"));
    else
        QVERIFY(!QFile::exists(to));
}

void TstPlatform::fileSizes()
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    qint64 size = -1;
    int code = -1;
    QVERIFY(writeAll(folder + "/plein", QByteArray(160, 'x')));
    QVERIFY(platform::fileSize(folder + "/plein", &size, &code));
    QCOMPARE(size, qint64(160));
    QCOMPARE(code, 0);
    QVERIFY(writeAll(folder + "/vide", QByteArray()));
    // An empty file is a success of size 0. As `size` still holds 160 from the call before, the 0
    // must have been written by this call.
    QVERIFY(platform::fileSize(folder + "/vide", &size, &code));
    QCOMPARE(size, qint64(0));
    QVERIFY(!platform::fileSize(folder + "/absent", &size, &code));
    QCOMPARE(code, ENOENT);
    // Here the parent folder is missing as well. Windows has a separate error for a missing path,
    // and both must come out as ENOENT.
    QVERIFY(!platform::fileSize(folder + "/absent/fpigeons6", &size, &code));
    QCOMPARE(code, ENOENT);
}

void TstPlatform::replaceFileReplacesInOneStep()
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    const QString target = folder + QStringLiteral("/classement é.pdf");
    int code = -1;
    // Over an existing file (which Windows' own rename refuses) and onto a
    // new name.
    for (const QByteArray &old : {QByteArray("old"), QByteArray()}) {
        // The result is not checked, as the first round has no target yet. In the second round
        // this removes the first round's file, so that the empty `old` stands for a name not in
        // use.
        QFile::remove(target);
        if (!old.isEmpty())
            QVERIFY(writeAll(target, old));
        QVERIFY(writeAll(folder + "/.nouveau", "new"));
        QVERIFY2(platform::replaceFile(folder + "/.nouveau", target, &code),
                 qPrintable(categoryfile::describeErrno(code)));
        QCOMPARE(readAll(target), QByteArray("new"));
        // The new file is moved, not copied: its temporary name must be gone.
        QVERIFY(!QFile::exists(folder + "/.nouveau"));
    }
    // A replacement without a source must fail before it touches the target, which still holds
    // "new" from the last round.
    QVERIFY(!platform::replaceFile(folder + "/.absent", target, &code));
    QCOMPARE(code, ENOENT);
    QCOMPARE(readAll(target), QByteArray("new"));
}

void TstPlatform::staleLockRemovedOnlyAsJudged_data()
{
    QTest::addColumn<QByteArray>("there");
    QTest::addColumn<bool>("removed");
    // The text the lock held when it was judged stale. The test passes the same text to
    // removeFileIfUnchanged(), so the two literals must stay equal.
    const QByteArray judged = "MERVANDES verrou\nprocessus=42\n";
    QTest::newRow("still as judged") << judged << true;
    // Same length, one digit changed (42 to 43): comparing sizes would not be enough, the bytes
    // must be compared.
    QTest::newRow("a new lock in its place") << QByteArray("MERVANDES verrou\nprocessus=43\n") << false;
    // Begins with the whole judged text: a comparison that stops at the end of the expected text
    // would remove this lock wrongly.
    QTest::newRow("the judged text and more") << judged + "systeme=linux\n" << false;
    // The first ten bytes only, so a comparison limited to what was read from the file would
    // wrongly find them equal.
    QTest::newRow("shorter") << judged.left(10) << false;
}

void TstPlatform::staleLockRemovedOnlyAsJudged()
{
    QFETCH(QByteArray, there);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString lock = folderIn(dir) + QStringLiteral("/fpigeons6.verrou");
    QVERIFY(writeAll(lock, there));
    platform::removeFileIfUnchanged(lock, "MERVANDES verrou\nprocessus=42\n");
    // The outcome is read from the disk: the lock is gone only where its content was the judged
    // text, and is otherwise left byte for byte.
    QCOMPARE(QFile::exists(lock), !removed);
    if (!removed)
        QCOMPARE(readAll(lock), there);
    // Gone already (another taker was first): nothing happens.
    platform::removeFileIfUnchanged(dir.filePath("absent.verrou"), there);
}

void TstPlatform::processIdentity()
{
    const qint64 me = platform::currentProcessId();
    QCOMPARE(me, QCoreApplication::applicationPid());
    QVERIFY(me > 0);
    QCOMPARE(platform::processState(me), platform::ProcessState::Running);
    const qint64 started = platform::processStartTime(me);
    // A process is known by its id together with its start time, since ids are used again. The
    // time must therefore be known, and be the same at each reading.
    QVERIFY(started != 0);
    QCOMPARE(platform::processStartTime(me), started);
#ifdef Q_OS_WIN
    QCOMPARE(platform::processSystem(), QStringLiteral("windows"));
#else
    QCOMPARE(platform::processSystem(), QStringLiteral("linux"));
#endif
    QVERIFY(!platform::currentUserName().isEmpty());
    // This run of the system: known, and read the same twice (on Windows a
    // start moment, which two readings may place a few milliseconds apart).
    const QString boot = platform::bootIdentity();
    QVERIFY(!boot.isEmpty());
    QVERIFY2(platform::sameBoot(boot, platform::bootIdentity()), qPrintable(boot));
    // A known boot identity does not match an empty one, so a missing identity is not taken for
    // this run of the system.
    QVERIFY(!platform::sameBoot(boot, QString()));

    // This test program, started again only to list its functions, ends at
    // once: its id is free (or another process's, started later).
    QProcess p;
    // With -functions, QtTest prints the names of the test functions and exits without running
    // them, so the child does not start children in turn.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    QVERIFY(p.waitForStarted());
    // Read while the child is still held by `p`: once waitForFinished() has returned, processId()
    // gives 0.
    const qint64 other = p.processId();
    QVERIFY(p.waitForFinished());
    QVERIFY(other != me);
    // The system may already have given the id to another process, so Gone cannot be demanded. A
    // process that took it over started later than this one, and its start time tells them apart.
    QVERIFY(platform::processState(other) == platform::ProcessState::Gone
            || platform::processStartTime(other) != platform::processStartTime(me));
    // Zero and negative ids name no single process; POSIX kill() reads them as process groups.
    // They must count as gone rather than be passed on as they are.
    QCOMPARE(platform::processState(0), platform::ProcessState::Gone);
    QCOMPARE(platform::processState(-5), platform::ProcessState::Gone);
}

// No display is needed, only the QCoreApplication that processIdentity() asks for its id and its
// program's path.
QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
