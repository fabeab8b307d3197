// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks read of their own process: CPU time and memory.

#include <QByteArray>
#include <QFile>

#include <ctime>

namespace bench {

// CPU seconds the whole process has used so far.
inline double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A field of /proc/self/status in MiB (VmRSS, VmHWM); -1 when it cannot be read.
inline double statusMiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

} // namespace bench
