// Two programs and one category, as two logins or two computers on a
// shared folder: the second is refused while the first holds it, told who
// holds it and since when; once the first is killed, the category opens.

#include "gui/entry/saisie.h"
#include "gui/grid/grid.h"
#include "scripteddialogs.h"
#include "testpath.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

class TstHolder : public QObject {
    Q_OBJECT
private slots:
    void secondProgramRefusedUntilFirstDies();
};

void TstHolder::secondProgramRefusedUntilFirstDies()
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("fpigeons0");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(160, ' '));
    f.close();

    QProcess first;
    first.start(testPath(HOLDER_HELPER), {dir.path()});
    QVERIFY(first.waitForStarted());
    // Output on standard error (Qt's warnings) may wake the wait too.
    while (!first.canReadLine() && first.waitForReadyRead(30000)) {
    }
    QVERIFY2(first.canReadLine(), first.readAllStandardError().constData());
    QCOMPARE(first.readLine().trimmed(), QByteArray("held"));

    ScriptedDialogs dialogs;
    {
        saisie second(0, QStringLiteral("CATEGORIE"), path);
        QVERIFY(!second.load());
    }
    QCOMPARE(dialogs.messages.size(), 1);
    const QString text = dialogs.messages[0].text;
    QVERIFY2(text.contains(QString::fromUtf8("déjà ouverte")), qPrintable(text));
    QVERIFY2(text.contains(QSysInfo::machineHostName()), qPrintable(text));
    QVERIFY2(text.contains(QString::fromUtf8("depuis le")), qPrintable(text));
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    if (!user.isEmpty())
        QVERIFY2(text.contains(user), qPrintable(text));

    // The first program dies without a word: its lock is taken over.
    first.kill(); // SIGKILL
    QVERIFY(first.waitForFinished());
    QVERIFY(QFile::exists(path + ".verrou"));
    saisie again(0, QStringLiteral("CATEGORIE"), path);
    QVERIFY(again.load());
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(again.current()->Rows(), 4);
}

QTEST_MAIN(TstHolder)
#include "tst_holder.moc"
