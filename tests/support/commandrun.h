#pragma once

// The program's command line run as a real process: a copy of the program
// built, in a temporary folder as in an installed one, started without a
// display.

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

// Copies the program built (built: its path) to program, runnable by its
// owner.
inline void copyProgram(const QString &built, const QString &program)
{
    QVERIFY(QFile::copy(built, program));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// What a run said: its exit code (-1 when it did not end by itself in the
// time given), the lines of its standard output and its standard error (or,
// when it did not end by itself, why).
struct CommandRun {
    int code = -1;
    QStringList out; // lines of standard output
    QString err;
};

// Runs program with args, without a display, in the C.UTF-8 locale; the
// person's data folder is dataHome and, when given, the cache folder
// cacheHome. A run still going after timeoutMs is killed.
inline CommandRun runCommand(const QString &program, const QStringList &args, const QString &dataHome,
                             const QString &cacheHome = QString(), int timeoutMs = 60000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    if (!cacheHome.isEmpty())
        env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    p.setProcessEnvironment(env);
    p.start(program, args);
    CommandRun r;
    if (!p.waitForFinished(timeoutMs)) {
        r.err = p.state() == QProcess::NotRunning ? p.errorString()
                                                  : QStringLiteral("still running after %1 s").arg(timeoutMs / 1000);
        p.kill();
        p.waitForFinished();
        return r;
    }
    if (p.exitStatus() != QProcess::NormalExit) {
        r.err = QStringLiteral("ended by a signal: ") + QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
