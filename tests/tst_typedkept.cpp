// What was typed survives the end of the program without "Menu": rows typed
// into a real program process, which is then killed (SIGKILL, two seconds
// after the last key) or asked to end (SIGTERM, at once), come back at the
// next opening of the category exactly as they were typed, and the category
// file is untouched until "Menu".

#include "entryfixture.h"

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
    typing.start(QStringLiteral(JOURNAL_HELPER), QStringList{"type", program.path(), "6"} + kTyped);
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
    showing.start(QStringLiteral(JOURNAL_HELPER), {"show", program.path(), "6"});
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

QTEST_GUILESS_MAIN(TstTypedKept)
#include "tst_typedkept.moc"
