// The long run of the bill windows' random sequences (tests/documents/WindowSequences.h): many
// seeds of 入库单(零仓) and 记账凭证 against the real server, each on a fresh demo account set.
// Every sequence prints its seed; a failing one prints the check that failed and its steps, and
// replays with the same seed and kind.
//
//   bench_windowsequences [FIRST [COUNT [STEPS]]] [--kind cold|voucher]
//
// The seeds FIRST … FIRST+COUNT-1 (default 1, 200), STEPS steps each (default 40); also from
// KV_SEQ_FIRST, KV_SEQ_COUNT, KV_SEQ_STEPS, KV_SEQ_KIND. The smoke run (KV_BENCH_SMOKE): two
// seeds of 12 steps of each kind. Exit status 1 when a sequence failed.
#include "documents/WindowSequences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>
#include <cstdio>

using namespace WindowSequences;

namespace {
struct Run
{
    quint32 first = 1;
    int count = 200;
    int steps = 40;
    QString kind;
    int sequences = 0;
    int stepsRun = 0;
    QStringList failures;
};
Run run;
} // namespace

class BenchWindowSequences : public QObject
{
    Q_OBJECT
    std::unique_ptr<CuttingRelay> relay;

private slots:
    void initTestCase() { relay = std::make_unique<CuttingRelay>(); }
    void cleanupTestCase() { relay.reset(); }

    void sequences_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<quint32>("seed");
        for (const QString& kind : {QStringLiteral("cold"), QStringLiteral("voucher")})
            if (run.kind.isEmpty() || run.kind == kind)
                for (int i = 0; i < run.count; ++i)
                    QTest::addRow("%s %u", qPrintable(kind), run.first + i) << kind << run.first + quint32(i);
    }
    void sequences()
    {
        QFETCH(QString, kind);
        QFETCH(quint32, seed);
        const Kind k = kind == QLatin1String("cold") ? coldStorage() : voucherKind();
        int failedAt = 0;
        const QString failed = runOne(k, *relay, seed, run.steps, &failedAt);
        ++run.sequences;
        run.stepsRun += failed.isEmpty() ? run.steps : failedAt;
        if (failed.isEmpty()) {
            std::printf("seed %u %s: %d steps held\n", seed, qPrintable(kind), run.steps);
        } else {
            std::printf("seed %u %s: FAILED at step %d (replay: bench_windowsequences %u 1 %d --kind %s)\n%s\n", seed,
                        qPrintable(kind), failedAt, seed, failedAt, qPrintable(kind), qPrintable(failed));
            run.failures << QStringLiteral("%1 %2 at step %3").arg(kind).arg(seed).arg(failedAt);
        }
        std::fflush(stdout);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (const QString dir = qEnvironmentVariable("KV_BENCH_PGDIR"); !dir.isEmpty())
        qputenv("KELVORA_TEST_PGDIR", dir.toUtf8());
    const auto env = [](const char* name, int fallback) {
        bool ok = false;
        const int v = qEnvironmentVariableIntValue(name, &ok);
        return ok ? v : fallback;
    };
    run.first = quint32(env("KV_SEQ_FIRST", 1));
    run.count = env("KV_SEQ_COUNT", 200);
    run.steps = env("KV_SEQ_STEPS", 40);
    run.kind = qEnvironmentVariable("KV_SEQ_KIND");
    if (qEnvironmentVariableIsSet("KV_BENCH_SMOKE")) {
        run.count = 2;
        run.steps = 12;
    }
    QStringList numbers;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--kind") && i + 1 < args.size())
            run.kind = args[++i];
        else
            numbers << args[i];
    }
    if (numbers.size() > 0)
        run.first = numbers[0].toUInt();
    if (numbers.size() > 1)
        run.count = numbers[1].toInt();
    if (numbers.size() > 2)
        run.steps = numbers[2].toInt();
    std::printf("window sequences: seeds %u..%u, %d steps each, %s\n", run.first, run.first + run.count - 1, run.steps,
                run.kind.isEmpty() ? "cold and voucher" : qPrintable(run.kind));

    QElapsedTimer clock;
    clock.start();
    BenchWindowSequences bench;
    char silent[] = "-silent";
    char* qtArgs[] = {argv[0], silent};
    QTest::qExec(&bench, 2, qtArgs);
    const double seconds = clock.elapsed() / 1000.0;
    std::printf("%d sequences, %d steps in %.1f s (%.1f steps/s); %lld failed%s%s\n", run.sequences, run.stepsRun, seconds,
                seconds > 0 ? run.stepsRun / seconds : 0.0, qlonglong(run.failures.size()), run.failures.isEmpty() ? "" : ": ",
                qPrintable(run.failures.join(QStringLiteral(", "))));
    return run.failures.isEmpty() ? 0 : 1;
}

#include "bench_windowsequences.moc"
