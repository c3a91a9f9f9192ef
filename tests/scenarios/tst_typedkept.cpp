// What was typed survives the end of the program without "Menu": rows typed
// into a real program process, which is then killed (SIGKILL, two seconds
// after the last key) or asked to end (SIGTERM, at once), come back at the
// next opening of the category exactly as they were typed, and the category
// file is untouched until "Menu".

#include "entryfixture.h"
#include "testpath.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Rows as typed: one with a card number, one typed name first (no card
// number yet), accents, a decimal comma, spaces kept inside.
const QStringList kTyped{
    "12", QString::fromUtf8("NOËL Benoît"), QString::fromUtf8("Liège"), "BE-12", "3", "15,5",
    "", QString::fromUtf8("DUPONT  Jean"), "Anvers", "", "", "",
};

} // namespace

class TstTypedKept : public QObject {
    Q_OBJECT
private slots:
    void typedRowsComeBack_data();
    void typedRowsComeBack();
    void otherStationsStoreKept();
};

void TstTypedKept::typedRowsComeBack_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("waitMs");
    QTest::newRow("killed two seconds after typing") << int(SIGKILL) << 2000;
    QTest::newRow("asked to end at once") << int(SIGTERM) << 0;
    QTest::newRow("its terminal gone at once") << int(SIGHUP) << 0;
}

void TstTypedKept::typedRowsComeBack()
{
    QFETCH(int, signal);
    QFETCH(int, waitMs);
    QTemporaryDir program;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", home.path());
    const QString year = QString::number(QDate::currentDate().year());
    QVERIFY(QDir(program.path()).mkdir(year));
    const QString file = QDir(program.path()).filePath(year + "/fpigeons6");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QByteArray stored = record("77", "STOCKÉ", "", "", "", "4,5");
    f.write(stored);
    f.close();

    QProcess typing;
    typing.setProcessEnvironment(env);
    typing.start(testPath(JOURNAL_HELPER), QStringList{"type", program.path(), "6"} + kTyped);
    QVERIFY(typing.waitForStarted());
    QVERIFY2(typing.waitForReadyRead(30000), typing.readAllStandardError().constData());
    QCOMPARE(typing.readLine().trimmed(), QByteArray("typed"));
    QTest::qWait(waitMs);
    ::kill(pid_t(typing.processId()), signal);
    QVERIFY(typing.waitForFinished(30000));
    if (signal != SIGKILL) {
        // Ended in good order: the lock is given back.
        QCOMPARE(typing.exitStatus(), QProcess::NormalExit);
        QCOMPARE(typing.exitCode(), 0);
        QVERIFY(!QFile::exists(file + ".verrou"));
    }
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), stored); // nothing stored without "Menu"
    f.close();

    QProcess showing;
    showing.setProcessEnvironment(env);
    showing.start(testPath(JOURNAL_HELPER), {"show", program.path(), "6"});
    QVERIFY(showing.waitForFinished(30000));
    QCOMPARE(showing.exitCode(), 0);
    const QString err = QString::fromUtf8(showing.readAllStandardError());
    QVERIFY2(err.contains(QString::fromUtf8("n'ont pas été enregistrées")), qPrintable(err));
    const QStringList rows = QString::fromUtf8(showing.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 4); // the stored entry, the two typed, one blank row
    QCOMPARE(rows[0], QString::fromUtf8("77|STOCKÉ|||0|4,5"));
    QCOMPARE(rows[1], kTyped.mid(0, 6).join('|'));
    QCOMPARE(rows[2], kTyped.mid(6, 6).join('|'));
}

// Station A types an entry and is killed; station B, on the same folder,
// corrects a points value and adds an entry, and stores. A reopens the
// category, takes its journal back (the default) and chooses "Menu": it is
// asked before B's records are replaced, and the default answer leaves the
// file byte for byte as B stored it.
void TstTypedKept::otherStationsStoreKept()
{
    QTemporaryDir program;
    QTemporaryDir homeA;
    QTemporaryDir homeB;
    const QString year = QString::number(QDate::currentDate().year());
    QVERIFY(QDir(program.path()).mkdir(year));
    const QString file = QDir(program.path()).filePath(year + "/fpigeons6");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(record("1", "MARTIN", "", "", "", "20") + record("2", "LEROY", "", "", "", "10"));
    }
    auto run = [&](const QString &home, const QStringList &args, QProcess &p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home);
        p.setProcessEnvironment(env);
        p.start(testPath(JOURNAL_HELPER), args);
        QVERIFY(p.waitForStarted());
    };

    QProcess a;
    run(homeA.path(), {"type", program.path(), "6", "3", "DUBOIS", "", "", "", "5"}, a);
    QVERIFY2(a.waitForReadyRead(30000), a.readAllStandardError().constData());
    QCOMPARE(a.readLine().trimmed(), QByteArray("typed"));
    QTest::qWait(2000); // its journal written
    ::kill(pid_t(a.processId()), SIGKILL);
    QVERIFY(a.waitForFinished(30000));

    // B: MARTIN's points 20 -> 25, and a new entry.
    QProcess bStores;
    run(homeB.path(), {"store", program.path(), "6", "4", "BERNARD", "", "", "", "15"}, bStores);
    QVERIFY(bStores.waitForFinished(30000));
    QCOMPARE(bStores.readAllStandardOutput().trimmed(), QByteArray("stored"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray theirs = f.readAll();
    QCOMPARE(theirs.size(), 3 * 80);
    // The correction, as B's secretary types it over the stored value.
    theirs = record("1", "MARTIN", "", "", "", "25") + theirs.mid(80);
    QVERIFY(f.resize(0));
    QCOMPARE(f.write(theirs), theirs.size());
    f.close();

    QProcess again;
    run(homeA.path(), {"menu", program.path(), "6"}, again);
    QVERIFY(again.waitForFinished(30000));
    const QString err = QString::fromUtf8(again.readAllStandardError());
    QCOMPARE(again.readAllStandardOutput().trimmed(), QByteArray("not stored"));
    QVERIFY2(err.contains(QString::fromUtf8("n'ont pas été enregistrées")), qPrintable(err)); // offered
    QVERIFY2(err.contains(QString::fromUtf8("a été modifié")), qPrintable(err));              // then asked
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), theirs);
}

QTEST_GUILESS_MAIN(TstTypedKept)
#include "tst_typedkept.moc"
