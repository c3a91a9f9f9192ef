#include "core/data/categorylock.h"

#include "core/data/categoryfile.h"
#include "core/platform/groupshare.h"
#include "core/platform/hardlink.h"
#include "core/platform/lockedremoval.h"
#include "core/platform/process.h"
#include "core/text/textutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <mutex>
#include <set>

namespace {

const QByteArray kFirstLine = "MERVANDES verrou";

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
        // Windows sets no errno: a name that is there is a lock that is.
        *code = errno ? errno : QFileInfo::exists(path) ? EEXIST : EACCES;
        return false;
    }
    // In a folder the accounts of a group share, any of them may take a
    // stale lock over.
    if (platform::sharedWithGroup(QFileInfo(path).absolutePath()) && !platform::shareWithGroup(file, code)) {
        file.close();
        file.remove();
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

// The lock files the objects of this process hold now (their absolute
// names). A lock file that names this very process but is none of them is
// one it left behind: its object let go of it while the file could not be
// reached (its year folder renamed or unplugged), and the folder came back.
struct HeldHere {
    std::mutex mutex;
    std::multiset<QString> paths;
};

HeldHere &heldHere()
{
    static HeldHere held;
    return held;
}

QString heldKey(const QString &lockPath)
{
    const QFileInfo info(lockPath);
    const QString folder = info.absoluteDir().canonicalPath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

void markHeld(const QString &lockPath)
{
    HeldHere &held = heldHere();
    const std::lock_guard<std::mutex> guard(held.mutex);
    held.paths.insert(heldKey(lockPath));
}

void unmarkHeld(const QString &key)
{
    HeldHere &held = heldHere();
    const std::lock_guard<std::mutex> guard(held.mutex);
    const auto it = held.paths.find(key);
    if (it != held.paths.end())
        held.paths.erase(it);
}

bool isHeldHere(const QString &lockPath)
{
    HeldHere &held = heldHere();
    const std::lock_guard<std::mutex> guard(held.mutex);
    return held.paths.count(heldKey(lockPath)) > 0;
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
    Created result = Created::Failed;
    if (platform::makeHardLink(temporary, lockPath, code)) {
        result = Created::Yes;
    } else if (*code == EEXIST) {
        result = Created::Taken;
    } else if (platform::hardLinkCount(temporary) == 2) {
        // Some network file systems report a link that was made as failed.
        result = Created::Yes;
    } else if (categoryfile::linksUnsupported(*code)) {
        // No hard links here: exclusive creation, written right after.
        QFile::remove(temporary);
        if (writeNew(lockPath, content, code))
            return Created::Yes;
        return *code == EEXIST ? Created::Taken : Created::Failed;
    }
    QFile::remove(temporary);
    return result;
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
    h.user = platform::currentUserName();
    h.machine = QSysInfo::machineHostName();
    h.machineId = machineId();
    h.bootId = platform::bootIdentity();
    const QDateTime now = QDateTime::currentDateTime();
    h.since = now.toOffsetFromUtc(now.offsetFromUtc());
    h.since.setTime(QTime(h.since.time().hour(), h.since.time().minute(), h.since.time().second()));
    h.system = platform::processSystem();
    h.pid = platform::currentProcessId();
    h.processStart = platform::processStartTime(h.pid);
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
    if (!holder.bootId.isEmpty())
        line("id-demarrage", holder.bootId);
    // Always with its offset, "+00:00" included, so a person reads local time.
    const int offset = holder.since.offsetFromUtc();
    line("depuis", holder.since.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                       + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       + QTime(0, 0).addSecs(qAbs(offset)).toString(QStringLiteral("HH:mm")));
    line("processus", QString::number(holder.pid));
    line("debut-processus", QString::number(holder.processStart));
    if (!holder.system.isEmpty())
        line("systeme", holder.system);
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
        else if (key == "id-demarrage")
            h.bootId = value;
        else if (key == "depuis")
            h.since = QDateTime::fromString(value, Qt::ISODate);
        else if (key == "processus")
            h.pid = value.toLongLong(&hasPid);
        else if (key == "debut-processus")
            h.processStart = value.toLongLong();
        else if (key == "systeme")
            h.system = value;
    }
    // Lock files without the line come from the Linux program.
    if (h.system.isEmpty())
        h.system = QStringLiteral("linux");
    h.known = hasPid && h.pid > 0 && !h.machine.isEmpty();
    return h;
}

CategoryLock::Here CategoryLock::here()
{
    return Here{QSysInfo::machineHostName(), machineId(), platform::bootIdentity(), platform::processSystem()};
}

CategoryLock::Judgement CategoryLock::judge(const Holder &holder, const Here &here, platform::ProcessState state,
                                            qint64 startNow)
{
    if (holder.machine.compare(here.machine, Qt::CaseInsensitive) != 0)
        return Judgement::Elsewhere;
    // Two computers of one name: their ids tell them apart when both have one.
    if (!holder.machineId.isEmpty() && !here.machineId.isEmpty() && holder.machineId != here.machineId)
        return Judgement::Elsewhere;
    // Without both ids, a computer of the same name cannot be told from
    // this one; a Linux and a Windows system of one computer (two systems
    // started in turn, or Wine) number their processes each its own way; a
    // lock of another boot is this computer's before it restarted, or a copy
    // of its disk started elsewhere.
    if (!holder.known || holder.pid <= 0 || holder.machineId.isEmpty() || here.machineId.isEmpty()
        || holder.system != here.system
        || (!holder.bootId.isEmpty() && !here.bootId.isEmpty() && !platform::sameBoot(holder.bootId, here.bootId)))
        return Judgement::Uncertain;
    switch (state) {
    case platform::ProcessState::Gone:
        return Judgement::Ended;
    case platform::ProcessState::Running:
        // The same process only if it started when the lock says.
        return holder.processStart != 0 && startNow != 0 && startNow != holder.processStart ? Judgement::Ended
                                                                                               : Judgement::Running;
    case platform::ProcessState::Unknown:
        break;
    }
    return Judgement::Uncertain;
}

CategoryLock::Judgement CategoryLock::judge(const Holder &holder)
{
    const Here now = here();
    // The process is looked at only where its id means something here.
    if (!holder.known || holder.pid <= 0 || holder.system != now.system)
        return judge(holder, now, platform::ProcessState::Unknown, 0);
    return judge(holder, now, platform::processState(holder.pid), platform::processStartTime(holder.pid));
}

bool CategoryLock::isThisProcess(const Holder &holder)
{
    const Here now = here();
    return holder.known && holder.system == now.system && holder.pid == platform::currentProcessId()
        && holder.processStart == platform::processStartTime(holder.pid)
        && holder.machine.compare(now.machine, Qt::CaseInsensitive) == 0 && holder.machineId == now.machineId
        && holder.bootId == now.bootId && holder.user == platform::currentUserName();
}

bool CategoryLock::isStale(const Holder &holder)
{
    return holder.known && judge(holder) == Judgement::Ended;
}

bool CategoryLock::tryLock(const QString &categoryPath)
{
    unlock();
    m_holder = Holder();
    m_error.clear();
    m_notCreated = false;
    m_notCreatedCause.clear();
    const QString lockPath = lockFilePath(categoryPath);
    const QByteArray content = format(self());
    for (int attempt = 0; attempt < 5; ++attempt) {
        int code = 0;
        switch (createLock(lockPath, content, &code)) {
        case Created::Yes:
            m_lockPath = lockPath;
            m_content = content;
            m_heldKey = heldKey(lockPath);
            markHeld(lockPath);
            return true;
        case Created::Failed:
            m_notCreated = true;
            m_notCreatedCause = categoryfile::describeErrno(code);
            m_error = QStringLiteral("La catégorie ne peut pas être réservée pour vous : le fichier\n%1\n"
                                     "n'a pas pu être créé (%2).")
                          .arg(QDir::toNativeSeparators(lockPath), m_notCreatedCause);
            return false;
        case Created::Taken:
            break;
        }
        bool found = false;
        const QByteArray there = readAll(lockPath, &found);
        if (!found)
            continue; // removed in between: try again
        const Holder holder = parse(there);
        if (holder.known && ((isThisProcess(holder) && !isHeldHere(lockPath)) || isStale(holder))) {
            // Only programs of this computer take a lock over: they agree
            // through a kernel lock on the stale file itself.
            platform::removeFileIfUnchanged(lockPath, there);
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
    unmarkHeld(m_heldKey);
    m_lockPath.clear();
    m_content.clear();
    m_heldKey.clear();
}

CategoryLock::Check CategoryLock::verify(Holder *now) const
{
    if (m_lockPath.isEmpty())
        return Check::NotLocked;
    bool found = false;
    const QByteArray there = readAll(m_lockPath, &found);
    if (!found)
        return Check::Missing;
    if (there == m_content)
        return Check::Held;
    if (now)
        *now = parse(there);
    return Check::TakenOver;
}

CategoryLock::Check CategoryLock::restore(Holder *now)
{
    const Check check = verify(now);
    if (check != Check::Missing)
        return check;
    int code = 0;
    switch (createLock(m_lockPath, m_content, &code)) {
    case Created::Yes:
        return Check::Held;
    case Created::Taken:
        // Someone was quicker: theirs now.
        return verify(now);
    case Created::Failed:
        break;
    }
    return Check::Missing;
}

QString CategoryLock::describeHolder(const Holder &holder)
{
    QString text = QStringLiteral("%1 sur l'ordinateur %2").arg(holder.user, holder.machine);
    if (holder.since.isValid())
        text += QStringLiteral(" depuis le ") + frenchDateTime(holder.since);
    return text;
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
    QString text = QStringLiteral("La catégorie est déjà ouverte par ") + describeHolder(holder)
                 + QStringLiteral(".\n\n") + wait;
    switch (judge(holder)) {
    case Judgement::Elsewhere:
        text += QStringLiteral("\n\nSi cet ordinateur est éteint, le fichier\n%1\npeut être supprimé.").arg(lockPath);
        break;
    case Judgement::Uncertain:
        text += QStringLiteral("\n\nCe programme ne peut pas s'assurer qu'elle a été refermée : elle a peut-être "
                               "été ouverte sur un autre ordinateur du même nom, ou avant un redémarrage de "
                               "celui-ci, ou sous un autre système. Si elle n'est plus ouverte nulle part, "
                               "le fichier\n%1\npeut être supprimé.")
                    .arg(lockPath);
        break;
    case Judgement::Ended:
    case Judgement::Running:
        break;
    }
    return text;
}
