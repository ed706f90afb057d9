// No bill takes stock from a batch on a day before the batch was formed at its place: the day a
// transfer moved the goods there (the batch keeps their older storage date), for every other
// batch (an inbound or opening bill, a purchase, processing or cutting output, a stocktaking
// surplus) the goods' storage date, which lies before the bill's when the paperwork came late.
// Every kind of bill that takes from a batch is refused in words naming itself, the goods and
// both days; on or after that day it posts, and stock the place had before that day still
// serves it.
#include "ServerFixture.h"

#include <QtTest>

using namespace kvtest;

namespace {
const QString kFormed = QStringLiteral("2024-03-08");
const QString kBefore = QStringLiteral("2024-03-05");

// A line's goods stored on the given day; none given, the line names no storage date (posting
// takes the bill's).
QVariantMap storedOn(QVariantMap l, const QString& stored)
{
    if (!stored.isEmpty())
        l.insert(QStringLiteral("goodsdate"), stored);
    return l;
}

// A company purchase of 10 pieces (0.1 t) of G3 on the slot, dated as given.
void purchase(const TestDatabase& db, const QString& billid, const QString& slot, const QString& date, const QString& stored = {})
{
    head(db, QStringLiteral("storecgrkm"), billid, {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("clientid"), QStringLiteral("9999")},
                                                    {QStringLiteral("billdate"), date}});
    line(db, QStringLiteral("storecgrkd"), billid, billid + QStringLiteral("-L1"),
         storedOn({{QStringLiteral("storeid"), slot}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 10},
                   {QStringLiteral("quantity"), 0.1}, {QStringLiteral("unitprice"), 1000}, {QStringLiteral("pricetype"), 1}},
                  stored));
    QCOMPARE(post(QStringLiteral("storecgrkm"), billid).code, 2);
}

// All of an owner's goods moved from 01H1 to 01H2 by transfer T1 on the given day.
void transfer(const TestDatabase& db, const QString& owner, const QString& goods, const QString& date)
{
    head(db, QStringLiteral("storeckdbm"), QStringLiteral("T1"), {{QStringLiteral("clientid"), owner}, {QStringLiteral("billdate"), date},
                                                                  {QStringLiteral("invoicedate"), date}});
    line(db, QStringLiteral("storeckdbd"), QStringLiteral("T1"), QStringLiteral("T1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("instoreid"), QStringLiteral("01H2")},
          {QStringLiteral("goodsid"), goods}, {QStringLiteral("unitqty"), 10}});
    QCOMPARE(post(QStringLiteral("storeckdbm"), QStringLiteral("T1")).code, 2);
}

// How the batch on 01H2 comes about, by a bill dated kFormed (a transfer's goods stored on
// 03-01, the others' on `stored`, or on the bill's day when empty); *formedBy: the bill that
// formed it, as the refusal names it.
void form(const TestDatabase& db, const QString& how, QString* formedBy, const QString& stored = {})
{
    if (how == QLatin1String("client goods moved")) {
        coldIn(db, QStringLiteral("I1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}}, QStringLiteral("2024-03-01"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("I1")).code, 2);
        transfer(db, QStringLiteral("C1"), QStringLiteral("G1"), kFormed);
        *formedBy = QStringLiteral("转仓单T1");
        return;
    }
    if (how == QLatin1String("company goods moved")) {
        purchase(db, QStringLiteral("P1"), QStringLiteral("01H1"), QStringLiteral("2024-03-01"));
        transfer(db, QStringLiteral("9999"), QStringLiteral("G3"), kFormed);
        *formedBy = QStringLiteral("转仓单T1");
        return;
    }
    if (how == QLatin1String("inbound")) {
        head(db, QStringLiteral("storeqgdm"), QStringLiteral("I1"), {{QStringLiteral("clientid"), QStringLiteral("C1")},
                                                                     {QStringLiteral("billdate"), kFormed}});
        line(db, QStringLiteral("storeqgdd"), QStringLiteral("I1"), QStringLiteral("I1-L1"),
             storedOn({{QStringLiteral("storeid"), QStringLiteral("01H2")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
                       {QStringLiteral("unitqty"), 10}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("jijiashuliang"), QStringLiteral("按重量")},
                       {QStringLiteral("zhongliangdanwei"), QStringLiteral("公斤")}, {QStringLiteral("jifeisuanfa"), 1},
                       {QStringLiteral("unitprice"), 0.02}},
                      stored));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("I1")).code, 2);
        *formedBy = QStringLiteral("入库单(零仓)I1");
        return;
    }
    if (how == QLatin1String("purchase")) {
        purchase(db, QStringLiteral("P1"), QStringLiteral("01H2"), kFormed, stored);
        *formedBy = QStringLiteral("采购入库单P1");
        return;
    }
    if (how == QLatin1String("opening stock")) {
        // posted before the stock account set is started
        db.exec(QStringLiteral("UPDATE accinfo SET status = 0"));
        head(db, QStringLiteral("storecshm"), QStringLiteral("K1"), {{QStringLiteral("billdate"), kFormed}});
        line(db, QStringLiteral("storecshd"), QStringLiteral("K1"), QStringLiteral("K1-L1"),
             storedOn({{QStringLiteral("storeid"), QStringLiteral("01H2")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
                       {QStringLiteral("unitqty"), 10}, {QStringLiteral("quantity"), 0.1}, {QStringLiteral("unitprice"), 1000},
                       {QStringLiteral("pricetype"), 1}},
                      stored));
        QCOMPARE(post(QStringLiteral("storecshm"), QStringLiteral("K1")).code, 2);
        db.exec(QStringLiteral("UPDATE accinfo SET status = 1"));
        *formedBy = QStringLiteral("库存初始化K1");
        return;
    }
    if (how == QLatin1String("processing output")) {
        head(db, QStringLiteral("storejgdm"), QStringLiteral("J1"), {{QStringLiteral("clientid"), QStringLiteral("C1")},
                                                                     {QStringLiteral("clientflag"), 1}, {QStringLiteral("billdate"), kFormed}});
        line(db, QStringLiteral("storejgdd"), QStringLiteral("J1"), QStringLiteral("J1-L1"),
             storedOn({{QStringLiteral("storeid"), QStringLiteral("01H2")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
                       {QStringLiteral("unitqty"), 10}},
                      stored));
        QCOMPARE(post(QStringLiteral("storejgdm"), QStringLiteral("J1")).code, 2);
        *formedBy = QStringLiteral("加工单J1");
        return;
    }
    if (how == QLatin1String("cutting output")) {
        purchase(db, QStringLiteral("P1"), QStringLiteral("01H1"), QStringLiteral("2024-03-01"));
        head(db, QStringLiteral("storeqgadm"), QStringLiteral("Q1"),
             {{QStringLiteral("billdate"), kFormed}, {QStringLiteral("storeid"), QStringLiteral("01H1")},
              {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("sumqty"), 10}, {QStringLiteral("invoiceamt"), 0.1}});
        line(db, QStringLiteral("storeqgadd"), QStringLiteral("Q1"), QStringLiteral("Q1-L1"),
             storedOn({{QStringLiteral("storeid"), QStringLiteral("01H2")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
                       {QStringLiteral("unitqty"), 10}, {QStringLiteral("quantity"), 0.1}, {QStringLiteral("unitprice"), 1000},
                       {QStringLiteral("pricetype"), 1}},
                      stored));
        QCOMPARE(post(QStringLiteral("storeqgadm"), QStringLiteral("Q1")).code, 2);
        *formedBy = QStringLiteral("A型切割单Q1");
        return;
    }
    if (how == QLatin1String("stocktaking surplus")) {
        // 10 counted where the books hold none
        head(db, QStringLiteral("storeckpdm"), QStringLiteral("S1"), {{QStringLiteral("billdate"), kFormed}});
        line(db, QStringLiteral("storeckpdd"), QStringLiteral("S1"), QStringLiteral("S1-L1"),
             storedOn({{QStringLiteral("storeid"), QStringLiteral("01H2")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
                       {QStringLiteral("unitqty"), 10}, {QStringLiteral("quantity"), 0.1}},
                      stored));
        QCOMPARE(post(QStringLiteral("storeckpdm"), QStringLiteral("S1")).code, 2);
        *formedBy = QStringLiteral("仓库盘点单S1");
        return;
    }
    qFatal("unknown way of forming a batch");
}

// A bill of the kind that takes 4 pieces from the goods on 01H2, dated `date`; answers its table.
QString take(const TestDatabase& db, const QString& kind, const QString& goods, const QString& date)
{
    const QString batch = db.scalar(QStringLiteral("SELECT id::text FROM detailbillflow WHERE storeidhuojiaid = '01H2' AND inoutflag = 1")).toString();
    const QVariantMap dated{{QStringLiteral("billdate"), date}, {QStringLiteral("invoicedate"), date}};
    const auto withDate = [&](QVariantMap m) {
        m.insert(dated);
        return m;
    };
    const QVariantMap four{{QStringLiteral("storeid"), QStringLiteral("01H2")}, {QStringLiteral("goodsid"), goods},
                           {QStringLiteral("unitqty"), 4}, {QStringLiteral("quantity"), 0.04}, {QStringLiteral("unitprice"), 1000},
                           {QStringLiteral("pricetype"), 1}};
    const auto oneLine = [&](const char* master, const char* lines, const QVariantMap& h, QVariantMap l) {
        head(db, QString::fromLatin1(master), QStringLiteral("O1"), withDate(h));
        line(db, QString::fromLatin1(lines), QStringLiteral("O1"), QStringLiteral("O1-L1"), l);
        return QString::fromLatin1(master);
    };
    const QVariantMap client{{QStringLiteral("clientid"), QStringLiteral("C1")}};
    if (kind == QLatin1String("loose-storage outbound, its batch named")) {
        QVariantMap l = four;
        l.insert(QStringLiteral("batchrefid"), batch);
        return oneLine("storeqtckm", "storeqtckd", client, l);
    }
    if (kind == QLatin1String("loose-storage outbound"))
        return oneLine("storeqtckm", "storeqtckd", client, four);
    if (kind == QLatin1String("package-storage outbound"))
        return oneLine("storebcckm", "storebcckd", client, four);
    if (kind == QLatin1String("transfer")) {
        QVariantMap l = four;
        l.insert(QStringLiteral("instoreid"), QStringLiteral("02H3"));
        return oneLine("storeckdbm", "storeckdbd", client, l);
    }
    if (kind == QLatin1String("sale"))
        return oneLine("storexsckm", "storexsckd",
                       {{QStringLiteral("clientid"), QStringLiteral("9999")}, {QStringLiteral("newclientid"), QStringLiteral("C1")}}, four);
    if (kind == QLatin1String("purchase return"))
        return oneLine("storecgthm", "storecgthd", {{QStringLiteral("vendorid"), QStringLiteral("V1")}}, four);
    if (kind == QLatin1String("stocktaking shortage")) {
        // 6 counted of 10
        QVariantMap l = four;
        l.insert(QStringLiteral("unitqty"), 6);
        l.insert(QStringLiteral("quantity"), 0.06);
        return oneLine("storeckpdm", "storeckpdd", {}, l);
    }
    if (kind == QLatin1String("cutting source")) {
        head(db, QStringLiteral("storeqgadm"), QStringLiteral("O1"),
             withDate({{QStringLiteral("storeid"), QStringLiteral("01H2")}, {QStringLiteral("goodsid"), goods},
                       {QStringLiteral("sumqty"), 4}, {QStringLiteral("invoiceamt"), 0.04}}));
        line(db, QStringLiteral("storeqgadd"), QStringLiteral("O1"), QStringLiteral("O1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("02")}, {QStringLiteral("goodsid"), QStringLiteral("G2")},
              {QStringLiteral("unitqty"), 1}, {QStringLiteral("quantity"), 0.04}, {QStringLiteral("unitprice"), 1000},
              {QStringLiteral("pricetype"), 1}});
        return QStringLiteral("storeqgadm");
    }
    qFatal("unknown kind of bill");
}
} // namespace

class TestBatchFormation : public QObject
{
    Q_OBJECT

private slots:
    // Each kind of bill that takes from a batch, from a batch moved to its place by a transfer
    // (the goods stored long before), and the ways a batch is formed, each met by one taker.
    void nothingIsTakenBeforeItsBatchWasFormed_data()
    {
        QTest::addColumn<QString>("former");
        QTest::addColumn<QString>("taker");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("kindName");   // the taker's kind as the refusal names it
        const auto row = [](const char* former, const char* taker, const char* goods, const char* kindName) {
            QTest::addRow("%s, %s", former, taker) << QString::fromLatin1(former) << QString::fromLatin1(taker)
                                                   << QString::fromLatin1(goods) << QString::fromUtf8(kindName);
        };
        row("client goods moved", "loose-storage outbound, its batch named", "G1", "出库单(零仓)");
        row("client goods moved", "loose-storage outbound", "G1", "出库单(零仓)");
        row("client goods moved", "package-storage outbound", "G1", "包仓出库单");
        row("client goods moved", "transfer", "G1", "转仓单");
        row("company goods moved", "sale", "G3", "销售出库单");
        row("company goods moved", "purchase return", "G3", "采购退货");
        row("company goods moved", "stocktaking shortage", "G3", "仓库盘点单");
        row("company goods moved", "cutting source", "G3", "A型切割单");
        row("inbound", "loose-storage outbound", "G1", "出库单(零仓)");
        row("processing output", "loose-storage outbound", "G1", "出库单(零仓)");
        row("purchase", "sale", "G3", "销售出库单");
        row("opening stock", "sale", "G3", "销售出库单");
        row("cutting output", "sale", "G3", "销售出库单");
    }
    void nothingIsTakenBeforeItsBatchWasFormed()
    {
        QFETCH(QString, former);
        QFETCH(QString, taker);
        QFETCH(QString, goods);
        QFETCH(QString, kindName);
        TestDatabase db;
        seedColdStore(db);
        QString formedBy;
        form(db, former, &formedBy);
        const QString table = take(db, taker, goods, kBefore);
        const QString stock = db.scalar(QStringLiteral("SELECT string_agg(id || ':' || eqty::float8, ',' ORDER BY id) FROM detailbillflow "
                                                       "WHERE inoutflag = 1")).toString();

        const Result refused = post(table, QStringLiteral("O1"));
        QCOMPARE(refused.code, 0);
        const QString label = db.scalar(QStringLiteral("SELECT kv_goods_label(?)"), {goods}).toString();
        // goods stored on the day their batch was formed: the day is before their storage date
        const bool storedEarlier = former.endsWith(QLatin1String("moved"));
        QCOMPARE(refused.text, storedEarlier ? QStringLiteral("%1O1的出库日期%2早于货品%3在冷冻库 1行-2列的这批库存由%4入库的日期%5，不能出库")
                                                   .arg(kindName, kBefore, label, formedBy, kFormed)
                                             : QStringLiteral("货品%1在冷冻库 1行-2列的存放日期是%2，出库日期%3早于存放日期，不能出库")
                                                   .arg(label, kFormed, kBefore));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE billid = 'O1'")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(id || ':' || eqty::float8, ',' ORDER BY id) FROM detailbillflow "
                                          "WHERE inoutflag = 1")).toString(),
                 stock);

        // dated the day the batch was formed, the same bill posts
        db.exec(QStringLiteral("UPDATE %1 SET billdate = ?, invoicedate = ? WHERE billid = 'O1'").arg(table), {kFormed, kFormed});
        const Result posted = post(table, QStringLiteral("O1"));
        QVERIFY2(posted.code == 2, qPrintable(posted.text));
        QCOMPARE(db.scalar(QStringLiteral("SELECT sum(outqty)::float8 FROM detailbillflow WHERE billid = 'O1' AND inoutflag = -1")).toDouble(), 4.0);
    }

    // Paperwork entered late: goods stored on 03-01 by a bill dated 03-08. A batch no transfer
    // made is formed on its goods' storage date, as the fee run charges it: a bill dated in
    // between takes from it, one dated before the storage date is refused for that date. The
    // batch a transfer made on 03-08 stays closed before then, though its goods too were
    // stored on 03-01.
    void aBatchNoTransferMadeIsFormedOnItsStorageDate_data()
    {
        QTest::addColumn<QString>("former");
        QTest::addColumn<QString>("taker");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("kindName");
        const auto row = [](const char* former, const char* taker, const char* goods, const char* kindName) {
            QTest::addRow("%s, %s", former, taker) << QString::fromLatin1(former) << QString::fromLatin1(taker)
                                                   << QString::fromLatin1(goods) << QString::fromUtf8(kindName);
        };
        row("inbound", "loose-storage outbound", "G1", "出库单(零仓)");
        row("inbound", "loose-storage outbound, its batch named", "G1", "出库单(零仓)");
        row("inbound", "transfer", "G1", "转仓单");
        row("purchase", "sale", "G3", "销售出库单");
        row("opening stock", "sale", "G3", "销售出库单");
        row("stocktaking surplus", "sale", "G3", "销售出库单");
        row("processing output", "loose-storage outbound", "G1", "出库单(零仓)");
        row("cutting output", "sale", "G3", "销售出库单");
        row("cutting output", "stocktaking shortage", "G3", "仓库盘点单");
        row("client goods moved", "loose-storage outbound", "G1", "出库单(零仓)");
        row("company goods moved", "sale", "G3", "销售出库单");
    }
    void aBatchNoTransferMadeIsFormedOnItsStorageDate()
    {
        QFETCH(QString, former);
        QFETCH(QString, taker);
        QFETCH(QString, goods);
        QFETCH(QString, kindName);
        const QString stored = QStringLiteral("2024-03-01");
        TestDatabase db;
        seedColdStore(db);
        QString formedBy;
        form(db, former, &formedBy, stored);
        const QString label = db.scalar(QStringLiteral("SELECT kv_goods_label(?)"), {goods}).toString();
        const QString table = take(db, taker, goods, QStringLiteral("2024-02-29"));
        const QString batchGoodsdate = db.scalar(QStringLiteral("SELECT string_agg(goodsdate::date::text, ',') FROM detailbillflow "
                                                                "WHERE storeidhuojiaid = '01H2' AND inoutflag = 1")).toString();
        QCOMPARE(batchGoodsdate, stored);

        // before the goods were stored: refused for the storage date, whatever made the batch
        const Result early = post(table, QStringLiteral("O1"));
        QCOMPARE(early.code, 0);
        QCOMPARE(early.text, QStringLiteral("货品%1在冷冻库 1行-2列的存放日期是%2，出库日期2024-02-29早于存放日期，不能出库").arg(label, stored));

        // between the storage date and the bill that formed the batch
        db.exec(QStringLiteral("UPDATE %1 SET billdate = ?, invoicedate = ? WHERE billid = 'O1'").arg(table), {kBefore, kBefore});
        const Result between = post(table, QStringLiteral("O1"));
        if (former.endsWith(QLatin1String("moved"))) {
            QCOMPARE(between.code, 0);
            QCOMPARE(between.text, QStringLiteral("%1O1的出库日期%2早于货品%3在冷冻库 1行-2列的这批库存由%4入库的日期%5，不能出库")
                                       .arg(kindName, kBefore, label, formedBy, kFormed));
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE billid = 'O1'")).toInt(), 0);
            return;
        }
        QVERIFY2(between.code == 2, qPrintable(between.text));
        QCOMPARE(db.scalar(QStringLiteral("SELECT sum(outqty)::float8 FROM detailbillflow WHERE billid = 'O1' AND inoutflag = -1")).toDouble(), 4.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT eqty::float8 FROM detailbillflow WHERE storeidhuojiaid = '01H2' AND inoutflag = 1")).toDouble(), 6.0);
    }

    // A bill without a named batch takes the oldest stock the place had on its day and passes
    // over a batch moved there later, though its goods were stored first.
    void stockFormedLaterIsPassedOver()
    {
        TestDatabase db;
        seedColdStore(db);
        QString formedBy;
        form(db, QStringLiteral("client goods moved"), &formedBy);   // stored 03-01, on 01H2 from 03-08
        coldIn(db, QStringLiteral("I2"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 5}}, QStringLiteral("2024-03-03"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("I2")).code, 2);
        coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 4, QString()}}, kBefore);
        QCOMPARE(post(QStringLiteral("storeqtckm"), QStringLiteral("O1")).code, 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(i.billid || ':' || o.outqty::float8, ',') FROM detailbillflow o "
                                          "JOIN detailbillflow i ON i.id::text = o.batchrefid WHERE o.billid = 'O1'")).toString(),
                 QStringLiteral("I2:4"));
        // more than that stock: refused for the batch that came later
        coldOut(db, QStringLiteral("O2"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 2, QString()}}, kBefore);
        const Result r = post(QStringLiteral("storeqtckm"), QStringLiteral("O2"));
        QCOMPARE(r.code, 0);
        QVERIFY2(r.text.contains(QStringLiteral("由转仓单T1入库的日期2024-03-08")), qPrintable(r.text));
    }
};

QTEST_MAIN(TestBatchFormation)
#include "tst_batchformation.moc"
