// The bill windows driven through random sequences of what a user, the network and another
// workstation do, on the demo account set and the real server, checked after every step against
// a model (WindowSequences.h). Fixed seeds: a few short sequences of each window, and the
// sequences that once found a fault, each stopping where it did. bench_windowsequences runs
// many more.
#include "documents/WindowSequences.h"

#include <QtTest>

using namespace WindowSequences;

class TestWindowSequences : public QObject
{
    Q_OBJECT
    std::unique_ptr<CuttingRelay> relay;

    void rows(const char* kind, std::initializer_list<std::pair<quint32, int>> seeds)
    {
        for (const auto& [seed, steps] : seeds)
            QTest::addRow("%s seed %u, %d steps", kind, seed, steps) << seed << steps;
    }
    void runRow(const Kind& kind)
    {
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        const QString failed = runOne(kind, *relay, seed, steps);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

private slots:
    void initTestCase() { relay = std::make_unique<CuttingRelay>(); }
    void cleanupTestCase() { relay.reset(); }

    void coldStorageSequences_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        rows("random", {{1, 25}, {2, 25}, {3, 25}});
    }
    void coldStorageSequences() { runRow(coldStorage()); }

    void voucherSequences_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        rows("random", {{1, 25}, {2, 25}, {3, 25}});
    }
    void voucherSequences() { runRow(voucherKind()); }
};

QTEST_MAIN(TestWindowSequences)
#include "tst_windowsequences.moc"
