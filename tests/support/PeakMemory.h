#pragma once
// The process's peak resident memory, for tests that bound what reading a hostile file costs.
#include <QFile>

namespace kvtest {

// Kilobytes of the process's peak resident memory; with reset, the peak is first set back to
// the present size where the kernel allows it, so a later reading bounds what happened in
// between.
inline qint64 peakKb(bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace kvtest
