// What posting, un-posting and the bill functions decide on rows other than the bill they book
// must still hold when they commit, whichever of two transactions commits first: an order and
// the bills that execute it, a client's current contract, a source bill and the receipt that
// settles it, the stock a stocktaking counts. Each race is run with two workstations (and the
// owner where a third lock holder is needed), in both orders, and read back from the server.
#include "ServerFixture.h"

#include <QScopeGuard>
#include <atomic>

using namespace kvtest;

namespace {

// The server's text of the first refusal, else the first cell of the last row a statement
// answered (a posting's text).
QString runIn(const QSqlDatabase& c, const QStringList& statements, bool* refused = nullptr)
{
    QSqlQuery q(c);
    QString answer;
    for (const QString& s : statements) {
        if (!q.exec(s)) {
            if (refused)
                *refused = true;
            return q.lastError().databaseText().section(QLatin1Char('\n'), 0, 0).remove(QStringLiteral("ERROR:  "));
        }
        if (q.isSelect() && q.next())
            answer = q.value(0).toString();
    }
    return answer;
}

int pidOf(const QSqlDatabase& c)
{
    return rowsOf(c, QStringLiteral("SELECT pg_backend_pid()")).value(0).toInt();
}

// A workstation's statements in a transaction of their own, on a connection of their own thread.
class Workstation
{
public:
    Workstation(TestDatabase& db, const QStringList& statements) : m_db(db)
    {
        static std::atomic<int> serial{0};
        m_thread = std::thread([this, statements, name = db.name(), conn = QStringLiteral("later-%1").arg(++serial)] {
            {
                QSqlDatabase c = TestDatabase::addConnection(conn, name);
                if (c.open()) {
                    TestDatabase::signInOn(c);
                    m_pid = pidOf(c);
                    bool refused = false;
                    m_result = runIn(c, QStringList{QStringLiteral("BEGIN")} + statements + QStringList{QStringLiteral("COMMIT")}, &refused);
                    if (refused)
                        QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(conn);
            m_done = true;
        });
    }
    ~Workstation()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // Until the statements wait for a lock of the backend `holder`, or are done; true when they wait.
    bool waitsFor(int holder)
    {
        while (!m_done) {
            if (m_pid != 0 && m_db.scalar(QStringLiteral("SELECT ?::int = ANY (pg_blocking_pids(?::int))"), {holder, m_pid.load()}).toBool())
                return true;
            QThread::msleep(10);
        }
        return false;
    }
    QString finish()
    {
        m_thread.join();
        return m_result;
    }

private:
    TestDatabase& m_db;
    std::thread m_thread;
    std::atomic<int> m_pid{0};
    std::atomic<bool> m_done{false};
    QString m_result;
};

QString tally(const QString& table, const QString& billid)
{
    return QStringLiteral("SELECT returnstring00 FROM store_tally('%1', '%2')").arg(billid, table);
}
QString untally(const QString& table, const QString& billid)
{
    return QStringLiteral("SELECT returnstring00 FROM store_tally_del('%1', '%2')").arg(billid, table);
}

const QString kPosted = QStringLiteral("本次记帐成功");
const QString kUnposted = QStringLiteral("本次取消记帐成功");

// The cold store with: a posted sales order XD1 (10 pieces of G3) and an open direct shipment
// ZF1 executing 3 of them; two posted rented-storage contracts of C1, ZA from January and ZB
// (current) from February; a posted direct shipment ZF2 and an open receipt SK1 settling 100 of it.
void billsAndTheirSources(TestDatabase& db)
{
    seedColdStore(db);
    head(db, QStringLiteral("storexsddm"), QStringLiteral("XD1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}});
    line(db, QStringLiteral("storexsddd"), QStringLiteral("XD1"), QStringLiteral("XD1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 10},
          {QStringLiteral("quantity"), 2}, {QStringLiteral("unitprice"), 1000}, {QStringLiteral("pricetype"), 1}});
    QCOMPARE(post(QStringLiteral("storexsddm"), QStringLiteral("XD1")).code, 2);
    for (const QString& id : {QStringLiteral("ZF1"), QStringLiteral("ZF2")}) {
        head(db, QStringLiteral("storezfdm"), id, {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("clientid"), QStringLiteral("C1")}});
        line(db, QStringLiteral("storezfdd"), id, id + QStringLiteral("-L1"),
             {{QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 3}, {QStringLiteral("quantity"), 0.6},
              {QStringLiteral("unitprice"), 1200}, {QStringLiteral("cgunitprice"), 1000}, {QStringLiteral("pricetype"), 1},
              {QStringLiteral("reitemno"), id == QStringLiteral("ZF1") ? QVariant(QStringLiteral("XD1-L1")) : QVariant()}});
    }
    QCOMPARE(post(QStringLiteral("storezfdm"), QStringLiteral("ZF2")).code, 2);
    for (const auto& [id, begin] : {std::pair{QStringLiteral("ZA"), QDate(2024, 1, 1)}, std::pair{QStringLiteral("ZB"), QDate(2024, 2, 1)}}) {
        head(db, QStringLiteral("storezchym"), id, {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("begindate"), begin}});
        QCOMPARE(post(QStringLiteral("storezchym"), id).code, 2);
    }
    head(db, QStringLiteral("storexsskm"), QStringLiteral("SK1"),
         {{QStringLiteral("vendor_client_id"), QStringLiteral("C1")}, {QStringLiteral("sfktype"), 4}, {QStringLiteral("amt"), 100},
          {QStringLiteral("bankid"), QStringLiteral("B1")}});
    line(db, QStringLiteral("storexsskd"), QStringLiteral("SK1"), QStringLiteral("SK1-L1"),
         {{QStringLiteral("rebillid"), QStringLiteral("ZF2")}, {QStringLiteral("rebilltype"), 106}, {QStringLiteral("amt"), 100}});
}

// Stock of G3 in store 01 that every batch agrees with: each batch holds what came in less what
// its outbound rows took, and the open period's balance holds what the batches hold. Answers
// the batches that disagree, and the balance against the batches' sum ("balance/batches").
QString stockAgrees(const TestDatabase& db)
{
    return db.scalar(QStringLiteral(
                         "SELECT (SELECT count(*) FROM detailbillflow b WHERE b.inoutflag = 1 AND b.goodsid = 'G3' "
                         "          AND b.eqty <> b.inqty - coalesce((SELECT sum(o.outqty) FROM detailbillflow o "
                         "                                             WHERE o.inoutflag = -1 AND o.batchrefid = b.id::text), 0)) "
                         "    || ':' || (SELECT coalesce(sum(meqty), 0)::float8 FROM storebalance "
                         "               WHERE goodsid = 'G3' AND clientid = '9999' AND yyyymm = kv_period()) "
                         "    || '/' || (SELECT coalesce(sum(eqty), 0)::float8 FROM detailbillflow WHERE inoutflag = 1 AND goodsid = 'G3')"))
        .toString();
}

} // namespace

class TestBillRaces : public QObject
{
    Q_OBJECT

private slots:
    // Two transactions on the state one of them reads to decide: the first is held open while
    // the second starts and has to wait for it, then the first commits. In both orders the later
    // one decides on what the earlier committed, and the rule (`check` answers 1) holds.
    void theLaterDecidesOnWhatTheEarlierCommitted_data()
    {
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("firstAnswer");
        QTest::addColumn<QString>("secondAnswer");   // contained in the second's answer
        QTest::addColumn<QString>("check");
        const QStringList unpostOrder{untally(QStringLiteral("storexsddm"), QStringLiteral("XD1"))};
        const QStringList stopOrder{QStringLiteral("SELECT stop_order('storexsddm', 'XD1')::text")};
        const QStringList ship{tally(QStringLiteral("storezfdm"), QStringLiteral("ZF1"))};
        // what an order's lines executed, its posted head allows; what a stop recorded, they left open
        const QString executedOnPosted = QStringLiteral(
            "SELECT count(*) FROM storexsddd d JOIN storexsddm h ON h.billid = d.billid WHERE d.itemno = 'XD1-L1' "
            "AND (h.flagpost = 1 OR d.wcunitqty = 0) "
            "AND d.wcunitqty = (SELECT coalesce(sum(l.unitqty), 0) FROM storezfdd l JOIN storezfdm m ON m.billid = l.billid "
            "                    WHERE l.reitemno = d.itemno AND m.flagpost = 1) "
            "AND (coalesce(h.sflag, 0) = 0 OR d.zzunitqty = d.unitqty - d.wcunitqty)");
        // the client's current contract is one of its posted ones, or none
        const QString currentContractPosted = QStringLiteral(
            "SELECT count(*) FROM client c WHERE c.clientid = 'C1' AND (coalesce(c.hetongbillid, '') = '' "
            "OR EXISTS (SELECT 1 FROM storezchym z WHERE z.billid = c.hetongbillid AND z.flagpost = 1))");
        // a bill settled is posted, and what it says is settled is what posted receipts settled
        const QString settledOnPosted = QStringLiteral(
            "SELECT count(*) FROM storezfdm m WHERE m.billid = 'ZF2' AND (m.flagpost = 1 OR coalesce(m.discamt, 0) = 0) "
            "AND coalesce(m.discamt, 0) = (SELECT coalesce(sum(d.amt), 0) FROM storexsskd d JOIN storexsskm r ON r.billid = d.billid "
            "                              WHERE d.rebillid = m.billid AND r.flagpost = 1)");

        QTest::newRow("order un-posted, then a bill executing it")
            << unpostOrder << ship << kUnposted << QStringLiteral("订单XD1没有记帐，不能执行") << executedOnPosted;
        QTest::newRow("a bill executing an order, then the order un-posted")
            << ship << unpostOrder << kPosted << QStringLiteral("此单据已经被其他单据执行，不能取消记帐") << executedOnPosted;
        QTest::newRow("order stopped, then a bill executing it")
            << stopOrder << ship << QString() << QStringLiteral("订单XD1已经中止执行，不能记帐") << executedOnPosted;
        QTest::newRow("a bill executing an order, then the order stopped")
            << ship << stopOrder << kPosted << QString() << executedOnPosted;
        QTest::newRow("the current contract un-posted, then the one before")
            << QStringList{untally(QStringLiteral("storezchym"), QStringLiteral("ZB"))}
            << QStringList{untally(QStringLiteral("storezchym"), QStringLiteral("ZA"))} << kUnposted << kUnposted << currentContractPosted;
        QTest::newRow("the contract before un-posted, then the current one")
            << QStringList{untally(QStringLiteral("storezchym"), QStringLiteral("ZA"))}
            << QStringList{untally(QStringLiteral("storezchym"), QStringLiteral("ZB"))} << kUnposted << kUnposted << currentContractPosted;
        QTest::newRow("a receipt settling a bill, then the bill un-posted")
            << QStringList{tally(QStringLiteral("storexsskm"), QStringLiteral("SK1"))}
            << QStringList{untally(QStringLiteral("storezfdm"), QStringLiteral("ZF2"))} << kPosted
            << QStringLiteral("此单据已经收付款，不能取消记帐") << settledOnPosted;
        QTest::newRow("a bill un-posted, then a receipt settling it")
            << QStringList{untally(QStringLiteral("storezfdm"), QStringLiteral("ZF2"))}
            << QStringList{tally(QStringLiteral("storexsskm"), QStringLiteral("SK1"))} << kUnposted
            << QStringLiteral("不存在或没有记帐") << settledOnPosted;
    }
    void theLaterDecidesOnWhatTheEarlierCommitted()
    {
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, firstAnswer);
        QFETCH(QString, secondAnswer);
        QFETCH(QString, check);
        TestDatabase db;
        billsAndTheirSources(db);

        QSqlDatabase a = db.open(QStringLiteral("first"));
        QCOMPARE(runIn(a, QStringList{QStringLiteral("BEGIN")} + first), firstAnswer);
        Workstation later(db, second);
        const bool waited = later.waitsFor(pidOf(a));
        QCOMPARE(runIn(a, {QStringLiteral("COMMIT")}), QString());
        const QString answer = later.finish();
        QCOMPARE(db.scalar(check).toInt(), 1);
        QVERIFY2(secondAnswer.isEmpty() ? answer.isEmpty() : answer.contains(secondAnswer), qPrintable(answer));
        QVERIFY2(waited, "the second went on without waiting for the first");
    }

    // A stocktaking counts the company's stock of a goods item at a store and books the
    // difference. Its count and its takes are what it holds locked, also of a batch another
    // posting brought in while it waited: an outbound that took from that batch meanwhile is
    // counted, never overwritten; and an outbound of a batch it counted waits and takes what
    // the stocktaking left.
    void aStocktakingHoldsWhatItCounted_data()
    {
        QTest::addColumn<bool>("outboundFirst");
        QTest::addColumn<QString>("outboundAnswer");
        QTest::newRow("an outbound of a batch formed while the stocktaking waited") << true << kPosted;
        QTest::newRow("the stocktaking, then an outbound of a batch it counted") << false << QStringLiteral("库存不足");
    }
    void aStocktakingHoldsWhatItCounted()
    {
        QFETCH(bool, outboundFirst);
        QFETCH(QString, outboundAnswer);
        TestDatabase db;
        seedColdStore(db);
        purchaseIn(db, QStringLiteral("P1"), QStringLiteral("G3"), 10, 0.1, 1000);
        purchaseIn(db, QStringLiteral("P2"), QStringLiteral("G3"), 5, 0.05, 1000);
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        head(db, QStringLiteral("storeckpdm"), QStringLiteral("K1"));
        line(db, QStringLiteral("storeckpdd"), QStringLiteral("K1"), QStringLiteral("K1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), 2}, {QStringLiteral("quantity"), 0.02}});
        // the sale of 4 pieces of P2's batch
        const auto sale = [&db] {
            head(db, QStringLiteral("storexsckm"), QStringLiteral("S1"),
                 {{QStringLiteral("clientid"), QStringLiteral("9999")}, {QStringLiteral("newclientid"), QStringLiteral("C1")}});
            line(db, QStringLiteral("storexsckd"), QStringLiteral("S1"), QStringLiteral("S1-L1"),
                 {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
                  {QStringLiteral("unitqty"), 4}, {QStringLiteral("quantity"), 0.04}, {QStringLiteral("unitprice"), 1200},
                  {QStringLiteral("pricetype"), 1}, {QStringLiteral("batchrefid"), batchOf(db, QStringLiteral("P2-L1"))}});
        };
        QSqlDatabase seller = db.open(QStringLiteral("seller"));
        const QString stocktake = tally(QStringLiteral("storeckpdm"), QStringLiteral("K1"));
        const QString sell = tally(QStringLiteral("storexsckm"), QStringLiteral("S1"));

        if (outboundFirst) {
            // P1's batch is held (as by another posting) while the stocktaking begins; P2 is
            // posted meanwhile and its batch sold in a transaction that stays open
            QSqlDatabase holder = TestDatabase::addConnection(QStringLiteral("holder"), db.name(), TestDatabase::ownerUser());
            QVERIFY(holder.open());
            const auto closeHolder = qScopeGuard([&holder] {
                holder.close();
                holder = QSqlDatabase();
                QSqlDatabase::removeDatabase(QStringLiteral("holder"));
            });
            QCOMPARE(runIn(holder, {QStringLiteral("BEGIN"),
                                    QStringLiteral("SELECT 1 FROM detailbillflow WHERE itemno = 'P1-L1' AND inoutflag = 1 FOR UPDATE")}),
                     QStringLiteral("1"));
            Workstation counting(db, {stocktake});
            QVERIFY(counting.waitsFor(pidOf(holder)));
            QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P2")).code, 2);
            sale();
            QCOMPARE(runIn(seller, {QStringLiteral("BEGIN"), sell}), outboundAnswer);
            QCOMPARE(runIn(holder, {QStringLiteral("COMMIT")}), QString());
            const bool waited = counting.waitsFor(pidOf(seller));
            QCOMPARE(runIn(seller, {QStringLiteral("COMMIT")}), QString());
            QCOMPARE(counting.finish(), kPosted);
            QCOMPARE(stockAgrees(db), QStringLiteral("0:2/2"));
            QVERIFY(waited);
        } else {
            QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P2")).code, 2);
            sale();
            QCOMPARE(runIn(seller, {QStringLiteral("BEGIN"), stocktake}), kPosted);
            Workstation selling(db, {sell});
            const bool waited = selling.waitsFor(pidOf(seller));
            QCOMPARE(runIn(seller, {QStringLiteral("COMMIT")}), QString());
            QVERIFY2(selling.finish().contains(outboundAnswer), "the sale took more than the stocktaking left");
            QCOMPARE(stockAgrees(db), QStringLiteral("0:2/2"));
            QVERIFY(waited);
        }
    }
};

QTEST_GUILESS_MAIN(TestBillRaces)
#include "tst_billraces.moc"
