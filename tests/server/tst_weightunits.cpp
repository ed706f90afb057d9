// Weights of the goods-line bills (tons on their lines) against the stock flows (kilograms):
// what these bills move reads back in tons in the stock reports and the lookups, as the
// cold-storage bills' pieces times kilograms a piece do.
#include "ServerFixture.h"

#include <QtTest>

using namespace kvtest;

namespace {

// A posted purchase of the company: pieces and tons of a goods item into store 01.
void purchase(const TestDatabase& db, const QString& billid, const QString& goods, double pieces, double tons, double perTon)
{
    purchaseIn(db, billid, goods, pieces, tons, perTon);
    QCOMPARE(post(QStringLiteral("storecgrkm"), billid).code, 2);
}

// One goods line of a bill in store 01, priced per ton.
void goodsLine(const TestDatabase& db, const QString& lines, const QString& billid, const QString& goods, double pieces, double tons)
{
    line(db, lines, billid, billid + QStringLiteral("-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), goods}, {QStringLiteral("unitqty"), pieces},
          {QStringLiteral("quantity"), tons}, {QStringLiteral("unitprice"), 100}, {QStringLiteral("pricetype"), 1}});
}

// 库存汇总表 of a goods item over the open period, as "received/issued/closing" tons, and the
// closing tons of 当前库存表.
QString summary(const TestDatabase& db, const QString& goods)
{
    return db.scalar(QStringLiteral("SELECT inqty::float8 || '/' || outqty::float8 || '/' || eqty::float8 "
                                    "FROM storeyyyymmdd('0000', '2024-03-01', '2024-03-31', '202403', 1, 'GGGG', ?, 'GGGG', 0, 'GGGG')"),
                     {goods})
        .toString();
}

double ledgerTons(const TestDatabase& db, const QString& goods)
{
    return num(db, QStringLiteral("SELECT eqty FROM storeledger('0000', '202403', 'GGGG', ?, 'GGGG', 0, 'GGGG', 0, 'GGGG', 'GGGG', 0)"), {goods});
}

} // namespace

class TestWeightUnits : public QObject
{
    Q_OBJECT

private slots:
    // Each bill kind that moves stock by its lines' tons: the stock summary and the current
    // stock show those tons, whatever the flows keep inside.
    void billsMoveTheirTonsIntoTheStockReports_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("moved");
        QTest::newRow("processing") << "processing" << "G1" << "2/0/2";
        QTest::newRow("other inbound") << "otherin" << "G1" << "2/0/2";
        QTest::newRow("purchase inbound") << "purchase" << "G3" << "3/0/3";
        QTest::newRow("cutting: the source") << "cutting" << "G3" << "3/1.5/1.5";
        QTest::newRow("cutting: a product") << "cutting" << "G1" << "2/0/2";
        QTest::newRow("purchase return") << "return" << "G3" << "3/0.5/2.5";
        QTest::newRow("stocktaking shortage") << "stocktake" << "G3" << "3/0.4/2.6";
        // the cold-storage lines weigh pieces times kilograms a piece: 100 × 20 kg
        QTest::newRow("loose-storage inbound") << "coldin" << "G1" << "2/0/2";
    }
    void billsMoveTheirTonsIntoTheStockReports()
    {
        QFETCH(QString, kind);
        QFETCH(QString, goods);
        QFETCH(QString, moved);
        TestDatabase db;
        seedColdStore(db);
        if (kind == QLatin1String("processing")) {
            head(db, QStringLiteral("storejgdm"), QStringLiteral("J1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("invoiceamt"), 300}});
            goodsLine(db, QStringLiteral("storejgdd"), QStringLiteral("J1"), QStringLiteral("G1"), 5, 2);
            QCOMPARE(post(QStringLiteral("storejgdm"), QStringLiteral("J1")).code, 2);
        } else if (kind == QLatin1String("otherin")) {
            head(db, QStringLiteral("storeqtrkm"), QStringLiteral("R1"));
            goodsLine(db, QStringLiteral("storeqtrkd"), QStringLiteral("R1"), QStringLiteral("G1"), 5, 2);
            QCOMPARE(post(QStringLiteral("storeqtrkm"), QStringLiteral("R1")).code, 2);
        } else if (kind == QLatin1String("coldin")) {
            coldIn(db, QStringLiteral("I1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 100}});
            QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("I1")).code, 2);
        } else {
            purchase(db, QStringLiteral("P1"), QStringLiteral("G3"), 10, 3, 1000);
        }
        if (kind == QLatin1String("cutting")) {
            // 5 of the 10 pieces, 1.5 of the 3 tons, cut into 2 tons of G1
            head(db, QStringLiteral("storeqgadm"), QStringLiteral("Q1"),
                 {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
                  {QStringLiteral("sumqty"), 5}, {QStringLiteral("invoiceamt"), 1.5}});
            goodsLine(db, QStringLiteral("storeqgadd"), QStringLiteral("Q1"), QStringLiteral("G1"), 4, 2);
            QCOMPARE(post(QStringLiteral("storeqgadm"), QStringLiteral("Q1")).code, 2);
        } else if (kind == QLatin1String("return")) {
            head(db, QStringLiteral("storecgthm"), QStringLiteral("T1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
            goodsLine(db, QStringLiteral("storecgthd"), QStringLiteral("T1"), QStringLiteral("G3"), 0, 0.5);
            QCOMPARE(post(QStringLiteral("storecgthm"), QStringLiteral("T1")).code, 2);
        } else if (kind == QLatin1String("stocktake")) {
            // all ten pieces counted, 2.6 of the 3 tons
            head(db, QStringLiteral("storeckpdm"), QStringLiteral("K1"));
            goodsLine(db, QStringLiteral("storeckpdd"), QStringLiteral("K1"), QStringLiteral("G3"), 10, 2.6);
            QCOMPARE(post(QStringLiteral("storeckpdm"), QStringLiteral("K1")).code, 2);
        }
        QCOMPARE(summary(db, goods), moved);
        QCOMPARE(ledgerTons(db, goods), moved.section(QLatin1Char('/'), 2).toDouble());
    }

    // The windows' weight lookups, costs per ton and the trade reports count in the lines' tons.
    void lookupsCostsAndTradeReportsAreInTons()
    {
        TestDatabase db;
        seedColdStore(db);
        purchase(db, QStringLiteral("P1"), QStringLiteral("G3"), 10, 3, 1000);
        // the posting's stock check and the book weight of a stocktaking line
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM getgoodsideqty('01', 'G3')")), 3.0);
        QCOMPARE(rowsOf(QSqlDatabase::database(), QStringLiteral("SELECT meqty::float8, eqty::float8 FROM get_mqty_eqty_2011('G3', '01')")),
                 QStringList{QStringLiteral("10|3")});
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM getallprice('G3')")), 3.0);
        QCOMPARE(num(db, QStringLiteral("SELECT eprice FROM storeledger('0000', '202403', 'GGGG', 'G3', 'GGGG', 0, 'GGGG', 0, 'GGGG', 'GGGG', 0)")),
                 1000.0);
        QCOMPARE(num(db, QStringLiteral("SELECT dunqty FROM goodscgrkmxb(NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'G3', NULL, NULL, 0, 0)")), 3.0);
        // a return leaves at the cost per ton it came in with
        head(db, QStringLiteral("storecgthm"), QStringLiteral("T1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
        goodsLine(db, QStringLiteral("storecgthd"), QStringLiteral("T1"), QStringLiteral("G3"), 0, 0.5);
        QCOMPARE(post(QStringLiteral("storecgthm"), QStringLiteral("T1")).code, 2);
        QCOMPARE(rowsOf(QSqlDatabase::database(), QStringLiteral("SELECT cbamt::float8, aprice::float8 FROM storecgthd")),
                 QStringList{QStringLiteral("500|1000")});
        QCOMPARE(callProc(QStringLiteral("STORE_Calculate_Aprice"), {QStringLiteral("202403")}).toInt(QStringLiteral("flagreturn")), 2);
        QCOMPARE(num(db, QStringLiteral("SELECT aprice FROM storecgthd")), 1000.0);

        // a direct shipment of 2 tons bought at 900 and sold at 1000 a ton
        head(db, QStringLiteral("storezfdm"), QStringLiteral("Z1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("clientid"), QStringLiteral("C1")}});
        line(db, QStringLiteral("storezfdd"), QStringLiteral("Z1"), QStringLiteral("Z1-L1"),
             {{QStringLiteral("goodsid"), QStringLiteral("G1")}, {QStringLiteral("unitqty"), 4}, {QStringLiteral("quantity"), 2},
              {QStringLiteral("unitprice"), 1000}, {QStringLiteral("cgunitprice"), 900}, {QStringLiteral("pricetype"), 1}});
        QCOMPARE(post(QStringLiteral("storezfdm"), QStringLiteral("Z1")).code, 2);
        QCOMPARE(rowsOf(QSqlDatabase::database(), QStringLiteral("SELECT cgsumamt::float8, vendorhksum::float8 FROM storezfdm")),
                 QStringList{QStringLiteral("1800|2000")});
        QCOMPARE(rowsOf(QSqlDatabase::database(),
                        QStringLiteral("SELECT dunqty::float8, amt::float8 FROM goodsxsckmxb(NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'G1', NULL, NULL, 0, 0)")),
                 QStringList{QStringLiteral("2|2000")});
    }

    // A purchase order's tons: in transit in the current stock until executed, and the order
    // report's ordered, executed and open weights; the stock alarm orders tons as well.
    void ordersKeepTons()
    {
        TestDatabase db;
        seedColdStore(db);
        head(db, QStringLiteral("storecgddm"), QStringLiteral("O1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
        goodsLine(db, QStringLiteral("storecgddd"), QStringLiteral("O1"), QStringLiteral("G3"), 10, 2.5);
        QCOMPARE(post(QStringLiteral("storecgddm"), QStringLiteral("O1")).code, 2);
        purchaseIn(db, QStringLiteral("P1"), QStringLiteral("G3"), 4, 1, 100, {{QStringLiteral("reitemno"), QStringLiteral("O1-L1")}});
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        QCOMPARE(rowsOf(QSqlDatabase::database(),
                        QStringLiteral("SELECT eqty::float8, zaituquantity::float8 FROM "
                                       "storeledger('0000', '202403', 'GGGG', 'G3', 'GGGG', 0, 'GGGG', 0, 'GGGG', 'GGGG', 0)")),
                 QStringList{QStringLiteral("1|1.5")});
        QCOMPARE(rowsOf(QSqlDatabase::database(),
                        QStringLiteral("SELECT quantity::float8, wcquantity::float8, weiquantity::float8 FROM "
                                       "goodscgddmxb(NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'G3', NULL, NULL, 0, 0)")),
                 QStringList{QStringLiteral("2.5|1|1.5")});

        // G1 weighs 20 kg a piece: 50 pieces short of its minimum are ordered as 1 ton
        db.exec(QStringLiteral("UPDATE goods SET downqty = 50 WHERE goodsid = 'G1'"));
        db.exec(QStringLiteral("SELECT * FROM storeledger_bj_creat_cgdd('202403', '2024-03-05', '系统管理员')"));
        QCOMPARE(rowsOf(QSqlDatabase::database(), QStringLiteral("SELECT unitqty::float8, quantity::float8 FROM storecgddd WHERE goodsid = 'G1'")),
                 QStringList{QStringLiteral("50|1")});
    }
};

QTEST_GUILESS_MAIN(TestWeightUnits)
#include "tst_weightunits.moc"
