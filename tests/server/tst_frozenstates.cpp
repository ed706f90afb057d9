// Posted bills, audited and booked vouchers and the opening balances after the start stay as
// they are against a logged-in clerk's own statements (as operator 0002 of the demo set would
// send them with the shared login); they change only through the server's functions, which
// record who did it.
#include "ServerFixture.h"
#include "finance/ServerTx.h"

using namespace kvtest;
using ServerTx::runTx;

namespace {
// Every row of a table, as one text to compare before and after.
QString fingerprint(const TestDatabase& db, const QString& table)
{
    // Casting the whole row to text makes every column count, and sorting by that same text keeps
    // the result independent of the order in which rows are stored, which an UPDATE can change. An
    // empty table gives NULL from string_agg; coalesce turns it into an empty text so that md5
    // still returns a value. The table name is pasted into the SQL, so pass only names written in
    // the tests.
    return db.scalar(QStringLiteral("SELECT md5(coalesce(string_agg(t::text, ',' ORDER BY t::text), '')) FROM %1 t").arg(table)).toString();
}

// The demo set with its voucher PZ000001 booked and PZ000002 audited, and a clerk's connection
// signed in as 0002 (演示操作员).
QSqlDatabase demoClerk(TestDatabase& db)
{
    // The booking call names no voucher, so it runs before PZ000002 is audited: the cases need
    // PZ000001 booked but PZ000002 audited and still open to un-auditing.
    db.exec(QStringLiteral("SELECT * FROM cw_dengzhang('记帐员')"));
    // Written through the fixture, not the clerk's connection, where the same kind of statement is
    // refused. The auditor's name differs from kClerk, so a later check for kClerk cannot pass on
    // a name left over from here.
    db.exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员' WHERE billid = 'PZ000002'"));
    QSqlDatabase clerk = db.open(QStringLiteral("clerk"));
    db.signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
    return clerk;
}
// The name the server is expected to record for 0002, whatever name a statement supplies.
const QString kClerk = QStringLiteral("演示操作员");
} // namespace

// Each test, and each data row of directWritesRefused, builds its own TestDatabase, so a posting,
// stop or audit made in one never shows up in another.
class TestFrozenStates : public QObject
{
    Q_OBJECT

private slots:
    void directWritesRefused_data()
    {
        // QFETCH looks these columns up by name, and the << chain below fills them in this order.
        // "table" is the one fingerprinted, so it must be the table the statement would change.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal");
        const QString posted = QStringLiteral("此单据已经记帐不能修改！");
        const QString auditState = QStringLiteral("凭证的审核与审核人只能由审核与反审核改变");
        struct Row
        {
            const char *name, *table, *statement;
            QString refusal;
        };
        // The voucher cases depend on demoClerk: PZ000001 is booked, PZ000002 audited, PZ000003
        // left as the demo set has it. The new values are chosen to differ from the stored ones: 1
        // - coalesce(sflag, 0) turns 0 or NULL into 1 and 1 into 0, so that case is a real change
        // whichever mark the row carries.
        const QList<Row> rows{
            {"poster's name of a posted bill", "storeqgdm", "UPDATE storeqgdm SET postman = '伪造' WHERE flagpost = 1", posted},
            {"stop mark of a posted order", "storexsddm", "UPDATE storexsddm SET sflag = 1", posted},
            {"cash mark of a posted purchase", "storecgrkm", "UPDATE storecgrkm SET sflag = 1 - coalesce(sflag, 0) WHERE flagpost = 1", posted},
            {"stopped quantities of a posted order", "storexsddd", "UPDATE storexsddd SET zzunitqty = 5, zzquantity = 0.1", posted},
            {"price of a posted purchase line", "storecgrkd", "UPDATE storecgrkd SET unitprice = unitprice * 2", posted},
            {"auditor of an audited voucher", "cw_pingzhengm", "UPDATE cw_pingzhengm SET billcheck = '伪造' WHERE billid = 'PZ000002'",
             auditState},
            {"un-audit written", "cw_pingzhengm", "UPDATE cw_pingzhengm SET flagcheck = 0, billcheck = NULL WHERE billid = 'PZ000002'",
             auditState},
            {"audit written", "cw_pingzhengm", "UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '伪造' WHERE billid = 'PZ000003'",
             auditState},
            {"booked voucher un-audited", "cw_pingzhengm", "UPDATE cw_pingzhengm SET flagcheck = 0 WHERE billid = 'PZ000001'",
             QStringLiteral("此凭证已经登帐，不能反审核")},
            {"booker of a booked voucher", "cw_pingzhengm", "UPDATE cw_pingzhengm SET billpost = '伪造' WHERE billid = 'PZ000001'",
             QStringLiteral("此凭证已经审核，不能修改！")},
            {"client's opening", "client", "UPDATE client SET beginamount = beginamount + 1000000 WHERE clientid = '00000002'",
             QStringLiteral("帐套已经启用，不能修改应收帐款期初")},
            {"vendor's opening", "vendor", "UPDATE vendor SET beginamount = 0 WHERE vendorid = '00000002'",
             QStringLiteral("帐套已经启用，不能修改应付帐款期初")},
            {"account's opening", "bank", "UPDATE bank SET beginamount = beginamount + 1000000", QStringLiteral("帐套已经启用，不能修改帐号期初余额")},
            {"carrier's opening", "yunshudw", "UPDATE yunshudw SET beginamount = 50", QStringLiteral("帐套已经启用，不能修改期初应付运费")},
            {"settled part of an opening", "client", "UPDATE client SET suramt = 0 WHERE clientid = '00000002'",
             QStringLiteral("应收帐款期初已结算的金额只能由记帐改变")},
            {"new client with an opening", "client",
             "INSERT INTO client (clientid, code, name, areaid, beginamount) VALUES ('N1', 'N1', '新客户', '0002', 100)",
             QStringLiteral("帐套已经启用，不能录入应收帐款期初")},
            {"new account with an opening", "bank", "INSERT INTO bank (bankid, code, bankname, beginamount) VALUES ('09', '09', '新帐户', 1)",
             QStringLiteral("帐套已经启用，不能录入帐号期初余额")},
            {"vendor with an opening deleted", "vendor", "SELECT delete_rows('vendor', ARRAY['vendorid'], ARRAY['00000002'])",
             QStringLiteral("帐套已经启用，应付帐款期初不为0，不能删除")},
        };
        // The statements hold Chinese text and need fromUtf8; the table names are plain ASCII, for
        // which fromLatin1 is enough.
        for (const Row& r : rows)
            QTest::newRow(r.name) << QString::fromLatin1(r.table) << QString::fromUtf8(r.statement) << r.refusal;
    }
    void directWritesRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        TestDatabase db(TestDatabase::Demo);
        const QSqlDatabase clerk = demoClerk(db);
        // Taken after demoClerk, whose own setup changes cw_pingzhengm and would otherwise count
        // as a difference.
        const QString before = fingerprint(db, table);
        // runTx returns the server's message, or an empty text when everything went through, so
        // this fails both on an accepted write and on a refusal by a different guard.
        QCOMPARE(runTx(clerk, {statement}), refusal);
        // Covers the whole table, so a side effect on a row the statement did not name is caught
        // too.
        QCOMPARE(fingerprint(db, table), before);
    }

    // What the windows write after the start still goes through: other columns of a party, a
    // new party without an opening; and before the start the openings are the windows' to enter.
    void openingsBeforeTheStartAndOtherColumnsAfter()
    {
        TestDatabase db;
        seedColdStore(db);
        // Status 0 stands for the time before the start and 1 for after it; the opening guards
        // decide by this value.
        db.exec(QStringLiteral("UPDATE accinfo SET status = 0"));
        QSqlDatabase ws = db.open(QStringLiteral("ws"));
        QCOMPARE(runTx(ws, {QStringLiteral("UPDATE client SET beginamount = 1200 WHERE clientid = 'C1'"),
                            QStringLiteral("UPDATE vendor SET beginamount = 300"), QStringLiteral("UPDATE bank SET beginamount = 50"),
                            QStringLiteral("UPDATE yunshudw SET beginamount = 20"),
                            QStringLiteral("INSERT INTO client (clientid, code, name, beginamount) VALUES ('C3', 'C3', '新客户', 80)"),
                            QStringLiteral("SELECT delete_rows('client', ARRAY['clientid'], ARRAY['C3'])")}),
                 QString());
        // The workstation's connection stays open across the switch, so its next statements must
        // be judged by the new status and not by the one it began with.
        db.exec(QStringLiteral("UPDATE accinfo SET status = 1"));
        // Writing 1200 over 1200 passes: the guard objects to a changed opening, not to the column
        // being named in the UPDATE. In the same way a new account may state an opening of 0.
        QCOMPARE(runTx(ws, {QStringLiteral("UPDATE client SET phone = '123', beginamount = 1200 WHERE clientid = 'C1'"),
                            QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('C4', 'C4', '新客户')"),
                            QStringLiteral("INSERT INTO bank (bankid, code, bankname, beginamount) VALUES ('B9', 'B9', '新帐户', 0)")}),
                 QString());
        // The same statement with 1300 against the stored 1200 is a real change and is refused.
        QCOMPARE(runTx(ws, {QStringLiteral("UPDATE client SET beginamount = 1300 WHERE clientid = 'C1'")}),
                 QStringLiteral("帐套已经启用，不能修改应收帐款期初"));
        // The float8 cast drops trailing decimals, so 1200.00 would read as 1200. The phone shows
        // that the earlier list was committed, the amount that the refused one left nothing.
        QCOMPARE(db.scalar(QStringLiteral("SELECT beginamount::float8::text || '/' || phone FROM client WHERE clientid = 'C1'")).toString(),
                 QStringLiteral("1200/123"));
    }

    // The server's functions change the frozen states, each recording the session's operator.
    void serverFunctionsRecordTheOperator()
    {
        TestDatabase db(TestDatabase::Demo);
        const QSqlDatabase clerk = demoClerk(db);
        // stopping the posted sales order: its mark, the unexecuted rest, who and when
        QCOMPARE(runTx(clerk, {QStringLiteral("SELECT stop_order('STOREXSDDM', '00000001')")}), QString());
        // Stopping must move the whole unexecuted rest into zzunitqty: with 100 ordered and 40
        // executed, 60 are stopped and 100 - 40 - 60 leaves 0. A NULL in any part would make the
        // whole text NULL and fail the comparison.
        QCOMPARE(db.scalar(QStringLiteral("SELECT m.sflag || '/' || (d.unitqty - d.wcunitqty - d.zzunitqty)::float8 || '/' || s.stopman "
                                          "FROM storexsddm m JOIN storexsddd d ON d.billid = m.billid "
                                          "JOIN kv_orderstop s ON s.billtable = 'storexsddm' AND s.billid = m.billid"))
                     .toString(),
                 QStringLiteral("1/0/") + kClerk);
        // The lower-case table name reaches the order stopped above under the upper-case one, and
        // the refusal quotes the order's code, not its billid.
        QCOMPARE(runTx(clerk, {QStringLiteral("SELECT stop_order('storexsddm', '00000001')")}),
                 QStringLiteral("此XD-2026-12-0001订单已经中止执行了"));
        // Only the fact of a refusal is checked here, not its wording.
        QCOMPARE(runTx(clerk, {QStringLiteral("INSERT INTO kv_orderstop (billtable, billid, stopman) VALUES ('storecgddm', '00000001', '伪造')")})
                     .isEmpty(),
                 false);

        // posted by 0001, un-posted and posted again by the clerk: the poster is the session's
        coldIn(db, QStringLiteral("P1"), {{QStringLiteral("0100000001"), QStringLiteral("00000003"), 5}}, QStringLiteral("2026-12-20"),
               QStringLiteral("00000002"));
        // No connection is passed, so the fixture's default session posts the bill, and the next
        // check finds the administrator's name.
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("P1")).code, 2);
        QCOMPARE(db.scalar(QStringLiteral("SELECT postman FROM storeqgdm WHERE billid = 'P1'")).toString(), QStringLiteral("系统管理员"));
        QCOMPARE(unpost(QStringLiteral("storeqgdm"), QStringLiteral("P1"), clerk).code, 2);
        // Un-posting does not clear postman; it replaces the administrator's name with that of the
        // clerk who un-posted.
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagpost || '/' || postman FROM storeqgdm WHERE billid = 'P1'")).toString(),
                 QStringLiteral("0/") + kClerk);

        // un-audit and audit through the server, under the clerk's name
        QCOMPARE(rowsOf(clerk, QStringLiteral("SELECT * FROM cw_pingzheng_fanshenhe('{PZ000001,PZ000002}')")),
                 QStringList{QStringLiteral("1|1|0|0|")});
        // Un-auditing sets billcheck to NULL, and NULL would swallow the whole concatenation;
        // coalesce shows it as "-".
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagcheck || '/' || coalesce(billcheck, '-') FROM cw_pingzhengm WHERE billid = 'PZ000002'"))
                     .toString(),
                 QStringLiteral("0/-"));
        QCOMPARE(rowsOf(clerk, QStringLiteral("SELECT audited FROM cw_pingzheng_shenhe('{PZ000002}')")), QStringList{QStringLiteral("1")});
        // The setup's auditor must be gone and the clerk's name in its place.
        QCOMPARE(db.scalar(QStringLiteral("SELECT flagcheck || '/' || billcheck FROM cw_pingzhengm WHERE billid = 'PZ000002'")).toString(),
                 QStringLiteral("1/") + kClerk);
    }

    // A statement template is enabled by the window's own write; the name it records is the
    // session's operator's, and it stays as long as the template is enabled.
    void statementEnabledUnderTheOperator()
    {
        TestDatabase db(TestDatabase::Demo);
        const QSqlDatabase clerk = demoClerk(db);
        db.exec(QStringLiteral("INSERT INTO storecw_lrbmbm (billid, code, billdate, yyyymm) VALUES ('T1', 'T1', '2026-12-01', '202612')"));
        // The write succeeds although it supplies a forged name, because the server puts the
        // session's operator in its place instead of refusing.
        QCOMPARE(runTx(clerk, {QStringLiteral("UPDATE storecw_lrbmbm SET flagpost = 1, postman = '伪造' WHERE billid = 'T1'")}), QString());
        QCOMPARE(db.scalar(QStringLiteral("SELECT postman FROM storecw_lrbmbm WHERE billid = 'T1'")).toString(), kClerk);
        // Once flagpost is 1, the same name written alone is refused.
        QCOMPARE(runTx(clerk, {QStringLiteral("UPDATE storecw_lrbmbm SET postman = '伪造' WHERE billid = 'T1'")}),
                 QStringLiteral("此单据已经记帐不能修改！"));
        // The freeze does not cover flagpost itself, so the window can still disable the template
        // with a plain UPDATE.
        QCOMPARE(runTx(clerk, {QStringLiteral("UPDATE storecw_lrbmbm SET flagpost = 0 WHERE billid = 'T1'")}), QString());
    }
};

// Q_OBJECT sits in a class defined in a .cpp, so its moc output has to be included at the end,
// after the class.
QTEST_MAIN(TestFrozenStates)
#include "tst_frozenstates.moc"
