// Posting and un-posting on the server: what each kind of the first slice writes, the guards
// around posted bills, stock shortfalls, and two workstations at once.
#include "ServerFixture.h"

#include <QThread>
#include <QtTest>
#include <mutex>
#include <thread>

using namespace kvtest;

namespace {
// Two posted batches of 5 G1 on slot 01H1: OLD stored a day before NEW.
bool twoBatchesOnOneSlot(TestDatabase& db)
{
    // Reports failure as a bool, because QCOMPARE returns without a value and cannot stand in this
    // function. Callers wrap it in QVERIFY, which stops the test if the stock could not be set up.
    seedColdStore(db);
    coldIn(db, QStringLiteral("OLD"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 5}}, QStringLiteral("2024-03-01"));
    coldIn(db, QStringLiteral("NEW"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 5}}, QStringLiteral("2024-03-02"));
    // OLD is posted first, so here the older storage date and the lower batch id agree. Tests that
    // must tell the two apart set up their own batches.
    return post(QStringLiteral("storeqgdm"), QStringLiteral("OLD")).code == 2 && post(QStringLiteral("storeqgdm"), QStringLiteral("NEW")).code == 2;
}
// The takes of an outbound bill as line<batch bill:pieces, in item order or in the order
// they were written; and the pieces each batch has left, as bill:pieces.
QString takesOf(const TestDatabase& db, const QString& billid, bool inTakeOrder = false)
{
    // An outbound row refers to its batch by id, stored as text, hence the join of the table with
    // itself and the cast. substr drops the first three characters, turning O1-L2 into L2, so the
    // bill id must have two characters. float8 drops trailing zeros. The sort order is put in with
    // arg, since column names cannot be bound. A bill without takes yields NULL, which reads as an
    // empty text.
    return db.scalar(QStringLiteral("SELECT string_agg(substr(o.itemno, 4) || '<' || i.billid || ':' || o.outqty::float8, ',' "
                                    "ORDER BY %1) FROM detailbillflow o "
                                    "JOIN detailbillflow i ON i.id::text = o.batchrefid WHERE o.billid = ?")
                         .arg(inTakeOrder ? QStringLiteral("o.id") : QStringLiteral("o.itemno, i.billid")),
                     {billid})
        .toString();
}
QString batchesLeft(const TestDatabase& db)
{
    // Looks at the receipts of the whole database, not of one bill. The result is readable as long
    // as each inbound bill made a single batch, as in the tests that use it.
    return db.scalar(QStringLiteral("SELECT string_agg(billid || ':' || eqty::float8, ',' ORDER BY billid) FROM detailbillflow "
                                    "WHERE inoutflag = 1"))
        .toString();
}
} // namespace

// Each test function seeds its own TestDatabase, so stock and bills of one test never reach
// another. In the answers of post and unpost, 2 means done, 0 refused with a reason, and 1 that
// the call had nothing to do or could not undo.
class TestPosting : public QObject
{
    Q_OBJECT

private slots:
    void onlyKnownBillTablesArePosted_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("not a bill table") << QStringLiteral("users");
        // The name has to be matched as a whole against the known bill tables. If it were pasted
        // into a statement, the second command would empty the users table, which the count at the
        // end of the test would show.
        QTest::newRow("statement text") << QStringLiteral("storeqgdm; delete from users");
        // A real table that belongs to a bill, but not the one holding its head, so knowing the
        // table is not enough.
        QTest::newRow("lines table") << QStringLiteral("storeqgdd");
        QTest::newRow("empty") << QString();
    }
    void onlyKnownBillTablesArePosted()
    {
        QFETCH(QString, table);
        TestDatabase db;
        seedColdStore(db);
        // B1 is a real, open bill, so the refusal must come from the table name and not from an
        // unknown bill id.
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        const Result p = post(table, QStringLiteral("B1"));
        QCOMPARE(p.code, 0);
        QVERIFY(p.text.contains(QStringLiteral("不是单据表")));
        // Un-posting takes a table name too and has to apply the same check.
        QCOMPARE(unpost(table, QStringLiteral("B1")).code, 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM storeqgdm")).toInt(), 0);
        QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM users")).toInt() >= 1);
    }

    void looseStorageInboundMakesBatchesOnSlots()
    {
        TestDatabase db;
        seedColdStore(db);
        // Two lines with different stores and goods, so that slot, store and balance can be told
        // apart afterwards.
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}, {QStringLiteral("02H2"), QStringLiteral("G2"), 4}});
        // A head amount that must not slip into the client's debt: the sum checked further down is
        // made up of the fee lines alone.
        db.exec(QStringLiteral("UPDATE storeqgdm SET invoiceamt = 3 WHERE billid = 'B1'"));
        // 0.12495 is chosen for its rounding. Straight to cents it would give 0.12, while the debt
        // expected below needs 0.13 from this line.
        line(db, QStringLiteral("storeqgds"), QStringLiteral("B1"), QStringLiteral("F1"),
             {{QStringLiteral("zafeidjid"), QStringLiteral("Z1")}, {QStringLiteral("unitprice"), 0.12495}, {QStringLiteral("unitqty"), 1}});
        line(db, QStringLiteral("storeqgds"), QStringLiteral("B1"), QStringLiteral("F2"),
             {{QStringLiteral("zafeidjid"), QStringLiteral("Z2")}, {QStringLiteral("unitprice"), 12.5}, {QStringLiteral("unitqty"), 2}});

        // The table name is given in capitals on purpose; the second posting uses small letters
        // and must find the same bill.
        QCOMPARE(post(QStringLiteral("STOREQGDM"), QStringLiteral("B1")).code, 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM storeqgdm")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT postyyyymm FROM storeqgdm")).toString(), QStringLiteral("202403"));
        // the stock flow as the outbound bill reads it back: client, slot, pieces left, the tariff
        QSqlQuery q;
        // Capitals and spacing vary as a client might send them; PostgreSQL folds unquoted names
        // to lower case. The filter on slot and client should leave the first line's batch alone.
        QVERIFY(q.exec(QStringLiteral("select * from DETAILBILLFLOW where inoutflag=1 and EQTY > 0 AND  STOREIDHUOJIAID = '01H1' AND CLIENTID = 'C1'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(QStringLiteral("goodsid")).toString(), QStringLiteral("G1"));
        QCOMPARE(q.value(QStringLiteral("eqty")).toDouble(), 10.0);
        // 10 pieces at 20 each. Weight is kept beside the pieces because cost and tariff can go by
        // either.
        QCOMPARE(q.value(QStringLiteral("equantity")).toDouble(), 200.0);
        // The slot id 01H1 is stored whole and also split into store 01 and rack H1, since
        // balances are kept per store while batches lie on slots.
        QCOMPARE(q.value(QStringLiteral("storeid")).toString(), QStringLiteral("01"));
        QCOMPARE(q.value(QStringLiteral("huojiaid")).toString(), QStringLiteral("H1"));
        QCOMPARE(q.value(QStringLiteral("jifeisuanfa")).toInt(), 1);
        QCOMPARE(q.value(QStringLiteral("unitprice")).toDouble(), 0.02);
        QCOMPARE(q.value(QStringLiteral("mianshoudays")).toInt(), 3);
        // A receipt names itself as its batch, so a batch can be found through batchrefid on the
        // receiving side as well as on the rows that take from it.
        QCOMPARE(q.value(QStringLiteral("batchrefid")).toString(), q.value(QStringLiteral("id")).toString());
        QVERIFY(!q.next());
        // balance of the open period per store, goods and owner
        QCOMPARE(num(db, QStringLiteral("SELECT meqty FROM storebalance WHERE yyyymm = '202403' AND storeid = '02' AND goodsid = 'G2' AND clientid = 'C1'")), 4.0);
        // the client owes the fee lines, each rounded to cents as the bill shows them
        QCOMPARE(num(db, QStringLiteral("SELECT sum(inamount) FROM clientbillflow WHERE clientid = 'C1' AND billid = 'B1'")), 25.13);

        // the batches are numbered in item order
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(storeidhuojiaid, ',' ORDER BY id) FROM detailbillflow")).toString(),
                 QStringLiteral("01H1,02H2"));
        // a second post answers 1 and changes nothing
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 1);
        // Still the two batches of the first posting. A repeated click or a resent call must not
        // double the stock.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow")).toInt(), 2);
    }

    // An inbound bill is booked in one go: the first faulty line in item order refuses it, and
    // nothing of it stays behind.
    void inboundRefusesItsFirstFaultyLineAndBooksNothing_data()
    {
        QTest::addColumn<QList<QStringList>>("lines");   // item, slot, goods, pieces
        QTest::addColumn<QString>("refusal");
        // The first line is valid on purpose: it must not stay booked when the second one fails.
        QTest::newRow("unknown slot") << QList<QStringList>{{"L1", "01H1", "G1", "5"}, {"L2", "09H9", "G2", "3"}}
                                      << QStringLiteral("货品【G2 冻肉】的仓库或货架号不存在，不能记帐");
        // The text can show just the id here, because there is no goods record to take a name
        // from.
        QTest::newRow("unknown goods") << QList<QStringList>{{"L1", "01H1", "GX", "5"}} << QStringLiteral("货品【GX】不存在，不能记帐");
        QTest::newRow("negative pieces") << QList<QStringList>{{"L1", "01H1", "G1", "5"}, {"L2", "02H2", "G1", "-2"}}
                                         << QStringLiteral("货品【G1 冻虾】的数量不能为负数");
        // The faulty lines are saved as L2 and then L1, each with a fault of its own. The refusal
        // names L1's unknown goods, so the check follows the item number and not the order of
        // saving.
        QTest::newRow("first fault by item") << QList<QStringList>{{"L2", "09H9", "G1", "5"}, {"L1", "01H1", "GX", "5"}}
                                             << QStringLiteral("货品【GX】不存在，不能记帐");
        // Zero pieces is no fault of the line itself, unlike a negative number. The bill is
        // refused because nothing remains to be stored.
        QTest::newRow("nothing to store") << QList<QStringList>{{"L1", "01H1", "G1", "0"}} << QStringLiteral("单据没有入库的货品，不能记帐");
    }
    void inboundRefusesItsFirstFaultyLineAndBooksNothing()
    {
        QFETCH(QList<QStringList>, lines);
        QFETCH(QString, refusal);
        TestDatabase db;
        seedColdStore(db);
        head(db, QStringLiteral("storeqgdm"), QStringLiteral("B1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}});
        // lines saved before the server checked their ids at save (today an unknown id is refused there)
        db.exec(QStringLiteral("ALTER TABLE storeqgdd DISABLE TRIGGER kv_refs"));
        // The item number comes from the row and not from a counter, which lets a row save L2
        // before L1.
        for (const QStringList& l : lines)
            line(db, QStringLiteral("storeqgdd"), QStringLiteral("B1"), l[0],
                 {{QStringLiteral("storeid"), l[1]}, {QStringLiteral("goodsid"), l[2]}, {QStringLiteral("unitqty"), l[3].toInt()},
                  {QStringLiteral("danzhong"), 20}});
        // Switched on again before posting, so the posting itself runs under the normal triggers.
        db.exec(QStringLiteral("ALTER TABLE storeqgdd ENABLE TRIGGER kv_refs"));
        const Result p = post(QStringLiteral("storeqgdm"), QStringLiteral("B1"));
        QCOMPARE(p.code, 0);
        QCOMPARE(p.text, refusal);
        // Flow, balance and posting mark are checked separately, since a partial write could show
        // in any one of them.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storebalance")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM storeqgdm")).toInt(), 0);
    }

    void postedBillsCannotBeChanged()
    {
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        // The fee line is needed for the DELETE on storeqgds further down: without a row to
        // delete, no row trigger would fire and nothing would be refused.
        line(db, QStringLiteral("storeqgds"), QStringLiteral("B1"), QStringLiteral("F1"), {{QStringLiteral("zafeidjid"), QStringLiteral("Z1")}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        // Covers head, goods lines and fee lines with changes, deletions and an insertion. The
        // statements run directly on the tables, so the rule has to hold in the database and not
        // just in the client's forms.
        const char* refused[] = {
            "UPDATE storeqgdm SET memo = 'x' WHERE billid = 'B1'",
            "UPDATE storeqgdm SET flagpost = 0 WHERE billid = 'B1'",
            "DELETE FROM storeqgdm WHERE billid = 'B1'",
            "UPDATE storeqgdd SET unitqty = 1 WHERE billid = 'B1'",
            "DELETE FROM storeqgdd WHERE billid = 'B1'",
            "INSERT INTO storeqgdd (billid, itemno, goodsid, unitqty) VALUES ('B1', 'X', 'G1', 1)",
            "DELETE FROM storeqgds WHERE billid = 'B1'",
            // the poster's name is posting's, the stopped quantities stop_order's
            "UPDATE storeqgdm SET postman = '张三' WHERE billid = 'B1'",
            "UPDATE storeqgdm SET sflag = 1 WHERE billid = 'B1'",
            "UPDATE storeqgdd SET zzunitqty = 1 WHERE billid = 'B1'",
        };
        // db.exec throws when the server reports an error. A statement that ran through quietly
        // would therefore fail the test, even if it changed nothing.
        for (const char* sql : refused)
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.exec(QString::fromUtf8(sql)));
        // posting wrote the session's operator
        QCOMPARE(db.scalar(QStringLiteral("SELECT postman FROM storeqgdm WHERE billid = 'B1'")).toString(), QStringLiteral("系统管理员"));
        // One line is still there, so neither the DELETE nor the INSERT left a trace.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storeqgdd")).toInt(), 1);

        // an open bill: FLAGPOST is written by posting only, lines go with their master
        head(db, QStringLiteral("storeqgdm"), QStringLiteral("B2"), {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("flagpost"), 1}});
        // A posting mark sent along with a new head is dropped quietly and the bill is saved as
        // open. Setting it later by UPDATE raises an error instead.
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM storeqgdm WHERE billid = 'B2'")).toInt(), 0);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.exec(QStringLiteral("UPDATE storeqgdm SET flagpost = 1 WHERE billid = 'B2'")));
        // B2 gets one goods line and one fee line, so the deletion of the head can be seen to
        // clear both tables. Otherwise orphaned lines would remain under a bill id that could be
        // used again.
        line(db, QStringLiteral("storeqgdd"), QStringLiteral("B2"), QStringLiteral("B2-L1"), {{QStringLiteral("goodsid"), QStringLiteral("G1")}});
        line(db, QStringLiteral("storeqgds"), QStringLiteral("B2"), QStringLiteral("B2-F1"), {{QStringLiteral("zafeidjid"), QStringLiteral("Z1")}});
        db.exec(QStringLiteral("DELETE FROM storeqgdm WHERE billid = 'B2'"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storeqgdd WHERE billid = 'B2'")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storeqgds WHERE billid = 'B2'")).toInt(), 0);
        // a line goes in under its head only: never before its head, even in the head's own
        // transaction, and never without one
        QSqlDatabase c = db.owner();
        // Inside a transaction a check put off until commit would let the line in for now. The
        // exception must come from the insert itself, which shows that the check is immediate.
        QVERIFY(c.transaction());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, line(db, QStringLiteral("storeqgdd"), QStringLiteral("B3"), QStringLiteral("B3-L1"),
                                                          {{QStringLiteral("goodsid"), QStringLiteral("G1")}}));
        // After an error PostgreSQL refuses further statements in the same transaction, so it has
        // to be rolled back before the connection can go on.
        QVERIFY(c.rollback());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, line(db, QStringLiteral("storeqgdd"), QStringLiteral("B9"), QStringLiteral("B9-L1"),
                                                          {{QStringLiteral("goodsid"), QStringLiteral("G1")}}));
    }

    void outboundTakesTheBatchAndRefusesShortfalls()
    {
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        // batchOf looks up the batch by the item number of the inbound line that made it, and
        // exists only after posting; that is why the post comes first.
        const QString batch = batchOf(db, QStringLiteral("B1-L1"));

        // two lines of one goods count together: 6 + 5 of a batch of 10
        coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 6, batch}, {QStringLiteral("01H1"), QStringLiteral("G1"), 5, batch}});
        const Result r = post(QStringLiteral("storeqtckm"), QStringLiteral("O1"));
        QCOMPARE(r.code, 0);
        // Each line alone would fit into the batch, 6 as well as 5. The sum of 11 against 10 is
        // what falls short, and the text gives the total of the bill and not that of one line.
        QCOMPARE(r.text, QStringLiteral("货品【G1 冻虾】库存不足：出库11件，批次只有10件，缺少1件"));
        // The id is held as text, so it is cast for the comparison with the numeric key. The batch
        // is untouched: not even the first line, which would have fitted, was taken.
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE id = ?::bigint"), {batch}), 10.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM storeqtckm")).toInt(), 0);

        // The refused bill is still open and can be corrected in place: 6 + 4 = 10 uses the batch
        // up exactly.
        db.exec(QStringLiteral("UPDATE storeqtckd SET unitqty = 4 WHERE itemno = 'O1-L2'"));
        QCOMPARE(post(QStringLiteral("storeqtckm"), QStringLiteral("O1")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE id = ?::bigint"), {batch}), 0.0);
        // Pieces and weight have to reach zero together, or a rest of weight would remain that no
        // piece carries.
        QCOMPARE(num(db, QStringLiteral("SELECT equantity FROM detailbillflow WHERE id = ?::bigint"), {batch}), 0.0);
        // Two lines from one batch stay two flow rows, so each can be traced back to its own item.
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(outqty::float8::text, ',' ORDER BY itemno) FROM detailbillflow WHERE billid = 'O1'")).toString(),
                 QStringLiteral("6,4"));
        QCOMPARE(num(db, QStringLiteral("SELECT meqty FROM storebalance WHERE goodsid = 'G1'")), 0.0);

        // a batch of another client or another goods is no batch for this bill
        coldIn(db, QStringLiteral("B2"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 5}}, QStringLiteral("2024-03-01"), QStringLiteral("C2"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B2")).code, 2);
        // B2 belongs to client C2, while O2 is written for the fixture's usual client. Naming the
        // batch id outright must not open another client's stock.
        coldOut(db, QStringLiteral("O2"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 1, batchOf(db, QStringLiteral("B2-L1"))}});
        QCOMPARE(post(QStringLiteral("storeqtckm"), QStringLiteral("O2")).code, 0);
    }

    void outboundWithoutBatchTakesTheOldestStockOfTheSlot()
    {
        TestDatabase db;
        seedColdStore(db);
        // NEW is saved and posted first, though its goods were stored later. Batches served in the
        // order of their creation would empty NEW, so the test can tell storage date from batch
        // id.
        coldIn(db, QStringLiteral("NEW"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 5}}, QStringLiteral("2024-03-05"));
        coldIn(db, QStringLiteral("OLD"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 5}}, QStringLiteral("2024-03-02"));
        // The oldest stock of all, but on another slot. It must stay whole, because a line takes
        // from the slot it names.
        coldIn(db, QStringLiteral("ELSE"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 50}}, QStringLiteral("2024-03-01"));
        for (const char* b : {"NEW", "OLD", "ELSE"})
            QCOMPARE(post(QStringLiteral("storeqgdm"), QString::fromLatin1(b)).code, 2);
        // 7 pieces need two batches: all 5 of OLD, then 2 of NEW, which keeps 3.
        coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 7, QString()}});
        QCOMPARE(post(QStringLiteral("storeqtckm"), QStringLiteral("O1")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE billid = 'OLD' AND inoutflag = 1")), 0.0);
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE billid = 'NEW' AND inoutflag = 1")), 3.0);
        // lines without a weight take the pieces' share of it: what is left keeps its weight per piece
        QCOMPARE(num(db, QStringLiteral("SELECT f.equantity - 3 * g.danzhong FROM detailbillflow f JOIN goods g USING (goodsid) "
                                        "WHERE f.billid = 'NEW' AND f.inoutflag = 1")),
                 0.0);
        // Rules out a goods weight of zero, with which the difference just compared would be zero
        // whatever the take had done.
        QVERIFY(num(db, QStringLiteral("SELECT equantity FROM detailbillflow WHERE billid = 'NEW' AND inoutflag = 1")) > 0);
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE billid = 'ELSE' AND inoutflag = 1")), 50.0);
        // 4 more than the slot holds
        coldOut(db, QStringLiteral("O2"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 7, QString()}});
        const Result r = post(QStringLiteral("storeqtckm"), QStringLiteral("O2"));
        QCOMPARE(r.code, 0);
        // The shortfall is reckoned against the 3 pieces on this slot. The 50 on 01H2 are not
        // offered, although they are the same goods of the same client.
        QCOMPARE(r.text, QStringLiteral("货品【G1 冻虾】库存不足：出库7件，库存只有3件，缺少4件"));
    }

    // Goods cannot leave before they were stored: the take names the goods, the slot and the
    // storage date, and nothing is booked; on the storage date itself they may leave.
    void outboundBeforeTheStorageDateIsRefused_data()
    {
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("outdate");
        QTest::addColumn<QString>("refusal");
        // The same text is expected for a named batch and for stock found by age, so the date must
        // be checked on both ways of choosing a batch.
        const QString refusal = QStringLiteral("货品【G1 冻虾】在冷冻库 1行-1列的存放日期是2024-03-05，出库日期2024-03-04早于存放日期，不能出库");
        QTest::newRow("named batch, a day early") << true << "2024-03-04" << refusal;
        QTest::newRow("oldest stock, a day early") << false << "2024-03-04" << refusal;
        // With the row one day earlier, this marks the limit: equal dates are allowed.
        QTest::newRow("named batch, the storage day") << true << "2024-03-05" << QString();
        QTest::newRow("oldest stock, the storage day") << false << "2024-03-05" << QString();
    }
    void outboundBeforeTheStorageDateIsRefused()
    {
        QFETCH(bool, named);
        QFETCH(QString, outdate);
        QFETCH(QString, refusal);
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}}, QStringLiteral("2024-03-05"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        // Without a name the line gets a null batch, and B1, the only stock there, is found
        // through the slot.
        coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 4, named ? batchOf(db, QStringLiteral("B1-L1")) : QString()}},
                outdate);
        const Result r = post(QStringLiteral("storeqtckm"), QStringLiteral("O1"));
        QCOMPARE(r.code, refusal.isEmpty() ? 2 : 0);
        // On success the text is compared with itself, so this line counts for the refused rows
        // only.
        QCOMPARE(r.text, refusal.isEmpty() ? r.text : refusal);
        // 10 − 4 = 6 after a posting; a refusal must leave all 10. Together with the number of
        // O1's flow rows this shows that the take is booked as a whole or not at all.
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE billid = 'B1' AND inoutflag = 1")), refusal.isEmpty() ? 6.0 : 10.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE billid = 'O1'")).toInt(), refusal.isEmpty() ? 1 : 0);
    }

    void unpostingIsRefusedOnceStockHasGoneOut()
    {
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        // Answers 1, as for a repeated posting: the bill is already in the state asked for.
        QCOMPARE(unpost(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 1);   // not posted yet
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 3, batchOf(db, QStringLiteral("B1-L1"))}});
        QCOMPARE(post(QStringLiteral("storeqtckm"), QStringLiteral("O1")).code, 2);

        // Taking back the receipt would leave O1's 3 pieces drawn from a batch that no longer
        // exists, so the order of undoing has to be the reverse of the order of booking.
        const Result r = unpost(QStringLiteral("storeqgdm"), QStringLiteral("B1"));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.text, QStringLiteral("货品【G1 冻虾】的库存已经出库，不能取消记帐"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM storeqgdm")).toInt(), 1);

        // undo the outbound, then the inbound: everything goes
        QCOMPARE(unpost(QStringLiteral("storeqtckm"), QStringLiteral("O1")).code, 2);
        // Undoing the outbound deletes its row and puts the 3 pieces back into the batch, 7 + 3 =
        // 10. That return is what allows the next un-posting.
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE billid = 'B1'")), 10.0);
        QCOMPARE(unpost(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow")).toInt(), 0);
        // The balance rows are gone, not left at zero, so the database looks as it did before the
        // first posting.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storebalance")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM storeqgdm")).toInt(), 0);
        // and it can be edited and posted again
        db.exec(QStringLiteral("UPDATE storeqgdd SET unitqty = 8"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        // The edited quantity counts, with a single flow row and nothing left of the first
        // posting's 10.
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow")), 8.0);
    }

    void transferMovesGoodsToAnotherSlotWithTheirTariff()
    {
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        // The invoice date is the day of the move. It differs from the storage date, so the checks
        // below can tell which of the two each column took.
        head(db, QStringLiteral("storeckdbm"), QStringLiteral("T1"), {{QStringLiteral("clientid"), QStringLiteral("C1")},
                                                                      {QStringLiteral("invoicedate"), QStringLiteral("2024-03-05")}});
        // The line names the source batch, because the target batch inherits storage date and
        // tariff from it.
        line(db, QStringLiteral("storeckdbd"), QStringLiteral("T1"), QStringLiteral("T1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("instoreid"), QStringLiteral("02H3")},
              {QStringLiteral("goodsid"), QStringLiteral("G1")}, {QStringLiteral("unitqty"), 4},
              {QStringLiteral("batchrefid"), batchOf(db, QStringLiteral("B1-L1"))}});
        QCOMPARE(post(QStringLiteral("storeckdbm"), QStringLiteral("T1")).code, 2);
        QSqlQuery q;
        // inoutflag 1 selects the new batch on the target side; the row that leaves 01H1 belongs
        // to the same bill.
        QVERIFY(q.exec(QStringLiteral("SELECT storeid, eqty, goodsdate::date::text, jifeisuanfa, unitprice, jifeifrom::text "
                                      "FROM detailbillflow WHERE billid = 'T1' AND inoutflag = 1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("02"));
        QCOMPARE(q.value(1).toDouble(), 4.0);
        QCOMPARE(q.value(2).toString(), QStringLiteral("2024-03-01"));   // stored since then
        // The tariff is the one given to B1 when it was stored. Charging goes on at the agreed
        // price, but counts from the move, so days before it are not charged twice.
        QCOMPARE(q.value(3).toInt(), 1);
        QCOMPARE(q.value(4).toDouble(), 0.02);
        QCOMPARE(q.value(5).toString(), QStringLiteral("2024-03-05"));   // charged from the move on
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE billid = 'B1'")), 6.0);

        // a target slot that does not exist refuses the bill (a line saved before the server
        // checked ids at save: today the save itself is refused)
        head(db, QStringLiteral("storeckdbm"), QStringLiteral("T2"), {{QStringLiteral("clientid"), QStringLiteral("C1")}});
        // The save would fail on the unknown slot otherwise, and the check made by posting itself
        // could not be reached.
        db.exec(QStringLiteral("ALTER TABLE storeckdbd DISABLE TRIGGER kv_refs"));
        line(db, QStringLiteral("storeckdbd"), QStringLiteral("T2"), QStringLiteral("T2-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("instoreid"), QStringLiteral("09H9")},
              {QStringLiteral("goodsid"), QStringLiteral("G1")}, {QStringLiteral("unitqty"), 1}});
        db.exec(QStringLiteral("ALTER TABLE storeckdbd ENABLE TRIGGER kv_refs"));
        // T2 stays open and books nothing, so the figures checked next are those of T1 alone.
        QCOMPARE(post(QStringLiteral("storeckdbm"), QStringLiteral("T2")).code, 0);
        // the moved batch cannot be taken back by un-posting the inbound
        QCOMPARE(unpost(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 0);
        // Undoing T1 removes the batch in store 02 and returns its 4 pieces to B1: 6 + 4 = 10.
        QCOMPARE(unpost(QStringLiteral("storeckdbm"), QStringLiteral("T1")).code, 2);
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE billid = 'B1'")), 10.0);
    }

    void purchaseAndSaleBookStockAtCostAndMoney()
    {
        TestDatabase db;
        seedColdStore(db);
        // purchase of 10 pieces of 20 at 5 per weight unit, and 10 at 6: average 5.5
        head(db, QStringLiteral("storecgrkm"), QStringLiteral("P1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("clientid"), QStringLiteral("9999")}});
        // pricetype 1 multiplies the price by the weight: 10 × 20 × 5 = 1000. The second line
        // makes 1200 the same way.
        line(db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 10},
              {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 5}, {QStringLiteral("pricetype"), 1}});
        line(db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L2"),
             {{QStringLiteral("storeid"), QStringLiteral("01H2")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 10},
              {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 6}, {QStringLiteral("pricetype"), 1}});
        // A fee of 15 × 2 = 30 on the purchase. It has to show up in what is owed to the vendor
        // but not in the value of the stock.
        line(db, QStringLiteral("storecgrks"), QStringLiteral("P1"), QStringLiteral("P1-F1"),
             {{QStringLiteral("zafeidjid"), QStringLiteral("Z1")}, {QStringLiteral("unitprice"), 15}, {QStringLiteral("unitqty"), 2}});
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        // 1000 + 1200 = 2200 without the fee, while the vendor's account and the bill's total both
        // come to 2230.
        QCOMPARE(num(db, QStringLiteral("SELECT eamount FROM storebalance WHERE goodsid = 'G3' AND clientid = '9999'")), 2200.0);
        QCOMPARE(num(db, QStringLiteral("SELECT inamount FROM vendorbillflow WHERE vendorid = 'V1'")), 2230.0);
        QCOMPARE(num(db, QStringLiteral("SELECT sumamt FROM storecgrkm")), 2230.0);
        // the company's own goods are not charged storage
        QCOMPARE(db.scalar(QStringLiteral("SELECT min(nofee) FROM detailbillflow")).toInt(), 1);

        // sale of 5 pieces per piece at 130 to client C2 from the first slot, at average cost
        head(db, QStringLiteral("storexsckm"), QStringLiteral("S1"), {{QStringLiteral("clientid"), QStringLiteral("9999")},
                                                                     {QStringLiteral("newclientid"), QStringLiteral("C2")}});
        // pricetype 0 multiplies by pieces, so the client owes 5 × 130 = 650. The batch is P1's
        // first line, bought at 5, below the average of the store.
        line(db, QStringLiteral("storexsckd"), QStringLiteral("S1"), QStringLiteral("S1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 5},
              {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 130}, {QStringLiteral("pricetype"), 0},
              {QStringLiteral("batchrefid"), batchOf(db, QStringLiteral("P1-L1"))}});
        QCOMPARE(post(QStringLiteral("storexsckm"), QStringLiteral("S1")).code, 2);
        // 5 × 20 × 5.5 = 550. The named batch decides which pieces leave, not what they cost; its
        // own price of 5 would give 500.
        QCOMPARE(num(db, QStringLiteral("SELECT cbamt FROM storexsckd")), 550.0);
        QCOMPARE(num(db, QStringLiteral("SELECT aprice FROM storexsckd")), 5.5);
        QCOMPARE(num(db, QStringLiteral("SELECT inamount FROM clientbillflow WHERE clientid = 'C2'")), 650.0);
        // 2200 − 550 = 1650. The stock falls by the cost and not by the 650 of the sale; the
        // difference is the margin.
        QCOMPARE(num(db, QStringLiteral("SELECT eamount FROM storebalance WHERE goodsid = 'G3'")), 1650.0);
        // what was sold cannot be un-purchased; the sale can be undone
        QCOMPARE(unpost(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 0);
        // The sale has to go first, since it holds pieces of P1's batch. After that both money
        // accounts must be empty again, the client's and the vendor's.
        QCOMPARE(unpost(QStringLiteral("storexsckm"), QStringLiteral("S1")).code, 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clientbillflow")).toInt(), 0);
        QCOMPARE(unpost(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM vendorbillflow")).toInt(), 0);
    }

    // Three one-piece sales lines of one stock (store, goods, owner) in one bill: each costs the
    // average of what the lines before it left, and the last takes all that is left, so the
    // bill's cost is the whole amount and the balance keeps no cent without pieces.
    void takesOfOneBillCostWhatTheEarlierOnesLeft()
    {
        TestDatabase db;
        seedColdStore(db);
        head(db, QStringLiteral("storecgrkm"), QStringLiteral("P1"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("clientid"), QStringLiteral("9999")}});
        // Priced by the piece: 1 × 5 here and 2 × 2.5 on the other slot make 10.00 for 3 pieces,
        // an amount that cannot be split evenly into cents.
        line(db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 1},
              {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 5}, {QStringLiteral("pricetype"), 0}});
        line(db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L2"),
             {{QStringLiteral("storeid"), QStringLiteral("01H2")}, {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 2},
              {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 2.5}, {QStringLiteral("pricetype"), 0}});
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        head(db, QStringLiteral("storexsckm"), QStringLiteral("S1"), {{QStringLiteral("clientid"), QStringLiteral("9999")},
                                                                     {QStringLiteral("newclientid"), QStringLiteral("C2")}});
        // The places match the stock exactly, one piece on 01H1 and two on 01H2, so the bill
        // empties the store without a shortfall.
        const char* places[] = {"01H1", "01H2", "01H2"};
        for (int i = 0; i < 3; ++i)
            line(db, QStringLiteral("storexsckd"), QStringLiteral("S1"), QStringLiteral("S1-L%1").arg(i + 1),
                 {{QStringLiteral("storeid"), QString::fromLatin1(places[i])}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
                  {QStringLiteral("unitqty"), 1}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 9},
                  {QStringLiteral("pricetype"), 0}});
        QCOMPARE(post(QStringLiteral("storexsckm"), QStringLiteral("S1")).code, 2);
        // 10.00 / 3 gives 3.33. That leaves 6.67 for two pieces, and half of it rounds to 3.34.
        // The last piece takes the remaining 3.33. Costing each line at the first average would
        // give 3 × 3.33 = 9.99 and strand a cent.
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(cbamt::numeric(12, 2)::text, ' ' ORDER BY itemno) FROM storexsckd")).toString(),
                 QStringLiteral("3.33 3.34 3.33"));
        // coalesce covers the case that no balance row is left: sum over no rows is NULL and not
        // zero.
        QCOMPARE(num(db, QStringLiteral("SELECT coalesce(sum(eamount), 0) FROM storebalance WHERE goodsid = 'G3'")), 0.0);
    }

    void closedPeriodsAndAnAccountSetNotStartedRefuse()
    {
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        db.exec(QStringLiteral("UPDATE accinfo SET status = 0"));
        // Code and text are compared together through Result. The refusal changes nothing, so the
        // same bill can be posted as soon as the set counts as started.
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")), (Result{0, QStringLiteral("帐套未启用，不能记帐")}));
        db.exec(QStringLiteral("UPDATE accinfo SET status = 1"));
        // B1 is posted while 202403 is still open; its un-posting is tried again once the month
        // has passed.
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        // the month is closed: a bill of it is refused, and what was posted in it stays posted
        coldIn(db, QStringLiteral("B2"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 1}});
        // Moves the open period on directly, without the procedure that closes a month. So the
        // refusals depend on this setting alone, and B2 may still be open, which would have
        // stopped a regular close.
        db.exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202404' WHERE optionname = 'YYYYMM'"));
        const Result r = post(QStringLiteral("storeqgdm"), QStringLiteral("B2"));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.text, QStringLiteral("单据所属期间202403已经结帐，不能记帐"));
        QCOMPARE(unpost(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 1);
    }

    void kindsWithoutBookingAreRefusedClearly()
    {
        TestDatabase db;
        seedColdStore(db);
        // Points this kind of bill at a handler that books nothing, so the test does not depend on
        // whether the kind can be posted otherwise.
        db.exec(QStringLiteral("UPDATE billkind SET handler = 'nothing' WHERE mastertable = 'storejgdm'"));
        head(db, QStringLiteral("storejgdm"), QStringLiteral("J1"));
        // The answer must be a readable refusal that names the kind of bill, not a database error
        // and not a success that wrote nothing.
        QCOMPARE(post(QStringLiteral("STOREJGDM"), QStringLiteral("J1")), (Result{0, QStringLiteral("加工单的记帐还没有提供，不能记帐")}));
    }

    void twoWorkstationsPostingOneBillPostItOnce()
    {
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        // racePost lets two sessions post at the same time and returns their codes. The one that
        // comes second has to wait, then finds the bill posted and answers 1, just like a repeated
        // posting on one workstation.
        QCOMPARE(racePost(db, {{QStringLiteral("storeqgdm"), QStringLiteral("B1")}, {QStringLiteral("storeqgdm"), QStringLiteral("B1")}}),
                 (QList<int>{2, 1}));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow")).toInt(), 1);
        // One batch and a balance of 10. If both had read the bill as open, the balance would
        // stand at 20.
        QCOMPARE(num(db, QStringLiteral("SELECT meqty FROM storebalance")), 10.0);
    }

    void twoOutboundBillsOnOneBatchDoNotOverdrawIt()
    {
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        const QString batch = batchOf(db, QStringLiteral("B1-L1"));
        // O1 names the batch and O2 lets the server choose, so both ways of finding stock must
        // respect the same lock. 6 + 6 exceeds the 10 in stock, though each bill alone would fit.
        coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 6, batch}});
        coldOut(db, QStringLiteral("O2"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 6, QString()}});
        // The codes come in the order of the list: O1 is booked, and O2, which was held up, is
        // refused for lack of stock. The rest is 10 − 6 = 4 and not a negative number.
        QCOMPARE(racePost(db, {{QStringLiteral("storeqtckm"), QStringLiteral("O1")}, {QStringLiteral("storeqtckm"), QStringLiteral("O2")}}),
                 (QList<int>{2, 0}));
        QCOMPARE(num(db, QStringLiteral("SELECT eqty FROM detailbillflow WHERE id = ?::bigint"), {batch}), 4.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM storeqtckm WHERE billid = 'O2'")).toInt(), 0);
    }

    void aSecondOutboundBillMovesOnToTheNextBatch()
    {
        TestDatabase db;
        QVERIFY(twoBatchesOnOneSlot(db));
        // both want the oldest batch; the second finds it empty and takes the next one
        coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 5, QString()}});
        // Together the two bills want 10, exactly what both batches hold, so neither may be
        // refused.
        coldOut(db, QStringLiteral("O2"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 5, QString()}});
        QCOMPARE(racePost(db, {{QStringLiteral("storeqtckm"), QStringLiteral("O1")}, {QStringLiteral("storeqtckm"), QStringLiteral("O2")}}),
                 (QList<int>{2, 2}));
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(billid || ':' || eqty::float8, ',' ORDER BY billid) FROM detailbillflow "
                                          "WHERE inoutflag = 1")).toString(), QStringLiteral("NEW:0,OLD:0"));
        // Each bill took from one batch: O2 went to NEW instead of failing on the emptied OLD. A
        // choice made before the wait and not repeated after it would give another picture.
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(o.billid || '<' || i.billid, ',' ORDER BY o.billid) FROM detailbillflow o "
                                          "JOIN detailbillflow i ON i.id::text = o.batchrefid WHERE o.inoutflag = -1")).toString(),
                 QStringLiteral("O1<OLD,O2<NEW"));
    }

    // One outbound bill's lines are served in one pass: lines naming a batch first, then the
    // others in item order, each from the oldest batches (by storage date, then by batch) that
    // the earlier lines left; a shortfall on any line writes nothing. Batches of G1 on 01H1:
    // A (5, 1 March), C and B (5 each, 2 March, C made first); of G2: D (4, 1 March).
    void outboundLinesTakeOldestFirstInItemOrder_data()
    {
        QTest::addColumn<QStringList>("lines");   // goods:batch (or * for the oldest stock):pieces
        QTest::addColumn<QString>("refusal");     // empty: the bill posts
        QTest::addColumn<QString>("taken");       // line<batch:pieces in the order written
        QTest::addColumn<QString>("left");
        // The batches are used up across lines: L1 takes 3 of A, L2 the other 2 and 2 of C, L3 the
        // last 3 of C and 3 of B. B keeps 2.
        QTest::newRow("one slot over several batches") << QStringList{QStringLiteral("G1:*:3"), QStringLiteral("G1:*:4"), QStringLiteral("G1:*:6")}
                                                      << QString() << QStringLiteral("L1<A:3,L2<A:2,L2<C:2,L3<C:3,L3<B:3")
                                                      << QStringLiteral("A:0,B:2,C:0,D:4");
        // The limit case: A ends at exactly zero and must not serve L2 with an empty take.
        QTest::newRow("a line empties a batch exactly") << QStringList{QStringLiteral("G1:*:5"), QStringLiteral("G1:*:2")} << QString()
                                                       << QStringLiteral("L1<A:5,L2<C:2") << QStringLiteral("A:0,B:5,C:3,D:4");
        // 5 + 5 + 2. C and B were stored on the same day, and C goes first because its batch was
        // made earlier, although its name sorts after B.
        QTest::newRow("equal storage dates by batch") << QStringList{QStringLiteral("G1:*:12")} << QString()
                                                     << QStringLiteral("L1<A:5,L1<C:5,L1<B:2") << QStringLiteral("A:0,B:3,C:0,D:4");
        // L2 names B and is served before L1, hence its place at the front. Otherwise a line
        // without a name might use up the very pieces that another line asks for.
        QTest::newRow("named batch first") << QStringList{QStringLiteral("G1:*:3"), QStringLiteral("G1:B:5"), QStringLiteral("G1:*:4")} << QString()
                                          << QStringLiteral("L2<B:5,L1<A:3,L3<A:2,L3<C:2") << QStringLiteral("A:0,B:0,C:3,D:4");
        // Each goods has its own stock, so L3 goes on with D where L1 stopped, regardless of the
        // G1 line between them.
        QTest::newRow("two goods interleaved") << QStringList{QStringLiteral("G2:*:3"), QStringLiteral("G1:*:6"), QStringLiteral("G2:*:1")}
                                              << QString() << QStringLiteral("L1<D:3,L2<A:5,L2<C:1,L3<D:1") << QStringLiteral("A:0,B:5,C:4,D:0");
        // 5 + 11 = 16 against 15 on the slot. The first line would have fitted, but it must not be
        // taken either.
        QTest::newRow("short on a later line") << QStringList{QStringLiteral("G1:*:5"), QStringLiteral("G1:*:11")}
                                              << QStringLiteral("货品【G1 冻虾】库存不足：出库16件，库存只有15件，缺少1件") << QString()
                                              << QStringLiteral("A:5,B:5,C:5,D:4");
        // The shortage concerns G2 alone, and still the 2 pieces of G1 are not booked.
        QTest::newRow("later goods short") << QStringList{QStringLiteral("G1:*:2"), QStringLiteral("G2:*:5")}
                                          << QStringLiteral("货品【G2 冻肉】库存不足：出库5件，库存只有4件，缺少1件") << QString()
                                          << QStringLiteral("A:5,B:5,C:5,D:4");
    }
    void outboundLinesTakeOldestFirstInItemOrder()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, refusal);
        QFETCH(QString, taken);
        QFETCH(QString, left);
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("A"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 5}}, QStringLiteral("2024-03-01"));
        coldIn(db, QStringLiteral("C"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 5}}, QStringLiteral("2024-03-02"));
        coldIn(db, QStringLiteral("B"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 5}}, QStringLiteral("2024-03-02"));
        coldIn(db, QStringLiteral("D"), {{QStringLiteral("01H1"), QStringLiteral("G2"), 4}}, QStringLiteral("2024-03-01"));
        // The order of posting matters: it gives C a lower batch id than B, which the rows with
        // equal storage dates rely on.
        for (const char* b : {"A", "C", "B", "D"})
            QCOMPARE(post(QStringLiteral("storeqgdm"), QString::fromLatin1(b)).code, 2);
        QList<std::tuple<QString, QString, int, QString>> out;
        for (const QString& l : lines) {
            // The parts are goods, batch and pieces, split at the colon. A star becomes a null
            // batch; a letter is looked up through its inbound line, as B-L1, which requires the
            // batches to be posted already.
            const QString batch = l.section(QLatin1Char(':'), 1, 1);
            out.append({QStringLiteral("01H1"), l.section(QLatin1Char(':'), 0, 0), l.section(QLatin1Char(':'), 2).toInt(),
                        batch == QLatin1String("*") ? QString() : batchOf(db, batch + QStringLiteral("-L1"))});
        }
        coldOut(db, QStringLiteral("O1"), out);
        const Result r = post(QStringLiteral("storeqtckm"), QStringLiteral("O1"));
        QCOMPARE(r.code, refusal.isEmpty() ? 2 : 0);
        if (!refusal.isEmpty())
            QCOMPARE(r.text, refusal);
        // Passing true asks for the order of writing, not of items; this is the only way to see
        // that named batches were served first.
        QCOMPARE(takesOf(db, QStringLiteral("O1"), true), taken);
        QCOMPARE(batchesLeft(db), left);
        // a batch never goes negative, what is left keeps its weight per piece, each line's
        // pieces are all taken, and the balances still equal the batches
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE inoutflag = 1 "
                                          "AND (eqty < 0 OR equantity IS DISTINCT FROM eqty * danzhong)")).toInt(), 0);
        // On a refused bill no line has takes, so the sum is NULL and differs from every quantity.
        // The count must then equal the number of lines; on a posted bill it must be zero.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storeqtckd l WHERE l.unitqty IS DISTINCT FROM "
                                          "(SELECT sum(o.outqty) FROM detailbillflow o WHERE o.itemno = l.itemno)")).toInt(),
                 refusal.isEmpty() ? 0 : int(lines.size()));
        // The full join keeps goods that appear on one side only. The side without a match is
        // NULL, which counts as a difference, so a balance without batches is caught as well as a
        // batch without a balance.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT goodsid, sum(eqty) AS q, sum(equantity) AS w FROM detailbillflow "
                                          "WHERE inoutflag = 1 GROUP BY 1) d FULL JOIN storebalance b USING (goodsid) "
                                          "WHERE d.q IS DISTINCT FROM b.meqty OR d.w IS DISTINCT FROM b.eqty")).toInt(), 0);
    }

    // A bill waits for the batches another bill is taking from, then works out all its lines on
    // the batches as that one left them: lines naming a batch and lines served oldest first share
    // what is left, a place that no longer covers its lines locks the owner's other batches
    // there, and a shortfall found only after the wait writes nothing.
    void linesShareWhatAnotherBillLeft_data()
    {
        QTest::addColumn<QStringList>("lines");   // batch (OLD) or * for the oldest stock, ':' pieces
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("taken");       // line<batch:pieces of the second bill
        QTest::addColumn<QString>("left");
        // O1 takes 4 of OLD first, leaving 1. L2 names OLD and gets that last piece ahead of L1,
        // so L1 and L3 must make do with NEW: 3 + 2 = 5.
        QTest::newRow("named and oldest share a batch") << QStringList{QStringLiteral("*:3"), QStringLiteral("OLD:1"), QStringLiteral("*:2")} << 2
                                                        << QStringLiteral("L1<NEW:3,L2<OLD:1,L3<NEW:2") << QStringLiteral("NEW:0,OLD:0");
        // OLD gives its last piece and NEW the other 2. They are listed by item and then by batch
        // name, which puts NEW in front although OLD was used first.
        QTest::newRow("one line over two batches") << QStringList{QStringLiteral("*:3")} << 2
                                                   << QStringLiteral("L1<NEW:2,L1<OLD:1") << QStringLiteral("NEW:3,OLD:0");
        // 4 + 3 = 7 pieces are wanted, but only 1 + 5 are left. Before O1 the slot held 10, so a
        // check made ahead of the wait would have passed.
        QTest::newRow("short after the wait") << QStringList{QStringLiteral("*:4"), QStringLiteral("*:3")} << 0
                                              << QString() << QStringLiteral("NEW:5,OLD:1");
    }
    void linesShareWhatAnotherBillLeft()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, code);
        QFETCH(QString, taken);
        QFETCH(QString, left);
        TestDatabase db;
        QVERIFY(twoBatchesOnOneSlot(db));
        // Smaller than the batch on purpose: the one piece left over in OLD is what the rows of
        // this test compete for.
        coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 4, QString()}});
        QList<std::tuple<QString, QString, int, QString>> out;
        for (const QString& l : lines)
            out.append({QStringLiteral("01H1"), QStringLiteral("G1"), l.section(QLatin1Char(':'), 1).toInt(),
                        l.startsWith(QLatin1Char('*')) ? QString() : batchOf(db, QStringLiteral("OLD-L1"))});
        coldOut(db, QStringLiteral("O2"), out);
        // O1 is listed first and is expected to win, since the rows are worked out for an O2 that
        // comes after it.
        QCOMPARE(racePost(db, {{QStringLiteral("storeqtckm"), QStringLiteral("O1")}, {QStringLiteral("storeqtckm"), QStringLiteral("O2")}}),
                 (QList<int>{2, code}));
        QCOMPARE(takesOf(db, QStringLiteral("O2")), taken);
        QCOMPARE(batchesLeft(db), left);
        // what is left keeps its weight per piece, and the balance still equals the batches
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE inoutflag = 1 "
                                          "AND equantity IS DISTINCT FROM eqty * danzhong")).toInt(), 0);
        // The test has one store, one goods and one client, so there is a single balance row to
        // set against the sum of the batches.
        QCOMPARE(num(db, QStringLiteral("SELECT meqty FROM storebalance")),
                 num(db, QStringLiteral("SELECT sum(eqty) FROM detailbillflow WHERE inoutflag = 1")));
    }

    // Bills of many lines on the same goods and slots, posted from two workstations at once
    // with their lines in opposite orders: they wait for each other but never deadlock.
    void oppositeLineOrdersNeverDeadlock_data()
    {
        QTest::addColumn<QString>("master");
        // Inbound bills meet on the balance rows they add to, outbound bills on the batches as
        // well, so the two directions are tried separately.
        QTest::newRow("inbound") << QStringLiteral("storeqgdm");
        QTest::newRow("outbound") << QStringLiteral("storeqtckm");
    }
    void oppositeLineOrdersNeverDeadlock()
    {
        QFETCH(QString, master);
        TestDatabase db;
        seedColdStore(db);
        const QStringList places{QStringLiteral("01H1"), QStringLiteral("01H2"), QStringLiteral("02H1"), QStringLiteral("02H2")};
        const QStringList goods{QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")};
        QList<std::tuple<QString, QString, int>> in;
        // 4 slots × 3 goods give 12 lines per bill, enough places for two bills to meet in
        // opposite directions.
        for (const QString& s : places)
            for (const QString& g : goods)
                in.append({s, g, 1000});
        // 1000 pieces per place are far more than the 30 bills can take at one piece each, so a
        // failure cannot be a shortfall.
        coldIn(db, QStringLiteral("STOCK"), in);
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("STOCK")).code, 2);
        const int bills = 15;
        // All bills are saved before the threads start, so that the race consists of postings and
        // nothing else.
        for (int w = 0; w < 2; ++w)
            for (int b = 0; b < bills; ++b) {
                const QString id = QStringLiteral("W%1B%2").arg(w).arg(b);
                QList<std::tuple<QString, QString, int>> lines;
                for (const auto& l : in)
                    lines.append({std::get<0>(l), std::get<1>(l), 1});
                // The second workstation's lines run the other way round. If locks were taken in
                // the order of the lines, one session could hold the first place and wait for the
                // last while the other did the opposite.
                if (w == 1)
                    std::reverse(lines.begin(), lines.end());
                if (master == QLatin1String("storeqgdm")) {
                    coldIn(db, id, lines);
                } else {
                    QList<std::tuple<QString, QString, int, QString>> out;
                    for (const auto& [s, g, n] : lines)
                        out.append({s, g, n, QString()});
                    coldOut(db, id, out);
                }
            }
        QStringList errors;
        std::mutex guard;
        std::vector<std::thread> ws;
        // w is captured by value, because the loop variable changes and ends while the threads
        // run. The rest is captured by reference and stays alive until both threads have been
        // joined.
        for (int w = 0; w < 2; ++w)
            ws.emplace_back([&, w] {
                const QString name = QStringLiteral("ws%1").arg(w);
                {
                    // A QSqlDatabase connection may be used only in the thread that opened it, so
                    // each thread adds its own under its own name. The inner block destroys c
                    // before removeDatabase, which otherwise warns that the connection is still in
                    // use.
                    QSqlDatabase c = TestDatabase::addConnection(name, db.name());
                    if (c.open())
                        TestDatabase::signInOn(c);
                    for (int b = 0; b < bills; ++b) {
                        // Calls the posting procedure on the thread's own connection. The bill
                        // numbers follow the same pattern as in the preparation, W0B0 to W1B14.
                        const ProcResult r = callProc(QStringLiteral("STORE_Tally"), {QStringLiteral("W%1B%2").arg(w).arg(b), master}, c);
                        // A deadlock ends one of the sessions with an error and so shows up as a
                        // failed call, while a refusal shows in the flag. Both are collected,
                        // because a QVERIFY in here would return from the lambda and not from the
                        // test.
                        if (!r.ok || r.toInt(QStringLiteral("flagreturn00")) != 2) {
                            std::lock_guard lock(guard);
                            errors << (r.ok ? r.text(QStringLiteral("returnstring00")) : r.error);
                        }
                    }
                    c.close();
                }
                QSqlDatabase::removeDatabase(name);
            });
        // Both threads must have ended before errors is read, since from here on it is used
        // without the lock.
        for (auto& t : ws)
            t.join();
        // Prints the collected messages, so a deadlock can be told from a refusal in the test's
        // output.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        // balances still equal the batches
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT storeid, goodsid, clientid, sum(eqty) AS q FROM detailbillflow "
                                          "WHERE inoutflag = 1 GROUP BY 1, 2, 3) f FULL JOIN storebalance b USING (storeid, goodsid, clientid) "
                                          "WHERE b.meqty IS DISTINCT FROM f.q")).toInt(), 0);
    }

};

// Defines main for this source, so it has to be built as a program of its own, apart from the
// other test class.
QTEST_GUILESS_MAIN(TestPosting)
#include "tst_posting.moc"
