#pragma once

#include "core/platform/process.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Format: docs/formats.md#the-lock-file
// One holder per category file. While an entry window holds a category, a
// lock file lies beside the category file, "<file>.verrou" (e.g.
// "fpigeons6.verrou"), so that no other copy of the program, on this
// computer or on another one sharing the folder, opens it at the same time.
//
// The lock file is UTF-8 text, one "key=value" line each:
//
//   MERVANDES verrou
//   utilisateur=<user name>
//   ordinateur=<host name>
//   id-ordinateur=<machine id, tells apart two computers of the same name>
//   id-demarrage=<boot identity of the system (platform/process.h); absent where unknown>
//   depuis=<start, ISO 8601 local time with offset>
//   processus=<process id>
//   debut-processus=<start time of the process in the system's own unit; 0 where unknown>
//   systeme=<"linux" or "windows": whose process id and start time these are>
//
// The start time is field 22 of /proc/<pid>/stat on Linux, the creation
// time of GetProcessTimes on Windows (platform/process.h). Readers skip
// lines they do not know; a lock without "systeme" was written on Linux, a
// lock without "id-demarrage" by an older version (no boot identity).
//
// A lock naming this very process that none of its objects holds (left
// behind when its year folder was out of reach as the category closed:
// renamed, unplugged, then back) is taken over at once.
//
// A lock left by a program that has ended is taken over only when it is
// proven to be this computer's, in this run of its system: the same host
// name, both machine ids there and equal, the same boot identity where both
// have one, the same system (a Linux and a Windows program sharing a folder,
// two systems of one computer or Wine, never judge each other's processes),
// and the holder's process gone (or its id now a process started at another
// time). Two computers may carry the same name, and a computer started from
// a copy of another's disk carries its machine id too: anything short of
// that proof is refused, naming the lock file a person may delete.
//
// It appears whole (written under a temporary name, then hard-linked to its
// name, which fails when a lock is there; where links are refused it is
// created exclusively). It goes with unlock() or the destructor; a killed
// program leaves it, and the next taker on the same computer takes it over
// as above (under a kernel lock on the dead lock file, so that of several
// takers one wins; where the file system has no such locks, the file is
// left for a person to delete). A lock of another computer is never taken
// over, however old: its holder may be typing for hours; the refusal tells
// which file to delete if that computer is switched off. A lock file that
// cannot be read counts as held by someone unknown.
class CategoryLock {
public:
    struct Holder {
        QString user;
        QString machine;
        QString machineId; // QSysInfo::machineUniqueId(); may be empty
        QString bootId;    // platform::bootIdentity(); empty: unknown, or an older version's lock
        QDateTime since;
        qint64 pid = 0;
        qint64 processStart = 0; // 0: unknown
        QString system;          // "linux" or "windows"
        bool known = false;      // false: the lock file could not be read
    };

    // This computer and system, as a lock file names them.
    struct Here {
        QString machine;
        QString machineId;
        QString bootId;
        QString system;
    };

    // What a lock's holder is, seen from here.
    enum class Judgement {
        Ended,     // a program of this computer and this run of its system that has ended: taken over
        Running,   // a program of this computer that still runs
        Uncertain, // perhaps this computer's, not proven (an id missing, another boot, another
                   // system), or its process's state unknown: refused, naming the lock file
        Elsewhere, // another computer: refused, naming the lock file
    };

    CategoryLock() = default;
    ~CategoryLock();
    CategoryLock(const CategoryLock &) = delete;
    CategoryLock &operator=(const CategoryLock &) = delete;

    // Locks the category file at categoryPath (unlocking any other one held
    // by this object first). Returns false when someone else holds it:
    // holder() tells who, errorText() is the French message; or when the
    // lock file cannot be written: holder().known is false and errorText()
    // gives the cause.
    bool tryLock(const QString &categoryPath);
    // Removes the lock file, if it is still this object's.
    void unlock();

    // The lock file looked at again while the category is held: someone may
    // have deleted it (the refusal tells people they may when a station
    // seems off), or another program may have made its own since.
    enum class Check {
        Held,      // there, with the very text this object wrote
        Missing,   // no lock file any more
        TakenOver, // another text there now (another program's lock, or one that cannot be read)
        NotLocked, // this object holds no lock
    };
    // Only looks: *now (when given) is the holder the file names when
    // TakenOver (known false when it cannot be read).
    Check verify(Holder *now = nullptr) const;
    // After Missing: makes the lock file again with the same text, unless
    // another program made one meanwhile (TakenOver then, *now its holder).
    // Returns what the lock is afterwards: Held when it is this object's
    // again; a lock file that cannot be made leaves it Missing.
    Check restore(Holder *now = nullptr);

    bool isLocked() const { return !m_lockPath.isEmpty(); }
    // After a failed tryLock: no lock file could be made at all (a folder
    // that cannot be written), rather than one held by someone.
    bool notCreated() const { return m_notCreated; }
    // Then, why, in French ("le disque est en lecture seule"), for callers
    // that lock a file other than a category and tell it in their words.
    QString notCreatedCause() const { return m_notCreatedCause; }
    const Holder &holder() const { return m_holder; }
    QString errorText() const { return m_error; }

    // "<categoryPath>.verrou".
    static QString lockFilePath(const QString &categoryPath);
    // «La catégorie est déjà ouverte par … sur l'ordinateur … depuis le … à
    // ….» and what to do.
    static QString refusalText(const Holder &holder, const QString &categoryPath);
    // Who holds it, for messages: "jdupont sur l'ordinateur PC-CLUB depuis
    // le 15 décembre 2026 à 14:03" (without the moment when unknown).
    static QString describeHolder(const Holder &holder);
    // This program, as a lock file names it.
    static Holder self();
    // The lock file's text for holder, and back; parse returns a holder with
    // known false when the text is not a lock.
    static QByteArray format(const Holder &holder);
    static Holder parse(const QByteArray &text);
    // This computer, now.
    static Here here();
    // The judgement of holder from here, where the process with the
    // holder's id is in state and started at startNow (0: unknown): only
    // the rules, no look at the system.
    static Judgement judge(const Holder &holder, const Here &here, platform::ProcessState state,
                           qint64 startNow);
    // judge() with this computer and its processes.
    static Judgement judge(const Holder &holder);
    // True when holder is a program of this computer that has ended.
    static bool isStale(const Holder &holder);
    // True when holder is this very process (same computer, run of its
    // system, process id and start, account). tryLock() takes such a lock
    // over when none of this process's objects holds it: one it left
    // behind, its year folder out of reach while it let go.
    static bool isThisProcess(const Holder &holder);

private:
    QString m_lockPath;
    QString m_heldKey; // m_lockPath as this process's list of held locks names it
    QByteArray m_content;
    Holder m_holder;
    QString m_error;
    bool m_notCreated = false;
    QString m_notCreatedCause;
};
