// What an error costs when the error log is large: one entry appended to a log just below its
// limit, and one entry that finds a 100 MB log (left by an earlier run) and moves it aside.
#include "foundation/MessageRoutines.h"
#include "support/BenchDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace {
// A log of the given size, filled with entries as the program writes them.
void makeLog(qint64 size)
{
    QFile::remove(ErrorLogOldFileName());
    QFile f(ErrorLogFileName());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    const QByteArray entry = QByteArray("2026-12-15 05:30:00 entry of the log\rmessage text of an error\r\n\r\n").repeated(64);
    for (qint64 written = 0; written < size; written += entry.size())
        f.write(entry.left(int(std::min<qint64>(entry.size(), size - written))));
}

double timeOne()
{
    QElapsedTimer t;
    t.start();
    WriteErrorLog(QStringLiteral("打开仓库资料出错!"));
    return t.nsecsElapsed() / 1e6;
}

long maxRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());

    double append = 1e300, rotate = 1e300;
    for (int i = 0; i < bench::rounds(3); ++i) {
        makeLog(ErrorLogLimit() - 4096);
        append = std::min(append, timeOne());
        makeLog(bench::smoke() ? 2 * ErrorLogLimit() : qint64(100) * 1024 * 1024);
        rotate = std::min(rotate, timeOne());
    }
    bench::report("error entry: log just below its limit (appended)", append);
    bench::report("error entry: log of 100 MB (moved aside)", rotate);
    std::printf("%-52s %10ld KB\n", "peak memory of the whole run", maxRssKb());
    return 0;
}
