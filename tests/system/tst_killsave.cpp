// A save killed half-way. A child process (killsave_helper) loads a large
// category into the entry window and stores it with "Menu"; it is killed with
// SIGKILL at many moments spread over the save. Each time the category file
// must hold exactly the old content or exactly the complete new content;
// nothing else may stay behind but, after a kill between the last two steps,
// a whole copy of the new content under a temporary name, which the next
// save does not trip over. The copy of the old content kept in "sauvegardes"
// is whole too, and a save killed half-way keeps at most one.

#include "filebytes.h"
#include "testpath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// What the child reported before it ended, in microseconds since "go"; -1
// when it did not get there.
struct Run {
    long long store = -1;
    long long stored = -1;
    long long done = -1;
    bool killed = false;
    int exitCode = -1;
};

long long nowMicro()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Starts the helper on a folder; when killAfter >= 0, kills it that many
// microseconds after it said `anchor` ("go" or "store").
bool runHelper(const QString &folder, const QByteArray &anchor, long long killAfter, Run *run,
               QString *error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *error = "pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    const QByteArray helper = QFile::encodeName(testPath(KILLSAVE_HELPER));
    const QByteArray dir = QFile::encodeName(folder);
    char *argv[] = {const_cast<char *>(helper.constData()), const_cast<char *>(dir.constData()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, helper.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        *error = QString("posix_spawn: %1").arg(strerror(rc));
        return false;
    }

    QByteArray out;
    auto readSome = [&]() {
        char buf[256];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0)
            out.append(buf, n);
        return n;
    };
    // Wait for the anchor line, then for the chosen moment.
    auto said = [&out](const QByteArray &what) {
        const QList<QByteArray> lines = out.split('\n');
        return std::any_of(lines.begin(), lines.end() - 1,
                           [&](const QByteArray &l) { return l.startsWith(what + ' '); });
    };
    while (!said(anchor) && readSome() > 0) {
    }
    if (said(anchor) && killAfter >= 0) {
        const long long due = nowMicro() + killAfter;
        timespec ts{static_cast<time_t>(due / 1000000), static_cast<long>(due % 1000000) * 1000};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        }
        ::kill(pid, SIGKILL);
    }
    while (readSome() > 0) {
    }
    ::close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run->killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2)
            continue;
        const long long t = parts[1].toLongLong();
        if (parts[0] == "store")
            run->store = t;
        else if (parts[0] == "stored")
            run->stored = t;
        else if (parts[0] == "done")
            run->done = t;
    }
    if (!out.startsWith("go")) {
        *error = QString("the helper did not start its save (exit %1): %2")
                     .arg(run->exitCode)
                     .arg(QString::fromLocal8Bit(out));
        return false;
    }
    return true;
}

// A category of `count` records with their points in no order, so that the
// save (which sorts them by points) writes a different file.
QByteArray makeCategory(int count)
{
    std::mt19937 random(20260101);
    QByteArray file(qsizetype(count) * 80, ' ');
    for (int i = 0; i < count; ++i) {
        char *r = file.data() + qsizetype(i) * 80;
        const QByteArray numero = QByteArray::number(i + 1);
        const QByteArray nom = "NOM " + QByteArray::number(random() % 100000);
        std::memcpy(r, numero.constData(), size_t(numero.size()));
        std::memcpy(r + 10, nom.constData(), size_t(nom.size()));
        std::memcpy(r + 38, "LIEU", 4);
        qToLittleEndian<qint16>(qint16(i % 90), r + 58);
        std::memcpy(r + 60, "P", 1);
        const double points = double(random() % 2000000) / 8;
        quint64 bits;
        std::memcpy(&bits, &points, sizeof bits);
        qToLittleEndian<quint64>(bits, r + 72);
    }
    return file;
}

// The file made anew with the bytes (not written over in place).
bool writeAnew(const QString &path, const QByteArray &bytes)
{
    QFile::remove(path);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

} // namespace

class TstKillSave : public QObject {
    Q_OBJECT
private slots:
    void killedSaveLeavesOldOrNewFile();
};

void TstKillSave::killedSaveLeavesOldOrNewFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("fpigeons0");
    const QByteArray old = makeCategory(200000); // 16 MB
    QVERIFY(writeAnew(path, old));

    // One save to its end: the new content and how long the save takes.
    Run full;
    QString error;
    QVERIFY2(runHelper(dir.path(), "go", -1, &full, &error), qPrintable(error));
    QCOMPARE(full.exitCode, 0);
    QVERIFY(full.store >= 0 && full.stored >= full.store && full.done >= full.stored);
    const QByteArray fresh = contentsOf(path);
    QCOMPARE(fresh.size(), old.size());
    QVERIFY(fresh != old);
    const QString backups = dir.filePath("sauvegardes");
    const auto backupNames = [&backups]() {
        return QDir(backups).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    QCOMPARE(backupNames().size(), 1);
    QVERIFY(contentsOf(QDir(backups).filePath(backupNames()[0])) == old);
    QStringList backupsSeen = backupNames();
    qInfo("one whole save: %.1f ms (store %.1f ms to %.1f ms)", full.done / 1000.0,
          full.store / 1000.0, full.stored / 1000.0);

    // Kill moments: 40 spread over the whole save, from "Menu" on, and 40
    // over the store alone, where the file is written; each range runs a
    // little past its end.
    struct Moment {
        QByteArray anchor;
        long long after;
    };
    QList<Moment> moments;
    const int perRange = 40;
    for (int i = 0; i < perRange; ++i)
        moments.append({"go", full.done * 11 / 10 * i / (perRange - 1)});
    for (int i = 0; i < perRange; ++i)
        moments.append({"store", (full.stored - full.store) * 11 / 10 * i / (perRange - 1)});

    int trials = 0, beforeStore = 0, duringStore = 0, afterStore = 0;
    int oldContent = 0, newContent = 0, corrupted = 0, badLeftovers = 0, backupsKept = 0;
    QStringList left;
    for (const Moment &moment : moments) {
        QVERIFY(writeAnew(path, old));
        Run run;
        QVERIFY2(runHelper(dir.path(), moment.anchor, moment.after, &run, &error), qPrintable(error));
        ++trials;
        const QByteArray now = contentsOf(path);
        const bool isOld = now == old;
        const bool isNew = now == fresh;
        oldContent += isOld;
        newContent += isNew;
        if (!isOld && !isNew) {
            ++corrupted;
            qWarning("trial %d (kill %lld us after \"%s\"): the file is neither the old nor the new "
                     "content (%lld bytes)", trials, moment.after, moment.anchor.constData(),
                     static_cast<long long>(now.size()));
        }
        // What the child got to tells what the file may hold.
        if (run.store < 0) {
            ++beforeStore;
            QVERIFY2(isOld, "killed before the store began, the file changed");
        } else if (run.stored < 0) {
            ++duringStore;
        } else {
            ++afterStore;
            QVERIFY2(isNew, "the store had ended, yet the file is not the new content");
        }
        // A kill between the link of the finished copy and the rename over
        // the file (a few microseconds) leaves that copy under a temporary
        // name. It is the whole new content, never read (the loading opens
        // the file by its own name), and no obstacle to later saves, which
        // pick fresh names: the later trials run beside it. The killed
        // program's lock file stays too (the next opening takes it over).
        // Anything else left behind (a partial copy) is a fault.
        const QStringList entries =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : entries) {
            if (name == "fpigeons0" || name == "sauvegardes" || name == "fpigeons0.verrou"
                || left.contains(name))
                continue;
            left << name;
            const bool whole = contentsOf(dir.filePath(name)) == fresh;
            badLeftovers += !whole;
            qWarning("trial %d (kill %lld us after \"%s\") left %s, %s", trials, moment.after,
                     moment.anchor.constData(), qPrintable(name),
                     whole ? "a whole copy of the new content" : "NOT a whole copy of the new content");
        }
        // Copies kept by this trial: at most one, the whole old content,
        // and one for certain once the file was replaced.
        QStringList made;
        for (const QString &name : backupNames()) {
            if (!backupsSeen.contains(name))
                made << name;
        }
        backupsSeen << made;
        backupsKept += int(made.size());
        QVERIFY2(made.size() <= 1, qPrintable(made.join(", ")));
        for (const QString &name : made)
            QVERIFY2(contentsOf(QDir(backups).filePath(name)) == old, qPrintable(name + " is not the old content"));
        if (isNew)
            QCOMPARE(made.size(), 1);
    }

    // Whatever the kills left, the next save goes through.
    QVERIFY(writeAnew(path, old));
    Run last;
    QVERIFY2(runHelper(dir.path(), "go", -1, &last, &error), qPrintable(error));
    QCOMPARE(last.exitCode, 0);
    QVERIFY(contentsOf(path) == fresh);

    qInfo("kill test: %d trials (%d killed before the store, %d during it, %d after it); "
          "old content %d, new content %d, corrupted %d; temporary files left %d (%d not a whole "
          "copy of the new content); copies of the old content kept %d",
          trials, beforeStore, duringStore, afterStore, oldContent, newContent, corrupted,
          int(left.size()), badLeftovers, backupsKept);
    QVERIFY(trials >= 50);
    QCOMPARE(corrupted, 0);
    QCOMPARE(badLeftovers, 0);
}

QTEST_GUILESS_MAIN(TstKillSave)
#include "tst_killsave.moc"
