// The operator's rights on the server: what the rights editor withdraws, the server refuses to
// a session of that operator, whatever the session sends; granted again, it goes through. On a
// fresh copy of the demo account set, operator 0002 works from a workstation's own connection.
#include "ServerFixture.h"

#include <QSqlError>

using namespace kvtest;

namespace {
// Matched as a substring, so the server may put other text around it. The wording must stay
// exactly as the server sends it, since each check of a refusal in this class rests on it.
const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");

// What a session's statements came to: the first failure's text, or the answers of the
// statements (first row, cells joined by '|', statements by ';'). One transaction, committed
// when every statement went through, else rolled back.
struct Outcome
{
    // True only when a statement raised a database error. A server function can also answer with
    // the refusal in an ordinary result row, and then this stays false while refused() is true.
    bool failed = false;
    QString text;
    // Looks in text whichever way it was filled, so a refusal raised as an error and one returned
    // as a function's answer count alike.
    bool refused() const { return text.contains(kNoRight); }
};

// With keep false the statements run in full but leave nothing behind, which lets a test probe
// writes and reuse the same bill numbers. Example: an INSERT followed by a function answering 2
// and "ok" gives the text ";2|ok", the INSERT having contributed an empty answer.
Outcome runAll(const QSqlDatabase& conn, const QStringList& statements, bool keep = true)
{
    QSqlQuery q(conn);
    // Sent on the session's own connection, so that a bill's head and its lines stand or fall
    // together.
    q.exec(QStringLiteral("BEGIN"));
    Outcome out;
    QStringList answers;
    for (const QString& s : statements) {
        // The loop stops at the first error because PostgreSQL rejects further statements in a
        // failed transaction, and their follow-up errors would hide the text that matters.
        if (!q.exec(s)) {
            out.failed = true;
            out.text = q.lastError().databaseText();
            break;
        }
        // Stays empty for a statement without a result row, but is still appended below, so the
        // answers keep the order and number of the statements.
        QStringList cells;
        if (q.isSelect() && q.next())
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
        answers << cells.join(QLatin1Char('|'));
    }
    if (!out.failed)
        out.text = answers.join(QLatin1Char(';'));
    // The transaction has to be ended on each path: the connection is shared by later tests, and a
    // failed transaction left open would make their statements fail too. A refusal that came as an
    // answer is not a failure here and is committed when keep is true, so callers must check for
    // themselves that nothing changed.
    q.exec(out.failed || !keep ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT"));
    return out;
}
} // namespace

// One database serves the whole class and Qt Test runs the slots in the order they are declared,
// so what one test commits is what the next one finds. Tests that change rights grant them again
// before they check their results.
class TestOperatorRights : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    // operator -> the connection a workstation of that operator logged in on
    QSqlDatabase session(const QString& user) const
    {
        // Any operator other than 0001 gets the ws0002 connection, so a third operator in a test
        // would silently work with the rights of 0002.
        return user == QLatin1String("0001") ? QSqlDatabase::database() : QSqlDatabase::database(QStringLiteral("ws0002"));
    }
    // Every right of the operator withdrawn or granted, as the rights editor's 全清 and 全选 write.
    void setAllRights(const QString& user, bool granted) const
    {
        // Updates the rows the operator already has in security and adds none; a right without a
        // row there is not created by granting.
        db->exec(QStringLiteral("UPDATE security SET canaccess = ? WHERE userid = ?"), {granted ? 1 : 0, user});
    }
    // These rights (window.component) of the operator withdrawn, all others granted.
    void withdraw(const QString& user, const QStringList& rights) const
    {
        // Granting everything first makes the result independent of what an earlier test withdrew.
        // An empty list therefore means an operator with all rights.
        setAllRights(user, true);
        // The name is split at its first dot: "FrmMain.N212" gives control_owner "FrmMain" and
        // control_name "N212". A name that matches no row of functionm changes nothing and leaves
        // the right granted, so a typing error shows up as a refusal that does not come.
        for (const QString& r : rights)
            db->exec(QStringLiteral("UPDATE security s SET canaccess = 0 FROM functionm f WHERE f.function_id = s.function_id "
                                    "AND s.userid = ? AND f.control_owner = ? AND f.control_name = ?"),
                     {user, r.section(QLatin1Char('.'), 0, 0), r.section(QLatin1Char('.'), 1)});
    }
    // The writes the rights guard, as table|kinds: the tables the map names with the writes it
    // names for them, and the lines of its bills with every write.
    QStringList guardedWrites() const
    {
        // An entry looks like "unit|delete,edit,new". to_regclass gives NULL for a name that is no
        // relation in dbo, which drops such targets of the map instead of failing the query. The
        // second half adds the line tables that kv_right_lines_of derives from the targets.
        return rowsOf(db->owner(), QStringLiteral(
                                       "SELECT target || '|' || string_agg(DISTINCT action, ',') FROM kv_rightmap "
                                       "WHERE to_regclass('dbo.' || target) IS NOT NULL AND action IN ('new', 'edit', 'delete') "
                                       "GROUP BY target "
                                       "UNION SELECT kv_right_lines_of(t) || '|delete,edit,new' "
                                       "FROM (SELECT DISTINCT target AS t FROM kv_rightmap) m ORDER BY 1"));
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        // The connection must be open before signIn can tie it to operator 0002. Operator 0001
        // needs no such step here, as session() hands out the default connection.
        db->open(QStringLiteral("ws0002"));
        db->signIn(QStringLiteral("ws0002"), QStringLiteral("0002"));
    }
    void cleanupTestCase() { db.reset(); }

    // The work of an account set's month, step by step. Each step first runs with every right
    // of its operator withdrawn: refused with the windows' message, nothing changed; then with
    // every right granted: done, the value read back as expected.
    void everyActionNeedsItsRight_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("readBack");   // empty: the statements' own answer
        QTest::addColumn<QString>("expected");
        // The values are streamed in the order of the columns added above; a change to one order
        // needs the same change to the other.
        const auto step = [](const char* name, const char* user, QStringList sql, const char* readBack, const QString& expected) {
            QTest::newRow(name) << QString::fromLatin1(user) << sql << QString::fromUtf8(readBack) << expected;
        };
        // %1 takes the bill and %2 the item number, so the same text serves for the line of a new
        // bill and for one added later.
        const QString newLine = QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty, danzhong, goodsdate) "
                                               "VALUES ('%1', '%2', '0100000001', '00000002', 3, 20, '2026-12-20')");
        // One flagcheck/flagpost pair for each voucher in the order of billid: "1/0,1/0,0/0" reads
        // as two audited vouchers and a third that is not, none of them booked.
        const char* vouchers = "SELECT string_agg(flagcheck || '/' || flagpost, ',' ORDER BY billid) FROM cw_pingzhengm";
        // The rows build on one another: U9 is inserted here, renamed by the next row and deleted
        // by the one after. A row run alone, or moved, does not find the state it expects.
        step("new code row", "0002", {QStringLiteral("INSERT INTO unit (unitid, code, unitname) VALUES ('U9', 'U9', '箱')")},
             "SELECT string_agg(unitname, ',') FROM unit WHERE unitid = 'U9'", QStringLiteral("箱"));
        step("edit code row", "0002", {QStringLiteral("UPDATE unit SET unitname = '盒' WHERE unitid = 'U9'")},
             "SELECT string_agg(unitname, ',') FROM unit WHERE unitid = 'U9'", QStringLiteral("盒"));
        step("delete code row", "0002", {QStringLiteral("SELECT delete_rows('unit', ARRAY['unitid'], ARRAY['U9'])")},
             "SELECT count(*) FROM unit WHERE unitid = 'U9'", QStringLiteral("0"));
        // Bill R1 lives from here to the row that deletes it. KV_STOCK and KV_STOCK_DAY are pasted
        // into the SQL as string literals, so the bill is dated in the stock month the fixture
        // defines.
        step("new bill with its lines", "0002",
             {QStringLiteral("INSERT INTO storeqgdm (billid, code, yyyymm, billdate, clientid) "
                             "VALUES ('R1', 'R1', " KV_STOCK ", " KV_STOCK_DAY(20) ", '00000001')"),
              newLine.arg(QStringLiteral("R1"), QStringLiteral("R1-1"))},
             "SELECT count(*) FROM storeqgdd WHERE billid = 'R1'", QStringLiteral("1"));
        step("edit a bill's head", "0002", {QStringLiteral("UPDATE storeqgdm SET memo = '改' WHERE billid = 'R1'")},
             "SELECT memo FROM storeqgdm WHERE billid = 'R1'", QStringLiteral("改"));
        step("add a line to a stored bill", "0002", {newLine.arg(QStringLiteral("R1"), QStringLiteral("R1-2"))},
             "SELECT count(*) FROM storeqgdd WHERE billid = 'R1'", QStringLiteral("2"));
        // The second argument is the bill's head table in upper case, the same form in which the
        // bill kinds are read from billkind further down.
        step("post", "0002", {QStringLiteral("SELECT * FROM store_tally('R1', 'STOREQGDM')")},
             "SELECT flagpost FROM storeqgdm WHERE billid = 'R1'", QStringLiteral("1"));
        step("cancel posting", "0002", {QStringLiteral("SELECT * FROM store_tally_del('R1', 'STOREQGDM')")},
             "SELECT flagpost FROM storeqgdm WHERE billid = 'R1'", QStringLiteral("0"));
        // Lines go before the head, both in one transaction, so a refusal at either statement
        // leaves the bill whole.
        step("delete a bill", "0002",
             {QStringLiteral("SELECT delete_rows('storeqgdd', ARRAY['billid'], ARRAY['R1'])"),
              QStringLiteral("SELECT delete_rows('storeqgdm', ARRAY['billid'], ARRAY['R1'])")},
             "SELECT count(*) FROM storeqgdm WHERE billid = 'R1'", QStringLiteral("0"));
        // Two vouchers are named but three are expected as audited, so the remaining one must
        // already be audited in the demo set.
        step("audit the review list", "0002", {QStringLiteral("SELECT * FROM cw_pingzheng_shenhe(ARRAY['PZ000002', 'PZ000003'])")},
             vouchers, QStringLiteral("1/0,1/0,1/0"));
        step("un-audit a voucher", "0002",
             {QStringLiteral("SELECT * FROM cw_pingzheng_fanshenhe(ARRAY['PZ000003'])")}, vouchers,
             QStringLiteral("1/0,1/0,0/0"));
        // Audits again what the row before took back, so that the booking that follows finds all
        // three vouchers audited.
        step("audit a voucher", "0002",
             {QStringLiteral("SELECT * FROM cw_pingzheng_shenhe(ARRAY['PZ000003'])")},
             vouchers, QStringLiteral("1/0,1/0,1/0"));
        step("book", "0002", {QStringLiteral("SELECT * FROM cw_dengzhang()")}, vouchers, QStringLiteral("1/1,1/1,1/1"));
        // Counts vouchers that carry jzsyflag and are booked as well, so the carry-forward has to
        // leave its voucher already booked.
        step("carry profit and loss forward", "0002", {QStringLiteral("SELECT * FROM cw_jiezhuansy(1, 1)")},
             "SELECT count(*) FROM cw_pingzhengm WHERE jzsyflag = 1 AND flagpost = 1", QStringLiteral("1"));
        // The period steps over the year's end, from 202612 to 202701, which a plain addition of
        // one to the number would get wrong.
        step("close the finance period", "0002", {QStringLiteral("SELECT * FROM cw_datatonext()")},
             "SELECT optionvalue FROM accoptions WHERE optionname = 'CW_YYYYMM'", QStringLiteral("202701"));
        step("reopen the finance period", "0002", {QStringLiteral("SELECT * FROM cw_datatonextdel(1)")},
             "SELECT optionvalue FROM accoptions WHERE optionname = 'CW_YYYYMM'", QStringLiteral("202612"));
        // Exactly three pairs are expected again, so a voucher added by the carry-forward must be
        // gone by the time the period is reopened and the booking undone.
        step("un-book", "0002", {QStringLiteral("SELECT * FROM cw_dengzhang_del()")}, vouchers, QStringLiteral("1/0,1/0,1/0"));
        // The template is looked up by its lowest billid instead of a fixed number. The count of 1
        // also requires that no statement was stored before.
        step("generate a statement", "0002",
             {QStringLiteral("SELECT * FROM cw_lrbmb_craet_cw_lrb((SELECT min(billid) FROM storecw_lrbmbm), '202612')")},
             "SELECT count(*) FROM storecw_lrbm", QStringLiteral("1"));
        step("disable a statement template", "0002", {QStringLiteral("UPDATE storecw_lrbmbm SET flagpost = 0")},
             "SELECT sum(flagpost) FROM storecw_lrbmbm", QStringLiteral("0"));
        // The update has no WHERE and sets flagpost to 1 in each template, so a sum of 1 holds
        // only while the demo set has a single template.
        step("enable a statement template", "0002",
             {QStringLiteral("UPDATE storecw_lrbmbm SET flagpost = 1, postman = '演示操作员'")},
             "SELECT sum(flagpost) FROM storecw_lrbmbm", QStringLiteral("1"));
        // With no read-back the answer itself is compared: the function's first row has two cells,
        // which runAll joins to "2|重算本期成本完毕".
        step("recalculate the cost", "0002", {QStringLiteral("SELECT * FROM store_calculate_aprice('202612')")}, "",
             QStringLiteral("2|重算本期成本完毕"));
        step("run the fees", "0002", {QStringLiteral("SELECT * FROM kv_fee_run_report()")},
             "SELECT count(*) FROM kv_feerun_through WHERE through = current_date - 1", QStringLiteral("1"));
        // Runs as 0001 because an operator is refused this closing even with all rights, as a row
        // of singleRightsAndHowTheyCombine shows.
        step("close the stock month", "0001", {QStringLiteral("SELECT * FROM sm_datatonext('202612')")},
             "SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'", QStringLiteral("202701"));
        // Brings the stock month back to 202612, the month that later tests pass to the closing
        // and the cost calculation.
        step("reopen the stock month", "0001", {QStringLiteral("SELECT * FROM sm_datatonextdel('202701')")},
             "SELECT optionvalue FROM accoptions WHERE optionname = 'YYYYMM'", QStringLiteral("202612"));
    }
    // Each row runs its statements twice on the same session, first without and then with the
    // rights. Both runs use keep, so a refusal that let a change through would be committed and
    // seen by the read-back.
    void everyActionNeedsItsRight()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, statements);
        QFETCH(QString, readBack);
        QFETCH(QString, expected);
        // Reads the state back through the fixture, outside the transaction of runAll. Without a
        // read-back it yields an empty string, so the comparison with before then holds trivially.
        const auto value = [&] { return readBack.isEmpty() ? QString() : db->scalar(readBack).toString(); };
        const QString before = value();
        setAllRights(user, false);
        const Outcome denied = runAll(session(user), statements);
        // Granted before the checks, because a failing QVERIFY2 or QCOMPARE returns at once and
        // would leave the following rows without rights.
        setAllRights(user, true);
        QVERIFY2(denied.refused(), qPrintable(denied.text));
        QCOMPARE(value(), before);
        const Outcome granted = runAll(session(user), statements);
        // Both conditions are needed: failed catches database errors, refused() a refusal that
        // came back as an ordinary answer.
        QVERIFY2(!granted.failed && !granted.refused(), qPrintable(granted.text));
        QCOMPARE(readBack.isEmpty() ? granted.text : value(), expected);
    }

    // Every write the map guards (a table's new, edit, delete; every write of a bill's lines) is
    // refused to an operator without rights, even one that touches no row, and let through once
    // the rights are back; posting and un-posting are refused for every bill kind before anything
    // is looked at.
    void everyWriteAndEveryBillKindNeedsItsRight()
    {
        const QStringList writes = guardedWrites();
        // Guards against a test that passes for lack of work: if the query returned few or no
        // tables, the loops below would find nothing wrong.
        QVERIFY(writes.size() > 60);
        QList<QPair<QString, QString>> probes;   // operator, statement: the operators are the administrator's to keep
        // "unit|delete,edit,new" is taken apart into the table "unit" and the list of its three
        // kinds.
        for (const QString& w : writes) {
            const QString t = w.section(QLatin1Char('|'), 0, 0);
            const QStringList kinds = w.section(QLatin1Char('|'), 1).split(QLatin1Char(','));
            const QString user = t == QLatin1String("users") ? QStringLiteral("0001") : QStringLiteral("0002");
            // (a column the workstation may update: the operators' table grants its columns one by one)
            const QString col = db->scalar(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = ?::regclass "
                                                          "AND attnum > 0 AND NOT attisdropped AND attidentity = '' "
                                                          "AND attgenerated = '' "
                                                          "ORDER BY NOT has_column_privilege('kv_workstation', attrelid, attnum, 'UPDATE'), attnum LIMIT 1"),
                                           {QStringLiteral("dbo.") + t})
                                    .toString();
            // (rows are deleted by the server's functions: no table is the workstation's to delete from)
            const std::pair<const char*, QString> statements[] = {
                {"new", QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1 WHERE false").arg(t, col)},
                {"edit", QStringLiteral("UPDATE %1 SET %2 = %2 WHERE false").arg(t, col)},
                {"delete", t == QLatin1String("users") ? QStringLiteral("SELECT delete_operator('NOUSER')")
                                                       : QStringLiteral("SELECT delete_rows('%1', ARRAY['%2'], ARRAY[NULL])").arg(t, col)}};
            // Only the kinds the map names for this table become probes; a write it does not guard
            // would go through without rights and be reported as wrong. The INSERT and UPDATE
            // carry WHERE false, so their refusal must come from the statement itself and not from
            // a row.
            for (const auto& [kind, sql] : statements)
                if (kinds.contains(QLatin1String(kind)))
                    probes << qMakePair(user, sql);
        }
        const QStringList billKinds = rowsOf(db->owner(), QStringLiteral("SELECT upper(mastertable) FROM billkind ORDER BY 1"));
        // NOBILL stands for a bill that is not there. Without the right the answer must be the
        // refusal and not a message about the bill; with the right it may be any other answer, but
        // not a database error.
        for (const QString& k : billKinds)
            for (const QString& sql : {QStringLiteral("SELECT * FROM store_tally('NOBILL', '%1')"),
                                       QStringLiteral("SELECT * FROM store_tally_del('NOBILL', '%1')")})
                probes << qMakePair(QStringLiteral("0002"), sql.arg(k));
        // Collects each mismatch and reports them together, so one run shows all the tables and
        // bill kinds concerned.
        QStringList wrong;
        // Withdrawn comes first and granted last, so the loop ends with both operators holding
        // their rights again.
        for (bool granted : {false, true}) {
            for (const char* user : {"0001", "0002"})
                setAllRights(QString::fromLatin1(user), granted);
            for (const auto& [user, sql] : probes) {
                // Rolled back each time, so no probe can influence the next one.
                const Outcome o = runAll(session(user), {sql}, false);
                // Refused must be the opposite of granted, so equal values are wrong in both
                // rounds: false and false is a write let through without rights, true and true a
                // refusal despite them. The second part catches a granted statement that fails for
                // some other reason.
                if (o.refused() == granted || (granted && o.failed))
                    wrong << QStringLiteral("%1 %2: %3").arg(granted ? QStringLiteral("granted") : QStringLiteral("withdrawn"), sql, o.text);
            }
        }
        setAllRights(QStringLiteral("0001"), true);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // One right withdrawn, the others kept: which actions it takes with it. Rights of several
    // windows over one table add up (the server cannot tell the windows apart); a right for some
    // columns counts only where they change; a new bill's lines need no edit right, nor does
    // deleting a bill; the month-end closing is the administrator's alone.
    void singleRightsAndHowTheyCombine_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("withdrawn");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<bool>("refused");
        const auto row = [](const char* name, const char* user, QStringList withdrawn, QStringList sql, bool refused) {
            QTest::newRow(name) << QString::fromLatin1(user) << withdrawn << sql << refused;
        };
        // The bill does not exist, so nothing can be posted; the rows only tell whether the
        // refusal comes.
        const QString purchase = QStringLiteral("SELECT * FROM store_tally('NOBILL', 'STORECGRKM')");
        row("posting in the other window of a table", "0002", {QStringLiteral("FormStoreDouble.ToolButton1")}, {purchase}, true);
        row("posting in the window of another table", "0002", {QStringLiteral("FormXSCKBILL.ToolButton1")}, {purchase}, false);
        row("batch prices withdrawn: prices", "0002", {QStringLiteral("FormGoodsPrice.ButtonBatch")},
            {QStringLiteral("UPDATE goods SET dsprice = 1 WHERE goodsid = '00000001'")}, true);
        // Appending an empty string writes the name column without altering its value, and leaves
        // the price columns alone.
        row("batch prices withdrawn: names", "0002", {QStringLiteral("FormGoodsPrice.ButtonBatch")},
            {QStringLiteral("UPDATE goods SET name = name || '' WHERE goodsid = '00000001'")}, false);
        // Together with the batch price row this shows that a price change needs both rights:
        // lacking either one is enough to be refused.
        row("goods edit withdrawn: prices", "0002", {QStringLiteral("FormGOODS.ToolButtonEDIT")},
            {QStringLiteral("UPDATE goods SET dsprice = 1 WHERE goodsid = '00000001'")}, true);
        row("photo withdrawn: photo", "0002", {QStringLiteral("FormEMPLOY.Button2")},
            {QStringLiteral("UPDATE employ SET employimage = NULL WHERE empid = '00000001'")}, true);
        row("photo withdrawn: phone", "0002", {QStringLiteral("FormEMPLOY.Button2")},
            {QStringLiteral("UPDATE employ SET tel1 = '1' WHERE empid = '00000001'")}, false);
        row("shelf slot delete withdrawn", "0002", {QStringLiteral("FormSTOREHUOJIA.ButtonDELETE")},
            {QStringLiteral("SELECT delete_rows('storehuojia', ARRAY['storeidhuojiaid'], ARRAY[NULL])")}, true);
        // Audit fields are written directly here, and the edit right does not cover them. The row
        // on withdrawn audit below checks the reverse, that an ordinary edit does not need the
        // audit right.
        row("voucher edit withdrawn: audit", "0002", {QStringLiteral("FormCWPingZBILL.ToolButtonEDIT")},
            {QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 0, billcheck = '' WHERE billid = 'PZ000001'")}, false);
        row("un-audit withdrawn in the menu", "0002", {QStringLiteral("FrmMain.N212")},
            {QStringLiteral("SELECT * FROM cw_pingzheng_fanshenhe(ARRAY['PZ000001'])")}, true);
        row("audit withdrawn: edit", "0002", {QStringLiteral("FormCW_PingZhengSH.ToolButton4")},
            {QStringLiteral("UPDATE cw_pingzhengm SET brief = brief WHERE billid = 'PZ000002'")}, false);
        // The lines are written both before and after the head, all in one transaction. Neither
        // order may ask for the edit right, even though the head is already in the table when R5-2
        // is inserted.
        row("edit withdrawn: a new bill", "0002", {QStringLiteral("FormQGDBILL.ToolButtonEDIT")},
            {QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty) "
                            "VALUES ('R5', 'R5-1', '0100000001', '00000001', 1)"),
             QStringLiteral("INSERT INTO storeqgdm (billid, code, yyyymm, billdate, clientid) "
                            "VALUES ('R5', 'R5', " KV_STOCK ", " KV_STOCK_DAY(20) ", '00000001')"),
             QStringLiteral("INSERT INTO storeqgdd (billid, itemno, storeid, goodsid, unitqty) "
                            "VALUES ('R5', 'R5-2', '0100000001', '00000001', 1)")},
            false);
        // The counterpart of the new bill above: R0 was committed earlier by the test body, so
        // changing its line is an edit.
        row("edit withdrawn: a stored bill's line", "0002", {QStringLiteral("FormQGDBILL.ToolButtonEDIT")},
            {QStringLiteral("UPDATE storeqgdd SET unitqty = 3 WHERE billid = 'R0'")}, true);
        row("edit withdrawn: deleting a bill", "0002", {QStringLiteral("FormQGDBILL.ToolButtonEDIT")},
            {QStringLiteral("SELECT delete_rows('storeqgdd', ARRAY['billid'], ARRAY['R0'])"),
             QStringLiteral("SELECT delete_rows('storeqgdm', ARRAY['billid'], ARRAY['R0'])")},
            false);
        row("new withdrawn: a new bill", "0002", {QStringLiteral("FormQGDBILL.ToolButtonNEW")},
            {QStringLiteral("INSERT INTO storeqgdm (billid, code, yyyymm, billdate, clientid) "
                            "VALUES ('R6', 'R6', " KV_STOCK ", " KV_STOCK_DAY(20) ", '00000001')")},
            true);
        row("material list withdrawn", "0002", {QStringLiteral("FormZCHYBILL.ToolButtonDataTo")},
            {QStringLiteral("SELECT * FROM creat_qgd('00000001')")}, true);
        // Nothing is withdrawn, so the refusal cannot come from a missing right but from who the
        // operator is.
        row("month-end closing by an operator", "0002", {}, {QStringLiteral("SELECT * FROM sm_datatonext('202612')")}, true);
        row("month-end closing withdrawn from the administrator", "0001", {QStringLiteral("FrmMain.N88")},
            {QStringLiteral("SELECT * FROM sm_datatonext('202612')")}, true);
        row("fee run withdrawn from the administrator", "0001", {QStringLiteral("FrmMain.N22")},
            {QStringLiteral("SELECT * FROM kv_fee_run_report()")}, true);
        // the daily settlement is the server's own, whoever signs in
        row("fee run withdrawn: the daily settlement", "0002", {QStringLiteral("FrmMain.N22")},
            {QStringLiteral("SELECT lengcangjiesuanroot()")}, false);
    }
    // Runs once for each data row, so R0 is created only when it is not there yet; the statements
    // that delete it are rolled back and it stays for the rows that follow.
    void singleRightsAndHowTheyCombine()
    {
        // a stored, open loose-storage inbound bill of client 00000001 (the statements roll back)
        if (db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdm WHERE billid = 'R0'")).toInt() == 0) {
            head(*db, QStringLiteral("storeqgdm"), QStringLiteral("R0"), {{QStringLiteral("clientid"), QStringLiteral("00000001")}});
            line(*db, QStringLiteral("storeqgdd"), QStringLiteral("R0"), QStringLiteral("R0-1"),
                 {{QStringLiteral("storeid"), QStringLiteral("0100000001")}, {QStringLiteral("goodsid"), QStringLiteral("00000001")},
                  {QStringLiteral("unitqty"), 2}});
        }
        QFETCH(QString, user);
        QFETCH(QStringList, withdrawn);
        QFETCH(QStringList, statements);
        QFETCH(bool, refused);
        withdraw(user, withdrawn);
        // The rollback keeps a row that succeeds, such as the deletion of R0 or the new bill R5,
        // from changing what other rows find.
        const Outcome o = runAll(session(user), statements, false);
        setAllRights(user, true);
        // Only the missing-right message is compared. An answer about the unknown bill NOBILL, for
        // instance, counts as not refused.
        QVERIFY2(o.refused() == refused, qPrintable(o.text));
    }

    // A workstation deletes rows only through the server's function (it holds no DELETE, which
    // would let it lock a whole table): of the tables the server lists, by their own columns,
    // with values of the columns' types, signed in. What it refuses leaves every row in place.
    void deletesOnlyWhatTheServerLists_data()
    {
        QTest::addColumn<QString>("user");   // "" nobody signed in
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("code");   // the refusal's SQLSTATE
        const auto row = [](const char* name, const char* user, const char* call, const char* code) {
            QTest::newRow(name) << QString::fromLatin1(user) << QString::fromUtf8(call) << QString::fromLatin1(code);
        };
        // SQLSTATE 42501 is PostgreSQL's insufficient_privilege. Operator 0001 is used so that the
        // refusal does not hang on a right withdrawn from an ordinary operator.
        row("a table the server writes", "0001", "SELECT delete_rows('detailbillflow', ARRAY['billid'], ARRAY['00000001'])", "42501");
        row("the operators", "0001", "SELECT delete_rows('users', ARRAY['userid'], ARRAY['0002'])", "42501");
        row("the passwords", "0001", "SELECT delete_rows('userpasswords', ARRAY['userid'], ARRAY['0002'])", "42501");
        row("the list itself", "0001", "SELECT delete_rows('kv_rowdelete', ARRAY['relname'], ARRAY['goods'])", "42501");
        row("a view", "0001", "SELECT delete_rows('viewbill', ARRAY['billid'], ARRAY['00000001'])", "42501");
        row("another schema", "0001", "SELECT delete_rows('pg_catalog.pg_class', ARRAY['relname'], ARRAY['goods'])", "42501");
        // The same table is accepted under its bare name, as the column rows below show by getting
        // as far as the column. The list is matched by the plain name alone.
        row("a table named with its schema", "0001", "SELECT delete_rows('dbo.goods', ARRAY['goodsid'], ARRAY['00000001'])", "42501");
        row("a statement for a name", "0001", "SELECT delete_rows('goods; DELETE FROM goods', ARRAY['goodsid'], ARRAY['x'])", "42501");
        // 42703 is undefined_column: the table has passed the list and the column name is what
        // fails. In the next row a whole condition is likewise taken as one column name.
        row("a column of another table", "0001", "SELECT delete_rows('goods', ARRAY['billid'], ARRAY['x'])", "42703");
        row("a condition for a column", "0001", "SELECT delete_rows('goods', ARRAY['goodsid = goodsid OR true --'], ARRAY['x'])", "42703");
        // 22023 is invalid_parameter_value. Without a column there would be no condition and the
        // whole table would be meant. The casts are needed because PostgreSQL cannot tell the type
        // of an empty array.
        row("no condition", "0001", "SELECT delete_rows('goods', ARRAY[]::text[], ARRAY[]::text[])", "22023");
        row("a value short", "0001", "SELECT delete_rows('goods', ARRAY['goodsid', 'code'], ARRAY['00000001'])", "22023");
        // 22P02 is invalid_text_representation: the text is converted to the type of unitqty as a
        // value, and "1 OR true" is no number.
        row("a value of another type", "0001", "SELECT delete_rows('storeqgdd', ARRAY['unitqty'], ARRAY['1 OR true'])", "22P02");
        // Table, column and value are all in order here, so the missing login is the only ground
        // left for the refusal.
        row("nobody signed in", "", "SELECT delete_rows('goods', ARRAY['goodsid'], ARRAY['00000001'])", "42501");
    }
    void deletesOnlyWhatTheServerLists()
    {
        QFETCH(QString, user);
        QFETCH(QString, call);
        QFETCH(QString, code);
        // Joins the row counts of five tables into one string, so a single comparison shows
        // whether any of them lost or gained a row.
        const QString rows = QStringLiteral("SELECT (SELECT count(*) FROM goods) || ',' || (SELECT count(*) FROM storeqgdd) || ',' || "
                                            "(SELECT count(*) FROM users) || ',' || (SELECT count(*) FROM detailbillflow) || ',' || "
                                            "(SELECT count(*) FROM kv_rowdelete)");
        const QString before = db->scalar(rows).toString();
        QSqlDatabase c = user.isEmpty() ? db->open(QStringLiteral("nobody")) : session(user);
        if (user.isEmpty())
            db->signIn(QStringLiteral("nobody"), {});
        QSqlQuery q(c);
        // The refusal has to be a database error, since an answer in a result row carries no
        // SQLSTATE to compare. The call runs outside runAll and its transaction, so a deletion
        // that went through would show in the counts.
        QVERIFY(!q.exec(call));
        QCOMPARE(q.lastError().nativeErrorCode(), code);
        QCOMPARE(db->scalar(rows).toString(), before);
    }

    // A value is compared as given: one longer than its column names no row (cast to the
    // column's length, it would be cut down to another row's key).
    void aKeyLongerThanItsColumnNamesNoRow()
    {
        // 20 characters, a U and 19 nines. The probe below adds an X as the 21st, which a cut to
        // 20 would turn back into exactly this key.
        const QString key = QStringLiteral("U") + QString(19, QLatin1Char('9'));
        db->exec(QStringLiteral("INSERT INTO unit (unitid, code, unitname) VALUES (?, ?, '长')"), {key, key});
        QSqlQuery q(session(QStringLiteral("0001")));
        // The longer value goes first and must remove 0 rows; the exact key then removes 1, which
        // proves the row was still there and also clears it away.
        for (const auto& [value, removed] : {std::pair{key + QLatin1Char('X'), 0}, std::pair{key, 1}}) {
            QVERIFY2(q.exec(QStringLiteral("SELECT delete_rows('unit', ARRAY['unitid'], ARRAY['%1'])").arg(value)), qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), removed);
        }
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM unit WHERE unitid = ?"), {key}).toInt(), 0);
    }

    // A session nobody logged in on has no rights; the owner's (set-up, administration) has all.
    void withoutALoginNothingAndTheOwnerEverything()
    {
        // Signed in with an empty user, the session is refused with a different message, 尚未登录, and
        // not with the missing-right one. WHERE false shows that the login is asked for even when
        // no row is touched.
        QSqlDatabase anonymous = db->open(QStringLiteral("nobody"));
        db->signIn(QStringLiteral("nobody"), {});
        const Outcome o = runAll(anonymous, {QStringLiteral("UPDATE unit SET unitname = unitname WHERE false")}, false);
        QVERIFY2(o.failed && o.text.contains(QStringLiteral("尚未登录")), qPrintable(o.text));
        // Withdrawn to show that the owner's connection does not draw on the rights of operator
        // 0001. They are granted again before the check, which could otherwise return early and
        // leave them off.
        setAllRights(QStringLiteral("0001"), false);
        const Outcome owner = runAll(db->owner(), {QStringLiteral("SELECT * FROM store_calculate_aprice('202612')"),
                                                   QStringLiteral("UPDATE unit SET unitname = unitname WHERE false")},
                                     false);
        setAllRights(QStringLiteral("0001"), true);
        QVERIFY2(!owner.failed && !owner.refused(), qPrintable(owner.text));
    }
};

// Generates main(), which runs the slots above. The moc output is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestOperatorRights)
#include "tst_operatorrights.moc"
