// Prices and stock as the bill windows and the shelf dialogs ask the server for them.
#include "ServerFixture.h"

#include <QtTest>

using namespace kvtest;

// Checks the server's price, stock and alarm lookups by filling a database and comparing the
// answers with figures worked out by hand. Each slot builds its own TestDatabase and seeds it, so
// no slot depends on what another left behind. Bills are entered with head, line or coldIn and
// posted with post, and then small lambdas squeeze a lookup's result into one string or number
// that can be compared.
class TestStockLookups : public QObject
{
    Q_OBJECT

private slots:
    void contractPricesComeBeforeListPrices()
    {
        TestDatabase db;
        seedColdStore(db);
        db.exec(QStringLiteral("UPDATE zafeidj SET name = '搬运费', unitprice = 15 WHERE zafeidjid = 'Z2'"));
        // Contract and package prices differ from the list on purpose: Z1 costs 0.4 in HT1, 0.3 in
        // BC1 and 0.5 on the list, so the figure returned shows which source was used.
        head(db, QStringLiteral("storezchym"), QStringLiteral("HT1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}});
        line(db, QStringLiteral("storezchyd"), QStringLiteral("HT1"), QStringLiteral("HT1-1"),
             {{QStringLiteral("goodstypedjid"), QStringLiteral("T1")}, {QStringLiteral("unitprice"), 0.015}, {QStringLiteral("chaoqiprice"), 0.025},
              {QStringLiteral("goodsid"), QStringLiteral("00000001")}});
        line(db, QStringLiteral("storezchys"), QStringLiteral("HT1"), QStringLiteral("HT1-F1"), {{QStringLiteral("zafeidjid"), QStringLiteral("Z1")}, {QStringLiteral("unitprice"), 0.4}});
        head(db, QStringLiteral("storebchym"), QStringLiteral("BC1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}});
        line(db, QStringLiteral("storebchys"), QStringLiteral("BC1"), QStringLiteral("BC1-F1"), {{QStringLiteral("zafeidjid"), QStringLiteral("Z1")}, {QStringLiteral("unitprice"), 0.3}});

        // Both prices go into one string. arg() drops trailing zeros, so 8.0 reads "8", and a null
        // price reads as 0.
        const auto unitPrice = [](const char* goods, const char* contract) {
            const ProcResult r = callProc(QStringLiteral("GET_UNITPrice"), {QString::fromLatin1(goods), QString::fromLatin1(contract)});
            return QStringLiteral("%1/%2").arg(r.value(QStringLiteral("unitprice")).toDouble()).arg(r.value(QStringLiteral("chaoqiprice")).toDouble());
        };
        // HT1 is posted only further down, so these lookups already find the prices of a contract
        // that is not yet posted.
        QCOMPARE(unitPrice("G1", "HT1"), QStringLiteral("0.015/0.025"));   // the contract's line for the goods' tariff
        QCOMPARE(unitPrice("G2", "HT1"), QStringLiteral("8/0"));           // no line: the tariff's own prices
        QCOMPARE(unitPrice("G1", ""), QStringLiteral("0.02/0.03"));
        QCOMPARE(unitPrice("G3", "HT1"), QStringLiteral("0/0"));           // no tariff at all

        // The kind picks the sort of contract searched: 1 finds the storezchym line of HT1, 2 the
        // storebchys line of BC1.
        const auto feePrice = [](const char* item, const char* contract, int kind) {
            return callProc(QStringLiteral("GET_ZaFeiPrice"), {QString::fromLatin1(item), QString::fromLatin1(contract), kind})
                .value(QStringLiteral("unitprice")).toDouble();
        };
        QCOMPARE(feePrice("Z1", "HT1", 1), 0.4);
        QCOMPARE(feePrice("Z1", "BC1", 2), 0.3);
        QCOMPARE(feePrice("Z1", "HT1", 2), 0.5);   // not a package contract: the list price
        // HT1 has no line for Z2, so the answer is the 15 set at the top of this test.
        QCOMPARE(feePrice("Z2", "HT1", 1), 15.0);
        QCOMPARE(feePrice("Z9", "HT1", 1), 0.0);

        // posting the contract makes it the client's current one
        QCOMPARE(post(QStringLiteral("storezchym"), QStringLiteral("HT1")).code, 2);
        // In SQL, || gives null if either side is null, so this passes only when posting has
        // filled both columns.
        QCOMPARE(db.scalar(QStringLiteral("SELECT hetongbillid || ' ' || hetongbh FROM client WHERE clientid = 'C1'")).toString(),
                 QStringLiteral("HT1 HT1"));
        QCOMPARE(unpost(QStringLiteral("storezchym"), QStringLiteral("HT1")).code, 2);
        // Unposting must clear the contract again, not merely leave the old id standing.
        QVERIFY(db.scalar(QStringLiteral("SELECT hetongbillid FROM client WHERE clientid = 'C1'")).isNull());
    }

    void stockByShelfSlotWithTheDialogsFilters()
    {
        TestDatabase db;
        seedColdStore(db);
        // G1 lies in two stores for two clients, 10 for C1 and 7 for C2, so a filter that lets the
        // wrong rows through changes the result.
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}, {QStringLiteral("01H3"), QStringLiteral("G2"), 4}});
        coldIn(db, QStringLiteral("B2"), {{QStringLiteral("02H1"), QStringLiteral("G1"), 7}}, QStringLiteral("2024-03-01"), QStringLiteral("C2"));
        for (const char* b : {"B1", "B2"})
            QCOMPARE(post(QStringLiteral("storeqgdm"), QString::fromLatin1(b)).code, 2);

        // Folds the rows into one string, sorted by slot so that the comparison is stable. The
        // seven arguments bind by position, and with no rows string_agg gives null, which reads as
        // an empty string.
        const auto rows = [](const QVariantList& args) {
            QSqlQuery q;
            q.prepare(QStringLiteral("SELECT string_agg(storeidhuojiaid || ':' || goodsid || ':' || eqty::float8, ',' ORDER BY storeidhuojiaid) "
                                     "FROM storeledgerhuojia(?, ?, ?, ?, ?, ?, ?)"));
            for (const QVariant& a : args)
                q.addBindValue(a);
            q.exec();
            q.next();
            return q.value(0).toString();
        };
        // GGGG leaves a filter open; for the store, 0000 does so, which is how C2's goods in store
        // 02 are found below.
        const QString G = QStringLiteral("GGGG");
        QCOMPARE(rows({QStringLiteral("01"), QStringLiteral("202403"), G, G, G, QStringLiteral("C1"), G}), QStringLiteral("01H1:G1:10,01H3:G2:4"));
        QCOMPARE(rows({QStringLiteral("0000"), QStringLiteral("202403"), G, G, G, QStringLiteral("C2"), G}), QStringLiteral("02H1:G1:7"));
        QCOMPARE(rows({QStringLiteral("01"), QStringLiteral("202403"), G, G, QStringLiteral("冻肉"), QStringLiteral("C1"), G}), QStringLiteral("01H3:G2:4"));
        // Part of a slot's code is enough: 2行 finds 2行-1列, the slot 01H3.
        QCOMPARE(rows({QStringLiteral("01"), QStringLiteral("202403"), G, G, G, QStringLiteral("C1"), QStringLiteral("2行")}), QStringLiteral("01H3:G2:4"));
        // This slot exists but is empty, and this lookup returns no row for it, unlike the next
        // one.
        QCOMPARE(rows({QStringLiteral("01"), QStringLiteral("202403"), G, G, G, QStringLiteral("C1"), QStringLiteral("1行-2列")}), QString());

        // the store's slots with what lies on them, empty ones too
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(huojiacode || ':' || coalesce(eqty::float8::text, '-'), ',') "
                                          "FROM storeledgerhuojia_2013('01', 'GGGG')")).toString(),
                 QStringLiteral("1行-1列:10,1行-2列:-,2行-1列:4"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(storeidhuojiaid, ',') FROM clienthuojiazhanyong('202403', 'C2')")).toString(),
                 QStringLiteral("02H1"));
        // stock of a goods item: the company's own at a store, a client's anywhere
        QCOMPARE(callProc(QStringLiteral("GET_MQTY_EQTY_2011"), {QStringLiteral("G1"), QStringLiteral("C1")}).value(QStringLiteral("meqty")).toDouble(), 10.0);
        // The 10 of G1 in store 01 belong to C1, so the company's own stock there is 0.
        QCOMPARE(callProc(QStringLiteral("GET_MQTY_EQTY_2011"), {QStringLiteral("G1"), QStringLiteral("01")}).value(QStringLiteral("meqty")).toDouble(), 0.0);
    }

    void stockAlarmComparesWithTheLimits()
    {
        TestDatabase db;
        seedColdStore(db);
        // G1 receives no stock in this test, so its 0 lies below the lower limit of 5.
        db.exec(QStringLiteral("UPDATE goods SET downqty = 5 WHERE goodsid = 'G1'"));
        db.exec(QStringLiteral("UPDATE goods SET topqty = 3 WHERE goodsid = 'G2'"));
        head(db, QStringLiteral("storecgrkm"), QStringLiteral("P1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
        // A receipt of 4 takes G2 over its upper limit of 3.
        line(db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G2")}, {QStringLiteral("unitqty"), 4}});
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        // Flag 1 lists goods under their lower limit, 2 those over the upper one, and 3 both
        // together.
        const auto alarm = [&](int flag) {
            return db.scalar(QStringLiteral("SELECT string_agg(goodsid, ',' ORDER BY goodsid) FROM storeledger_bj('202403', ?)"), {flag}).toString();
        };
        QCOMPARE(alarm(1), QStringLiteral("G1"));
        QCOMPARE(alarm(2), QStringLiteral("G2"));
        QCOMPARE(alarm(3), QStringLiteral("G1,G2"));
    }
};

// The tests need no window, so this main runs them on a QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestStockLookups)
#include "tst_stocklookups.moc"
