// Master data on the server: shelf slots made from stores and shelves, tree maintenance,
// goods types, the party views, and what the demo account set brings.
#include "data/ServerProc.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
// A clerk's statements in one transaction, rolled back; then the read-back on the same
// connection (inside the transaction when the statements went through). Answers the first
// failure's text, or the read-back.
QString clerkRuns(const QSqlDatabase& conn, const QStringList& statements, const QString& readBack)
{
    // One string carries both outcomes, so a caller tells a refusal from a result only by its
    // content. The read-back's value is put in the same variable that would otherwise hold an
    // error.
    QSqlQuery q(conn);
    q.exec(QStringLiteral("BEGIN"));
    QString failure;
    for (const QString& s : statements)
        if (!q.exec(s)) {
            // Stops at the first failure because PostgreSQL then rejects whatever follows in the
            // transaction. Going on would replace the refusal being tested with a message about an
            // aborted transaction.
            failure = q.lastError().databaseText();
            break;
        }
    // Read before the ROLLBACK, since afterwards the statements' rows would be gone. A read-back
    // that fails or finds no row leaves the answer empty, which matches none of the expected
    // texts.
    if (failure.isEmpty() && q.exec(readBack) && q.next())
        failure = q.value(0).toString();
    // Needed after success and failure alike: it discards the work of statements that went through
    // and takes the connection out of an aborted transaction.
    q.exec(QStringLiteral("ROLLBACK"));
    return failure;
}
} // namespace

// Each test builds its own TestDatabase as a local, plain or with the demo rows. Several insert
// the same keys ('0001' in area, '01' in store), so they count on starting without each other's
// rows. callProc is given no connection, so a test has its database in place before calling it.
class TestMasterData : public QObject
{
    Q_OBJECT

private slots:
    // Counts slots after each step: pairing works from the one store or shelf named and joins it
    // to whatever the other table holds at that moment. Both tables are therefore filled before
    // the first call.
    void savingAStoreOrAShelfPairsItWithTheOtherSide()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('01', '01', '冷冻库'), ('02', '02', '冷藏库')"));
        db.exec(QStringLiteral("INSERT INTO huojia (huojiaid, code) VALUES ('00000001', '1行-1列'), ('00000002', '1行-2列')"));
        QVERIFY(callProc(QStringLiteral("PRO_STORE_ins_StoreHUOJIA"), {QStringLiteral("01")}).ok);
        // Two slots, not four: store 01 gets shelves 1 and 2, while store 02 was inserted but not
        // paired and has none yet.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storehuojia")).toInt(), 2);
        // a shelf saved later joins every store; saving again adds nothing
        db.exec(QStringLiteral("INSERT INTO huojia (huojiaid, code) VALUES ('00000003', '2行-1列')"));
        QVERIFY(callProc(QStringLiteral("PRO_HUOJIA_ins_StoreHUOJIA"), {QStringLiteral("00000003")}).ok);
        QVERIFY(callProc(QStringLiteral("PRO_HUOJIA_ins_StoreHUOJIA"), {QStringLiteral("00000003")}).ok);
        QVERIFY(callProc(QStringLiteral("PRO_STORE_ins_StoreHUOJIA"), {QStringLiteral("01")}).ok);
        // The new shelf brought one slot for each of the two stores, 2 + 2 = 4. The second shelf
        // call and the repeated store call met only pairs that already existed.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storehuojia")).toInt(), 4);
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(storeid, ',' ORDER BY storeid) FROM storehuojia WHERE huojiaid = '00000003'")).toString(),
                 QStringLiteral("01,02"));
        // the slot key is the store's key followed by the shelf's; the view names both
        QCOMPARE(db.scalar(QStringLiteral("SELECT storename || '   ' || huojiacode FROM view_storehuojia WHERE storeidhuojiaid = '0200000003'")).toString(),
                 QStringLiteral("冷藏库   2行-1列"));
        // a pair added by hand gets its key from its store and shelf
        db.exec(QStringLiteral("DELETE FROM storehuojia WHERE storeidhuojiaid = '0100000001'"));
        // The key column is left out on purpose; the next check expects '01' and '00000001' to
        // have been joined into '0100000001'.
        db.exec(QStringLiteral("INSERT INTO storehuojia (storeid, huojiaid) VALUES ('01', '00000001')"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storehuojia WHERE storeidhuojiaid = '0100000001'")).toInt(), 1);
        // removing a shelf removes its slots
        db.exec(QStringLiteral("DELETE FROM huojia WHERE huojiaid = '00000003'"));
        // The delete and the insert by hand cancelled out, so there were four slots. Those of
        // shelf 3 in stores 01 and 02 went with it, leaving shelves 1 and 2 in store 01.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storehuojia")).toInt(), 2);
    }

    // The four trees have the same columns and differ only in table and procedure, so one body
    // serves them all. The table name is put into the SQL text with arg(), because an identifier
    // cannot be a bound value.
    void treeMaintenanceWritesPathCodes_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("proc");
        QTest::newRow("goods types") << QStringLiteral("goodstype") << QStringLiteral("Bs_Update_GoodsTypeTree");
        QTest::newRow("areas") << QStringLiteral("area") << QStringLiteral("Bs_Update_AREATree");
        QTest::newRow("income") << QStringLiteral("intype") << QStringLiteral("Bs_Update_INTYPETree");
        QTest::newRow("expense") << QStringLiteral("outtype") << QStringLiteral("Bs_Update_OUTTYPETree");
    }
    void treeMaintenanceWritesPathCodes()
    {
        QFETCH(QString, table);
        QFETCH(QString, proc);
        TestDatabase db;
        // Three sound nodes form the chain 0001, 0005, 0007. Then come two broken ones the table
        // has to accept: 0008 is its own parent, and 0009 names a parent 0042 that has no row.
        db.exec(QStringLiteral("INSERT INTO %1 (lcode, name, prevno) VALUES ('0001', 'a', '0000'), ('0005', 'b', '0001'), "
                               "('0007', 'c', '0005'), ('0008', 'd', '0008'), ('0009', 'e', '0042')").arg(table));
        const QStringList codes{QStringLiteral("0001"), QStringLiteral("0005"), QStringLiteral("0007"),
                                QStringLiteral("0008"), QStringLiteral("0009")};
        QStringList paths;
        for (const QString& c : codes) {
            const ProcResult r = callProc(proc, {c});
            QVERIFY2(r.ok, qPrintable(r.error));
            // The path is the ancestors' codes from the top down, then the node's own: 0007 under
            // 0005 under 0001 gives 000100050007. The parent 0000 marks a top node and adds
            // nothing, while the missing 0042 still appears in front of 0009.
            paths << r.text(QStringLiteral("goodsnojs"));
        }
        // a node naming itself as parent becomes a top node; a missing parent ends the walk
        QCOMPARE(paths, (QStringList{QStringLiteral("0001"), QStringLiteral("00010005"), QStringLiteral("000100050007"),
                                     QStringLiteral("0008"), QStringLiteral("00420009")}));
        // The repair must be stored as well as returned: 0008 now has the top marker 0000 as its
        // parent in the table. The next check asks the same of the path code.
        QCOMPARE(db.scalar(QStringLiteral("SELECT prevno FROM %1 WHERE lcode = '0008'").arg(table)).toString(), QStringLiteral("0000"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT goodsnojs FROM %1 WHERE lcode = '0007'").arg(table)).toString(),
                 QStringLiteral("000100050007"));
    }

    // A slot the administrator removed in 仓库与货架号对应关系 comes back only with a save of its
    // store or its shelf by an operator who may make one (the windows pair after every save),
    // never by a login alone: not through the pairing procedures, not written directly. Tree
    // maintenance edits the tree and needs its right likewise. The administrator works on one
    // workstation, the clerk 0002 on another.
    void whatALoginAloneCannotBringBack_data()
    {
        QTest::addColumn<QStringList>("withdrawn");   // window.component; "*" every right
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QString>("expected");        // the read-back, or the refusal
        const QString slotCount = QStringLiteral("SELECT count(*) FROM storehuojia");
        const QString noRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
        const QString pairStore = QStringLiteral("SELECT * FROM pro_store_ins_storehuojia('01')");
        const QString pairShelf = QStringLiteral("SELECT * FROM pro_huojia_ins_storehuojia('00000008')");
        const QString direct = QStringLiteral("INSERT INTO storehuojia (storeid, huojiaid) VALUES ('01', '00000008')");
        // The typed parameters turn the braced lists into QStringList, which they could not become
        // as operands of <<. The order of the four values must follow the columns above.
        const auto row = [](const char* name, QStringList withdrawn, QStringList sql, const QString& readBack, const QString& expected) {
            QTest::newRow(name) << withdrawn << sql << readBack << expected;
        };
        row("the store's pairing, no rights", {QStringLiteral("*")}, {pairStore}, slotCount, noRight);
        row("the shelf's pairing, no rights", {QStringLiteral("*")}, {pairShelf}, slotCount, noRight);
        row("the slot written directly, no rights", {QStringLiteral("*")}, {direct}, slotCount, noRight);
        // Both store rights are withdrawn and the shelf rights stay, which shows that a right on
        // one side does not open the other side's pairing.
        row("the store's pairing with the shelf's rights only",
            {QStringLiteral("FormSTORE.ToolButtonNEW"), QStringLiteral("FormSTORE.ToolButtonEDIT")}, {pairStore}, slotCount, noRight);
        row("the slot written directly without adding stores", {QStringLiteral("FormSTORE.ToolButtonNEW")}, {direct}, slotCount, noRight);
        // Nothing is withdrawn. The test first removes one of the 16 demo slots, so pairing store
        // 01 again takes the count from 15 back to 16.
        row("a store saved, then paired as the window does", {},
            {QStringLiteral("UPDATE store SET remark = '改' WHERE storeid = '01'"), pairStore}, slotCount, QStringLiteral("16"));
        // The read-back counts only the new store's slots: one for each of the demo's eight
        // shelves.
        row("a new store by one who may only add stores", {QStringLiteral("FormSTORE.ToolButtonEDIT")},
            {QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('03', '03', '三号库')"),
             QStringLiteral("SELECT * FROM pro_store_ins_storehuojia('03')")},
            QStringLiteral("SELECT count(*) FROM storehuojia WHERE storeid = '03'"), QStringLiteral("8"));
        row("a shelf saved by one who may only add shelves", {QStringLiteral("FormHUOJIA.ToolButtonEDIT")}, {pairShelf}, slotCount,
            QStringLiteral("16"));
        row("tree maintenance without the edit right", {QStringLiteral("FormAREA.ToolButtonEDIT")},
            {QStringLiteral("SELECT * FROM bs_update_areatree('0002')")}, QStringLiteral("SELECT count(*) FROM areatree"), noRight);
        // The counterpart of the row before: the right to add is withdrawn and the right to edit
        // kept, and that is enough. The result lists area 0002 with its ancestor 0001, since a
        // node is paired with itself too.
        row("tree maintenance with it", {QStringLiteral("FormAREA.ToolButtonNEW")},
            {QStringLiteral("SELECT * FROM bs_update_areatree('0002')")},
            QStringLiteral("SELECT string_agg(indirect_no, ',' ORDER BY indirect_no) FROM areatree WHERE self_no = '0002'"),
            QStringLiteral("0001,0002"));
    }
    void whatALoginAloneCannotBringBack()
    {
        QFETCH(QStringList, withdrawn);
        QFETCH(QStringList, statements);
        QFETCH(QString, readBack);
        QFETCH(QString, expected);
        TestDatabase db(TestDatabase::Demo);
        // the administrator removes a slot no stock lies on
        QSqlQuery admin;
        // The query names no connection, so it runs on Qt's default one, apart from the clerk's
        // session opened further down.
        QVERIFY2(admin.exec(QStringLiteral("DELETE FROM storehuojia WHERE storeidhuojiaid = '0100000008'")), qPrintable(admin.lastError().text()));
        // Shows that the delete really found its slot. The rows expecting 16 mean something only
        // if the count starts at 15.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storehuojia")).toInt(), 15);
        // Sets every right of the clerk to one known state, all off for "*" and otherwise all on.
        // It has to come before the loop, since it would overwrite the single withdrawals made
        // there.
        db.exec(QStringLiteral("UPDATE security SET canaccess = CASE WHEN ? THEN 0 ELSE 1 END WHERE userid = '0002'"),
                {withdrawn.contains(QStringLiteral("*"))});
        // Splits each entry at the dot: FormSTORE.ToolButtonNEW looks for control_owner FormSTORE
        // and control_name ToolButtonNEW, and the matching function's right is switched off for
        // user 0002 only.
        for (const QString& r : withdrawn)
            db.exec(QStringLiteral("UPDATE security s SET canaccess = 0 FROM functionm f WHERE f.function_id = s.function_id "
                                   "AND s.userid = '0002' AND f.control_owner = ? AND f.control_name = ?"),
                    {r.section(QLatin1Char('.'), 0, 0), r.section(QLatin1Char('.'), 1)});
        QSqlDatabase clerk = db.open(QStringLiteral("clerk"));
        // Opening the connection is not yet a login; the clerk is signed in on it by name, after
        // the rights have been set.
        db.signIn(QStringLiteral("clerk"), QStringLiteral("0002"));
        const QString before = db.scalar(readBack).toString();
        const QString got = clerkRuns(clerk, statements, readBack);
        // Compares with contains() because the database's error text can hold more than the
        // message itself, such as a severity prefix and further lines.
        QVERIFY2(got.contains(expected), qPrintable(got));
        // Only the refusals begin with these characters; the rows that succeed expect digits and
        // skip the comparison.
        if (expected.startsWith(QStringLiteral("您无")))
            QCOMPARE(db.scalar(readBack).toString(), before);
    }

    // With 0003 under 0002 under 0001, hanging 0001 under 0003 would close a ring, and a walk up
    // the parents would no longer reach 0000. The update must throw and leave the old parent in
    // place.
    void aNodeCannotHangUnderItsOwnDescendant()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('0001', 'a', '0000'), ('0002', 'b', '0001'), ('0003', 'c', '0002')"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, db.exec(QStringLiteral("UPDATE area SET prevno = '0003' WHERE lcode = '0001'")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT prevno FROM area WHERE lcode = '0001'")).toString(), QStringLiteral("0000"));
        // naming itself is kept for the maintenance run to repair
        db.exec(QStringLiteral("UPDATE area SET prevno = '0002' WHERE lcode = '0002'"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT prevno FROM area WHERE lcode = '0002'")).toString(), QStringLiteral("0002"));
    }

    // areatree holds one row for each node and ancestor, the node itself included. The pairs are
    // read after the maintenance procedure has run for the node, so it is called again after the
    // move.
    void areaPairsFollowTheTree()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('0001', '华东', '0000'), ('0002', '上海', '0001'), ('0003', '浦东', '0002')"));
        QVERIFY(callProc(QStringLiteral("Bs_Update_AREATree"), {QStringLiteral("0003")}).ok);
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(indirect_no, ',' ORDER BY indirect_no) FROM areatree WHERE self_no = '0003'")).toString(),
                 QStringLiteral("0001,0002,0003"));
        // moved under the top: the old ancestor pair goes
        db.exec(QStringLiteral("UPDATE area SET prevno = '0001' WHERE lcode = '0003'"));
        QVERIFY(callProc(QStringLiteral("Bs_Update_AREATree"), {QStringLiteral("0003")}).ok);
        // 0003 now hangs directly under 0001. Adding the new pairs without removing the old ones
        // would still show 0002 in this list.
        QCOMPARE(db.scalar(QStringLiteral("SELECT string_agg(indirect_no, ',' ORDER BY indirect_no) FROM areatree WHERE self_no = '0003'")).toString(),
                 QStringLiteral("0001,0003"));
    }

    // Only code and name are given. The parent is the code without its last dotted part, and the
    // full name joins the names along the way with hyphens. A top code such as 01 gets the parent
    // 00, not the 0000 of the other trees.
    void goodsTypesTakeParentAndFullNameFromTheirCode()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('01', '水产'), ('01.02', '鱼类'), ('01.02.03', '带鱼')"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT prevno || ' ' || fullname FROM goodstypenew WHERE lcode = '01.02.03'")).toString(),
                 QStringLiteral("01.02 水产-鱼类-带鱼"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT prevno || ' ' || fullname FROM goodstypenew WHERE lcode = '01'")).toString(),
                 QStringLiteral("00 水产"));
    }

    void partyViewsTellClientsFromVendors()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('00000001', 'C1', '客户')"));
        db.exec(QStringLiteral("INSERT INTO vendor (vendorid, code, name) VALUES ('00000001', 'V1', '供应商')"));
        // the same key in both tables: the flag says which party is meant
        QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM viewclient WHERE clientid = '00000001' AND clientflag = 1")).toString(),
                 QStringLiteral("客户"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM viewclient WHERE clientid = '00000001' AND clientflag = 0")).toString(),
                 QStringLiteral("供应商"));
        // The flag is relative to the view: 1 marks the view's own kind, so the vendor that has
        // flag 0 in viewclient has flag 1 here.
        QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM viewvendor WHERE vendorid = '00000001' AND vendorflag = 1")).toString(),
                 QStringLiteral("供应商"));
        // This test does not insert client 9999; the row has to come with a new database.
        QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM client WHERE clientid = '9999'")).toString(), QStringLiteral("自营业务"));
    }

    void tariffViewJoinsGoodsToTheirTariff()
    {
        TestDatabase db;
        db.exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name, jifeisuanfa, unitprice, chaoqiprice) "
                               "VALUES ('T1', 'T1', '冷冻', 3, 8, 0.5)"));
        db.exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, goodstypedjid, danzhong) VALUES ('G1', 'G1', '冻肉', 'T1', 25), "
                               "('G2', 'G2', '无定价', NULL, 10)"));
        // The casts to float8 keep the text free of trailing zeros, so 8 compares as "8" whatever
        // scale the column has. Method and price come from the tariff T1, the weight from the
        // goods row.
        QCOMPARE(db.scalar(QStringLiteral("SELECT jifeisuanfa || ' ' || unitprice::float8 || ' ' || danzhong::float8 "
                                          "FROM viewgoods_goodstypedj WHERE goodsid = 'G1'")).toString(),
                 QStringLiteral("3 8 25"));
        // Goods without a tariff are left out of the view altogether, not shown with empty prices.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM viewgoods_goodstypedj WHERE goodsid = 'G2'")).toInt(), 0);
    }

    void demoAccountSetIsReadyToUse()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY(db.passwordMatches(QStringLiteral("0001"), QStringLiteral("admin")));
        QVERIFY(db.passwordMatches(QStringLiteral("0002"), QStringLiteral("demo")));
        // The counter-check: a comparison that accepted anything would pass the two lines above.
        QVERIFY(!db.passwordMatches(QStringLiteral("0002"), QStringLiteral("admin")));
        QCOMPARE(db.scalar(QStringLiteral("SELECT status FROM accinfo WHERE guid = '0001'")).toInt(), 1);
        QVERIFY(!db.scalar(QStringLiteral("SELECT danweiname FROM accinfo WHERE guid = '0001'")).toString().isEmpty());
        QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM view_storehuojia")).toInt() > 0);
        QVERIFY(db.scalar(QStringLiteral("SELECT count(*) FROM viewgoods_goodstypedj")).toInt() > 0);
        // the demo's goods bills show what their windows would have saved: the head's pieces
        // (出库总件数/入库总件数) and every line's weight unit
        const struct { const char* head; const char* lines; } goodsBills[] = {
            {"storecgrkm", "storecgrkd"}, {"storexsckm", "storexsckd"}, {"storeqgdm", "storeqgdd"},
        };
        for (const auto& b : goodsBills) {
            const QString head = QString::fromLatin1(b.head), lines = QString::fromLatin1(b.lines);
            // Comes first because the two counts of wrong rows below would also be 0 for empty
            // tables.
            QVERIFY2(db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(head)).toInt() > 0, b.head);
            // IS DISTINCT FROM also counts a head whose sumqty is null although its lines have a
            // sum; with <> the result would be null and the bill would slip through. A head with
            // neither sumqty nor lines compares as equal.
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM %1 m WHERE m.sumqty IS DISTINCT FROM "
                                              "(SELECT sum(d.unitqty) FROM %2 d WHERE d.billid = m.billid)")
                                   .arg(head, lines)).toInt(), 0);
            // A null, an empty text and one of blanks alone all count as a missing unit.
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE coalesce(trim(zhongliangdanwei), '') = ''")
                                   .arg(lines)).toInt(), 0);
        }
        // a sale line names the storage date of the goods it takes (存放日期)
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM storexsckd WHERE goodsdate IS NULL")).toInt(), 0);
        // keys drawn now do not collide with the demo rows
        const struct { const char* table; const char* sql; } keyed[] = {
            {"GOODS", "SELECT count(*) FROM goods WHERE goodsid = ?"},
            {"CLIENT", "SELECT count(*) FROM client WHERE clientid = ?"},
            {"HUOJIA", "SELECT count(*) FROM huojia WHERE huojiaid = ?"},
            {"ZaFeiDJ", "SELECT count(*) FROM zafeidj WHERE zafeidjid = ?"},
        };
        // The demo rows have their keys already, so the key source must stand beyond them, or the
        // first record a user adds would meet a duplicate. Each table has its own SQL because the
        // key columns are named differently.
        for (const auto& k : keyed) {
            const QString key = callProc(QStringLiteral("getkeyvalue"), {QString::fromLatin1(k.table)}).text(QStringLiteral("r_keyvalue"));
            QCOMPARE(db.scalar(QString::fromLatin1(k.sql), {key}).toInt(), 0);
        }
        // Stores draw from a separate procedure; their keys are short, like '01', where a shelf's
        // has eight digits.
        const QString store = callProc(QStringLiteral("getkeyvalue00"), {QStringLiteral("STORE")}).text(QStringLiteral("r_keyvalue"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM store WHERE storeid = ?"), {store}).toInt(), 0);
    }
};

// Runs the tests with a QCoreApplication and so without a display; Qt still needs an application
// object to load its SQL driver plugins.
QTEST_GUILESS_MAIN(TestMasterData)
#include "tst_masterdata.moc"
