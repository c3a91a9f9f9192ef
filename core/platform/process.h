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

// The name the user logged in with.
QString currentUserName();

} // namespace platform
