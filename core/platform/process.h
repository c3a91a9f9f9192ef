#pragma once

#include <QString>
#include <QtGlobal>

// The identity of a process of this computer, as a lock file records it: its
// id, and the moment it started (so that an id given again to a new process
// is not taken for the old one), and whether it still runs.
//
// The moment is a number in the system's own unit, compared only with
// another reading of the same system on the same computer: clock ticks
// since boot (field 22 of /proc/<pid>/stat) on Linux; the process's creation
// time in 100 ns steps since 1601 (GetProcessTimes) on Windows. 0: unknown.
namespace platform {

// "linux" or "windows": whose process ids and start times these are.
QString processSystem();

qint64 currentProcessId();

// The start moment of process pid, 0 where unknown (no such process, no
// right to ask).
qint64 processStartTime(qint64 pid);

enum class ProcessState {
    Running, // there (perhaps another process under a reused id)
    Gone,    // no process has that id, or it has ended
    Unknown, // the system does not tell
};
ProcessState processState(qint64 pid);

// What tells this run of the system from the runs before and after it (and
// from another computer started from a copy of the same disk): on Linux the
// kernel's random boot id (/proc/sys/kernel/random/boot_id), new at each
// start; on Windows, which keeps no such id, the moment the system started,
// "2026-12-15T08:03:12Z" (now less the milliseconds since the start,
// GetTickCount64, which count sleep and hibernation too), a reading that
// moves with the clock: sameBoot() allows for that. Empty where unknown.
QString bootIdentity();

// Whether two boot identities of the same system name the same run: equal
// ids, or two start moments at most a minute apart.
bool sameBoot(const QString &a, const QString &b);

// The name the user logged in with.
QString currentUserName();

} // namespace platform
