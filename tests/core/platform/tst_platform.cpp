// The platform layer on the system it was built for (Linux, or Windows under
// Wine): hard links, file sizes, replacing a file in one step, the removal
// of a stale lock under a kernel lock, the identity of processes, whether
// this account may write a file, the rights a replacing file takes over,
// and the name of a file on a share whatever drive it is reached by.
// Names with accents and spaces throughout, as year folders and shares have
// them.

#include "core/data/categoryfile.h"
#include "core/platform/filesize.h"
#include "core/platform/groupshare.h"
#include "core/platform/hardlink.h"
#include "core/platform/lockedremoval.h"
#include "core/platform/process.h"
#include "core/platform/replacefile.h"
#include "core/platform/universalpath.h"
#include "core/platform/writeaccess.h"
#include "filebytes.h"
#include "platformskip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A folder with an accent and a space, as "Année 2026" on a share.
QString folderIn(const QTemporaryDir &dir)
{
    const QString folder = dir.filePath(QStringLiteral("Année 2026"));
    // mkpath also succeeds when the folder is already there, so a test may call this twice on one
    // directory. The folder goes with the QTemporaryDir, so the returned path is good only while
    // that object lives.
    QDir().mkpath(folder);
    return folder;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table of rows for
// the test of the same name. The tests that touch files make their own QTemporaryDir, so nothing
// written for one row is seen by the next.
class TstPlatform : public QObject {
    Q_OBJECT
private slots:
    void hardLinkIsTheSameFile();
    void hardLinkRefusals_data();
    void hardLinkRefusals();
    void sameFile_data();
    void sameFile();
    void fileSizes();
    void replaceFileReplacesInOneStep();
    void staleLockRemovedOnlyAsJudged_data();
    void staleLockRemovedOnlyAsJudged();
    void processIdentity();
    void canWrite_data();
    void canWrite();
    void keepsAccess_data();
    void keepsAccess();
    void fitReplacement_data();
    void fitReplacement();
    void universalPathLeavesOthersAlone_data();
    void universalPathLeavesOthersAlone();
};

void TstPlatform::hardLinkIsTheSameFile()
{
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    const QString from = folder + QStringLiteral("/fpigeons6");
    const QString to = folder + QStringLiteral("/fpigeons6 0001 sauvegardé");
    QVERIFY(writeAll(from, "before"));
    // Starts at -1 so that the comparison with 0 below proves that success is reported through the
    // code too, and not left as it was.
    int code = -1;
    QVERIFY2(platform::makeHardLink(from, to, &code), qPrintable(categoryfile::describeErrno(code)));
    QCOMPARE(code, 0);
    QCOMPARE(platform::hardLinkCount(from), 2);
    QCOMPARE(platform::hardLinkCount(to), 2);
    // One file under two names: a change through one shows through the other
    // (a copy or a shortcut would not).
    QVERIFY(writeAll(from, "after, longer"));
    // This also relies on writeAll writing into the existing file: a helper that wrote a new file
    // and renamed it over the name would cut the link, and "before" would be read here.
    QCOMPARE(readAll(to), QByteArray("after, longer"));
    // The old name removed, the other stays, alone again.
    QVERIFY(QFile::remove(from));
    QCOMPARE(readAll(to), QByteArray("after, longer"));
    QCOMPARE(platform::hardLinkCount(to), 1);
    // A name with no file behind it counts as -1, which no real count can be mistaken for.
    QCOMPARE(platform::hardLinkCount(from), -1);
}

void TstPlatform::hardLinkRefusals_data()
{
    QTest::addColumn<bool>("sourceThere");
    QTest::addColumn<bool>("targetThere");
    QTest::addColumn<int>("code");
    // The error codes are errno values on both systems, so one table serves Linux and Windows.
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
    // 0 is neither of the expected codes, so a refusal that forgot to set the code would fail the
    // comparison below.
    int got = 0;
    QVERIFY(!platform::makeHardLink(from, to, &got));
    QCOMPARE(got, code);
    // Both refusals are about the names, not the file system: neither may be taken for a disk that
    // has no hard links.
    QVERIFY(!categoryfile::linksUnsupported(got));
    // A refusal leaves no trace: the other's file keeps its bytes, and where there was no target
    // none has been created.
    if (targetThere)
        QCOMPARE(readAll(to), QByteArray("someone else's"));
    else
        QVERIFY(!QFile::exists(to));
}

void TstPlatform::sameFile_data()
{
    QTest::addColumn<QString>("second"); // what the second name is
    QTest::addColumn<bool>("same");
    QTest::newRow("the same name twice") << "itself" << true;
    QTest::newRow("a hard link") << "link" << true;
    QTest::newRow("another file, the same bytes") << "copy" << false;
    // The link made as a store's copy, then a new file renamed over the
    // category's name: the copy is now the old file's only name.
    QTest::newRow("a link, then a file renamed over the name") << "replaced" << false;
    QTest::newRow("a missing name") << "missing" << false;
    QTest::newRow("a folder") << "folder" << false;
}

void TstPlatform::sameFile()
{
    QFETCH(QString, second);
    QFETCH(bool, same);
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    const QString file = folder + QStringLiteral("/fpigeons6");
    QVERIFY(writeAll(file, "records"));
    // For the "missing" row nothing is ever made under this name; the branches below create it or
    // point it elsewhere for the other rows.
    QString other = folder + QStringLiteral("/fpigeons6 0001 sauvegardé");
    int code = 0;
    if (second == "itself") {
        // The same file spelled differently, so comparing the two paths as text would wrongly
        // answer no.
        other = folder + QStringLiteral("/./fpigeons6");
    } else if (second == "link") {
        QVERIFY(platform::makeHardLink(file, other, &code));
    } else if (second == "copy") {
        QVERIFY(QFile::copy(file, other));
    } else if (second == "replaced") {
        // The link gives the old file a second name. Replacing the first name then moves only that
        // name to the new file, so the link still reads "records" while the first name leads to
        // "new records".
        QVERIFY(platform::makeHardLink(file, other, &code));
        const QString fresh = folder + QStringLiteral("/fpigeons6.nouveau");
        QVERIFY(writeAll(fresh, "new records"));
        QVERIFY2(platform::replaceFile(fresh, file, &code), qPrintable(categoryfile::describeErrno(code)));
        QCOMPARE(readAll(other), QByteArray("records"));
    } else if (second == "folder") {
        QVERIFY(QDir().mkpath(other));
    }
    // Asked both ways round, since the answer must not depend on which name comes first, notably
    // when only one of them exists or is a folder.
    QCOMPARE(platform::sameFile(file, other), same);
    QCOMPARE(platform::sameFile(other, file), same);
    // Two equal names with no file behind them are still not the same file: a shortcut that
    // compared the paths first would answer yes.
    if (second == "missing")
        QVERIFY(!platform::sameFile(other, other));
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
    // An empty file is a success with size 0, so a caller must tell failure by the returned value
    // and not by the size.
    QVERIFY(writeAll(folder + "/vide", QByteArray()));
    QVERIFY(platform::fileSize(folder + "/vide", &size, &code));
    QCOMPARE(size, qint64(0));
    QVERIFY(!platform::fileSize(folder + "/absent", &size, &code));
    QCOMPARE(code, ENOENT);
    // Here the folder on the way is missing too. Windows has a separate error for that, and it
    // must come out as the same ENOENT as a missing file.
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
        // Clears what the first pass left under the target's name; on the first pass there is
        // nothing to remove and the failure does not matter.
        QFile::remove(target);
        if (!old.isEmpty())
            QVERIFY(writeAll(target, old));
        QVERIFY(writeAll(folder + "/.nouveau", "new"));
        QVERIFY2(platform::replaceFile(folder + "/.nouveau", target, &code),
                 qPrintable(categoryfile::describeErrno(code)));
        QCOMPARE(readAll(target), QByteArray("new"));
        QVERIFY(!QFile::exists(folder + "/.nouveau"));
    }
    // A replacement that fails must leave the target whole: it still holds the "new" of the last
    // pass.
    QVERIFY(!platform::replaceFile(folder + "/.absent", target, &code));
    QCOMPARE(code, ENOENT);
    QCOMPARE(readAll(target), QByteArray("new"));
}

void TstPlatform::staleLockRemovedOnlyAsJudged_data()
{
    QTest::addColumn<QByteArray>("there");
    QTest::addColumn<bool>("removed");
    // The same text is passed as the judged one in the test function below; the two must be
    // changed together or the first row no longer matches.
    const QByteArray judged = "MERVANDES verrou\nprocessus=42\n";
    QTest::newRow("still as judged") << judged << true;
    QTest::newRow("a new lock in its place") << QByteArray("MERVANDES verrou\nprocessus=43\n") << false;
    // Begins with the whole judged text, so a comparison that stopped after the judged length
    // would remove it by mistake.
    QTest::newRow("the judged text and more") << judged + "systeme=linux\n" << false;
    // The opposite case: the first 10 bytes, "MERVANDES ", agree with the judged text but the rest
    // is not there.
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
    // The call's effect is checked on the disk: the lock is gone exactly when its bytes were the
    // judged ones, and otherwise it keeps them.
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
    QVERIFY(started != 0);
    // The start time must read the same each time, because together with the id it tells a process
    // from a later one given the same id.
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
    // An unknown run of the system, written as an empty text, does not count as this one.
    QVERIFY(!platform::sameBoot(boot, QString()));

    // This test program, started again only to list its functions, ends at
    // once: its id is free (or another process's, started later).
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("-functions")});
    QVERIFY(p.waitForStarted());
    // Read before waiting for the end: QProcess gives 0 as the id once the program has finished.
    const qint64 other = p.processId();
    QVERIFY(p.waitForFinished());
    QVERIFY(other != me);
    // The system may hand the freed id out again at once, so Gone alone would fail now and then; a
    // different start time is accepted as well.
    QVERIFY(platform::processState(other) == platform::ProcessState::Gone
            || platform::processStartTime(other) != platform::processStartTime(me));
    // Zero and negative numbers are no process ids. To the POSIX kill call they mean groups of
    // processes, so passing them on could make such a number look like a running process.
    QCOMPARE(platform::processState(0), platform::ProcessState::Gone);
    QCOMPARE(platform::processState(-5), platform::ProcessState::Gone);
}

void TstPlatform::canWrite_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("code"); // 0: writable
    QTest::newRow("a file") << "file" << 0;
    QTest::newRow("a folder") << "folder" << 0;
    QTest::newRow("nothing there") << "missing" << ENOENT;
    QTest::newRow("a read-only file") << "read-only" << EACCES;
}

void TstPlatform::canWrite()
{
    QFETCH(QString, what);
    QFETCH(int, code);
#ifndef Q_OS_WIN
    // Root passes over the mode bits, so the expected EACCES could not come; the other rows hold
    // for root as well.
    if (what == "read-only" && ::geteuid() == 0)
        QSKIP("root writes a file whatever its mode (tst_accounts runs two other accounts)");
#endif
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    QString path = folder + QStringLiteral("/fpigeons6");
    QVERIFY(writeAll(path, "x"));
    if (what == "folder")
        path = folder;
    else if (what == "missing")
        path = folder + QStringLiteral("/fpigeons7");
    else if (what == "read-only")
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // Neither 0 nor an expected error, so the code must be set on success as well as on failure.
    int got = -1;
    QCOMPARE(platform::canWrite(path, &got), code == 0);
    QCOMPARE(got, code);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TstPlatform::keepsAccess_data()
{
    QTest::addColumn<int>("modeBefore");
    QTest::addColumn<int>("modeAfter");
    QTest::addColumn<bool>("sameGroup");
    QTest::addColumn<bool>("kept");
    // Modes are octal. In the rows with the same group, what the group and the others could read
    // or write before must still be there afterwards; gaining rights is no loss.
    QTest::newRow("same group, same mode") << 0664 << 0664 << true << true;
    QTest::newRow("same group, more rights") << 0644 << 0664 << true << true;
    QTest::newRow("same group, its write taken away") << 0664 << 0644 << true << false;
    QTest::newRow("same group, the others' read taken away") << 0644 << 0640 << true << false;
    // 0775 to 0664 takes away only execute bits: read and write stay 6 for the group and 4 for the
    // others.
    QTest::newRow("same group, execute bits play no part") << 0775 << 0664 << true << true;
    // With another group, members of the old one count among the others. They had 6 (read and
    // write) and now get the others' 4, so they lose writing although the mode is the same.
    QTest::newRow("another group, the old one could write") << 0664 << 0664 << false << false;
    QTest::newRow("another group, the old one could read") << 0640 << 0640 << false << false;
    // The old group had 4, and as others its members still have 4: nothing is lost by the change
    // of group.
    QTest::newRow("another group, the old one no more than the others") << 0644 << 0644 << false << true;
    QTest::newRow("another group, everyone could write") << 0666 << 0666 << false << true;
    // The others' 6 becomes 4, so both the old group and everyone else lose writing; the 6 of the
    // new group does not help them.
    QTest::newRow("another group, everyone could write, no longer") << 0666 << 0664 << false << false;
}

void TstPlatform::keepsAccess()
{
    QFETCH(int, modeBefore);
    QFETCH(int, modeAfter);
    QFETCH(bool, sameGroup);
    QFETCH(bool, kept);
    // The numbers 100 and 200 are arbitrary groups: what matters here is whether they are equal.
    // No file is involved, so these rows run on every system and account.
    QCOMPARE(platform::keepsAccess({unsigned(modeBefore), 100}, {unsigned(modeAfter), sameGroup ? 100u : 200u}), kept);
}

void TstPlatform::fitReplacement_data()
{
    QTest::addColumn<int>("targetMode");   // -1: no file at the target
    QTest::addColumn<bool>("sharedFolder"); // the folder lets its group write
    QTest::addColumn<bool>("otherGroup");   // the target in a group not this account's own
    QTest::addColumn<int>("newMode");       // the new file's mode afterwards
    QTest::newRow("the old file's mode") << 0640 << false << false << 0640;
    // An old file's mode wins over the folder: it stays 0644 and is not widened to 0660 because
    // the folder is shared.
    QTest::newRow("the old file's mode, in a shared folder") << 0644 << true << false << 0644;
    QTest::newRow("the old file's group") << 0664 << true << true << 0664;
    // The new file is made as 0600 in the test below, and the shared folder adds read and write
    // for the group: 0660. Others get nothing.
    QTest::newRow("no old file, a shared folder: group-writable") << -1 << true << false << 0660;
    QTest::newRow("no old file, a private folder: as made") << -1 << false << false << 0600;
}

void TstPlatform::fitReplacement()
{
    // The skip ends the test when it runs; the condition below is needed besides, since geteuid,
    // chown and fchmod would not compile on Windows.
    SKIP_ON_WINDOWS("modes and groups are POSIX's: the folder's access list decides on Windows");
#ifndef Q_OS_WIN
    QFETCH(int, targetMode);
    QFETCH(bool, sharedFolder);
    QFETCH(bool, otherGroup);
    QFETCH(int, newMode);
    if (otherGroup && ::geteuid() != 0)
        QSKIP("only root can give a file a group it is not in (tst_accounts runs two accounts)");
    QTemporaryDir dir;
    const QString folder = folderIn(dir);
    const QFileDevice::Permissions owner =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions group =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
    // Set outright rather than left to the umask, which differs between accounts and would decide
    // whether the folder counts as shared.
    QVERIFY(QFile::setPermissions(folder, sharedFolder ? owner | group : owner));
    QCOMPARE(platform::sharedWithGroup(folder), sharedFolder);
    const QString target = folder + QStringLiteral("/fpigeons6");
    // 4242 need not be a group known to the system, as chown takes any number from root. Without
    // another group this is the account's own, which the final check expects also where there is
    // no old file.
    const gid_t gid = otherGroup ? 4242 : ::getegid();
    if (targetMode >= 0) {
        QVERIFY(writeAll(target, "old"));
        // A uid of -1 leaves the owner as it is and changes the group alone.
        QCOMPARE(::chown(QFile::encodeName(target).constData(), uid_t(-1), gid), 0);
        // After the chown, as a change of group may clear special mode bits, and by chmod because
        // the umask narrowed the mode when the file was created.
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), mode_t(targetMode)), 0);
    }
    QFile made(folder + QStringLiteral("/.fpigeons6-nouveau"));
    QVERIFY(made.open(QIODevice::WriteOnly));
    // The known start for every row: private to its owner, so any wider right found afterwards was
    // given by fitReplacement. The file stays open, as its handle is used again below.
    QCOMPARE(::fchmod(made.handle(), 0600), 0);
    int code = -1;
    QVERIFY2(platform::fitReplacement(target, made, &code), qPrintable(categoryfile::describeErrno(code)));
    QCOMPARE(code, 0);
    struct stat st;
    QCOMPARE(::fstat(made.handle(), &st), 0);
    // st_mode also holds the kind of file; the mask 07777 leaves the permission bits, so 0100640
    // compares as 0640.
    QCOMPARE(int(st.st_mode & 07777), newMode);
    QCOMPARE(st.st_gid, gid);
#endif
}

void TstPlatform::universalPathLeavesOthersAlone_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("driveLetter"); // possibly mapped to a share on Windows
    QTest::newRow("a folder of the one tree") << QString::fromUtf8("/mnt/club/Année 2026/fpigeons6") << false;
    QTest::newRow("a share in UNC form") << QStringLiteral("//SERVEUR/club/MERVANDES/2026/fpigeons6") << false;
    QTest::newRow("a relative path") << QStringLiteral("2026/fpigeons6") << false;
    QTest::newRow("empty") << QString() << false;
    // The shortest path with a drive: no slash follows the colon, so code that looks further must
    // not read past the end.
    QTest::newRow("a name starting with a letter and a colon") << QStringLiteral("Z:") << true;
    QTest::newRow("a drive letter") << QStringLiteral("Z:/MERVANDES/2026/fpigeons6") << true;
}

// The path unchanged where no drive letter leads to a share: everywhere on
// Linux, and on Windows any path without a drive letter.
void TstPlatform::universalPathLeavesOthersAlone()
{
    QFETCH(QString, path);
    QFETCH(bool, driveLetter);
#ifdef Q_OS_WIN
    // The answer would depend on the drives of the machine running the test, so no fixed result
    // can be expected.
    if (driveLetter)
        QSKIP("a drive letter may be mapped to a share here");
#else
    Q_UNUSED(driveLetter);
#endif
    QCOMPARE(platform::universalPath(path), path);
}

// Gives the tests a QCoreApplication without needing a display; applicationFilePath, used to start
// this program again, depends on it.
QTEST_GUILESS_MAIN(TstPlatform)
#include "tst_platform.moc"
