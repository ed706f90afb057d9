#pragma once
// Small helpers of the server tests: a started account set with a cold store, bills written as
// rows, and posting through the server's procedures.
#include "data/ServerProc.h"
#include "support/TestDatabase.h"
#include "support/WaitFor.h"

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <QtTest>
#include <stdexcept>
#include <thread>

// The set's open periods as the server has them (a set opens in the month it is made), and a
// day of them: a workstation writes its bills and vouchers in them, whatever month the test
// runs in. String literals, to be joined into a statement's text.
#define KV_STOCK "(SELECT optionvalue FROM dbo.accoptions WHERE optionname = 'YYYYMM')"
#define KV_BOOKS "(SELECT optionvalue FROM dbo.accoptions WHERE optionname = 'CW_YYYYMM')"
#define KV_STOCK_DAY(d) "(to_date(" KV_STOCK ", 'YYYYMM') + " #d " - 1)"
#define KV_BOOKS_DAY(d) "(to_date(" KV_BOOKS ", 'YYYYMM') + " #d " - 1)"

namespace kvtest {

struct Result
{
    int code = -1;
    QString text;
    bool operator==(const Result& o) const { return code == o.code && text == o.text; }
};

inline Result post(const QString& table, const QString& billid, const QSqlDatabase& db = QSqlDatabase::database())
{
    const ProcResult r = callProc(QStringLiteral("STORE_Tally"), {billid, table}, db);
    if (!r.ok)
        throw std::runtime_error(r.error.toStdString());
    return {r.toInt(QStringLiteral("flagreturn00")), r.text(QStringLiteral("returnstring00"))};
}

inline Result unpost(const QString& table, const QString& billid, const QSqlDatabase& db = QSqlDatabase::database())
{
    const ProcResult r = callProc(QStringLiteral("STORE_Tally_DEL"), {billid, table}, db);
    if (!r.ok)
        throw std::runtime_error(r.error.toStdString());
    return {r.toInt(QStringLiteral("flagreturn")), r.text(QStringLiteral("returnstring00"))};
}

// INSERT of one row from column → value pairs, values bound.
inline void insertRow(const TestDatabase& db, const QString& table, const QVariantMap& values)
{
    QStringList marks;
    QVariantList args;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        marks << QStringLiteral("?");
        args << it.value();
    }
    db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, values.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(','))), args);
}

inline QString period(const TestDatabase& db)
{
    return db.scalar(QStringLiteral("SELECT kv_period()")).toString();
}

// A bill head of the open period with the given columns.
inline void head(const TestDatabase& db, const QString& table, const QString& billid, QVariantMap values = {})
{
    values.insert(QStringLiteral("billid"), billid);
    if (!values.contains(QStringLiteral("code")))
        values.insert(QStringLiteral("code"), billid);
    if (!values.contains(QStringLiteral("yyyymm")))
        values.insert(QStringLiteral("yyyymm"), period(db));
    // dated on the first day of its period: posting refuses a bill dated in a closed month
    if (!values.contains(QStringLiteral("billdate")))
        values.insert(QStringLiteral("billdate"), QDate::fromString(values.value(QStringLiteral("yyyymm")).toString() + QStringLiteral("01"),
                                                                    QStringLiteral("yyyyMMdd")));
    insertRow(db, table, values);
}

inline void line(const TestDatabase& db, const QString& table, const QString& billid, const QString& itemno, QVariantMap values)
{
    values.insert(QStringLiteral("billid"), billid);
    values.insert(QStringLiteral("itemno"), itemno);
    insertRow(db, table, values);
}

// A purchase inbound bill of the company as the goods-line window writes it: pieces and tons of a
// goods item into store 01 from V1 at a price per ton, with further line columns as given.
inline void purchaseIn(const TestDatabase& db, const QString& billid, const QString& goods, double pieces, double tons, double perTon,
                       QVariantMap more = {})
{
    head(db, QStringLiteral("storecgrkm"), billid, {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("clientid"), QStringLiteral("9999")}});
    more.insert({{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), goods}, {QStringLiteral("unitqty"), pieces},
                 {QStringLiteral("quantity"), tons}, {QStringLiteral("unitprice"), perTon}, {QStringLiteral("pricetype"), 1}});
    line(db, QStringLiteral("storecgrkd"), billid, billid + QStringLiteral("-L1"), more);
}

// A started account set with two stores, three shelves (so six slots), a client, a vendor, an
// account, a carrier, two fee items and three goods: G1 on a daily tariff by weight, G2 per
// piece by month, G3 without tariff.
inline void seedColdStore(const TestDatabase& db)
{
    db.exec(QStringLiteral("UPDATE accinfo SET status = 1"));
    db.exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202403' WHERE optionname = 'YYYYMM'"));
    db.exec(QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('01', '01', '冷冻库'), ('02', '02', '冷藏库')"));
    db.exec(QStringLiteral("INSERT INTO huojia (huojiaid, code) VALUES ('H1', '1行-1列'), ('H2', '1行-2列'), ('H3', '2行-1列')"));
    db.exec(QStringLiteral("SELECT kv_pair_slots(NULL, NULL)"));
    db.exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name, jijiashuliang, zhongliangdanwei, jifeisuanfa, unitprice, chaoqiprice) "
                           "VALUES ('T1', 'T1', '按天', '按重量', '公斤', 1, 0.02, 0.03), ('T2', 'T2', '按月', '按件数', '公斤', 3, 8, 0)"));
    db.exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, danzhong, goodstypedjid) VALUES "
                           "('G1', 'G1', '冻虾', 20, 'T1'), ('G2', 'G2', '冻肉', 25, 'T2'), ('G3', 'G3', '冻鱼', 10, NULL)"));
    db.exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('C1', 'C1', '海鲜公司'), ('C2', 'C2', '肉联厂')"));
    db.exec(QStringLiteral("INSERT INTO vendor (vendorid, code, name) VALUES ('V1', 'V1', '水产公司')"));
    db.exec(QStringLiteral("INSERT INTO bank (bankid, code, bankname) VALUES ('B1', 'B1', '工商银行'), ('B2', 'B2', '现金')"));
    db.exec(QStringLiteral("INSERT INTO yunshudw (yunshudwid, code, yunshudwname) VALUES ('Y1', 'Y1', '顺达运输')"));
    db.exec(QStringLiteral("INSERT INTO zafeidj (zafeidjid, code, name, unitprice) VALUES ('Z1', 'Z1', '装卸费', 0.5), "
                           "('Z2', 'Z2', '打冷费', 12.5)"));
}

// A loose-storage inbound bill of client C1: pairs of (slot, goods, pieces) on lines L1, L2 …
// with the goods' tariff copied; goods date as given.
inline void coldIn(const TestDatabase& db, const QString& billid, const QList<std::tuple<QString, QString, int>>& lines,
                   const QString& goodsdate = QStringLiteral("2024-03-01"), const QString& client = QStringLiteral("C1"))
{
    head(db, QStringLiteral("storeqgdm"), billid, {{QStringLiteral("clientid"), client}, {QStringLiteral("billdate"), goodsdate}});
    int n = 0;
    for (const auto& [slot, goods, pieces] : lines) {
        db.exec(QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty, goodsdate, danzhong, "
                               "zhongliangdanwei, tijidanwei, jijiashuliang, jifeisuanfa, unitprice, chaoqiprice, ndays, gudingdays) "
                               "SELECT ?, ?, ?, g.goodsid, ?, ?, g.danzhong, t.zhongliangdanwei, t.tijidanwei, t.jijiashuliang, "
                               "t.jifeisuanfa, t.unitprice, t.chaoqiprice, t.ndays, t.gudingdays "
                               "FROM goods g LEFT JOIN goodstypedj t ON t.goodstypedjid = g.goodstypedjid WHERE g.goodsid = ?"),
                {billid, billid + QStringLiteral("-L%1").arg(++n), slot, pieces, goodsdate, goods});
    }
}

// A loose-storage outbound bill of client C1: (slot, goods, pieces, batch or empty) per line.
inline void coldOut(const TestDatabase& db, const QString& billid, const QList<std::tuple<QString, QString, int, QString>>& lines,
                    const QString& outdate = QStringLiteral("2024-03-10"), const QString& client = QStringLiteral("C1"))
{
    head(db, QStringLiteral("storeqtckm"), billid, {{QStringLiteral("clientid"), client}, {QStringLiteral("invoicedate"), outdate},
                                                    {QStringLiteral("billdate"), outdate}});
    int n = 0;
    for (const auto& [slot, goods, pieces, batch] : lines)
        line(db, QStringLiteral("storeqtckd"), billid, billid + QStringLiteral("-L%1").arg(++n),
             {{QStringLiteral("storeid"), slot}, {QStringLiteral("goodsid"), goods}, {QStringLiteral("unitqty"), pieces},
              {QStringLiteral("batchrefid"), batch.isEmpty() ? QVariant() : QVariant(batch)}});
}

// The batch (inbound flow row) a bill line made.
inline QString batchOf(const TestDatabase& db, const QString& itemno)
{
    return db.scalar(QStringLiteral("SELECT id::text FROM detailbillflow WHERE itemno = ? AND inoutflag = 1"), {itemno}).toString();
}

// Rows of a statement on a connection, cells joined by '|'. Numbers come as the server writes
// them, or as doubles (so that 1200.00 and 1200 read alike) with LowPrecisionDouble.
inline QStringList rowsOf(const QSqlDatabase& conn, const QString& sql, const QVariantList& args = {},
                          QSql::NumericalPrecisionPolicy numbers = QSql::HighPrecision)
{
    QSqlQuery q(conn);
    q.setNumericalPrecisionPolicy(numbers);
    q.prepare(sql);
    for (const QVariant& a : args)
        q.addBindValue(a);
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
    QStringList out;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.isNull(i) ? QString() : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

struct Run
{
    int code = -1;
    QString output;
};

// Runs a program with further environment and standard input; its output and errors together.
inline Run run(const QString& program, const QStringList& args, const QMap<QString, QString>& env = {}, const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (auto it = env.cbegin(); it != env.cend(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);   // a runaway is stopped by the test's time-out
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

inline double num(const TestDatabase& db, const QString& sql, const QVariantList& args = {})
{
    return db.scalar(sql, args).toDouble();
}

// The first bill is posted by a workstation inside a transaction that stays open until the
// second workstation's call is waiting for it; answers both results in that order.
inline QList<int> racePost(TestDatabase& db, const QList<std::pair<QString, QString>>& bills)
{
    QSqlDatabase first = db.open(QStringLiteral("ws1"));
    QSqlQuery(first).exec(QStringLiteral("BEGIN"));
    const int a = post(bills[0].first, bills[0].second, first).code;
    int b = -1;
    std::atomic<bool> done{false};
    std::thread other([&] {
        {
            QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("ws2"), db.name());
            if (c.open()) {
                TestDatabase::signInOn(c);
                b = post(bills[1].first, bills[1].second, c).code;
            }
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("ws2"));
        done = true;
    });
    // wait until the second call waits on the first one's lock
    kvtest::waitForLockWaiter(db, done);
    QSqlQuery(first).exec(QStringLiteral("COMMIT"));
    other.join();
    return {a, b};
}

} // namespace kvtest

namespace QTest {
template <> inline char* toString(const kvtest::Result& r)
{
    return qstrdup(QStringLiteral("%1 %2").arg(r.code).arg(r.text).toUtf8().constData());
}
} // namespace QTest
