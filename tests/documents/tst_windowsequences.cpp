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

    void rows(const char* what, std::initializer_list<std::pair<quint32, int>> seeds)
    {
        for (const auto& [seed, steps] : seeds)
            QTest::addRow("%s: seed %u, %d steps", what, seed, steps) << seed << steps;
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
        rows("random", {{2, 30}, {3, 30}, {4, 30}});
        // each found a fault, and stops at the step that showed it
        rows("new bill saved, 修改, line deleted, 取消: the lines of another bill under the head", {{239, 9}});
        rows("refused save, 取消: the lines of another bill under the head", {{5, 18}});
        rows("lost save stored, a line deleted, saved: the line stays on the server", {{203, 17}});
        rows("lost save stored, its line deleted, 取消: the window shows the bill without it", {{248, 17}});
        rows("lost save not stored, 取消: told the edits stay, they go", {{293, 7}});
        rows("lost save stored, nothing since: told the changes since are saved", {{263, 6}});
    }
    void coldStorageSequences() { runRow(coldStorage()); }

    void voucherSequences_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        rows("random", {{1, 30}, {2, 30}, {3, 30}});
        rows("lost save not stored, 取消: told the edits stay, they go", {{163, 11}});
        rows("lost save stored, its lines deleted: dropped while told the window shows the server's bill", {{110, 13}});
    }
    void voucherSequences() { runRow(voucherKind()); }
};

QTEST_MAIN(TestWindowSequences)
#include "tst_windowsequences.moc"
