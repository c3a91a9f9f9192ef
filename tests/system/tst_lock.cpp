// One holder per category file, with real second processes (lock_helper):
// a category held by another program is refused and its holder named; the
// lock of a killed program is taken over; a lock of another computer never
// is; an unreadable lock counts as held; of two takers of a dead program's
// lock only one wins.

#include "core/data/categorylock.h"
#include "filebytes.h"
#include "lockhelper.h"
#include "testpath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

qint64 myPid()
{
    return QCoreApplication::applicationPid();
}

// The id of a process that has ended.
qint64 deadPid()
{
    QProcess p;
    p.start(testPath(LOCK_HELPER), {}); // without arguments: ends at once
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// A lock file as another program would leave it; system empty: no
// "systeme" line, as the first Linux versions wrote; bootId empty: no
// "id-demarrage" line, as versions before it wrote.
QByteArray lockText(const QString &machine, const QString &machineId, qint64 pid, qint64 processStart,
                    const QString &system = CategoryLock::self().system, const QString &bootId = QString())
{
    CategoryLock::Holder h;
    h.system = system;
    h.user = "jdupont";
    h.machine = machine;
    h.machineId = machineId;
    h.bootId = bootId;
    h.since = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)).toOffsetFromUtc(3600);
    h.pid = pid;
    h.processStart = processStart;
    return CategoryLock::format(h);
}

} // namespace

class TstLock : public QObject {
    Q_OBJECT
private slots:
    void heldByAnotherProgramThenKilled();
    void lockFileComesAndGoes();
    void lockFileFound_data();
    void lockFileFound();
    void oneOfManyTakersWins();
    void refusalNamesHolder();
    void judgement_data();
    void judgement();
    void folderNotWritable();
    void ownLockAfterFolderReturns();
};

void TstLock::heldByAnotherProgramThenKilled()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fpigeons6");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QByteArray said;
    auto helper = startLockHelper(path, &said);
    QCOMPARE(said, QByteArray("locked"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QVERIFY(QFile::exists(dir.filePath("fpigeons6.verrou")));

    CategoryLock lock;
    QVERIFY(!lock.tryLock(path));
    QVERIFY(!lock.isLocked());
    const CategoryLock::Holder &h = lock.holder();
    QVERIFY(h.known);
    QCOMPARE(h.user, CategoryLock::self().user);
    QCOMPARE(h.machine, QSysInfo::machineHostName());
    QCOMPARE(h.pid, helper->processId());
    QVERIFY2(h.since >= before && h.since <= after, qPrintable(h.since.toString(Qt::ISODate)));
    QVERIFY(h.since.offsetFromUtc() == before.offsetFromUtc());
    QVERIFY2(lock.errorText().contains(h.user) && lock.errorText().contains(h.machine)
                 && lock.errorText().contains("depuis le "),
             qPrintable(lock.errorText()));
    // Same computer: no advice to delete the file of a running program.
    QVERIFY(!lock.errorText().contains("éteint"));

    // Killed, it leaves its lock file, which the next taker sees as stale.
    helper->kill();
    QVERIFY(helper->waitForFinished());
    QVERIFY(QFile::exists(dir.filePath("fpigeons6.verrou")));
    QVERIFY2(lock.tryLock(path), qPrintable(lock.errorText()));
    QCOMPARE(CategoryLock::parse(readAll(dir.filePath("fpigeons6.verrou"))).pid, qint64(myPid()));

    // And the other way round: held here, refused to a second program.
    auto second = startLockHelper(path, &said);
    QVERIFY2(said.startsWith("refused La catégorie est déjà ouverte par"), said.constData());
    // It may have ended while its answer was read.
    QVERIFY(second->state() == QProcess::NotRunning || second->waitForFinished());
    QCOMPARE(second->exitCode(), 1);
}

void TstLock::lockFileComesAndGoes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fpigeons6");
    const QString lockPath = dir.filePath("fpigeons6.verrou");
    {
        CategoryLock first;
        QVERIFY(first.tryLock(path));
        const CategoryLock::Holder h = CategoryLock::parse(readAll(lockPath));
        QVERIFY(h.known);
        QCOMPARE(h.pid, qint64(myPid()));
        QCOMPARE(h.machine, QSysInfo::machineHostName());
        // Two windows of one program: the second is refused as well.
        CategoryLock second;
        QVERIFY(!second.tryLock(path));
        QCOMPARE(second.holder().pid, qint64(myPid()));
        first.unlock();
        QVERIFY(!QFile::exists(lockPath));
        QVERIFY(second.tryLock(path));
    } // the destructor unlocks
    QVERIFY(!QFile::exists(lockPath));
    // Nothing else is left in the folder (no temporary names).
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void TstLock::lockFileFound_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("takenOver");
    QTest::addColumn<QString>("says"); // in the refusal

    const QString here = QSysInfo::machineHostName();
    const QString id = QString::fromLatin1(QSysInfo::machineUniqueId());
    const qint64 me = myPid();
    const qint64 myStart = CategoryLock::self().processStart;

    QTest::newRow("ended program of this computer") << lockText(here, id, deadPid(), 123) << true << "";
    if (CategoryLock::self().system == "linux") {
        QTest::newRow("ended program of an earlier version, without its system")
            << lockText(here, id, deadPid(), 123, QString()) << true << "";
    }
    QTest::newRow("its id reused by a later program")
        << lockText(here, id, me, myStart + 1) << true << "";
    QTest::newRow("running program of this computer")
        << lockText(here, id, me, myStart) << false << "par jdupont sur l'ordinateur " + here;
    QTest::newRow("other computer, however old")
        << lockText("PC-CLUB", "", deadPid(), 123) << false << "Si cet ordinateur est éteint, le fichier";
    QTest::newRow("other computer of the same name")
        << lockText(here, "0123456789abcdef", deadPid(), 123) << false << "Si cet ordinateur est éteint";
    // Process ids and start times of the other system of this computer
    // (Linux and Windows in turn, or Wine) mean nothing here.
    const QString other = CategoryLock::self().system == "linux" ? "windows" : "linux";
    QTest::newRow("ended program of this computer's other system")
        << lockText(here, id, deadPid(), 123, other) << false << "par jdupont sur l'ordinateur " + here;
    // The boot identity: this run of the system, another one, none.
    const QString boot = CategoryLock::self().bootId;
    const QString system = CategoryLock::self().system;
    if (!boot.isEmpty()) {
        QTest::newRow("ended program of this computer since this start")
            << lockText(here, id, deadPid(), 123, system, boot) << true << "";
        QTest::newRow("ended program of this computer before a restart, or of a copy of it")
            << lockText(here, id, deadPid(), 123, system, "2001-02-03T04:05:06Z") << false
            << "avant un redémarrage de celui-ci";
    }
    // An empty id does not make a computer of the same name this one.
    QTest::newRow("same name, no machine id in the lock")
        << lockText(here, "", deadPid(), 123) << false << "un autre ordinateur du même nom, ou avant";
    QTest::newRow("garbled") << QByteArray("\xff\xfe\x00 verrou?", 12) << false << "un autre utilisateur";
    QTest::newRow("empty") << QByteArray() << false << "un autre utilisateur";
    QTest::newRow("no process id")
        << QByteArray("MERVANDES verrou\nutilisateur=jdupont\nordinateur=" + here.toUtf8() + "\n") << false
        << "un autre utilisateur";
}

void TstLock::lockFileFound()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, takenOver);
    QFETCH(QString, says);
    QTemporaryDir dir;
    const QString path = dir.filePath("fpigeons6");
    const QString lockPath = dir.filePath("fpigeons6.verrou");
    QVERIFY(writeAll(lockPath, content));

    CategoryLock lock;
    QCOMPARE(lock.tryLock(path), takenOver);
    if (takenOver) {
        QCOMPARE(CategoryLock::parse(readAll(lockPath)).pid, qint64(myPid()));
        lock.unlock();
        QVERIFY(!QFile::exists(lockPath));
    } else {
        QVERIFY2(lock.errorText().contains(says), qPrintable(lock.errorText()));
        QCOMPARE(readAll(lockPath), content); // left as it was
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             takenOver ? QStringList() : QStringList{"fpigeons6.verrou"});
}

void TstLock::oneOfManyTakersWins()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fpigeons6");
    for (int round = 0; round < 20; ++round) {
        QVERIFY(writeAll(path + ".verrou", lockText(QSysInfo::machineHostName(),
                                                      QString::fromLatin1(QSysInfo::machineUniqueId()),
                                                      deadPid(), 123)));
        // All try at the same moment, once started.
        const QString at = QString::number(QDateTime::currentMSecsSinceEpoch() + 300);
        std::vector<std::unique_ptr<QProcess>> takers;
        for (int i = 0; i < 4; ++i)
            takers.push_back(startLockHelper(path, nullptr, {"--at", at}));
        int locked = 0, refused = 0;
        for (auto &p : takers) {
            while (!p->canReadLine() && p->waitForReadyRead(10000)) {
            }
            const QByteArray said = p->readLine();
            locked += said.startsWith("locked");
            refused += said.startsWith("refused");
        }
        QCOMPARE(locked, 1);
        QCOMPARE(refused, 3);
        for (auto &p : takers) {
            p->kill();
            p->waitForFinished();
        }
    }
}

void TstLock::refusalNamesHolder()
{
    CategoryLock::Holder h;
    h.user = "jdupont";
    h.machine = "PC-CLUB";
    h.since = QDateTime(QDate(2026, 12, 15), QTime(14, 3, 22));
    h.pid = 42;
    h.known = true;
    const QString path = "/annees/2026/fpigeons6";
    QCOMPARE(CategoryLock::refusalText(h, path),
             QStringLiteral("La catégorie est déjà ouverte par jdupont sur l'ordinateur PC-CLUB depuis le "
                            "15 décembre 2026 à 14:03.\n\n"
                            "Attendez qu'elle soit refermée (bouton « Menu » de sa fenêtre de saisie), "
                            "puis ouvrez-la de nouveau.\n\n"
                            "Si cet ordinateur est éteint, le fichier\n%1\n"
                            "peut être supprimé.")
                 .arg(QDir::toNativeSeparators(QFileInfo(path + ".verrou").absoluteFilePath())));
}

// The rules alone, over what this computer sees: host name, machine ids,
// boot identities, system and the holder's process.
void TstLock::judgement_data()
{
    using J = CategoryLock::Judgement;
    using P = platform::ProcessState;
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("machineId");
    QTest::addColumn<QString>("hereId");
    QTest::addColumn<QString>("bootId");
    QTest::addColumn<QString>("hereBoot");
    QTest::addColumn<QString>("system");
    QTest::addColumn<int>("state");
    QTest::addColumn<qint64>("startNow"); // the lock says 500
    QTest::addColumn<int>("judged");

    const QString id = "3d1219c7c4c5404aaa1f6d2a48adfda4";
    const QString boot = "c9b4c3e8-6a18-42a5-b297-603f5c256f21";
    const auto row = [&](const char *name, const QString &machine, const QString &machineId, const QString &hereId,
                         const QString &bootId, const QString &hereBoot, const QString &system, P state,
                         qint64 startNow, J judged) {
        QTest::newRow(name) << machine << machineId << hereId << bootId << hereBoot << system << int(state)
                            << startNow << int(judged);
    };
    row("this computer, this boot, ended", "PC-CLUB", id, id, boot, boot, "linux", P::Gone, 0, J::Ended);
    row("host name in another case", "pc-club", id, id, boot, boot, "linux", P::Gone, 0, J::Ended);
    row("this computer, still running", "PC-CLUB", id, id, boot, boot, "linux", P::Running, 500, J::Running);
    row("its id now another process's", "PC-CLUB", id, id, boot, boot, "linux", P::Running, 900, J::Ended);
    row("running, start unknown here", "PC-CLUB", id, id, boot, boot, "linux", P::Running, 0, J::Running);
    row("process state unknown", "PC-CLUB", id, id, boot, boot, "linux", P::Unknown, 0, J::Uncertain);
    row("no machine id in the lock", "PC-CLUB", "", id, boot, boot, "linux", P::Gone, 0, J::Uncertain);
    row("no machine id here", "PC-CLUB", id, "", boot, boot, "linux", P::Gone, 0, J::Uncertain);
    row("no machine id at all", "PC-CLUB", "", "", boot, boot, "linux", P::Gone, 0, J::Uncertain);
    row("same name, another machine id", "PC-CLUB", "0123456789abcdef", id, boot, boot, "linux", P::Gone, 0,
        J::Elsewhere);
    row("another name, same machine id", "PC-2", id, id, boot, boot, "linux", P::Gone, 0, J::Elsewhere);
    row("another name, no ids", "PC-2", "", "", "", "", "linux", P::Gone, 0, J::Elsewhere);
    row("cloned computer or another boot", "PC-CLUB", id, id, "0b5e0000-aaaa-4bbb-8ccc-123456789abc", boot, "linux",
        P::Gone, 0, J::Uncertain);
    row("cloned computer, its program running there", "PC-CLUB", id, id, "0b5e0000-aaaa-4bbb-8ccc-123456789abc",
        boot, "linux", P::Running, 500, J::Uncertain);
    row("lock of an older version, no boot id", "PC-CLUB", id, id, "", boot, "linux", P::Gone, 0, J::Ended);
    row("no boot id here", "PC-CLUB", id, id, boot, "", "linux", P::Gone, 0, J::Ended);
    row("the other system of this computer", "PC-CLUB", id, id, boot, boot, "windows", P::Gone, 0,
        J::Uncertain);
    row("Windows start moments 40 s apart", "PC-CLUB", id, id, "2026-12-15T08:03:12Z", "2026-12-15T08:03:52Z",
        "linux", P::Gone, 0, J::Ended);
    row("Windows start moments 5 min apart", "PC-CLUB", id, id, "2026-12-15T08:03:12Z", "2026-12-15T08:08:12Z",
        "linux", P::Gone, 0, J::Uncertain);
}

void TstLock::judgement()
{
    QFETCH(QString, machine);
    QFETCH(QString, machineId);
    QFETCH(QString, hereId);
    QFETCH(QString, bootId);
    QFETCH(QString, hereBoot);
    QFETCH(QString, system);
    QFETCH(int, state);
    QFETCH(qint64, startNow);
    QFETCH(int, judged);
    CategoryLock::Holder h;
    h.user = "jdupont";
    h.machine = machine;
    h.machineId = machineId;
    h.bootId = bootId;
    h.system = system;
    h.pid = 42;
    h.processStart = 500;
    h.known = true;
    const CategoryLock::Here here{"PC-CLUB", hereId, hereBoot, "linux"};
    QCOMPARE(int(CategoryLock::judge(h, here, platform::ProcessState(state), startNow)), judged);
    // Read back from its lock file, it is judged the same.
    const CategoryLock::Holder back = CategoryLock::parse(CategoryLock::format(h));
    QCOMPARE(back.bootId, bootId);
    QCOMPARE(int(CategoryLock::judge(back, here, platform::ProcessState(state), startNow)), judged);
}

void TstLock::folderNotWritable()
{
    QTemporaryDir dir;
    // A file where the year folder should be: nothing can be created in it.
    QVERIFY(writeAll(dir.filePath("2026"), "a file"));
    CategoryLock lock;
    QVERIFY(!lock.tryLock(dir.filePath("2026/fpigeons6")));
    QVERIFY(!lock.holder().known);
    QVERIFY2(lock.errorText().contains("n'a pas pu être créé"), qPrintable(lock.errorText()));
}

// The year folder renamed while a category is held, the category left (its
// lock file out of reach), the folder moved back: the lock file left there
// names this very process, and it opens the category again. Held by one
// of its objects, it stays refused to another.
void TstLock::ownLockAfterFolderReturns()
{
    QTemporaryDir dir;
    const QString year = dir.filePath("2026");
    const QString moved = dir.filePath("2026-renamed");
    QVERIFY(QDir().mkdir(year));
    const QString path = QDir(year).filePath("fpigeons6");
    {
        CategoryLock held;
        QVERIFY(held.tryLock(path));
        CategoryLock second;
        QVERIFY(!second.tryLock(path)); // one holder, in this process too
        QVERIFY(QDir().rename(year, moved));
        held.unlock();
        QVERIFY(QFile::exists(QDir(moved).filePath("fpigeons6.verrou"))); // left behind
        QVERIFY(QDir().rename(moved, year));
    }
    CategoryLock again;
    QVERIFY2(again.tryLock(path), qPrintable(again.errorText()));
    QCOMPARE(CategoryLock::parse(readAll(CategoryLock::lockFilePath(path))).pid, qint64(myPid()));
    again.unlock();
    QVERIFY(!QFile::exists(CategoryLock::lockFilePath(path)));
}

QTEST_GUILESS_MAIN(TstLock)
#include "tst_lock.moc"
