// Orders executed by the bills that pull their lines, the purchase return, processing and
// cutting, as the server books them.
#include "ServerFixture.h"

#include <QtTest>

using namespace kvtest;

namespace {

const QString kPO = QStringLiteral("storecgddm");
const QString kPOLines = QStringLiteral("storecgddd");
const QString kSO = QStringLiteral("storexsddm");
const QString kSOLines = QStringLiteral("storexsddd");

// A posted order of one line: 10 pieces, 2 tons of G3 into store 01.
void order(const TestDatabase& db, const QString& master, const QString& billid, bool posted = true)
{
    const bool sales = master == kSO;
    head(db, master, billid, {{sales ? QStringLiteral("clientid") : QStringLiteral("vendorid"), sales ? QStringLiteral("C1") : QStringLiteral("V1")}});
    line(db, sales ? kSOLines : kPOLines, billid, billid + QStringLiteral("-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 10},
          {QStringLiteral("quantity"), 2}, {QStringLiteral("unitprice"), 1000}, {QStringLiteral("pricetype"), 1}});
    if (posted)
        QCOMPARE(post(master, billid).code, 2);
}

// A purchase inbound bill of the company pulling pieces and weight of an order line.
void inbound(const TestDatabase& db, const QString& billid, const QString& orderLine, double pieces, double weight)
{
    purchaseIn(db, billid, QStringLiteral("G3"), pieces, weight, 1000,
               {{QStringLiteral("recode"), orderLine.section(QLatin1Char('-'), 0, 0)}, {QStringLiteral("reitemno"), orderLine}});
}

// A direct shipment to C1 from V1 pulling a sales order line.
void shipment(const TestDatabase& db, const QString& billid, const QString& orderLine, double pieces, double weight)
{
    head(db, QStringLiteral("storezfdm"), billid, {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("clientid"), QStringLiteral("C1")}});
    line(db, QStringLiteral("storezfdd"), billid, billid + QStringLiteral("-L1"),
         {{QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), pieces}, {QStringLiteral("quantity"), weight},
          {QStringLiteral("unitprice"), 1200}, {QStringLiteral("cgunitprice"), 1000}, {QStringLiteral("pricetype"), 1},
          {QStringLiteral("reitemno"), orderLine}});
}

QString executed(const TestDatabase& db, const QString& lines, const QString& itemno)
{
    return db.scalar(QStringLiteral("SELECT wcunitqty::float8 || '/' || wcquantity::float8 FROM %1 WHERE itemno = ?").arg(lines), {itemno})
        .toString();
}

// Stock of G3 in store 01 of the company: pieces/tons/amount.
QString stock(const TestDatabase& db, const QString& goods = QStringLiteral("G3"))
{
    return db.scalar(QStringLiteral("SELECT coalesce(sum(meqty), 0)::float8 || '/' || kv_tons(sum(eqty))::float8 || '/' || "
                                    "coalesce(sum(eamount), 0)::float8 FROM storebalance WHERE goodsid = ? AND clientid = '9999'"),
                     {goods})
        .toString();
}

} // namespace

class TestOrders : public QObject
{
    Q_OBJECT

private slots:
    // Purchase inbound and direct shipment execute their order's line on posting and give it
    // back on un-posting; what would pass the order, or an order stopped or not posted, refuses.
    void postingMovesTheExecutedPart_data()
    {
        QTest::addColumn<QString>("orderTable");
        QTest::addColumn<QString>("billTable");
        QTest::newRow("purchase order, purchase inbound") << kPO << QStringLiteral("storecgrkm");
        QTest::newRow("sales order, direct shipment") << kSO << QStringLiteral("storezfdm");
    }
    void postingMovesTheExecutedPart()
    {
        QFETCH(QString, orderTable);
        QFETCH(QString, billTable);
        TestDatabase db;
        seedColdStore(db);
        const QString lines = orderTable == kPO ? kPOLines : kSOLines;
        order(db, orderTable, QStringLiteral("O1"));
        auto pull = [&](const QString& id, double pieces, double weight) {
            if (orderTable == kPO)
                inbound(db, id, QStringLiteral("O1-L1"), pieces, weight);
            else
                shipment(db, id, QStringLiteral("O1-L1"), pieces, weight);
        };
        pull(QStringLiteral("B1"), 4, 0.8);
        QCOMPARE(post(billTable, QStringLiteral("B1")).code, 2);
        QCOMPARE(executed(db, lines, QStringLiteral("O1-L1")), QStringLiteral("4/0.8"));
        // the rest and a little more is refused; the rest exactly completes the order
        pull(QStringLiteral("B2"), 7, 1.2);
        QCOMPARE(post(billTable, QStringLiteral("B2")),
                 (Result{0, QStringLiteral("货品【G3 冻鱼】超过订单O1未执行的数量：未执行6件、1.2吨，本单7件、1.2吨，不能记帐")}));
        db.exec(QStringLiteral("UPDATE %1 SET unitqty = 6 WHERE billid = 'B2'").arg(billTable.chopped(1) + QLatin1Char('d')));
        QCOMPARE(post(billTable, QStringLiteral("B2")).code, 2);
        QCOMPARE(executed(db, lines, QStringLiteral("O1-L1")), QStringLiteral("10/2"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM kv_open_order_lines(?, ?)"),
                           {orderTable, orderTable == kPO ? QStringLiteral("V1") : QStringLiteral("C1")}).toInt(), 0);
        // the order cannot be un-posted while bills execute it; un-posting a bill gives its part back
        QCOMPARE(unpost(orderTable, QStringLiteral("O1")).text, QStringLiteral("此单据已经被其他单据执行，不能取消记帐"));
        QCOMPARE(unpost(billTable, QStringLiteral("B1")).code, 2);
        QCOMPARE(executed(db, lines, QStringLiteral("O1-L1")), QStringLiteral("6/1.2"));
        // a stopped order is no longer executed
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM kv_open_order_lines(?, ?)"),
                           {orderTable, orderTable == kPO ? QStringLiteral("V1") : QStringLiteral("C1")}).toInt(), 1);
        db.exec(QStringLiteral("SELECT stop_order(?, 'O1')"), {orderTable.toUpper()});
        QCOMPARE(db.scalar(QStringLiteral("SELECT zzunitqty::float8 || '/' || zzquantity::float8 FROM %1").arg(lines)).toString(),
                 QStringLiteral("4/0.8"));
        QCOMPARE(post(billTable, QStringLiteral("B1")).text, QStringLiteral("订单O1已经中止执行，不能记帐"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM kv_open_order_lines(?, ?)"),
                           {orderTable, orderTable == kPO ? QStringLiteral("V1") : QStringLiteral("C1")}).toInt(), 0);
    }

    void anUnpostedOrderIsNotExecuted()
    {
        TestDatabase db;
        seedColdStore(db);
        order(db, kPO, QStringLiteral("O1"), false);
        inbound(db, QStringLiteral("B1"), QStringLiteral("O1-L1"), 4, 0.8);
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("B1")).text, QStringLiteral("订单O1没有记帐，不能执行"));
        QCOMPARE(executed(db, kPOLines, QStringLiteral("O1-L1")), QStringLiteral("0/0"));
    }

    // Two workstations post bills pulling the same open line at once: the second waits, sees
    // what the first executed and is refused.
    void twoBillsNeverExecuteMoreThanWasOrdered()
    {
        TestDatabase db;
        seedColdStore(db);
        order(db, kPO, QStringLiteral("O1"));
        inbound(db, QStringLiteral("B1"), QStringLiteral("O1-L1"), 6, 1.2);
        inbound(db, QStringLiteral("B2"), QStringLiteral("O1-L1"), 6, 1.2);
        QCOMPARE(racePost(db, {{QStringLiteral("storecgrkm"), QStringLiteral("B1")}, {QStringLiteral("storecgrkm"), QStringLiteral("B2")}}),
                 (QList<int>{2, 0}));
        QCOMPARE(executed(db, kPOLines, QStringLiteral("O1-L1")), QStringLiteral("6/1.2"));
        QCOMPARE(stock(db), QStringLiteral("6/1.2/1200"));
    }

    void stoppingTwiceIsRefused()
    {
        TestDatabase db;
        seedColdStore(db);
        order(db, kSO, QStringLiteral("O1"));
        db.exec(QStringLiteral("SELECT stop_order('STOREXSDDM', 'O1')"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT sflag || ':' || zzunitqty::float8 FROM storexsddm JOIN storexsddd USING (billid)")).toString(),
                 QStringLiteral("1:10"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.exec(QStringLiteral("SELECT stop_order('STOREXSDDM', 'O1')")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.exec(QStringLiteral("SELECT stop_order('STORECGRKM', 'O1')")));
    }

    // A return takes the goods out at the cost they came in with and never more than is in stock.
    void purchaseReturnLeavesAtCost()
    {
        TestDatabase db;
        seedColdStore(db);
        inbound(db, QStringLiteral("P1"), QString(), 10, 2);
        db.exec(QStringLiteral("UPDATE storecgrkd SET unitprice = 500"));
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        QCOMPARE(stock(db), QStringLiteral("10/2/1000"));
        head(db, QStringLiteral("storecgthm"), QStringLiteral("R1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
        line(db, QStringLiteral("storecgthd"), QStringLiteral("R1"), QStringLiteral("R1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 11},
              {QStringLiteral("quantity"), 2.2}, {QStringLiteral("unitprice"), 600}, {QStringLiteral("pricetype"), 1}});
        QCOMPARE(post(QStringLiteral("storecgthm"), QStringLiteral("R1")).code, 0);
        QCOMPARE(stock(db), QStringLiteral("10/2/1000"));
        db.exec(QStringLiteral("UPDATE storecgthd SET unitqty = 4, quantity = 0.8"));
        QCOMPARE(post(QStringLiteral("storecgthm"), QStringLiteral("R1")).code, 2);
        QCOMPARE(stock(db), QStringLiteral("6/1.2/600"));
        QCOMPARE(num(db, QStringLiteral("SELECT cbamt FROM storecgthd")), 400.0);
        // the vendor is owed the return's price with tax less
        QCOMPARE(num(db, QStringLiteral("SELECT sum(inamount) FROM vendorbillflow WHERE billid = 'R1'")), -480.0);
    }

    // Cutting: what the source gives up is what the products carry, with the processing cost;
    // a source short of stock posts nothing at all.
    void cuttingCarriesTheSourceCostIntoItsProducts()
    {
        TestDatabase db;
        seedColdStore(db);
        inbound(db, QStringLiteral("P1"), QString(), 10, 3);
        db.exec(QStringLiteral("UPDATE storecgrkd SET unitprice = 1000"));
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        head(db, QStringLiteral("storeqgadm"), QStringLiteral("Q1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("sumqty"), 12},
              {QStringLiteral("invoiceamt"), 3.6}, {QStringLiteral("discamt"), 100}});
        for (const auto& [id, goods, qty, price] : {std::tuple{"Q1-L1", "G1", 1.0, 1000}, std::tuple{"Q1-L2", "G2", 2.0, 1000}})
            line(db, QStringLiteral("storeqgadd"), QStringLiteral("Q1"), QString::fromLatin1(id),
                 {{QStringLiteral("storeid"), QStringLiteral("02")}, {QStringLiteral("goodsid"), QString::fromLatin1(goods)},
                  {QStringLiteral("unitqty"), 1}, {QStringLiteral("quantity"), qty}, {QStringLiteral("unitprice"), price},
                  {QStringLiteral("pricetype"), 1}});
        QCOMPARE(post(QStringLiteral("storeqgadm"), QStringLiteral("Q1")).code, 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE billid = 'Q1'")).toInt(), 0);
        db.exec(QStringLiteral("UPDATE storeqgadm SET sumqty = 5, invoiceamt = 1.5"));
        QCOMPARE(post(QStringLiteral("storeqgadm"), QStringLiteral("Q1")).code, 2);
        QCOMPARE(stock(db), QStringLiteral("5/1.5/1500"));
        // 1500 taken plus 100 of processing, shared 1:2 by the products' amounts
        QCOMPARE(stock(db, QStringLiteral("G1")), QStringLiteral("1/1/533.33"));
        QCOMPARE(stock(db, QStringLiteral("G2")), QStringLiteral("1/2/1066.67"));
        QCOMPARE(unpost(QStringLiteral("storeqgadm"), QStringLiteral("Q1")).code, 2);
        QCOMPARE(stock(db), QStringLiteral("10/3/3000"));
    }

    // Processing: the products enter the client's stock and the client owes the fee.
    void processingStocksTheClientsProducts()
    {
        TestDatabase db;
        seedColdStore(db);
        head(db, QStringLiteral("storejgdm"), QStringLiteral("J1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("invoiceamt"), 300}});
        line(db, QStringLiteral("storejgdd"), QStringLiteral("J1"), QStringLiteral("J1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G1")}, {QStringLiteral("unitqty"), 5},
              {QStringLiteral("quantity"), 1}, {QStringLiteral("unitprice"), 100}, {QStringLiteral("pricetype"), 1}});
        QCOMPARE(post(QStringLiteral("storejgdm"), QStringLiteral("J1")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT meqty FROM storebalance WHERE clientid = 'C1' AND goodsid = 'G1'")), 5.0);
        QCOMPARE(num(db, QStringLiteral("SELECT inamount FROM clientbillflow WHERE billid = 'J1'")), 300.0);
    }
};

QTEST_GUILESS_MAIN(TestOrders)
#include "tst_orders.moc"
