#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// A line of /proc/self/status in kilobytes: "VmRSS:" the memory resident
// now, "VmHWM:" its peak. -1 where it cannot be read.
inline long procStatusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key(field);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Starts the peak ("VmHWM:") again from the memory resident now (Linux:
// clear_refs 5); false where it cannot be.
inline bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}
