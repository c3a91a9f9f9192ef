#include "core/platform/process.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QList>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace platform {

qint64 currentProcessId()
{
    return QCoreApplication::applicationPid();
}

bool sameBoot(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    // Two readings of a start moment differ by the clock's corrections.
    const QDateTime first = QDateTime::fromString(a, Qt::ISODate);
    const QDateTime second = QDateTime::fromString(b, Qt::ISODate);
    return first.isValid() && second.isValid() && qAbs(first.secsTo(second)) <= 60;
}

#ifdef Q_OS_WIN

QString processSystem()
{
    return QStringLiteral("windows");
}

qint64 processStartTime(qint64 pid)
{
    if (pid <= 0 || pid > qint64(MAXDWORD))
        return 0;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return 0;
    FILETIME created, exited, kernel, user;
    qint64 start = 0;
    if (GetProcessTimes(process, &created, &exited, &kernel, &user))
        start = qint64((quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime);
    CloseHandle(process);
    return start;
}

ProcessState processState(qint64 pid)
{
    if (pid <= 0 || pid > qint64(MAXDWORD))
        return ProcessState::Gone;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process) {
        // No process with that id; any other refusal (another user's
        // process) says that one is there.
        return GetLastError() == ERROR_INVALID_PARAMETER ? ProcessState::Gone : ProcessState::Running;
    }
    // A handle held open by someone keeps an ended process's id: an ended
    // process is signalled (its exit code may be anything, even the one
    // that reads as still active).
    ProcessState state = ProcessState::Unknown;
    switch (WaitForSingleObject(process, 0)) {
    case WAIT_OBJECT_0:
        state = ProcessState::Gone;
        break;
    case WAIT_TIMEOUT:
        state = ProcessState::Running;
        break;
    default:
        break;
    }
    CloseHandle(process);
    return state;
}

QString bootIdentity()
{
    const qint64 sinceStart = qint64(GetTickCount64());
    const QDateTime started = QDateTime::currentDateTimeUtc().addMSecs(-sinceStart);
    return started.toString(Qt::ISODate);
}

QString currentUserName()
{
    wchar_t name[256 + 1];
    DWORD size = DWORD(std::size(name));
    if (GetUserNameW(name, &size) && size > 1)
        return QString::fromWCharArray(name, int(size - 1));
    return qEnvironmentVariable("USERNAME");
}

#else

QString processSystem()
{
    return QStringLiteral("linux");
}

qint64 processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name (field 2) is in parentheses and may hold spaces.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // The fields after the name start at field 3.
    return fields.size() > 19 ? fields[19].toLongLong() : 0;
}

ProcessState processState(qint64 pid)
{
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return ProcessState::Gone;
    if (::kill(pid_t(pid), 0) == 0)
        return ProcessState::Running;
    // EPERM: there, but another user's.
    return errno == ESRCH ? ProcessState::Gone : errno == EPERM ? ProcessState::Running : ProcessState::Unknown;
}

QString bootIdentity()
{
    QFile id(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!id.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(id.read(128)).trimmed();
}

QString currentUserName()
{
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

#endif

} // namespace platform
