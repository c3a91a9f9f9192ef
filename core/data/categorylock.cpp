#include "core/data/categorylock.h"

#include "core/data/categoryfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const QByteArray kFirstLine = "MERVANDES verrou";

// Start time of a process in clock ticks since boot (field 22 of
// /proc/<pid>/stat); 0 where unknown.
qint64 processStartTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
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

QString userName()
{
    if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

QString machineId()
{
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

QString randomSuffix()
{
    return QString::number(QRandomGenerator::system()->generate64(), 36);
}

QByteArray readAll(const QString &path, bool *found)
{
    QFile file(path);
    *found = file.open(QIODevice::ReadOnly);
    if (!*found)
        *found = file.exists(); // there but unreadable: held
    return *found && file.isOpen() ? file.read(64 * 1024) : QByteArray();
}

bool writeNew(const QString &path, const QByteArray &content, int *code)
{
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *code = errno ? errno : EACCES;
        return false;
    }
    errno = 0;
    if (file.write(content) != content.size() || !file.flush()) {
        *code = errno ? errno : EIO;
        file.close();
        file.remove();
        return false;
    }
    return true;
}

enum class Created { Yes, Taken, Failed };

// Creates the lock file with its whole content, or finds it there.
Created createLock(const QString &lockPath, const QByteArray &content, int *code)
{
    const QFileInfo info(lockPath);
    const QString temporary =
        info.dir().filePath(QStringLiteral(".") + info.fileName() + QLatin1Char('.') + randomSuffix());
    if (!writeNew(temporary, content, code))
        return Created::Failed;
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(lockPath);
    Created result = Created::Failed;
    if (::link(from.constData(), to.constData()) == 0) {
        result = Created::Yes;
    } else if (errno == EEXIST) {
        result = Created::Taken;
    } else {
        *code = errno;
        struct stat st;
        // Some network file systems report a link that was made as failed.
        if (::stat(from.constData(), &st) == 0 && st.st_nlink == 2) {
            result = Created::Yes;
        } else if (categoryfile::linksUnsupported(*code)) {
            // No hard links here: exclusive creation, written right after.
            ::unlink(from.constData());
            if (writeNew(lockPath, content, code))
                return Created::Yes;
            return *code == EEXIST ? Created::Taken : Created::Failed;
        }
    }
    ::unlink(from.constData());
    return result;
}

// Removes the lock file judged stale, if it still is that very file with
// staleContent. Only programs of this computer take a lock over, so they
// agree through a kernel lock on the stale file itself: under it, a taker
// removes the file only while its name still leads to the file it opened
// and that file still reads as judged. A taker that came second finds the
// name gone or leading to a new lock, and leaves it alone.
void removeStale(const QString &lockPath, const QByteArray &staleContent)
{
    const QByteArray lock = QFile::encodeName(lockPath);
    const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return; // gone already: another taker was first
    if (::flock(fd, LOCK_EX) == 0) {
        struct stat opened, named;
        if (::fstat(fd, &opened) == 0 && ::stat(lock.constData(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            QByteArray now(staleContent.size() + 1, '\0');
            const ssize_t got = ::pread(fd, now.data(), size_t(now.size()), 0);
            if (got == staleContent.size() && now.left(got) == staleContent)
                ::unlink(lock.constData());
        }
    }
    // Where the file system has no such locks the dead program's lock stays:
    // the refusal tells which file to delete.
    ::close(fd);
}

// Two computers may carry the same name: their ids tell them apart.
bool sameMachine(const CategoryLock::Holder &holder)
{
    const QString id = machineId();
    return holder.machine.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0
           && (holder.machineId.isEmpty() || id.isEmpty() || holder.machineId == id);
}

} // namespace

CategoryLock::~CategoryLock()
{
    unlock();
}

QString CategoryLock::lockFilePath(const QString &categoryPath)
{
    return categoryPath + QStringLiteral(".verrou");
}

CategoryLock::Holder CategoryLock::self()
{
    Holder h;
    h.user = userName();
    h.machine = QSysInfo::machineHostName();
    h.machineId = machineId();
    const QDateTime now = QDateTime::currentDateTime();
    h.since = now.toOffsetFromUtc(now.offsetFromUtc());
    h.since.setTime(QTime(h.since.time().hour(), h.since.time().minute(), h.since.time().second()));
    h.pid = ::getpid();
    h.processStart = processStartTime(h.pid);
    h.known = true;
    return h;
}

QByteArray CategoryLock::format(const Holder &holder)
{
    QByteArray text = kFirstLine + '\n';
    const auto line = [&text](const char *key, const QString &value) {
        QString clean = value;
        clean.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        text += key + QByteArray("=") + clean.toUtf8() + '\n';
    };
    line("utilisateur", holder.user);
    line("ordinateur", holder.machine);
    line("id-ordinateur", holder.machineId);
    // Always with its offset, "+00:00" included, so a person reads local time.
    const int offset = holder.since.offsetFromUtc();
    line("depuis", holder.since.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                       + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       + QTime(0, 0).addSecs(qAbs(offset)).toString(QStringLiteral("HH:mm")));
    line("processus", QString::number(holder.pid));
    line("debut-processus", QString::number(holder.processStart));
    return text;
}

CategoryLock::Holder CategoryLock::parse(const QByteArray &text)
{
    Holder h;
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || lines[0].trimmed() != kFirstLine)
        return h;
    bool hasPid = false;
    for (const QByteArray &raw : lines.mid(1)) {
        const qsizetype eq = raw.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = raw.left(eq);
        const QString value = QString::fromUtf8(raw.mid(eq + 1)).trimmed();
        if (key == "utilisateur")
            h.user = value;
        else if (key == "ordinateur")
            h.machine = value;
        else if (key == "id-ordinateur")
            h.machineId = value;
        else if (key == "depuis")
            h.since = QDateTime::fromString(value, Qt::ISODate);
        else if (key == "processus")
            h.pid = value.toLongLong(&hasPid);
        else if (key == "debut-processus")
            h.processStart = value.toLongLong();
    }
    h.known = hasPid && h.pid > 0 && !h.machine.isEmpty();
    return h;
}

bool CategoryLock::isStale(const Holder &holder)
{
    if (!holder.known || holder.pid <= 0 || !sameMachine(holder))
        return false;
    if (::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH)
        return true;
    // Running: the same process only if it started when the lock says.
    const qint64 started = processStartTime(holder.pid);
    return holder.processStart != 0 && started != 0 && started != holder.processStart;
}

bool CategoryLock::tryLock(const QString &categoryPath)
{
    unlock();
    m_holder = Holder();
    m_error.clear();
    m_notCreated = false;
    const QString lockPath = lockFilePath(categoryPath);
    const QByteArray content = format(self());
    for (int attempt = 0; attempt < 5; ++attempt) {
        int code = 0;
        switch (createLock(lockPath, content, &code)) {
        case Created::Yes:
            m_lockPath = lockPath;
            m_content = content;
            return true;
        case Created::Failed:
            m_notCreated = true;
            m_error = QStringLiteral("La catégorie ne peut pas être réservée pour vous : le fichier\n%1\n"
                                     "n'a pas pu être créé (%2).")
                          .arg(QDir::toNativeSeparators(lockPath), categoryfile::describeErrno(code));
            return false;
        case Created::Taken:
            break;
        }
        bool found = false;
        const QByteArray there = readAll(lockPath, &found);
        if (!found)
            continue; // removed in between: try again
        const Holder holder = parse(there);
        if (holder.known && isStale(holder)) {
            removeStale(lockPath, there);
            continue;
        }
        m_holder = holder;
        m_error = refusalText(holder, categoryPath);
        return false;
    }
    // Taken and released over and over: someone is at it.
    m_error = refusalText(Holder(), categoryPath);
    return false;
}

void CategoryLock::unlock()
{
    if (m_lockPath.isEmpty())
        return;
    bool found = false;
    // Left alone if someone took it over meanwhile.
    if (readAll(m_lockPath, &found) == m_content)
        QFile::remove(m_lockPath);
    m_lockPath.clear();
    m_content.clear();
}

QString CategoryLock::refusalText(const Holder &holder, const QString &categoryPath)
{
    const QString lockPath = QDir::toNativeSeparators(QFileInfo(lockFilePath(categoryPath)).absoluteFilePath());
    const QString wait = QStringLiteral("Attendez qu'elle soit refermée (bouton « Menu » de sa fenêtre de "
                                        "saisie), puis ouvrez-la de nouveau.");
    if (!holder.known || holder.user.isEmpty()) {
        return QStringLiteral("La catégorie est déjà ouverte par un autre utilisateur.\n\n%1\n\n"
                              "Si personne ne l'a ouverte, le fichier\n%2\npeut être supprimé.")
            .arg(wait, lockPath);
    }
    QString text = QStringLiteral("La catégorie est déjà ouverte par %1 sur l'ordinateur %2")
                       .arg(holder.user, holder.machine);
    if (holder.since.isValid()) {
        const QLocale french(QLocale::French, QLocale::France);
        const QDateTime local = holder.since.toLocalTime();
        text += QStringLiteral(" depuis le %1 à %2")
                    .arg(french.toString(local.date(), QStringLiteral("d MMMM yyyy")),
                         local.time().toString(QStringLiteral("HH:mm")));
    }
    text += QStringLiteral(".\n\n") + wait;
    if (!sameMachine(holder))
        text += QStringLiteral("\n\nSi cet ordinateur est éteint, le fichier\n%1\npeut être supprimé.").arg(lockPath);
    return text;
}
