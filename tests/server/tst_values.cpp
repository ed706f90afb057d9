// What the server refuses whoever writes it: values no window saves (NaN, periods that are no
// month, dates out of range, tariffs outside their choices, negative prices and day counts),
// ids that name no row, master data deleted or re-keyed while bills, flows or balances use
// it, and bills whose head and lines disagree when they are posted.
#include "ServerFixture.h"
#include "data/SqlError.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <memory>
#include <thread>

using namespace kvtest;

namespace {
// The error a workstation's statement gets (empty when it went through), inside a transaction
// that is rolled back either way.
QString refusalOf(const QSqlDatabase& c, const QString& sql, const QVariantList& args = {})
{
    // BEGIN is issued through the same connection before the statement is prepared, so preparing,
    // running and the final ROLLBACK belong to one transaction. Since nothing is committed, a
    // check deferred to commit would not run here; this helper sees what the server refuses while
    // the statement itself executes.
    QSqlQuery q(c);
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(sql);
    // Values bind by position to the question marks, in list order. An empty list, the default,
    // suits statements that carry their values as literals.
    for (const QVariant& a : args)
        q.addBindValue(a);
    // An empty string stands for success, which lets the data tables below write "" as the
    // expected refusal of a sound value. The message is taken from the error before the rollback
    // is sent, and SqlError::message turns it into the text the tests compare.
    const QString error = q.exec() ? QString() : SqlError::message(q.lastError());
    // The rollback runs after a success as well as after a failure. PostgreSQL refuses further
    // statements in a transaction once one has failed, so without it the next case on this shared
    // connection would get that complaint instead of its own answer; after a success it keeps the
    // seeded rows as they were.
    QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
    return error;
}

// Master data and bills of every kind the cases below write to or delete: on top of the cold
// store, the codes a bill names, a posted inbound bill B1 (G1 on slot 01H1, fee item Z1), open
// purchases P1 (G3 into store 01) and P3 (G2 into store 03), and open bills of the other kinds.
void seedBills(TestDatabase& db)
{
    // The cold store comes first because the rows below refer to its goods, clients, vendors,
    // stores and slots. The later cases quote these ids and names literally in their expected
    // messages, so a renamed or removed row here changes the refusals expected far below.
    seedColdStore(db);
    // Most kinds of master data get a pair: one row that something refers to and one that nothing
    // does. Here E1 carries type ET1 and E2 carries none, so ET1 must be kept and ET2 can be
    // deleted. Giving E2 a type would break the case that deletes ET2.
    db.exec(QStringLiteral("INSERT INTO emptype (emptypeid, code, name) VALUES ('01', 'ET1', '仓管'), ('02', 'ET2', '司机')"));
    db.exec(QStringLiteral("INSERT INTO employ (empid, code, name, emptypeid) VALUES ('E1', 'E1', '张三', 'ET1'), ('E2', 'E2', '李四', NULL)"));
    db.exec(QStringLiteral("INSERT INTO bumen (bumenid, code, bumenname) VALUES ('D1', 'D1', '仓储部'), ('D2', 'D2', '财务部')"));
    // P1 has a default account and P2 has none. The P2 row is the one a later case gives an
    // account that does not exist, to see that the check covers this column too.
    db.exec(QStringLiteral("INSERT INTO paytype (paytypeid, code, paytypename, bankid) VALUES ('P1', 'P1', '转帐', 'B1'), "
                           "('P2', 'P2', '现金', NULL)"));
    db.exec(QStringLiteral("INSERT INTO unit (unitid, code, unitname) VALUES ('U1', 'U1', '箱'), ('U2', 'U2', '桶')"));
    // Goods and fee items hold a unit by its name and not by its unitid. This is what makes 箱 a
    // unit in use, while 桶 stays free to be deleted.
    db.exec(QStringLiteral("UPDATE goods SET unit = '箱' WHERE goodsid = 'G1'"));
    db.exec(QStringLiteral("UPDATE zafeidj SET unit = '箱' WHERE zafeidjid = 'Z1'"));
    db.exec(QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('0001', '华东', '0000'), ('0002', '华南', '0000')"));
    // C1 now refers to an area and an employee. Area 0001 is therefore in use through a client,
    // with no bill needed, and 0002 remains the one that deletes.
    db.exec(QStringLiteral("UPDATE client SET areaid = '0001', empid = 'E1' WHERE clientid = 'C1'"));
    db.exec(QStringLiteral("INSERT INTO outtype (lcode, name, prevno) VALUES ('0001', '水电费', '0000'), ('0002', '差旅费', '0000')"));
    db.exec(QStringLiteral("INSERT INTO intype (lcode, name, prevno) VALUES ('0001', '租金', '0000'), ('0002', '利息', '0000')"));
    db.exec(QStringLiteral("INSERT INTO yunshudw (yunshudwid, code, yunshudwname) VALUES ('Y2', 'Y2', '通达运输')"));
    // The subject is looked up instead of written out, so the seed does not depend on a particular
    // code in the chart of accounts. min() picks one detail subject, and the cases find the row
    // again by its department D1.
    db.exec(QStringLiteral("INSERT INTO bmqc (itembm, bumenid) SELECT min(itembm), 'D1' FROM iteminfo WHERE detailflag = 1"));
    db.exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('C3', 'C3', '冷链公司')"));
    db.exec(QStringLiteral("INSERT INTO vendor (vendorid, code, name) VALUES ('V2', 'V2', '肉类公司')"));
    db.exec(QStringLiteral("INSERT INTO bank (bankid, code, bankname) VALUES ('B3', 'B3', '农业银行')"));
    // Store 03 has no slot added here and is kept in use by the open purchase P3 alone, so its
    // refusal must come from the bill and not from stock. Store 04 is named by nothing and is the
    // one that can be deleted.
    db.exec(QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('03', '03', '空库'), ('04', '04', '备用库')"));
    db.exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name, jifeisuanfa) VALUES ('T3', 'T3', '空类', 1)"));
    // G9 is the goods item no bill names, which makes it the deletable one, but it refers to
    // tariff T2 and so helps keep T2 in use. T3 is left without goods or contracts, free for the
    // tariff cases to change and delete.
    db.exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, danzhong, goodstypedjid) VALUES ('G9', 'G9', '冻蟹', 5, 'T2')"));

    // B1 puts 10 pieces of G1 on slot 01H1. Once posted it gives the set real stock, on which the
    // refusals to delete store 01 and slot 01H1 rest.
    coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
    // The fee line, the employee and the department are put on B1 while it is still open, because
    // a workstation can't change a posted bill: the two cases that write to B1-F1 get just that
    // refusal. These references also make Z1, E1 and D1 master data in use.
    line(db, QStringLiteral("storeqgds"), QStringLiteral("B1"), QStringLiteral("B1-F1"),
         {{QStringLiteral("zafeidjid"), QStringLiteral("Z1")}, {QStringLiteral("unitprice"), 0.5}, {QStringLiteral("unitqty"), 10}});
    db.exec(QStringLiteral("UPDATE storeqgdm SET empid = 'E1', bumenid = 'D1' WHERE billid = 'B1'"));
    // Code 2 is the answer of a posting that went through. A helper can't end the test function
    // with QVERIFY, which would return only from the helper, so an exception stops the run here
    // instead of letting the cases go on with an unposted B1 and fail for misleading reasons.
    if (post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code != 2)
        throw std::runtime_error("B1 not posted");
    // From here on the bills stay open. That matters for the cases that write bad values: on a
    // posted bill the server answers that the bill is posted and the value's own refusal is not
    // seen.
    coldIn(db, QStringLiteral("B2"), {{QStringLiteral("01H2"), QStringLiteral("G2"), 4}});
    // O1 takes 2 pieces of G1 from the slot that B1 filled, but is not posted, so the stock on
    // 01H1 stays at 10.
    coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 2, QString()}});
    // T1 moves G1 from slot 01H1 to 02H1 and so names two slots, a goods item and a client at
    // once. Many refusals below name T1 as the bill that uses the row, including those for 02H1,
    // which holds no stock from these bills.
    head(db, QStringLiteral("storeckdbm"), QStringLiteral("T1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}});
    line(db, QStringLiteral("storeckdbd"), QStringLiteral("T1"), QStringLiteral("T1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("instoreid"), QStringLiteral("02H1")},
          {QStringLiteral("goodsid"), QStringLiteral("G1")}, {QStringLiteral("unitqty"), 1}});
    // P1 refers to a vendor, an account, a pay type and, in chachesid, a carrier. Its line carries
    // both pieces and a weight, 2 and 0.5, so the weight and price cases have a sound row to start
    // from.
    head(db, QStringLiteral("storecgrkm"), QStringLiteral("P1"),
         {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("bankid"), QStringLiteral("B1")},
          {QStringLiteral("paytypeid"), QStringLiteral("P1")}, {QStringLiteral("chachesid"), QStringLiteral("Y1")}});
    line(db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
          {QStringLiteral("unitqty"), 2}, {QStringLiteral("quantity"), 0.5}, {QStringLiteral("unitprice"), 100}});
    head(db, QStringLiteral("storecgrkm"), QStringLiteral("P3"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
    line(db, QStringLiteral("storecgrkd"), QStringLiteral("P3"), QStringLiteral("P3-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("03")}, {QStringLiteral("goodsid"), QStringLiteral("G2")}, {QStringLiteral("unitqty"), 1}});
    // This bill keeps a client in clientid and a vendor in vendorid, and its clientflag decides in
    // which table clientid is looked up. The cases on a vendor as the party change both columns
    // together.
    head(db, QStringLiteral("storezfdm"), QStringLiteral("Z1"),
         {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("vendorid"), QStringLiteral("V1")}});
    head(db, QStringLiteral("storezchym"), QStringLiteral("H1"), {{QStringLiteral("clientid"), QStringLiteral("C2")}});
    line(db, QStringLiteral("storezchyd"), QStringLiteral("H1"), QStringLiteral("H1-L1"),
         {{QStringLiteral("goodstypedjid"), QStringLiteral("T1")}, {QStringLiteral("goodsid"), QStringLiteral("00000001")},
          {QStringLiteral("unitprice"), 0.01}});
    head(db, QStringLiteral("storebchym"), QStringLiteral("K1"), {{QStringLiteral("clientid"), QStringLiteral("C2")}});
    // The party of a receipt and of a payment sits in the same column, vendor_client_id, but names
    // a client in storexsskm and a vendor in storecgfkm. The kinds differ too: sfktype 4 is valid
    // on a receipt, while 1 is used on a payment.
    head(db, QStringLiteral("storexsskm"), QStringLiteral("R1"),
         {{QStringLiteral("vendor_client_id"), QStringLiteral("C1")}, {QStringLiteral("sfktype"), 4}, {QStringLiteral("amt"), 5},
          {QStringLiteral("bankid"), QStringLiteral("B1")}});
    head(db, QStringLiteral("storecgfkm"), QStringLiteral("F1"),
         {{QStringLiteral("vendor_client_id"), QStringLiteral("V1")}, {QStringLiteral("sfktype"), 1}, {QStringLiteral("amt"), 5}});
    // On expense and other-income bills the columns have another meaning than their names suggest:
    // vendorid holds the account, here B2, and the line's storeid holds the category. The same
    // code 0001 is an expense category on X1 and an income category on I1, since each kind looks
    // it up in its own table.
    head(db, QStringLiteral("storefykzm"), QStringLiteral("X1"), {{QStringLiteral("vendorid"), QStringLiteral("B2")}});
    line(db, QStringLiteral("storefykzd"), QStringLiteral("X1"), QStringLiteral("X1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("0001")}, {QStringLiteral("quantity"), 30}});
    head(db, QStringLiteral("storeqtsrm"), QStringLiteral("I1"), {{QStringLiteral("vendorid"), QStringLiteral("B2")}});
    line(db, QStringLiteral("storeqtsrd"), QStringLiteral("I1"), QStringLiteral("I1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("0001")}, {QStringLiteral("quantity"), 30}});
    // For a transfer between accounts, vendorid is the account the money leaves and bumenid the
    // account it goes to, not a department. The case that sets bumenid to BX expects the caption
    // of the receiving account for this reason.
    head(db, QStringLiteral("storemovem"), QStringLiteral("M1"),
         {{QStringLiteral("vendorid"), QStringLiteral("B1")}, {QStringLiteral("bumenid"), QStringLiteral("B2")}});
    // On a freight payment bumenid holds a car number, so no reference check may apply to it. The
    // clientid value P2 matches the second pay type, not a client.
    head(db, QStringLiteral("storeyunfeifkm"), QStringLiteral("Y1"),
         {{QStringLiteral("vendorid"), QStringLiteral("Y1")}, {QStringLiteral("bumenid"), QStringLiteral("浙A12345")},
          {QStringLiteral("clientid"), QStringLiteral("P2")}});
}

// A row as JSON, to see it unchanged.
QString rowOf(const TestDatabase& db, const QString& table, const QString& where)
{
    // The whole row is turned into one text, so a change in any column shows up in a plain string
    // comparison, including one made by a trigger to a column the test did not name. A condition
    // that matches no row gives an empty string, which callers check for first.
    return db.scalar(QStringLiteral("SELECT to_jsonb(t)::text FROM %1 t WHERE %2").arg(table, where)).toString();
}
} // namespace

// Cases that only try a statement share one seeded set and leave it unchanged by rolling back.
// Cases that must post bills, run fees or close a month build a TestDatabase of their own in a
// local variable that hides the member db. Qt Test runs the slots in the order they are declared,
// so shared cases can come after such a one and must use ws or the member, not the default
// connection.
class TestValues : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // a workstation on the shared set (the cases with a set of their own replace the default connection)
    QSqlDatabase ws;

private slots:
    // Runs once before the first case. The set is seeded before the workstation connects, and the
    // handle is kept in ws because the default connection may later belong to another case's set.
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        seedBills(*db);
        ws = db->open(QStringLiteral("workstation"));
    }
    void cleanupTestCase()
    {
        // The copied handle is let go before the database object that opened it is destroyed. Qt
        // keeps a connection in use as long as a QSqlDatabase copy of it exists, so the reverse
        // order would leave ws referring to a connection being torn down.
        ws = QSqlDatabase();
        db.reset();
    }

    // A workstation writes one bad value (or a set of values) into a row; the server refuses it
    // with the window's caption of the field, and the row reads back unchanged. A value that is
    // sound passes (an empty message).
    void badValuesAreRefusedWhereSaved_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("where");
        // The values are JSON so that one column can carry numbers, text and several fields at
        // once. NaN has to be written as the string "NaN", because JSON has no such number; the
        // server converts it when it fills the typed row.
        QTest::addColumn<QString>("values");   // JSON: column → value
        QTest::addColumn<QString>("refusal");
        // The literals go through fromUtf8 because the expected messages are Chinese text in a
        // UTF-8 source.
        const auto row = [](const char* name, const char* table, const char* where, const char* values, const char* refusal) {
            QTest::newRow(name) << QString::fromUtf8(table) << QString::fromUtf8(where) << QString::fromUtf8(values)
                                << QString::fromUtf8(refusal);
        };
        // numbers that are no numbers
        row("NaN storage price", "storeqgdd", "itemno = 'B2-L1'", R"({"unitprice": "NaN"})", "计费单价的值NaN不是有效的数字，不能保存");
        row("NaN pieces", "storeqgdd", "itemno = 'B2-L1'", R"({"unitqty": "NaN"})", "件数的值NaN不是有效的数字，不能保存");
        row("NaN weight", "storecgrkd", "itemno = 'P1-L1'", R"({"quantity": "NaN"})", "重量(吨)的值NaN不是有效的数字，不能保存");
        row("NaN goods price", "storecgrkd", "itemno = 'P1-L1'", R"({"unitprice": "NaN"})", "单价的值NaN不是有效的数字，不能保存");
        row("NaN receipt amount", "storexsskm", "billid = 'R1'", R"({"amt": "NaN"})", "收款金额的值NaN不是有效的数字，不能保存");
        // B1 is posted, so the refusal expected here is the one for a posted bill and not the one
        // for NaN. The case fixes which of the two guards answers first.
        row("NaN fee line", "storeqgds", "itemno = 'B1-F1'", R"({"unitqty": "NaN"})", "此单据已经记帐不能修改！");
        row("NaN weight per piece", "goods", "goodsid = 'G9'", R"({"danzhong": "NaN"})", "单重的值NaN不是有效的数字，不能保存");
        // after the start an opening is refused whatever its value, NaN too
        row("NaN opening balance", "client", "clientid = 'C2'", R"({"beginamount": "NaN"})", "帐套已经启用，不能修改应收帐款期初");
        row("NaN account balance", "bank", "bankid = 'B2'", R"({"beginamount": "NaN"})", "帐套已经启用，不能修改帐号期初余额");
        row("NaN money line", "storefykzd", "itemno = 'X1-L1'", R"({"quantity": "NaN"})", "金额的值NaN不是有效的数字，不能保存");
        // The caption depends on the table as well as the column: chaoqiprice is 超期计费单价 on a
        // tariff and 超期单价 on a storage line. A caption changed for one table must not be carried
        // over to the other.
        row("NaN tariff", "goodstypedj", "goodstypedjid = 'T3'", R"({"chaoqiprice": "NaN"})", "超期计费单价的值NaN不是有效的数字，不能保存");
        // periods and dates
        row("period of letters", "storeqgdm", "billid = 'B2'", R"({"yyyymm": "abcdef"})",
            "会计期间的值“abcdef”不是有效的年月（199001至209912），不能保存");
        row("month 13", "storexsskm", "billid = 'R1'", R"({"yyyymm": "202413"})", "会计期间的值“202413”不是有效的年月（199001至209912），不能保存");
        row("period of year 1900", "storecgrkm", "billid = 'P1'", R"({"yyyymm": "190001"})",
            "会计期间的值“190001”不是有效的年月（199001至209912），不能保存");
        row("bill date 1900", "storeqgdm", "billid = 'B2'", R"({"billdate": "1900-01-01"})",
            "单据日期的值1900-01-01不在1990-01-01至2099-12-31之间，不能保存");
        row("bill date 2999", "storemovem", "billid = 'M1'", R"({"billdate": "2999-01-01"})",
            "单据日期的值2999-01-01不在1990-01-01至2099-12-31之间，不能保存");
        row("outbound date 2999", "storeqtckm", "billid = 'O1'", R"({"invoicedate": "2999-01-01"})",
            "出库日期的值2999-01-01不在1990-01-01至2099-12-31之间，不能保存");
        row("storage date year 1", "storeqgdd", "itemno = 'B2-L1'", R"({"goodsdate": "0001-01-01"})",
            "存放日期的值0001-01-01不在1990-01-01至2099-12-31之间，不能保存");
        // This row and the one for 2099-12-31 below mark the upper edge: the last day of 2099 is
        // accepted and the next day is refused, so the range includes its end.
        row("contract end 2100", "storezchym", "billid = 'H1'", R"({"enddate": "2100-01-01"})",
            "租仓结束日期的值2100-01-01不在1990-01-01至2099-12-31之间，不能保存");
        row("last day in range", "storezchym", "billid = 'H1'", R"({"enddate": "2099-12-31"})", "");
        // tariffs
        row("method 99", "storeqgdd", "itemno = 'B2-L1'", R"({"jifeisuanfa": 99})", "计费算法的值99不是有效的计费算法（1至7），不能保存");
        row("method 8 of a tariff", "goodstypedj", "goodstypedjid = 'T3'", R"({"jifeisuanfa": 8})",
            "计费算法的值8不是有效的计费算法（1至7），不能保存");
        row("method 0 of a tariff", "goodstypedj", "goodstypedjid = 'T3'", R"({"jifeisuanfa": 0})",
            "计费算法的值0不是有效的计费算法（1至7），不能保存");
        // Zero is accepted on a storage line but refused on a tariff, as the row above shows. The
        // choice 1 to 7 is therefore enforced in full only where the method is defined, and
        // tightening the line's rule would stop lines that carry no method from being saved.
        row("no method on a line, as the windows copy it", "storeqgdd", "itemno = 'B2-L1'", R"({"jifeisuanfa": 0})", "");
        row("method 7", "goodstypedj", "goodstypedjid = 'T3'", R"({"jifeisuanfa": 7})", "");
        row("charged by the metre", "goodstypedj", "goodstypedjid = 'T3'", R"({"jijiashuliang": "按米"})",
            "计价数量属性的值“按米”不是可选的值（按重量、按体积(面积)、按件数、按板数），不能保存");
        row("weight in pounds", "storeqgdd", "itemno = 'B2-L1'", R"({"zhongliangdanwei": "磅"})",
            "重量单位的值“磅”不是可选的值（公斤、吨），不能保存");
        row("negative storage price", "storeqgdd", "itemno = 'B2-L1'", R"({"unitprice": -0.5})", "计费单价不能为负数（-0.5），不能保存");
        row("negative tariff price", "goodstypedj", "goodstypedjid = 'T3'", R"({"unitprice": -1})", "计费单价不能为负数（-1），不能保存");
        row("negative overdue price", "storeqgdd", "itemno = 'B2-L1'", R"({"chaoqiprice": -1})", "超期单价不能为负数（-1），不能保存");
        row("negative fee price", "zafeidj", "zafeidjid = 'Z2'", R"({"unitprice": -2})", "计费单价不能为负数（-2），不能保存");
        row("negative credit limit of a client", "client", "clientid = 'C2'", R"({"credit": -100})", "信誉额度不能为负数（-100），不能保存");
        row("negative credit limit of a vendor", "vendor", "vendorid = 'V1'", R"({"credit": -0.5})", "信誉额度不能为负数（-0.5），不能保存");
        row("no credit limit", "client", "clientid = 'C2'", R"({"credit": 0})", "");
        row("negative free days on a line", "storeqgdd", "itemno = 'B2-L1'", R"({"mianshoudays": -1000})",
            "免收天数不能为负数（-1000），不能保存");
        // On this bill head invoiceamt holds the free days, despite its name, so the refusal uses
        // the same caption as mianshoudays on a line.
        row("negative free days of a bill", "storeqgdm", "billid = 'B2'", R"({"invoiceamt": -1000})", "免收天数不能为负数（-1000），不能保存");
        row("negative N days", "goodstypedj", "goodstypedjid = 'T3'", R"({"ndays": -3})", "不足N天不能为负数（-3），不能保存");
        row("negative rent", "storebchym", "billid = 'K1'", R"({"zucangprice": -100})", "租仓单价不能为负数（-100），不能保存");
        // codes picked from fixed lists
        row("a payment's kind on a receipt", "storexsskm", "billid = 'R1'", R"({"sfktype": 2})", "收款类型的值2不是可选的值（4至6），不能保存");
        row("party flag 2", "storezfdm", "billid = 'Z1'", R"({"clientflag": 2})", "客户类别的值2不是可选的值（0、1），不能保存");
        row("price kind 5", "storecgrkd", "itemno = 'P1-L1'", R"({"pricetype": 5})", "计价类别的值5不是可选的值（0、1），不能保存");
        // a trade bill's goods price may be negative (a price lowered below zero), a sales line's weight unit is the goods'
        row("negative goods price", "storecgrkd", "itemno = 'P1-L1'", R"({"unitprice": -5})", "");
        // ids that name no row
        row("no such client", "storeqgdm", "billid = 'B2'", R"({"clientid": "NOSUCH"})", "客户“NOSUCH”不存在，不能保存");
        // With clientflag 0 the party is looked up among the vendors. C1 is a client and is
        // refused, while V1 passes in the next row; the message still says 客户, the caption of the
        // field. Both fields go in one update because the check reads them together.
        row("a client named as a vendor party", "storezfdm", "billid = 'Z1'", R"({"clientid": "C1", "clientflag": 0})",
            "客户“C1”不存在，不能保存");
        row("a vendor as the party", "storezfdm", "billid = 'Z1'", R"({"clientid": "V1", "clientflag": 0})", "");
        // The mirror image on a purchase: vendorflag 0 makes vendorid refer to a client, so C1 is
        // accepted there. A plain foreign key on vendorid could not express this.
        row("a client as the vendor party", "storecgrkm", "billid = 'P1'", R"({"vendorid": "C1", "vendorflag": 0})", "");
        row("no such vendor", "storecgrkm", "billid = 'P1'", R"({"vendorid": "NOSUCH"})", "供应商“NOSUCH”不存在，不能保存");
        row("no such goods", "storeqgdd", "itemno = 'B2-L1'", R"({"goodsid": "GX"})", "货品编码“GX”不存在，不能保存");
        row("no such slot", "storeqgdd", "itemno = 'B2-L1'", R"({"storeid": "09H9"})", "仓库名称与货架号“09H9”不存在，不能保存");
        // A storage line may name a whole store in place of a slot: 02 exists as a store and
        // passes, while 09H9 above is neither and is refused.
        row("a store for a slot", "storeqgdd", "itemno = 'B2-L1'", R"({"storeid": "02"})", "");
        row("no such store", "storecgrkd", "itemno = 'P1-L1'", R"({"storeid": "09"})", "仓库“09”不存在，不能保存");
        row("no such target slot", "storeckdbd", "itemno = 'T1-L1'", R"({"instoreid": "02H9"})", "调入仓库与货架号“02H9”不存在，不能保存");
        row("no such tariff", "storezchyd", "itemno = 'H1-L1'", R"({"goodstypedjid": "TX"})", "定价类别编码“TX”不存在，不能保存");
        row("no such tariff of goods", "goods", "goodsid = 'G9'", R"({"goodstypedjid": "TX"})", "货品类别“TX”不存在，不能保存");
        row("no such employee", "storexsskm", "billid = 'R1'", R"({"empid": "EX"})", "经手人“EX”不存在，不能保存");
        row("no such department", "storeqgdm", "billid = 'B2'", R"({"bumenid": "DX"})", "部门“DX”不存在，不能保存");
        row("no such account", "storexsskm", "billid = 'R1'", R"({"bankid": "BX"})", "帐户“BX”不存在，不能保存");
        row("no such account to move to", "storemovem", "billid = 'M1'", R"({"bumenid": "BX"})", "转入帐户“BX”不存在，不能保存");
        // The same column, bumenid, is checked as a department on an inbound bill, as an account
        // on a transfer and not at all on a freight payment. A reference rule built from the
        // column name alone would refuse this car number.
        row("a car number is no department", "storeyunfeifkm", "billid = 'Y1'", R"({"bumenid": "沪B99999"})", "");
        row("no such carrier", "storeyunfeifkm", "billid = 'Y1'", R"({"vendorid": "YX"})", "运输单位“YX”不存在，不能保存");
        row("no such forklift contractor", "storecgrkm", "billid = 'P1'", R"({"chachesid": "YX"})", "叉车商“YX”不存在，不能保存");
        row("no such pay type", "storecgrkm", "billid = 'P1'", R"({"paytypeid": "PX"})", "收付款方式“PX”不存在，不能保存");
        row("no such receipt client", "storexsskm", "billid = 'R1'", R"({"vendor_client_id": "NOSUCH"})", "客户“NOSUCH”不存在，不能保存");
        row("no such payment vendor", "storecgfkm", "billid = 'F1'", R"({"vendor_client_id": "C1"})", "供应商“C1”不存在，不能保存");
        row("no such fee item", "storeqgds", "itemno = 'B1-F1'", R"({"zafeidjid": "ZX"})", "此单据已经记帐不能修改！");
        row("no such expense category", "storefykzd", "itemno = 'X1-L1'", R"({"storeid": "0009"})", "费用类别“0009”不存在，不能保存");
        row("no such income category", "storeqtsrd", "itemno = 'I1-L1'", R"({"storeid": "0009"})", "收入类别“0009”不存在，不能保存");
        row("no such area", "client", "clientid = 'C2'", R"({"areaid": "0009"})", "所属区域“0009”不存在，不能保存");
        row("no such employee type", "employ", "empid = 'E2'", R"({"emptypeid": "ETX"})", "员工类别“ETX”不存在，不能保存");
        row("no such subject of an opening", "bmqc", "bumenid = 'D1'", R"({"itembm": "NOSUCH"})", "科目代码“NOSUCH”不存在，不能保存");
        row("no such default account", "paytype", "paytypeid = 'P2'", R"({"bankid": "BX"})", "缺省收付帐户“BX”不存在，不能保存");
        // An empty id names no row and is treated as nothing chosen, not as a missing client. The
        // check refuses only an id that is filled in and not found.
        row("an empty client on a new bill", "storeqgdm", "billid = 'B2'", R"({"clientid": ""})", "");
        // what a line makes the runs derive stays inside its columns: weight, a day's storage,
        // a contract's rent, a goods amount, day counts
        row("a weight no column holds", "storeqgdd", "itemno = 'B2-L1'",
            R"({"unitqty": 999999999, "danzhong": 99999, "unitprice": 999999})",
            "总重量（件数×单重）99998999900001公斤超过了上限1,000,000,000,000公斤，不能保存");
        // Charged by the piece, 1,000,000 pieces at 1001 make 1,001,000,000 a day, just past the
        // limit of 1,000,000,000. The quantity, the basis and the price are set in one update so
        // that the check sees the finished row.
        row("a day's storage past the limit", "storeqgdd", "itemno = 'B2-L1'",
            R"({"unitqty": 1000000, "jijiashuliang": "按件数", "unitprice": 1001})",
            "每日冷藏费（计费数量×计费单价）超过了上限1,000,000,000，不能保存");
        // The normal price is 0, so it can't trip the limit; the overdue price does, with 100 ×
        // 10,000,001 = 1,000,000,100. A check that looked at unitprice alone would let this line
        // through.
        row("the overdue price counts too", "storeqgdd", "itemno = 'B2-L1'",
            R"({"unitqty": 100, "jijiashuliang": "按件数", "unitprice": 0, "chaoqiprice": 10000001})",
            "每日冷藏费（计费数量×计费单价）超过了上限1,000,000,000，不能保存");
        // 1,000,000 × 1000 is exactly 1,000,000,000 and passes, so the limit itself is allowed.
        // Together with the row at 1001 it pins the comparison down to "more than", not "at
        // least".
        row("a day's storage at the limit", "storeqgdd", "itemno = 'B2-L1'",
            R"({"unitqty": 1000000, "jijiashuliang": "按件数", "unitprice": 1000})", "");
        // One million pieces of 1000 kilograms weigh 1,000,000,000 kilograms, which is 1,000,000
        // tons; at a price of 1 a ton the day costs 1,000,000, far below the limit. The weight
        // must be divided by 1000 before it is multiplied by the price.
        row("by the ton the weight is a thousandth", "storeqgdd", "itemno = 'B2-L1'",
            R"({"unitqty": 1000000, "danzhong": 1000, "jijiashuliang": "按重量", "zhongliangdanwei": "吨", "unitprice": 1})", "");
        row("free days past the limit", "storeqgdd", "itemno = 'B2-L1'", R"({"mianshoudays": 99999})",
            "免收天数的值99999超过了上限36500天，不能保存");
        row("free days of a bill past the limit", "storeqgdm", "billid = 'B2'", R"({"invoiceamt": 40000})",
            "免收天数的值40000超过了上限36500天，不能保存");
        row("a tariff's N days past the limit", "goodstypedj", "goodstypedjid = 'T3'", R"({"ndays": 2000000000})",
            "不足N天的值2000000000超过了上限36500天，不能保存");
        // 100,000 × 100,000 gives 10,000,000,000, ten times the limit on a month's rent, though
        // neither figure is refused by itself.
        row("a month's rent past the limit", "storebchym", "billid = 'K1'", R"({"zucangprice": 100000, "zucangqty": 100000})",
            "月租金（租仓单价×租仓数量）超过了上限1,000,000,000，不能保存");
        // With pricetype 1 the price applies to the quantity in tons: 10,000 × 1,000,000,000 is
        // 10,000,000,000,000, past the limit of 1,000,000,000,000. The kind is set in the update
        // because it decides which quantity is multiplied.
        row("a goods amount past the limit", "storecgrkd", "itemno = 'P1-L1'",
            R"({"quantity": 10000, "unitprice": 1000000000, "pricetype": 1})", "金额（数量×单价）超过了上限1,000,000,000,000，不能保存");
        // The price is 0 here so that the amount is 0 and can't be what is refused; what remains
        // is the weight, 2,000,000,000 tons against a limit of 1,000,000,000.
        row("a weight in tons past the limit", "storecgrkd", "itemno = 'P1-L1'", R"({"quantity": 2000000000, "unitprice": 0})",
            "重量(吨)2000000000超过了上限1,000,000,000吨，不能保存");
    }
    void badValuesAreRefusedWhereSaved()
    {
        QFETCH(QString, table);
        QFETCH(QString, where);
        QFETCH(QString, values);
        QFETCH(QString, refusal);
        // An update whose condition matches no row succeeds without an error, so a mistyped
        // condition would make the rows that expect no refusal pass for nothing. The check for an
        // empty row text catches that.
        const QString before = rowOf(*db, table, where);
        QVERIFY(!before.isEmpty());
        // The keys of the JSON object become the column list. The same joined list is used for the
        // columns set and the columns selected, so each value reaches its own column whatever
        // order the keys come in.
        const QStringList cols = QJsonDocument::fromJson(values.toUtf8()).object().keys();
        // json_populate_record builds a row of the table's own type from the JSON, so each value
        // is converted as its column demands and the test needs no types. The three-argument form
        // of arg() replaces the markers in one pass, and the JSON itself is bound, so its quotes
        // need no escaping.
        const QString error =
            refusalOf(ws,
                      QStringLiteral("UPDATE %1 t SET (%2) = (SELECT %2 FROM json_populate_record(NULL::%1, ?::json)) WHERE %3")
                          .arg(table, cols.join(QLatin1Char(',')), where),
                      {values});
        QCOMPARE(error, refusal);
        // The row is compared after an accepted value too. It matches then because refusalOf
        // rolled the change back, which keeps the shared row ready for the next case.
        QCOMPARE(rowOf(*db, table, where), before);
    }

    // A bill saved for a client that does not exist is refused with its lines.
    void aBillForNoSuchClientIsNotSaved()
    {
        // The steps are written out instead of going through refusalOf, because the case must see
        // the insert of the head itself fail. The error is read from q before the rollback, and
        // the count afterwards goes through the database object and not through this transaction.
        QSqlQuery q(ws);
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO storeqgdm (billid, code, billdate, yyyymm, clientid) "
                                      "VALUES ('N1', 'N1', '2024-03-01', '202403', 'NOSUCH')")) == false);
        QCOMPARE(SqlError::message(q.lastError()), QStringLiteral("客户“NOSUCH”不存在，不能保存"));
        QSqlQuery(ws).exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdm WHERE billid = 'N1'")).toInt(), 0);
    }

    // The checks come from the catalogue: every number of every table a workstation may write
    // is under the finite rule of its table's check (the rest are rows only the server writes), every period under a
    // period check, every storage date and bill date under a date check, every tariff method
    // under its choices; and a table added later is covered once the generator runs again.
    void everyColumnOfItsKindIsChecked()
    {
        // Lists each numeric column without a finite rule as table.column, so a failure prints
        // what is missing. A column counts as covered when its table has a validated kv_values
        // constraint and the source of its kv_valuecheck_ function mentions the column inside
        // greatest(). Tables listed by kv_values_derived() are excused unless the workstation role
        // may insert or update them. As the test reads the function's text, rewording the
        // generated code can fail it while the rule still works.
        const QStringList unchecked = rowsOf(db->owner(), QStringLiteral(
            "SELECT c.relname || '.' || a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
            " WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped "
            "   AND a.atttypid IN ('numeric'::regtype, 'float4'::regtype, 'float8'::regtype) "
            "   AND NOT EXISTS (SELECT 1 FROM pg_constraint k JOIN pg_proc f ON f.proname = 'kv_valuecheck_' || c.relname "
            "                    WHERE k.conrelid = c.oid AND k.conname = 'kv_values' AND k.convalidated "
            "                      AND f.prosrc LIKE '%greatest(%kv_row.' || quote_ident(a.attname) || '::numeric%') "
            "   AND (c.relname <> ALL (kv_values_derived()) "
            "        OR has_table_privilege('kv_workstation', c.oid, 'INSERT') OR has_table_privilege('kv_workstation', c.oid, 'UPDATE'))"));
        QCOMPARE(unchecked, QStringList());
        // Finds columns by what they are called or typed, such as a six-character column ending in
        // yyyymm, and looks in the check function for a kv_refuse_value call with that very table
        // and column. storage dates and bill dates are limited to tables that billkind lists as
        // lines or masters. A new column with one of these names is therefore demanded a check at
        // once; a period column under another name would not be noticed.
        const QStringList unguarded = rowsOf(db->owner(), QStringLiteral(
            "SELECT c.relname || '.' || a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
            " WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped "
            "   AND c.relname <> ALL (kv_values_derived()) "
            "   AND ((format_type(a.atttypid, a.atttypmod) = 'character(6)' AND a.attname ~ 'yyyymm$') "
            "        OR a.attname IN ('jifeisuanfa', 'jijiashuliang', 'zhongliangdanwei', 'tijidanwei', 'ndays', 'gudingdays', "
            "                         'mianshoudays', 'chaoqiprice', 'clientflag', 'vendorflag', 'sfktype', 'pricetype') "
            "        OR (a.attname = 'goodsdate' AND c.relname IN (SELECT linestable FROM billkind)) "
            "        OR (a.attname = 'billdate' AND c.relname IN (SELECT mastertable FROM billkind))) "
            "   AND NOT EXISTS (SELECT 1 FROM pg_constraint k JOIN pg_proc f ON f.proname = 'kv_valuecheck_' || c.relname "
            "                    WHERE k.conrelid = c.oid AND k.conname = 'kv_values' "
            "                      AND strpos(f.prosrc, format('dbo.kv_refuse_value(%L, %L,', c.relname, a.attname)) > 0)"));
        QCOMPARE(unguarded, QStringList());

        // ratio has no precision on purpose: a numeric(18,2) can't store an infinity and would
        // refuse it in PostgreSQL's own words, whereas a plain numeric takes it and leaves the
        // refusal to the generated check.
        db->exec(QStringLiteral("CREATE TABLE dbo.kv_later (id integer PRIMARY KEY, weight numeric(18,2), ratio numeric, yyyymm char(6))"));
        db->exec(QStringLiteral("GRANT ALL ON dbo.kv_later TO kv_workstation"));
        // The generators run after the table exists and the role has its grants, since they work
        // from the catalogue. Until they run, the new table has no generated check.
        db->exec(QStringLiteral("SELECT kv_guard_values(), kv_guard_references()"));
        // A column without a caption of its own is named by its column name, so the message begins
        // with weight. The period column in the same table still gets its usual caption, as the
        // third insert shows.
        QCOMPARE(refusalOf(ws, QStringLiteral("INSERT INTO kv_later VALUES (1, 'NaN', 0, '202403')")),
                 QStringLiteral("weight的值NaN不是有效的数字，不能保存"));
        QCOMPARE(refusalOf(ws, QStringLiteral("INSERT INTO kv_later VALUES (1, 0, '-Infinity', '202403')")),
                 QStringLiteral("ratio的值-Infinity不是有效的数字，不能保存"));
        QCOMPARE(refusalOf(ws, QStringLiteral("INSERT INTO kv_later VALUES (1, 0, 0, '2024-3')")),
                 QStringLiteral("会计期间的值“2024-3”不是有效的年月（199001至209912），不能保存"));
        // A huge number is still a finite one: 1e300 passes because the general rule asks only
        // that a value be a number. Upper limits are separate rules for particular fields.
        QCOMPARE(refusalOf(ws, QStringLiteral("INSERT INTO kv_later VALUES (1, 0, 1e300, '202403')")), QString());
        // The table was created outside any rolled-back transaction in the set the other cases
        // share, so it has to be dropped explicitly.
        db->exec(QStringLiteral("DROP TABLE dbo.kv_later CASCADE"));
    }

    // What posting checks of the whole bill: a date and a period, storage dates no later than
    // the bill's date, and a money bill whose head amount is what its lines settle. A refused
    // bill books nothing.
    void postingChecksTheWholeBill_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("billid");
        // The change is one statement that spoils, or varies, a bill that would otherwise post. It
        // runs after the whole scene is built, so each row differs from a sound bill in one
        // respect.
        QTest::addColumn<QString>("change");   // run as the owner before posting
        QTest::addColumn<QString>("refusal");
        // The amount received plus the amount waived must equal the sum of the lines. Here 0 + 0
        // stands against 50 and is refused; the next row has 40 + 10 against 50 and posts.
        QTest::newRow("receipt of 0 settling 50")
            << QStringLiteral("storexsskm") << QStringLiteral("PR1")
            << QStringLiteral("UPDATE storexsskm SET amt = 0 WHERE billid = 'PR1'")
            << QStringLiteral("收款金额0（免收金额0）和收款明细项总金额50不相等，不能记帐");
        QTest::newRow("receipt with a waived part") << QStringLiteral("storexsskm") << QStringLiteral("PR1")
                                                    << QStringLiteral("UPDATE storexsskm SET amt = 40, mianamt = 10 WHERE billid = 'PR1'")
                                                    << QStringLiteral("本次记帐成功");
        // Kind 5 is an advance, which settles no bill, so its lines must add up to 0. The line of
        // 50 left over from the ordinary receipt is what gets it refused, even though head and
        // lines agree.
        QTest::newRow("advance settling a bill")
            << QStringLiteral("storexsskm") << QStringLiteral("PR1")
            << QStringLiteral("UPDATE storexsskm SET sfktype = 5 WHERE billid = 'PR1'")
            << QStringLiteral("预收款不冲销单据，收款明细项的本次金额合计应为0（现为50），不能记帐");
        QTest::newRow("payment above its lines")
            << QStringLiteral("storecgfkm") << QStringLiteral("PP1")
            << QStringLiteral("UPDATE storecgfkm SET amt = 90 WHERE billid = 'PP1'")
            << QStringLiteral("付款金额90（免付金额0）和付款明细项总金额80不相等，不能记帐");
        // One cent is enough: 49.99 against 50 is refused, so the comparison allows no rounding
        // tolerance. The invoice message mentions no waived part, unlike those of receipts and
        // payments.
        QTest::newRow("invoice register below its lines")
            << QStringLiteral("storexsfpm") << QStringLiteral("PV1")
            << QStringLiteral("UPDATE storexsfpm SET amt = 49.99 WHERE billid = 'PV1'")
            << QStringLiteral("发票金额49.99和发票明细项总金额50不相等，不能记帐");
        // The storage date is one day after the bill's date of 2024-03-01. The row with 2024-02-20
        // further down posts, so goods may have been stored earlier than the bill but not later.
        QTest::newRow("stored after the bill's day")
            << QStringLiteral("storeqgdm") << QStringLiteral("PQ1")
            << QStringLiteral("UPDATE storeqgdd SET goodsdate = '2024-03-02' WHERE billid = 'PQ1'")
            << QStringLiteral("货品【G1 冻虾】的存放日期2024-03-02晚于单据日期2024-03-01，不能记帐");
        QTest::newRow("a purchase stored after its day")
            << QStringLiteral("storecgrkm") << QStringLiteral("PC2")
            << QStringLiteral("UPDATE storecgrkd SET goodsdate = '2024-03-09' WHERE billid = 'PC2'")
            << QStringLiteral("货品【G3 冻鱼】的存放日期2024-03-09晚于单据日期2024-03-01，不能记帐");
        QTest::newRow("stored before the bill's day") << QStringLiteral("storeqgdm") << QStringLiteral("PQ1")
                                                      << QStringLiteral("UPDATE storeqgdd SET goodsdate = '2024-02-20' WHERE billid = 'PQ1'")
                                                      << QStringLiteral("本次记帐成功");
        // A missing date and a missing period are let through when the bill is saved and stopped
        // when it is posted, so the two checks can't be merged into the one made on saving. The
        // period's message shows empty quotes because the value is NULL.
        QTest::newRow("no bill date") << QStringLiteral("storeqgdm") << QStringLiteral("PQ1")
                                      << QStringLiteral("UPDATE storeqgdm SET billdate = NULL WHERE billid = 'PQ1'")
                                      << QStringLiteral("单据日期不能为空，不能记帐");
        QTest::newRow("no period") << QStringLiteral("storeqgdm") << QStringLiteral("PQ1")
                                   << QStringLiteral("UPDATE storeqgdm SET yyyymm = NULL WHERE billid = 'PQ1'")
                                   << QStringLiteral("单据的会计期间“”不是有效的年月，不能记帐");
    }
    void postingChecksTheWholeBill()
    {
        QFETCH(QString, table);
        QFETCH(QString, billid);
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        // A set of its own for each data row, because posting commits and would change what the
        // next row finds. This local db hides the member of the same name for the rest of the
        // function.
        TestDatabase db;
        seedColdStore(db);
        // the company buys 10 pieces of G3 for 80 and sells 5 of them to C2 for 650
        purchaseIn(db, QStringLiteral("PC1"), QStringLiteral("G3"), 10, 1, 80);
        // The purchase must be posted before the sale, which draws 5 of its 10 pieces, and both
        // before the settlements, whose lines refer to them. The codes are checked here so that a
        // broken scene fails at its cause and not at the final message.
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("PC1")).code, 2);
        head(db, QStringLiteral("storexsckm"), QStringLiteral("S1"), {{QStringLiteral("newclientid"), QStringLiteral("C2")},
                                                                     {QStringLiteral("yaopiaoflag"), 1}});
        line(db, QStringLiteral("storexsckd"), QStringLiteral("S1"), QStringLiteral("S1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), 5}, {QStringLiteral("unitprice"), 130}, {QStringLiteral("pricetype"), 0}});
        QCOMPARE(post(QStringLiteral("storexsckm"), QStringLiteral("S1")).code, 2);
        // Receipt, invoice register and payment start out balanced: 50 against 50 on the sale, and
        // 80 against 80 on the purchase. Their lines point at the settled bill through rebillid,
        // with rebilltype 2 for the sale S1 and 1 for the purchase PC1.
        head(db, QStringLiteral("storexsskm"), QStringLiteral("PR1"),
             {{QStringLiteral("vendor_client_id"), QStringLiteral("C2")}, {QStringLiteral("sfktype"), 4},
              {QStringLiteral("amt"), 50}, {QStringLiteral("bankid"), QStringLiteral("B1")}});
        line(db, QStringLiteral("storexsskd"), QStringLiteral("PR1"), QStringLiteral("PR1-1"),
             {{QStringLiteral("rebillid"), QStringLiteral("S1")}, {QStringLiteral("rebilltype"), 2}, {QStringLiteral("amt"), 50}});
        head(db, QStringLiteral("storexsfpm"), QStringLiteral("PV1"),
             {{QStringLiteral("vendor_client_id"), QStringLiteral("C2")}, {QStringLiteral("amt"), 50}, {QStringLiteral("invoicecode"), QStringLiteral("No.1")}});
        line(db, QStringLiteral("storexsfpd"), QStringLiteral("PV1"), QStringLiteral("PV1-1"),
             {{QStringLiteral("rebillid"), QStringLiteral("S1")}, {QStringLiteral("rebilltype"), 2}, {QStringLiteral("amt"), 50}});
        head(db, QStringLiteral("storecgfkm"), QStringLiteral("PP1"),
             {{QStringLiteral("vendor_client_id"), QStringLiteral("V1")}, {QStringLiteral("sfktype"), 1},
              {QStringLiteral("amt"), 80}, {QStringLiteral("bankid"), QStringLiteral("B1")}});
        line(db, QStringLiteral("storecgfkd"), QStringLiteral("PP1"), QStringLiteral("PP1-1"),
             {{QStringLiteral("rebillid"), QStringLiteral("PC1")}, {QStringLiteral("rebilltype"), 1}, {QStringLiteral("amt"), 80}});
        coldIn(db, QStringLiteral("PQ1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 5}});
        purchaseIn(db, QStringLiteral("PC2"), QStringLiteral("G3"), 1, 0.1, 80);
        // From this point the scene is complete and only the bill under test is altered, still
        // unposted.
        db.exec(change);
        // The four counts are added into one number, which is 0 only if the bill wrote to none of
        // the flow tables. arg() replaces each occurrence of %1, so one argument fills all four
        // conditions.
        const QString flows = QStringLiteral("SELECT (SELECT count(*) FROM detailbillflow WHERE billid = '%1') "
                                             "+ (SELECT count(*) FROM clientbillflow WHERE billid = '%1') "
                                             "+ (SELECT count(*) FROM vendorbillflow WHERE billid = '%1') "
                                             "+ (SELECT count(*) FROM bankbillflow WHERE billid = '%1')").arg(billid);
        // Posting a receipt or an invoice also marks the sales bill it settles, which the flow
        // counts would not show. The settled and invoiced amounts are therefore read before
        // posting and compared after a refusal.
        const QString settled = db.scalar(QStringLiteral("SELECT string_agg(billid || ':' || discamt || '/' || fapiaoamt, ',' ORDER BY billid) "
                                                         "FROM storexsckm")).toString();
        const Result r = post(table, billid);
        QCOMPARE(r.text, refusal);
        // The rows that are meant to post end here, once their message has matched. What follows
        // holds for refusals: code 0, no flows, the bill still open and the sales bills' marks as
        // before.
        if (r.code == 2)
            return;
        QCOMPARE(r.code, 0);
        QCOMPARE(db.scalar(flows).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM %1 WHERE billid = ?").arg(table), {billid}).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(billid || ':' || discamt || '/' || fapiaoamt, ',' ORDER BY billid) "
                                          "FROM storexsckm")).toString(), settled);
    }

    // What each bill kind may post (db/README.md, "Values the server refuses"): a table of
    // bills, each posted on a fresh copy; the answer read back from the server, and a refused
    // bill books nothing.
    void whatEachBillKindPosts_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("billid");
        QTest::addColumn<QString>("answer");
        const auto row = [](const char* name, const char* table, const char* billid, const char* answer) {
            QTest::newRow(name) << QString::fromUtf8(table) << QString::fromUtf8(billid) << QString::fromUtf8(answer);
        };
        row("storage outbound of 0 pieces", "storeqtckm", "O0", "货品【G1 冻虾】的件数是0，件数必须大于0，不能记帐");
        // The quantity 0.0001 is reported as 0 and refused like O0 above. The test therefore has
        // to be made on the quantity as posting sees it, not on the figure that was sent.
        row("storage outbound of 0.0001 pieces", "storeqtckm", "O1", "货品【G1 冻虾】的件数是0，件数必须大于0，不能记帐");
        row("storage outbound of 2 pieces", "storeqtckm", "O2", "本次记帐成功");
        row("storage inbound of -3 pieces", "storeqgdm", "I2", "货品【G1 冻虾】的数量不能为负数");
        // The figure is 999,999,999 pieces × 99,999 kilograms = 99,998,999,900,001 kilograms
        // against a limit of 1,000,000,000,000. The wording is that of the check on saving with a
        // different ending, 不能记帐.
        row("a storage line saved before the limits", "storeqgdm", "I3",
            "货品【G1 冻虾】的总重量（件数×单重）99998999900001公斤超过了上限1,000,000,000,000公斤，不能记帐");
        row("sales at a negative price", "storexsckm", "S1", "货品【G3 冻鱼】的单价不能为负数（-130），不能记帐");
        // A price of 0 is allowed on a sale while a negative one is not, so goods can be given
        // away but not sold for less than nothing.
        row("sales at no price", "storexsckm", "S2", "本次记帐成功");
        // A purchase needs pieces or weight, not both: 0 and 0 is refused, 0 pieces with 0.5 tons
        // posts as P2, and a negative weight is refused as P1 even though there is a piece.
        row("purchase of nothing", "storecgrkm", "P0", "货品【G3 冻鱼】的件数和重量(吨)都是0，不能记帐");
        row("purchase of a negative weight", "storecgrkm", "P1", "货品【G3 冻鱼】的重量(吨)不能为负数（-0.5），不能记帐");
        row("purchase by weight alone", "storecgrkm", "P2", "本次记帐成功");
        row("stocktaking counting -1", "storeckpdm", "K1", "货品【G3 冻鱼】的实盘数量不能为负数（-1），不能记帐");
        row("receipt of -500", "storexsskm", "R1", "收款金额不能为负数（-500），不能记帐");
        row("payment waiving -5", "storecgfkm", "F1", "免付金额不能为负数（-5），不能记帐");
        row("expense of -30", "storefykzm", "X1", "金额不能为负数（-30），不能记帐");
        row("expense of nothing", "storefykzm", "X2", "金额合计为0，没有可记帐的内容，不能记帐");
        row("expense of 30", "storefykzm", "X3", "本次记帐成功");
        // A transfer and a cash receipt need an amount above 0, so their message also covers zero.
        // The trade receipt above is refused for being negative, in other words.
        row("bank transfer of 0", "storemovem", "M1", "金额必须大于0（现为0），不能记帐");
        row("bank transfer of 100", "storemovem", "M2", "本次记帐成功");
        row("cash receipt of -1", "storeskdm", "C1", "收款金额必须大于0（现为-1），不能记帐");
        row("freight payment of nothing", "storeyunfeifkm", "Y1", "付款金额和调平金额都是0，没有可记帐的内容，不能记帐");
    }
    void whatEachBillKindPosts()
    {
        QFETCH(QString, table);
        QFETCH(QString, billid);
        QFETCH(QString, answer);
        TestDatabase db;
        seedColdStore(db);
        // Adds the goods G3 and store 01 that the sales and stocktaking lines have in common. The
        // map is taken by value, so filling it in does not touch the caller's, and the line's key
        // is the bill's id followed by -L1.
        const auto goodsLine = [&](const char* t, const char* id, QVariantMap values) {
            values.insert(QStringLiteral("goodsid"), QStringLiteral("G3"));
            values.insert(QStringLiteral("storeid"), QStringLiteral("01"));
            line(db, QString::fromLatin1(t), QString::fromLatin1(id), QString::fromLatin1(id) + QStringLiteral("-L1"), values);
        };
        // Posted stock for the cases to draw on: 10 pieces of G1 on slot 01H1 for the outbound
        // bills, and the purchase of G3 for the sales. Without it the bills expected to post could
        // not take their goods.
        coldIn(db, QStringLiteral("I1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("I1")).code, 2);
        purchaseIn(db, QStringLiteral("PC"), QStringLiteral("G3"), 10, 1, 80);
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("PC")).code, 2);
        // the windows save what they like; posting decides
        coldOut(db, QStringLiteral("O0"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 0, QString()}});
        // O1 is created with one piece and then changed by the owner to 0.0001, since its quantity
        // in the helper's list is a whole number. The bill has to exist before the update can find
        // its line.
        coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 1, QString()}});
        db.exec(QStringLiteral("UPDATE storeqtckd SET unitqty = 0.0001 WHERE billid = 'O1'"));
        coldOut(db, QStringLiteral("O2"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 2, QString()}});
        coldIn(db, QStringLiteral("I2"), {{QStringLiteral("01H2"), QStringLiteral("G1"), -3}});
        // a line past the limits, as an account set saved before them may hold
        db.exec(QStringLiteral("ALTER TABLE storeqgdd DROP CONSTRAINT kv_values_limits"));
        // The line goes in while the limits constraint is off; with the constraint in place the
        // update that follows would be refused and there would be no such bill to post.
        coldIn(db, QStringLiteral("I3"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 999999999}});
        db.exec(QStringLiteral("UPDATE storeqgdd SET danzhong = 99999, unitprice = 999999 WHERE billid = 'I3'"));
        // Runs the generator again with the oversized line already stored, so the posting of I3
        // meets a set with its guards back in place. It is done after the update, which those
        // guards would otherwise refuse.
        db.exec(QStringLiteral("SELECT kv_guard_values()"));
        for (const auto& [id, price] : {std::pair{"S1", -130}, std::pair{"S2", 0}}) {
            head(db, QStringLiteral("storexsckm"), QString::fromLatin1(id), {{QStringLiteral("newclientid"), QStringLiteral("C2")}});
            goodsLine("storexsckd", id, {{QStringLiteral("unitqty"), 5}, {QStringLiteral("unitprice"), price}, {QStringLiteral("pricetype"), 0}});
        }
        // The two numbers after the goods are pieces and tons: nothing at all for P0, one piece
        // with −0.5 tons for P1, and half a ton without pieces for P2.
        purchaseIn(db, QStringLiteral("P0"), QStringLiteral("G3"), 0, 0, 80);
        purchaseIn(db, QStringLiteral("P1"), QStringLiteral("G3"), 1, -0.5, 80);
        purchaseIn(db, QStringLiteral("P2"), QStringLiteral("G3"), 0, 0.5, 80);
        head(db, QStringLiteral("storeckpdm"), QStringLiteral("K1"));
        goodsLine("storeckpdd", "K1", {{QStringLiteral("unitqty"), -1}});
        head(db, QStringLiteral("storexsskm"), QStringLiteral("R1"),
             {{QStringLiteral("vendor_client_id"), QStringLiteral("C2")}, {QStringLiteral("sfktype"), 4},
              {QStringLiteral("amt"), -500}, {QStringLiteral("bankid"), QStringLiteral("B1")}});
        head(db, QStringLiteral("storecgfkm"), QStringLiteral("F1"),
             {{QStringLiteral("vendor_client_id"), QStringLiteral("V1")}, {QStringLiteral("sfktype"), 1},
              {QStringLiteral("amt"), 0}, {QStringLiteral("mianamt"), -5}});
        // The same bill three times, with the line's amount alone changed. X1 and X2 are refused
        // for different reasons, a negative line and a total of 0, so the two messages differ.
        for (const auto& [id, amount] : {std::pair{"X1", -30}, std::pair{"X2", 0}, std::pair{"X3", 30}}) {
            head(db, QStringLiteral("storefykzm"), QString::fromLatin1(id), {{QStringLiteral("vendorid"), QStringLiteral("B2")}});
            line(db, QStringLiteral("storefykzd"), QString::fromLatin1(id), QString::fromLatin1(id) + QStringLiteral("-L1"),
                 {{QStringLiteral("quantity"), amount}});
        }
        // discamt carries the amount of a transfer, from account B1 to B2. On the freight payment
        // below, discamt and sumamt are both 0, which is the case of nothing to book.
        for (const auto& [id, amount] : {std::pair{"M1", 0}, std::pair{"M2", 100}})
            head(db, QStringLiteral("storemovem"), QString::fromLatin1(id),
                 {{QStringLiteral("vendorid"), QStringLiteral("B1")}, {QStringLiteral("bumenid"), QStringLiteral("B2")},
                  {QStringLiteral("discamt"), amount}});
        head(db, QStringLiteral("storeskdm"), QStringLiteral("C1"),
             {{QStringLiteral("clientid"), QStringLiteral("C2")}, {QStringLiteral("bankid"), QStringLiteral("B1")}, {QStringLiteral("sumamt"), -1}});
        head(db, QStringLiteral("storeyunfeifkm"), QStringLiteral("Y1"),
             {{QStringLiteral("vendorid"), QStringLiteral("Y1")}, {QStringLiteral("bankid"), QStringLiteral("B1")},
              {QStringLiteral("discamt"), 0}, {QStringLiteral("sumamt"), 0}});

        const QString flows = QStringLiteral("SELECT (SELECT count(*) FROM detailbillflow WHERE billid = '%1') "
                                             "+ (SELECT count(*) FROM clientbillflow WHERE billid = '%1') "
                                             "+ (SELECT count(*) FROM vendorbillflow WHERE billid = '%1') "
                                             "+ (SELECT count(*) FROM bankbillflow WHERE billid = '%1')").arg(billid);
        // All the bills are present in each run, but just the one named by the data row is posted,
        // so the answer can't depend on an earlier row.
        const Result r = post(table, billid);
        QCOMPARE(r.text, answer);
        // The expected code follows from the expected text: 2 for the success message and 0 for
        // the rest. The posted mark read back from the table must agree with it, which catches an
        // answer that says one thing while the bill does another.
        QCOMPARE(r.code, answer == QStringLiteral("本次记帐成功") ? 2 : 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM %1 WHERE billid = ?").arg(table), {billid}).toInt(), r.code == 2 ? 1 : 0);
        if (r.code == 0)
            QCOMPARE(db.scalar(flows).toInt(), 0);
    }

    // A figure posting works out past its column (pieces of two lines adding up past what the
    // balance holds) stops the posting naming the bill, with the server's limit kept in the
    // detail for the window; nothing is booked.
    void postingPastAColumnNamesTheBill()
    {
        TestDatabase db;
        seedColdStore(db);
        coldIn(db, QStringLiteral("Q3"), {{QStringLiteral("01H1"), QStringLiteral("G3"), 1}, {QStringLiteral("01H2"), QStringLiteral("G3"), 1}});
        // Each line holds 600,000,000,000,000 pieces, which fits a numeric(18,3) with its 15
        // digits before the point. Two of them make 1,200,000,000,000,000, which does not. The
        // weight per piece is set to 0 so that the limit on total weight stays out of the way and
        // the overflow happens in posting's own sum.
        db.exec(QStringLiteral("UPDATE storeqgdd SET unitqty = 600000000000000, danzhong = 0 WHERE billid = 'Q3'"));
        // The procedure is called directly because the case needs the SQLSTATE and the raw error,
        // which a posting answer of code and text does not give.
        const ProcResult r = callProc(QStringLiteral("STORE_Tally"), {QStringLiteral("Q3"), QStringLiteral("storeqgdm")});
        QVERIFY(!r.ok);
        // 22003 is the standard state for a numeric value out of range. It has to survive the
        // rewording, so a caller can still tell the kind of error from the state while the user
        // reads the bill's name.
        QCOMPARE(r.sqlState, QStringLiteral("22003"));
        QCOMPARE(SqlError::serverMessage(r.error), QStringLiteral("入库单(零仓)Q3记帐时算出的数值超出了能保存的范围，没有记帐"));
        // PostgreSQL's own text about the column is still inside the full error, although the
        // message proper is now the Chinese sentence. Dropping the detail would lose the one hint
        // at which limit was passed.
        QVERIFY2(r.error.contains(QStringLiteral("precision 18, scale 3")), qPrintable(r.error));
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM storeqgdm WHERE billid = 'Q3'")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE billid = 'Q3'")).toInt(), 0);
    }

    // One bill the fee run cannot charge (a batch an account set saved before the limits holds)
    // stops no other: the run charges every other client and names the bill in its log. A value
    // it cannot work with at all ends the run with the bill named, nothing charged.
    void oneBillStopsNoFeeRun()
    {
        TestDatabase db;
        seedColdStore(db);
        // Two posted bills in different situations: A will be spoiled and B, for client C2, stays
        // sound. Both must be posted first, since the run charges from the flow rows that posting
        // writes.
        coldIn(db, QStringLiteral("A"), {{QStringLiteral("01H1"), QStringLiteral("G2"), 10}});
        coldIn(db, QStringLiteral("B"), {{QStringLiteral("01H2"), QStringLiteral("G2"), 5}}, QStringLiteral("2024-03-01"),
               QStringLiteral("C2"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("A")).code, 2);
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B")).code, 2);
        // The flow row is changed directly, as no window or posting would now let such figures in.
        // 999,999,999 pieces at 99,999 kilograms and a price of 999,999 give a charge far above
        // the limits.
        db.exec(QStringLiteral("UPDATE detailbillflow SET inqty = 999999999, eqty = 999999999, danzhong = 99999, unitprice = 999999, "
                               "jijiashuliang = '按重量', jifeisuanfa = 1 WHERE billid = 'A'"));
        db.exec(QStringLiteral("SELECT kv_fee_run('2024-03-10')"));
        // The log must say that the run was partial, name the bill left out and give what was
        // charged: one charge of 40.00. Without the log entry the skipped bill would go unnoticed,
        // since the run itself reports no error.
        QCOMPARE(rowsOf(db.owner(), QStringLiteral("SELECT zhuangtai || '|' || remark FROM lengcangjifeilog")),
                 QStringList{QStringLiteral("部分单据未计费|未计费：入库单(零仓)A等1笔超出上限；计费1笔，金额40.00")});
        // The one storage charge booked is C2's, for the same 40.00 the log states, and nothing
        // was booked for bill A.
        QCOMPARE(rowsOf(db.owner(), QStringLiteral("SELECT clientid || ':' || inamount FROM clientbillflow WHERE billtype = 301")),
                 QStringList{QStringLiteral("C2:40.00")});

        // 2,147,483,647 is the largest integer, so counting that many free days from a date leaves
        // the range the server can work with. This is another kind of trouble than a charge above
        // the limit: the run can't skip over it and ends.
        db.exec(QStringLiteral("UPDATE detailbillflow SET mianshoudays = 2147483647, feeraw = NULL WHERE billid = 'B'"));
        // Count and sum are taken together before the run, so both an extra charge and a changed
        // amount would show in the comparison after it.
        const QString charged = db.scalar(QStringLiteral("SELECT count(*) || ':' || sum(inamount) FROM clientbillflow")).toString();
        const ProcResult r = callProc(QStringLiteral("LengCangJieSuanRoot"));
        QVERIFY(!r.ok);
        // reasonFor picks the readable sentence from the full error. It names the bill and the
        // goods, so the user knows which record to correct before running the fees again.
        QCOMPARE(SqlError::reasonFor(r.error),
                 QStringLiteral("冷藏计费没有完成：单据入库单(零仓)B（货品【G2 冻肉】）的数值超出了计费能处理的范围，请检查并改正该单据后再计费"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) || ':' || sum(inamount) FROM clientbillflow")).toString(), charged);
    }

    // The cost recalculation and the month-end closing meet a figure they cannot work with
    // (left by a bill saved before the limits): they change nothing and name the bill.
    void periodRunsNameTheBillTheyCannotHandle()
    {
        TestDatabase db;
        seedColdStore(db);
        purchaseIn(db, QStringLiteral("PA"), QStringLiteral("G3"), 10, 1, 80);
        purchaseIn(db, QStringLiteral("PB"), QStringLiteral("G3"), 10, 1, 80);
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("PA")).code, 2);
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("PB")).code, 2);
        // Each amount can be stored by itself, but together they make 10,500,000,000,000,000. The
        // posted flow rows are changed directly, as figures of this size are what an older bill
        // may have left behind. The expected text names PB, the bill with the larger amount.
        db.exec(QStringLiteral("UPDATE detailbillflow SET inamount = CASE billid WHEN 'PA' THEN 1000000000000000 "
                               "ELSE 9500000000000000 END WHERE billid IN ('PA', 'PB')"));
        // The balances are read before either run and compared after both, so a run that wrote
        // part of its result before giving up would be noticed.
        const QString balances = db.scalar(QStringLiteral("SELECT string_agg(to_jsonb(b)::text, ',' ORDER BY yyyymm) FROM storebalance b")).toString();
        const QString expected = QStringLiteral("没有完成：单据采购入库单PB（货品【G3 冻鱼】）的数值超出了能处理的范围，请检查并改正该单据");
        // Unlike the fee run, this procedure does not end in an error: the call succeeds and the
        // failure is told by flagreturn 0 and a text. Callers have to look at the flag, not just
        // at whether the call went through.
        ProcResult r = callProc(QStringLiteral("STORE_Calculate_Aprice"), {QStringLiteral("202403")});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.toInt(QStringLiteral("flagreturn")), 0);
        QCOMPARE(r.text(QStringLiteral("returnstring")), QStringLiteral("重算本期成本") + expected);
        // The closing reports the same way, under another name, issuccess. It shares the tail of
        // the sentence with the recalculation and puts its own title in front, which is why the
        // expected text was kept in one string.
        r = callProc(QStringLiteral("SM_DataToNext"), {QStringLiteral("202403"), 0});
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.toInt(QStringLiteral("issuccess")), 0);
        QCOMPARE(r.text(QStringLiteral("returnstring")), QStringLiteral("月末结帐") + expected);
        // The current period must still be 202403. Moving it on would close the month although its
        // balances were not worked out.
        QCOMPARE(period(db), QStringLiteral("202403"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(to_jsonb(b)::text, ',' ORDER BY yyyymm) FROM storebalance b")).toString(),
                 balances);
    }

    // Arguments a server function cannot take are refused in Chinese naming the field, whether
    // the function checks them itself or the server refuses them first in its own words.
    void serverFunctionArgumentsInChinese_data()
    {
        QTest::addColumn<QString>("proc");
        // The arguments are strings even where the function takes a date or a number, so that a
        // value the type can't hold still reaches the server and the refusal comes from there.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no date, checked by the function")
            << "get_bill_no" << QStringList{"storeqgdm", "abc", "QG"} << "业务日期“abc”不是有效的日期（年-月-日），请重新输入";
        QTest::newRow("no such day") << "get_bill_no" << QStringList{"storeqgdm", "2024-02-30", "QG"}
                                     << "业务日期“2024-02-30”不是有效的日期（年-月-日），请重新输入";
        // Fifty letters are sent and the message shows ten of them followed by an ellipsis, so a
        // long input can't swell the message. The limit it states is 10 characters.
        QTest::newRow("a prefix too long") << "get_bill_no" << QStringList{"storeqgdm", "2024-02-03", QString(50, QLatin1Char('Q'))}
                                           << "单据号前缀“QQQQQQQQQQ…”太长（最多10个字符）";
        QTest::newRow("another kind's prefix") << "get_bill_no" << QStringList{"storeqgdm", "2024-02-03", "RK"}
                                               << "单据号前缀“RK”不是这种单据的前缀“QG”";
        QTest::newRow("numbers of no bill table") << "check_bill_no" << QStringList{"client", "1"} << "“client”不是单据表，没有单据号";
        // The text with a quote in it is passed as a value, is compared with the names of the bill
        // tables and comes back whole in the message; it is not run as SQL.
        QTest::newRow("a table name that is no name") << "check_bill_no" << QStringList{"x'; drop table users; --", "1"}
                                                      << "“x'; drop table users; --”不是单据表，没有单据号";
        // Here the parameter is a real date, so the conversion fails before the function's own
        // code runs. The Chinese sentence with the field's caption must then be made from the
        // server's error and not by the function.
        QTest::newRow("a typed date the server refuses first") << "bankyyyymmdd" << QStringList{"2024-13-01", "2024-01-31", "202401"}
                                                               << "开始日期“2024-13-01”不是有效的日期（年-月-日），请重新输入";
        // The id is well formed, so the number alone is at fault: 99,999,999,999 does not fit an
        // integer, whose largest value is 2,147,483,647.
        QTest::newRow("a number past its type") << "save_outcome" << QStringList{"6f1c2a9e-0d7b-4c1e-9a53-0f1e2d3c4b5a", "99999999999"}
                                                << "等待时间的值“99999999999”超出了服务器能处理的范围，请重新输入";
    }
    void serverFunctionArgumentsInChinese()
    {
        QFETCH(QString, proc);
        QFETCH(QStringList, args);
        QFETCH(QString, refusal);
        QVariantList values;
        for (const QString& a : args)
            values << a;
        // The connection is given explicitly, because the default one may belong to a set another
        // case has built and dropped. The calls are expected to fail, so they leave the shared set
        // as it was.
        const ProcResult r = callProc(proc, values, ws);
        QVERIFY(!r.ok);
        QCOMPARE(SqlError::serverMessage(r.error), refusal);
    }

    // A workstation writing save marks in a loop pushes out only its own operator's oldest
    // marks, and the table stays within the cap; another operator's mark, and the newest of
    // the flood, still answer.
    void saveMarksStayBounded()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
        // The cap is a function, so the test can replace it with a small one: at 1000, a flood of
        // 20,000 marks passes it many times over without taking long.
        db.exec(QStringLiteral("CREATE OR REPLACE FUNCTION kv_savemark_cap() RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1000'"));
        // A second operator on a connection of its own, since marks are kept by operator. The user
        // row has to exist before the sign-in.
        QSqlDatabase other = db.open(QStringLiteral("other"));
        TestDatabase::signInOn(other, QStringLiteral("0002"));
        // This mark is written before the flood and is therefore older than each mark in it. If
        // the oldest marks were removed regardless of whose they are, this one would be among the
        // first to go.
        const QString kept = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(rowsOf(other, QStringLiteral("SELECT save_mark(?::uuid)"), {kept}).size(), 1);
        // The flood comes from the default connection, whose marks are the ones counted below
        // under operator 0001. The loop runs inside the server, so 20,000 calls cost a single
        // round trip.
        QSqlQuery flood(QSqlDatabase::database());
        QVERIFY2(flood.exec(QStringLiteral("DO $$ BEGIN FOR i IN 1..20000 LOOP PERFORM save_mark(gen_random_uuid()); END LOOP; END $$")),
                 qPrintable(flood.lastError().text()));
        const QString last = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(rowsOf(QSqlDatabase::database(), QStringLiteral("SELECT save_mark(?::uuid)"), {last}).size(), 1);
        const int flooded = db.scalar(QStringLiteral("SELECT count(*) FROM kv_savemark WHERE userid = '0001'")).toInt();
        // A range is checked instead of the exact cap of 1000, so the case does not depend on when
        // old marks are cleared. The lower bound matters as well: it shows that the clearing does
        // not sweep away marks far below the cap.
        QVERIFY2(flooded >= 900 && flooded <= 2000, qPrintable(QString::number(flooded)));
        // Both marks still answer "stored": the second operator's old one, which the flood must
        // not push out, and the newest of the first operator. The second is asked for from the
        // other connection, so the answer does not depend on who wrote the mark.
        QCOMPARE(rowsOf(other, QStringLiteral("SELECT save_outcome(?::uuid, 200)"), {kept}), QStringList{QStringLiteral("stored")});
        QCOMPARE(rowsOf(other, QStringLiteral("SELECT save_outcome(?::uuid, 200)"), {last}), QStringList{QStringLiteral("stored")});
    }

    // Master data a bill, flow or balance uses is neither deleted nor given another key, and the
    // refusal names the row and what uses it; the same kind of row nothing uses deletes.
    void masterDataInUseIsKept_data()
    {
        // The key column is part of the data because master tables are not all referred to by
        // their id: employee types go by code, units by name, and areas and categories by lcode.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("unused");
        QTest::addColumn<QString>("refusal");   // of deleting the used row
        const auto row = [](const char* name, const char* table, const char* key, const char* used, const char* unused,
                            const char* refusal) {
            QTest::newRow(name) << QString::fromUtf8(table) << QString::fromUtf8(key) << QString::fromUtf8(used)
                                << QString::fromUtf8(unused) << QString::fromUtf8(refusal);
        };
        // A refusal names one user of the row, not the full list: G1 is on B1, O1 and T1, and the
        // message gives T1. A bill added to seedBills may therefore change which one is named
        // here.
        row("goods on a posted bill", "goods", "goodsid", "G1", "G9", "货品【G1 冻虾】已经被转仓单T1使用，不能删除");
        row("goods on an open bill", "goods", "goodsid", "G3", "G9", "货品【G3 冻鱼】已经被采购入库单P1使用，不能删除");
        row("client", "client", "clientid", "C1", "C3", "客户【C1 海鲜公司】已经被转仓单T1使用，不能删除");
        // 9999 is refused for what it is and not for being used, so its message has another form
        // and covers changing as well as deleting.
        row("the company itself", "client", "clientid", "9999", "C3", "自营业务（9999）是本公司自己，不能删除或修改");
        row("vendor", "vendor", "vendorid", "V1", "V2", "供应商【V1 水产公司】已经被采购付款F1使用，不能删除");
        // Stock is reported before bills: 01H1 is also named by open bills, but the message speaks
        // of the stock. Store 03 in the next row has none and is refused because of purchase P3.
        row("store with stock on its slots", "store", "storeid", "01", "04", "货架号01H1上还有库存，不能删除");
        row("store of an open purchase", "store", "storeid", "03", "04", "仓库【03 空库】已经被采购入库单P3使用，不能删除");
        row("slot holding stock", "storehuojia", "storeidhuojiaid", "01H1", "02H3", "货架号01H1上还有库存，不能删除");
        row("slot of an open bill", "storehuojia", "storeidhuojiaid", "02H1", "02H3",
            "货架号【冷藏库 1行-1列】已经被转仓单T1使用，不能删除");
        row("tariff of goods", "goodstypedj", "goodstypedjid", "T2", "T3", "货品类别与定价【T2 按月】已经被货品资料使用，不能删除");
        row("tariff of a contract", "goodstypedj", "goodstypedjid", "T1", "T3", "货品类别与定价【T1 按天】已经被租仓合约(零仓)H1使用，不能删除");
        row("fee item", "zafeidj", "zafeidjid", "Z1", "Z2", "杂费【Z1 装卸费】已经被入库单(零仓)B1使用，不能删除");
        row("employee", "employ", "empid", "E1", "E2", "员工【E1 张三】已经被入库单(零仓)B1使用，不能删除");
        row("employee type", "emptype", "code", "ET1", "ET2", "员工类型【ET1 仓管】已经被员工资料使用，不能删除");
        row("department", "bumen", "bumenid", "D1", "D2", "部门【D1 仓储部】已经被入库单(零仓)B1使用，不能删除");
        row("account", "bank", "bankid", "B2", "B3", "现金银行帐户【B2 现金】已经被费用开支X1使用，不能删除");
        // No unused pay type is given, so the last step is skipped for this row.
        row("pay type", "paytype", "paytypeid", "P1", "", "收付款方式【P1 转帐】已经被采购入库单P1使用，不能删除");
        row("carrier", "yunshudw", "yunshudwid", "Y1", "Y2", "运输单位【Y1 顺达运输】已经被采购入库单P1使用，不能删除");
        row("unit", "unit", "unitname", "箱", "桶", "计量单位【箱】已经被货品资料使用，不能删除");
        row("area", "area", "lcode", "0001", "0002", "区域【0001 华东】已经被客户资料使用，不能删除");
        row("expense category", "outtype", "lcode", "0001", "0002", "支出类别【0001 水电费】已经被费用开支X1使用，不能删除");
        row("income category", "intype", "lcode", "0001", "0002", "收入类别【0001 租金】已经被其他收入I1使用，不能删除");
    }
    void masterDataInUseIsKept()
    {
        QFETCH(QString, table);
        QFETCH(QString, key);
        QFETCH(QString, used);
        QFETCH(QString, unused);
        QFETCH(QString, refusal);
        const QString where = QStringLiteral("%1 = '%2'").arg(key, used);
        // The row must exist at the start, or the delete would be tried on nothing and the
        // comparison of the two texts would mean little.
        const QString before = rowOf(*db, table, where);
        QVERIFY(!before.isEmpty());
        // delete_rows takes the table, the key columns and the key values. The expected text is
        // compared whole, so the caption, the name of the row and the bill using it all have to be
        // right.
        QCOMPARE(refusalOf(ws, QStringLiteral("SELECT delete_rows('%1', ARRAY['%2'], ARRAY['%3'])").arg(table, key, used)), refusal);
        QCOMPARE(rowOf(*db, table, where), before);
        // nor does it get another key (a unit is named by its name, which may change)
        const QString rekeyed = refusalOf(ws, QStringLiteral("UPDATE %1 SET %2 = %2 || 'X' WHERE %3").arg(table, key, where));
        // A unit may be renamed, so an empty refusal is expected for it. For the others only the
        // word 修改 is looked for, because the sentence varies with the table and the row, as the
        // one for 9999 shows.
        if (table == QLatin1String("unit"))
            QCOMPARE(rekeyed, QString());
        else
            QVERIFY2(rekeyed.contains(QStringLiteral("修改")), qPrintable(rekeyed));
        QCOMPARE(rowOf(*db, table, where), before);
        // Shows that the refusal comes from the use and not from the table: the unused row of the
        // same kind goes through. The delete is rolled back, which is why G9, C3, T3 and 02H3 can
        // serve in more than one row.
        if (!unused.isEmpty())
            QCOMPARE(refusalOf(ws, QStringLiteral("SELECT delete_rows('%1', ARRAY['%2'], ARRAY[?::text])").arg(table, key), {unused}), QString());
    }

    // A slot is removed with its store or shelf, and its key follows theirs: both are refused
    // while a bill uses the slot, however the removal is reached.
    void aSlotInUseIsKeptWhateverRemovesIt_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        // A slot's key is made of its store and its shelf, 02 and H1 for 02H1. The rows below
        // reach the same key from each side: directly, through the slot's store, through the shelf
        // and through the store's own key.
        QTest::newRow("renaming the slot's key") << QStringLiteral("UPDATE storehuojia SET storeidhuojiaid = 'X' WHERE storeidhuojiaid = '02H1'")
                                                 << QStringLiteral("货架号【冷藏库 1行-1列】已经被转仓单T1使用，不能修改其编号");
        QTest::newRow("moving the slot to another store")
            << QStringLiteral("UPDATE storehuojia SET storeid = '03' WHERE storeidhuojiaid = '02H1'")
            << QStringLiteral("货架号【冷藏库 1行-1列】已经被转仓单T1使用，不能修改其编号");
        // Renaming shelf H1 touches its slots in more than one store. The refusal names the one in
        // store 01, which T1 uses as its source, so the change stops there as a whole.
        QTest::newRow("renaming the shelf's key") << QStringLiteral("UPDATE huojia SET huojiaid = 'H1X' WHERE huojiaid = 'H1'")
                                                  << QStringLiteral("货架号【冷冻库 1行-1列】已经被转仓单T1使用，不能修改其编号");
        QTest::newRow("renaming the store's key") << QStringLiteral("UPDATE store SET storeid = '0X' WHERE storeid = '02'")
                                                  << QStringLiteral("货架号【冷藏库 1行-1列】已经被转仓单T1使用，不能修改其编号");
        // Shelf H2 includes slot 01H2, which the open bill B2 names. B2 is not posted, so there is
        // no stock from it on the slot and the bill alone has to prevent the removal.
        QTest::newRow("deleting the shelf") << QStringLiteral("SELECT delete_rows('huojia', ARRAY['huojiaid'], ARRAY['H2'])")
                                            << QStringLiteral("货架号【冷冻库 1行-2列】已经被入库单(零仓)B2使用，不能删除");
        // (the store is gone when its slot's guard runs: the slot is named by the store's key)
        QTest::newRow("deleting the store") << QStringLiteral("SELECT delete_rows('store', ARRAY['storeid'], ARRAY['02'])")
                                            << QStringLiteral("货架号【02 1行-1列】已经被转仓单T1使用，不能删除");
    }
    void aSlotInUseIsKeptWhateverRemovesIt()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        // The list of all slot keys is compared before and after, since a change to a store or
        // shelf could reach slots other than the one the message names.
        const QString slotKeys = db->scalar(QStringLiteral("SELECT string_agg(storeidhuojiaid, ',' ORDER BY 1) FROM storehuojia")).toString();
        QCOMPARE(refusalOf(ws, sql), refusal);
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(storeidhuojiaid, ',' ORDER BY 1) FROM storehuojia")).toString(), slotKeys);
    }

    // A bill saved naming a goods item and the goods deleted at the same time: whichever comes
    // first, the other waits for it and is refused, so no bill is left naming no goods.
    void saveAndDeleteAtOnce_data()
    {
        QTest::addColumn<bool>("saveFirst");
        QTest::newRow("the save first") << true;
        QTest::newRow("the delete first") << false;
    }
    void saveAndDeleteAtOnce()
    {
        QFETCH(bool, saveFirst);
        TestDatabase db;
        seedColdStore(db);
        // The bill's head is saved beforehand without lines, so the line insert and the goods
        // delete are the only two statements that compete.
        coldIn(db, QStringLiteral("N1"), {});
        const QString save = QStringLiteral("INSERT INTO storeqgdd (billid, itemno, goodsid, storeid, unitqty) "
                                            "VALUES ('N1', 'N1-L1', 'G3', '01H1', 1)");
        const QString remove = QStringLiteral("SELECT delete_rows('goods', ARRAY['goodsid'], ARRAY['G3'])");
        QSqlDatabase first = db.open(QStringLiteral("first"));
        // The first transaction is left open after its statement, so its locks are still held when
        // the other side starts. Committing here would turn the case into two plain steps, one
        // after the other.
        QSqlQuery(first).exec(QStringLiteral("BEGIN"));
        QVERIFY(QSqlQuery(first).exec(saveFirst ? save : remove));
        QString second;
        // The second statement blocks until the first transaction ends, so it needs a thread of
        // its own; run here, it would wait for a commit that this thread could no longer send.
        std::thread other([&] {
            {
                // Qt allows a connection to be used only in the thread that created it, so it is
                // opened, used and removed inside this one. The inner block ends the life of the
                // handle and its query before removeDatabase, which expects no copy to be left.
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("second"), db.name());
                if (c.open()) {
                    TestDatabase::signInOn(c);
                    QSqlQuery q(c);
                    // The outcome is written by the thread and read only after join(), so the
                    // string needs no lock. If the connection does not open, it stays empty and
                    // the comparison below fails.
                    second = q.exec(saveFirst ? remove : save) ? QStringLiteral("done") : SqlError::message(q.lastError());
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("second"));
        });
        QElapsedTimer waited;
        waited.start();
        // Polls until some session of this database is seen waiting for a lock, which shows that
        // the second statement has started and is blocked. Committing earlier might let it begin
        // after the commit and never compete. The wait ends after ten seconds at most, so a
        // statement that does not block can't hang the test.
        while (db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND wait_event_type = 'Lock'")).toInt() == 0 && waited.elapsed() < 10000)
            QThread::msleep(20);
        // The commit releases the locks. The waiting statement then goes on and has to judge by
        // what was just committed, not by what it saw when it started.
        QVERIFY(QSqlQuery(first).exec(QStringLiteral("COMMIT")));
        other.join();
        // The loser gets the ordinary refusal of its own kind: the delete finds the goods used by
        // N1, or the save finds the goods gone. A deadlock or a bare foreign key error would not
        // match.
        QCOMPARE(second, saveFirst ? QStringLiteral("货品【G3 冻鱼】已经被入库单(零仓)N1使用，不能删除")
                                   : QStringLiteral("货品编码“G3”不存在，不能保存"));
        // The final state is checked apart from the messages: no storage line may name goods that
        // do not exist, whichever side came first.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storeqgdd d WHERE NOT EXISTS "
                                          "(SELECT 1 FROM goods g WHERE g.goodsid = d.goodsid)")).toInt(), 0);
    }
};

// Provides main() and runs the private slots, pairing each test with the _data slot of the same
// name. The class is declared in a .cpp file, so the moc output has to be included after it for
// the Q_OBJECT code to be compiled.
QTEST_MAIN(TestValues)
#include "tst_values.moc"
