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
#include <QtTest>
#include <memory>
#include <thread>

using namespace kvtest;

namespace {
// The error a workstation's statement gets (empty when it went through), inside a transaction
// that is rolled back either way.
QString refusalOf(const QSqlDatabase& c, const QString& sql, const QVariantList& args = {})
{
    QSqlQuery q(c);
    q.exec(QStringLiteral("BEGIN"));
    q.prepare(sql);
    for (const QVariant& a : args)
        q.addBindValue(a);
    const QString error = q.exec() ? QString() : SqlError::message(q.lastError());
    QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
    return error;
}

// Master data and bills of every kind the cases below write to or delete: on top of the cold
// store, the codes a bill names, a posted inbound bill B1 (G1 on slot 01H1, fee item Z1), open
// purchases P1 (G3 into store 01) and P3 (G2 into store 03), and open bills of the other kinds.
void seedBills(TestDatabase& db)
{
    seedColdStore(db);
    db.exec(QStringLiteral("INSERT INTO emptype (emptypeid, code, name) VALUES ('01', 'ET1', '仓管'), ('02', 'ET2', '司机')"));
    db.exec(QStringLiteral("INSERT INTO employ (empid, code, name, emptypeid) VALUES ('E1', 'E1', '张三', 'ET1'), ('E2', 'E2', '李四', NULL)"));
    db.exec(QStringLiteral("INSERT INTO bumen (bumenid, code, bumenname) VALUES ('D1', 'D1', '仓储部'), ('D2', 'D2', '财务部')"));
    db.exec(QStringLiteral("INSERT INTO paytype (paytypeid, code, paytypename, bankid) VALUES ('P1', 'P1', '转帐', 'B1'), "
                           "('P2', 'P2', '现金', NULL)"));
    db.exec(QStringLiteral("INSERT INTO unit (unitid, code, unitname) VALUES ('U1', 'U1', '箱'), ('U2', 'U2', '桶')"));
    db.exec(QStringLiteral("UPDATE goods SET unit = '箱' WHERE goodsid = 'G1'"));
    db.exec(QStringLiteral("UPDATE zafeidj SET unit = '箱' WHERE zafeidjid = 'Z1'"));
    db.exec(QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('0001', '华东', '0000'), ('0002', '华南', '0000')"));
    db.exec(QStringLiteral("UPDATE client SET areaid = '0001', empid = 'E1' WHERE clientid = 'C1'"));
    db.exec(QStringLiteral("INSERT INTO outtype (lcode, name, prevno) VALUES ('0001', '水电费', '0000'), ('0002', '差旅费', '0000')"));
    db.exec(QStringLiteral("INSERT INTO intype (lcode, name, prevno) VALUES ('0001', '租金', '0000'), ('0002', '利息', '0000')"));
    db.exec(QStringLiteral("INSERT INTO yunshudw (yunshudwid, code, yunshudwname) VALUES ('Y2', 'Y2', '通达运输')"));
    db.exec(QStringLiteral("INSERT INTO bmqc (itembm, bumenid) SELECT min(itembm), 'D1' FROM iteminfo WHERE detailflag = 1"));
    db.exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('C3', 'C3', '冷链公司')"));
    db.exec(QStringLiteral("INSERT INTO vendor (vendorid, code, name) VALUES ('V2', 'V2', '肉类公司')"));
    db.exec(QStringLiteral("INSERT INTO bank (bankid, code, bankname) VALUES ('B3', 'B3', '农业银行')"));
    db.exec(QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('03', '03', '空库'), ('04', '04', '备用库')"));
    db.exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name, jifeisuanfa) VALUES ('T3', 'T3', '空类', 1)"));
    db.exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, danzhong, goodstypedjid) VALUES ('G9', 'G9', '冻蟹', 5, 'T2')"));

    coldIn(db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10}});
    line(db, QStringLiteral("storeqgds"), QStringLiteral("B1"), QStringLiteral("B1-F1"),
         {{QStringLiteral("zafeidjid"), QStringLiteral("Z1")}, {QStringLiteral("unitprice"), 0.5}, {QStringLiteral("unitqty"), 10}});
    db.exec(QStringLiteral("UPDATE storeqgdm SET empid = 'E1', bumenid = 'D1' WHERE billid = 'B1'"));
    if (post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code != 2)
        throw std::runtime_error("B1 not posted");
    coldIn(db, QStringLiteral("B2"), {{QStringLiteral("01H2"), QStringLiteral("G2"), 4}});
    coldOut(db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 2, QString()}});
    head(db, QStringLiteral("storeckdbm"), QStringLiteral("T1"), {{QStringLiteral("clientid"), QStringLiteral("C1")}});
    line(db, QStringLiteral("storeckdbd"), QStringLiteral("T1"), QStringLiteral("T1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("instoreid"), QStringLiteral("02H1")},
          {QStringLiteral("goodsid"), QStringLiteral("G1")}, {QStringLiteral("unitqty"), 1}});
    head(db, QStringLiteral("storecgrkm"), QStringLiteral("P1"),
         {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("bankid"), QStringLiteral("B1")},
          {QStringLiteral("paytypeid"), QStringLiteral("P1")}, {QStringLiteral("chachesid"), QStringLiteral("Y1")}});
    line(db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
          {QStringLiteral("unitqty"), 2}, {QStringLiteral("quantity"), 0.5}, {QStringLiteral("unitprice"), 100}});
    head(db, QStringLiteral("storecgrkm"), QStringLiteral("P3"), {{QStringLiteral("vendorid"), QStringLiteral("V1")}});
    line(db, QStringLiteral("storecgrkd"), QStringLiteral("P3"), QStringLiteral("P3-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("03")}, {QStringLiteral("goodsid"), QStringLiteral("G2")}, {QStringLiteral("unitqty"), 1}});
    head(db, QStringLiteral("storezfdm"), QStringLiteral("Z1"),
         {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("vendorid"), QStringLiteral("V1")}});
    head(db, QStringLiteral("storezchym"), QStringLiteral("H1"), {{QStringLiteral("clientid"), QStringLiteral("C2")}});
    line(db, QStringLiteral("storezchyd"), QStringLiteral("H1"), QStringLiteral("H1-L1"),
         {{QStringLiteral("goodstypedjid"), QStringLiteral("T1")}, {QStringLiteral("goodsid"), QStringLiteral("00000001")},
          {QStringLiteral("unitprice"), 0.01}});
    head(db, QStringLiteral("storebchym"), QStringLiteral("K1"), {{QStringLiteral("clientid"), QStringLiteral("C2")}});
    head(db, QStringLiteral("storexsskm"), QStringLiteral("R1"),
         {{QStringLiteral("vendor_client_id"), QStringLiteral("C1")}, {QStringLiteral("sfktype"), 4}, {QStringLiteral("amt"), 5},
          {QStringLiteral("bankid"), QStringLiteral("B1")}});
    head(db, QStringLiteral("storecgfkm"), QStringLiteral("F1"),
         {{QStringLiteral("vendor_client_id"), QStringLiteral("V1")}, {QStringLiteral("sfktype"), 1}, {QStringLiteral("amt"), 5}});
    head(db, QStringLiteral("storefykzm"), QStringLiteral("X1"), {{QStringLiteral("vendorid"), QStringLiteral("B2")}});
    line(db, QStringLiteral("storefykzd"), QStringLiteral("X1"), QStringLiteral("X1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("0001")}, {QStringLiteral("quantity"), 30}});
    head(db, QStringLiteral("storeqtsrm"), QStringLiteral("I1"), {{QStringLiteral("vendorid"), QStringLiteral("B2")}});
    line(db, QStringLiteral("storeqtsrd"), QStringLiteral("I1"), QStringLiteral("I1-L1"),
         {{QStringLiteral("storeid"), QStringLiteral("0001")}, {QStringLiteral("quantity"), 30}});
    head(db, QStringLiteral("storemovem"), QStringLiteral("M1"),
         {{QStringLiteral("vendorid"), QStringLiteral("B1")}, {QStringLiteral("bumenid"), QStringLiteral("B2")}});
    head(db, QStringLiteral("storeyunfeifkm"), QStringLiteral("Y1"),
         {{QStringLiteral("vendorid"), QStringLiteral("Y1")}, {QStringLiteral("bumenid"), QStringLiteral("浙A12345")},
          {QStringLiteral("clientid"), QStringLiteral("P2")}});
}

// A row as JSON, to see it unchanged.
QString rowOf(const TestDatabase& db, const QString& table, const QString& where)
{
    return db.scalar(QStringLiteral("SELECT to_jsonb(t)::text FROM %1 t WHERE %2").arg(table, where)).toString();
}
} // namespace

class TestValues : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // a workstation on the shared set (the cases with a set of their own replace the default connection)
    QSqlDatabase ws;

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        seedBills(*db);
        ws = db->open(QStringLiteral("workstation"));
    }
    void cleanupTestCase()
    {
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
        QTest::addColumn<QString>("values");   // JSON: column → value
        QTest::addColumn<QString>("refusal");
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
        row("NaN fee line", "storeqgds", "itemno = 'B1-F1'", R"({"unitqty": "NaN"})", "此单据已经记帐不能修改！");
        row("NaN weight per piece", "goods", "goodsid = 'G9'", R"({"danzhong": "NaN"})", "单重的值NaN不是有效的数字，不能保存");
        // after the start an opening is refused whatever its value, NaN too
        row("NaN opening balance", "client", "clientid = 'C2'", R"({"beginamount": "NaN"})", "帐套已经启用，不能修改应收帐款期初");
        row("NaN account balance", "bank", "bankid = 'B2'", R"({"beginamount": "NaN"})", "帐套已经启用，不能修改帐号期初余额");
        row("NaN money line", "storefykzd", "itemno = 'X1-L1'", R"({"quantity": "NaN"})", "金额的值NaN不是有效的数字，不能保存");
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
        row("contract end 2100", "storezchym", "billid = 'H1'", R"({"enddate": "2100-01-01"})",
            "租仓结束日期的值2100-01-01不在1990-01-01至2099-12-31之间，不能保存");
        row("last day in range", "storezchym", "billid = 'H1'", R"({"enddate": "2099-12-31"})", "");
        // tariffs
        row("method 99", "storeqgdd", "itemno = 'B2-L1'", R"({"jifeisuanfa": 99})", "计费算法的值99不是有效的计费算法（1至7），不能保存");
        row("method 8 of a tariff", "goodstypedj", "goodstypedjid = 'T3'", R"({"jifeisuanfa": 8})",
            "计费算法的值8不是有效的计费算法（1至7），不能保存");
        row("method 0 of a tariff", "goodstypedj", "goodstypedjid = 'T3'", R"({"jifeisuanfa": 0})",
            "计费算法的值0不是有效的计费算法（1至7），不能保存");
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
        row("negative free days on a line", "storeqgdd", "itemno = 'B2-L1'", R"({"mianshoudays": -1000})",
            "免收天数不能为负数（-1000），不能保存");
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
        row("a client named as a vendor party", "storezfdm", "billid = 'Z1'", R"({"clientid": "C1", "clientflag": 0})",
            "客户“C1”不存在，不能保存");
        row("a vendor as the party", "storezfdm", "billid = 'Z1'", R"({"clientid": "V1", "clientflag": 0})", "");
        row("a client as the vendor party", "storecgrkm", "billid = 'P1'", R"({"vendorid": "C1", "vendorflag": 0})", "");
        row("no such vendor", "storecgrkm", "billid = 'P1'", R"({"vendorid": "NOSUCH"})", "供应商“NOSUCH”不存在，不能保存");
        row("no such goods", "storeqgdd", "itemno = 'B2-L1'", R"({"goodsid": "GX"})", "货品编码“GX”不存在，不能保存");
        row("no such slot", "storeqgdd", "itemno = 'B2-L1'", R"({"storeid": "09H9"})", "仓库名称与货架号“09H9”不存在，不能保存");
        row("a store for a slot", "storeqgdd", "itemno = 'B2-L1'", R"({"storeid": "02"})", "");
        row("no such store", "storecgrkd", "itemno = 'P1-L1'", R"({"storeid": "09"})", "仓库“09”不存在，不能保存");
        row("no such target slot", "storeckdbd", "itemno = 'T1-L1'", R"({"instoreid": "02H9"})", "调入仓库与货架号“02H9”不存在，不能保存");
        row("no such tariff", "storezchyd", "itemno = 'H1-L1'", R"({"goodstypedjid": "TX"})", "定价类别编码“TX”不存在，不能保存");
        row("no such tariff of goods", "goods", "goodsid = 'G9'", R"({"goodstypedjid": "TX"})", "货品类别“TX”不存在，不能保存");
        row("no such employee", "storexsskm", "billid = 'R1'", R"({"empid": "EX"})", "经手人“EX”不存在，不能保存");
        row("no such department", "storeqgdm", "billid = 'B2'", R"({"bumenid": "DX"})", "部门“DX”不存在，不能保存");
        row("no such account", "storexsskm", "billid = 'R1'", R"({"bankid": "BX"})", "帐户“BX”不存在，不能保存");
        row("no such account to move to", "storemovem", "billid = 'M1'", R"({"bumenid": "BX"})", "转入帐户“BX”不存在，不能保存");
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
        row("an empty client on a new bill", "storeqgdm", "billid = 'B2'", R"({"clientid": ""})", "");
    }
    void badValuesAreRefusedWhereSaved()
    {
        QFETCH(QString, table);
        QFETCH(QString, where);
        QFETCH(QString, values);
        QFETCH(QString, refusal);
        const QString before = rowOf(*db, table, where);
        QVERIFY(!before.isEmpty());
        const QStringList cols = QJsonDocument::fromJson(values.toUtf8()).object().keys();
        const QString error =
            refusalOf(ws,
                      QStringLiteral("UPDATE %1 t SET (%2) = (SELECT %2 FROM json_populate_record(NULL::%1, ?::json)) WHERE %3")
                          .arg(table, cols.join(QLatin1Char(',')), where),
                      {values});
        QCOMPARE(error, refusal);
        QCOMPARE(rowOf(*db, table, where), before);
    }

    // A bill saved for a client that does not exist is refused with its lines.
    void aBillForNoSuchClientIsNotSaved()
    {
        QSqlQuery q(ws);
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO storeqgdm (billid, code, billdate, yyyymm, clientid) "
                                      "VALUES ('N1', 'N1', '2024-03-01', '202403', 'NOSUCH')")) == false);
        QCOMPARE(SqlError::message(q.lastError()), QStringLiteral("客户“NOSUCH”不存在，不能保存"));
        QSqlQuery(ws).exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdm WHERE billid = 'N1'")).toInt(), 0);
    }

    // The checks come from the catalogue: every number of every table a workstation may write
    // is under kv_finite (the rest are rows only the server writes), every period under a
    // period check, every storage date and bill date under a date check, every tariff method
    // under its choices; and a table added later is covered once the generator runs again.
    void everyColumnOfItsKindIsChecked()
    {
        const QStringList unchecked = rowsOf(db->owner(), QStringLiteral(
            "SELECT c.relname || '.' || a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
            " WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped "
            "   AND a.atttypid IN ('numeric'::regtype, 'float4'::regtype, 'float8'::regtype) "
            "   AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid = c.oid AND k.conname = 'kv_finite' "
            "                    AND pg_get_constraintdef(k.oid) ~ ('\\m' || a.attname || '\\M')) "
            "   AND (c.relname <> ALL (kv_values_derived()) "
            "        OR has_table_privilege('kv_workstation', c.oid, 'INSERT') OR has_table_privilege('kv_workstation', c.oid, 'UPDATE'))"));
        QCOMPARE(unchecked, QStringList());
        const QStringList unguarded = rowsOf(db->owner(), QStringLiteral(
            "SELECT c.relname || '.' || a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
            " WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped "
            "   AND c.relname <> ALL (kv_values_derived()) "
            "   AND ((format_type(a.atttypid, a.atttypmod) = 'character(6)' AND a.attname ~ 'yyyymm$') "
            "        OR a.attname IN ('jifeisuanfa', 'jijiashuliang', 'zhongliangdanwei', 'tijidanwei', 'ndays', 'gudingdays', "
            "                         'mianshoudays', 'chaoqiprice', 'clientflag', 'vendorflag', 'sfktype', 'pricetype') "
            "        OR (a.attname = 'goodsdate' AND c.relname IN (SELECT linestable FROM billkind)) "
            "        OR (a.attname = 'billdate' AND c.relname IN (SELECT mastertable FROM billkind))) "
            "   AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid = c.oid AND k.contype = 'c' "
            "                    AND k.conname ~ ('^kv_(period|date|choice|tariff|notneg)_' || a.attname || '$'))"));
        QCOMPARE(unguarded, QStringList());

        db->exec(QStringLiteral("CREATE TABLE dbo.kv_later (id integer PRIMARY KEY, weight numeric(18,2), ratio numeric, yyyymm char(6))"));
        db->exec(QStringLiteral("GRANT ALL ON dbo.kv_later TO kv_workstation"));
        db->exec(QStringLiteral("SELECT kv_guard_values(), kv_guard_references()"));
        QCOMPARE(refusalOf(ws, QStringLiteral("INSERT INTO kv_later VALUES (1, 'NaN', 0, '202403')")),
                 QStringLiteral("weight的值NaN不是有效的数字，不能保存"));
        QCOMPARE(refusalOf(ws, QStringLiteral("INSERT INTO kv_later VALUES (1, 0, '-Infinity', '202403')")),
                 QStringLiteral("ratio的值-Infinity不是有效的数字，不能保存"));
        QCOMPARE(refusalOf(ws, QStringLiteral("INSERT INTO kv_later VALUES (1, 0, 0, '2024-3')")),
                 QStringLiteral("会计期间的值“2024-3”不是有效的年月（199001至209912），不能保存"));
        QCOMPARE(refusalOf(ws, QStringLiteral("INSERT INTO kv_later VALUES (1, 0, 1e300, '202403')")), QString());
        db->exec(QStringLiteral("DROP TABLE dbo.kv_later"));
    }

    // What posting checks of the whole bill: a date and a period, storage dates no later than
    // the bill's date, and a money bill whose head amount is what its lines settle. A refused
    // bill books nothing.
    void postingChecksTheWholeBill_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("billid");
        QTest::addColumn<QString>("change");   // run as the owner before posting
        QTest::addColumn<QString>("refusal");
        QTest::newRow("receipt of 0 settling 50")
            << QStringLiteral("storexsskm") << QStringLiteral("PR1")
            << QStringLiteral("UPDATE storexsskm SET amt = 0 WHERE billid = 'PR1'")
            << QStringLiteral("收款金额0（免收金额0）和收款明细项总金额50不相等，不能记帐");
        QTest::newRow("receipt with a waived part") << QStringLiteral("storexsskm") << QStringLiteral("PR1")
                                                    << QStringLiteral("UPDATE storexsskm SET amt = 40, mianamt = 10 WHERE billid = 'PR1'")
                                                    << QStringLiteral("本次记帐成功");
        QTest::newRow("advance settling a bill")
            << QStringLiteral("storexsskm") << QStringLiteral("PR1")
            << QStringLiteral("UPDATE storexsskm SET sfktype = 5 WHERE billid = 'PR1'")
            << QStringLiteral("预收款不冲销单据，收款明细项的本次金额合计应为0（现为50），不能记帐");
        QTest::newRow("payment above its lines")
            << QStringLiteral("storecgfkm") << QStringLiteral("PP1")
            << QStringLiteral("UPDATE storecgfkm SET amt = 90 WHERE billid = 'PP1'")
            << QStringLiteral("付款金额90（免付金额0）和付款明细项总金额80不相等，不能记帐");
        QTest::newRow("invoice register below its lines")
            << QStringLiteral("storexsfpm") << QStringLiteral("PV1")
            << QStringLiteral("UPDATE storexsfpm SET amt = 49.99 WHERE billid = 'PV1'")
            << QStringLiteral("发票金额49.99和发票明细项总金额50不相等，不能记帐");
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
        TestDatabase db;
        seedColdStore(db);
        // the company buys 10 pieces of G3 for 80 and sells 5 of them to C2 for 650
        purchaseIn(db, QStringLiteral("PC1"), QStringLiteral("G3"), 10, 1, 80);
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("PC1")).code, 2);
        head(db, QStringLiteral("storexsckm"), QStringLiteral("S1"), {{QStringLiteral("newclientid"), QStringLiteral("C2")},
                                                                     {QStringLiteral("yaopiaoflag"), 1}});
        line(db, QStringLiteral("storexsckd"), QStringLiteral("S1"), QStringLiteral("S1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), 5}, {QStringLiteral("unitprice"), 130}, {QStringLiteral("pricetype"), 0}});
        QCOMPARE(post(QStringLiteral("storexsckm"), QStringLiteral("S1")).code, 2);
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
        db.exec(change);
        const QString flows = QStringLiteral("SELECT (SELECT count(*) FROM detailbillflow WHERE billid = '%1') "
                                             "+ (SELECT count(*) FROM clientbillflow WHERE billid = '%1') "
                                             "+ (SELECT count(*) FROM vendorbillflow WHERE billid = '%1') "
                                             "+ (SELECT count(*) FROM bankbillflow WHERE billid = '%1')").arg(billid);
        const QString settled = db.scalar(QStringLiteral("SELECT string_agg(billid || ':' || discamt || '/' || fapiaoamt, ',' ORDER BY billid) "
                                                         "FROM storexsckm")).toString();
        const Result r = post(table, billid);
        QCOMPARE(r.text, refusal);
        if (r.code == 2)
            return;
        QCOMPARE(r.code, 0);
        QCOMPARE(db.scalar(flows).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost FROM %1 WHERE billid = ?").arg(table), {billid}).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(billid || ':' || discamt || '/' || fapiaoamt, ',' ORDER BY billid) "
                                          "FROM storexsckm")).toString(), settled);
    }

    // Master data a bill, flow or balance uses is neither deleted nor given another key, and the
    // refusal names the row and what uses it; the same kind of row nothing uses deletes.
    void masterDataInUseIsKept_data()
    {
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
        row("goods on a posted bill", "goods", "goodsid", "G1", "G9", "货品【G1 冻虾】已经被转仓单T1使用，不能删除");
        row("goods on an open bill", "goods", "goodsid", "G3", "G9", "货品【G3 冻鱼】已经被采购入库单P1使用，不能删除");
        row("client", "client", "clientid", "C1", "C3", "客户【C1 海鲜公司】已经被转仓单T1使用，不能删除");
        row("the company itself", "client", "clientid", "9999", "C3", "自营业务（9999）是本公司自己，不能删除或修改");
        row("vendor", "vendor", "vendorid", "V1", "V2", "供应商【V1 水产公司】已经被采购付款F1使用，不能删除");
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
        const QString before = rowOf(*db, table, where);
        QVERIFY(!before.isEmpty());
        QCOMPARE(refusalOf(ws, QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where)), refusal);
        QCOMPARE(rowOf(*db, table, where), before);
        // nor does it get another key (a unit is named by its name, which may change)
        const QString rekeyed = refusalOf(ws, QStringLiteral("UPDATE %1 SET %2 = %2 || 'X' WHERE %3").arg(table, key, where));
        if (table == QLatin1String("unit"))
            QCOMPARE(rekeyed, QString());
        else
            QVERIFY2(rekeyed.contains(QStringLiteral("修改")), qPrintable(rekeyed));
        QCOMPARE(rowOf(*db, table, where), before);
        if (!unused.isEmpty())
            QCOMPARE(refusalOf(ws, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {unused}), QString());
    }

    // A slot is removed with its store or shelf, and its key follows theirs: both are refused
    // while a bill uses the slot, however the removal is reached.
    void aSlotInUseIsKeptWhateverRemovesIt_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("renaming the slot's key") << QStringLiteral("UPDATE storehuojia SET storeidhuojiaid = 'X' WHERE storeidhuojiaid = '02H1'")
                                                 << QStringLiteral("货架号【冷藏库 1行-1列】已经被转仓单T1使用，不能修改其编号");
        QTest::newRow("moving the slot to another store")
            << QStringLiteral("UPDATE storehuojia SET storeid = '03' WHERE storeidhuojiaid = '02H1'")
            << QStringLiteral("货架号【冷藏库 1行-1列】已经被转仓单T1使用，不能修改其编号");
        QTest::newRow("renaming the shelf's key") << QStringLiteral("UPDATE huojia SET huojiaid = 'H1X' WHERE huojiaid = 'H1'")
                                                  << QStringLiteral("货架号【冷冻库 1行-1列】已经被转仓单T1使用，不能修改其编号");
        QTest::newRow("renaming the store's key") << QStringLiteral("UPDATE store SET storeid = '0X' WHERE storeid = '02'")
                                                  << QStringLiteral("货架号【冷藏库 1行-1列】已经被转仓单T1使用，不能修改其编号");
        QTest::newRow("deleting the shelf") << QStringLiteral("DELETE FROM huojia WHERE huojiaid = 'H2'")
                                            << QStringLiteral("货架号【冷冻库 1行-2列】已经被入库单(零仓)B2使用，不能删除");
        // (the store is gone when its slot's guard runs: the slot is named by the store's key)
        QTest::newRow("deleting the store") << QStringLiteral("DELETE FROM store WHERE storeid = '02'")
                                            << QStringLiteral("货架号【02 1行-1列】已经被转仓单T1使用，不能删除");
    }
    void aSlotInUseIsKeptWhateverRemovesIt()
    {
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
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
        coldIn(db, QStringLiteral("N1"), {});
        const QString save = QStringLiteral("INSERT INTO storeqgdd (billid, itemno, goodsid, storeid, unitqty) "
                                            "VALUES ('N1', 'N1-L1', 'G3', '01H1', 1)");
        const QString remove = QStringLiteral("DELETE FROM goods WHERE goodsid = 'G3'");
        QSqlDatabase first = db.open(QStringLiteral("first"));
        QSqlQuery(first).exec(QStringLiteral("BEGIN"));
        QVERIFY(QSqlQuery(first).exec(saveFirst ? save : remove));
        QString second;
        std::thread other([&] {
            {
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("second"), db.name());
                if (c.open()) {
                    TestDatabase::signInOn(c);
                    QSqlQuery q(c);
                    second = q.exec(saveFirst ? remove : save) ? QStringLiteral("done") : SqlError::message(q.lastError());
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("second"));
        });
        QElapsedTimer waited;
        waited.start();
        while (db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND wait_event_type = 'Lock'")).toInt() == 0 && waited.elapsed() < 10000)
            QThread::msleep(20);
        QVERIFY(QSqlQuery(first).exec(QStringLiteral("COMMIT")));
        other.join();
        QCOMPARE(second, saveFirst ? QStringLiteral("货品【G3 冻鱼】已经被入库单(零仓)N1使用，不能删除")
                                   : QStringLiteral("货品编码“G3”不存在，不能保存"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storeqgdd d WHERE NOT EXISTS "
                                          "(SELECT 1 FROM goods g WHERE g.goodsid = d.goodsid)")).toInt(), 0);
    }
};

QTEST_MAIN(TestValues)
#include "tst_values.moc"
