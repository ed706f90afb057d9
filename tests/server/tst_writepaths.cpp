// Every way a workstation writes a table (an insert, an update of a column, a delete through
// delete_rows) needs a right of the map, or is one of the few writes the server lists as
// needing none; what no window writes is the server's alone. Goods types stay while goods or
// sub-types name them, the books' openings stay once the books have started, and a foreign
// key's refusal is told in Chinese. On a fresh copy of the demo set, as operator 0002 from a
// workstation's own connection.
#include "RaceFixture.h"

using namespace kvtest;

namespace {
const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");

// The first failure's text of the statements in one transaction, rolled back; empty when they
// all went through, and then the last statement's first cell in *last.
QString attempt(const QSqlDatabase& conn, const QStringList& statements, QString* last = nullptr)
{
    QSqlQuery q(conn);
    q.exec(QStringLiteral("BEGIN"));
    QString failure;
    for (const QString& s : statements) {
        if (!q.exec(s)) {
            failure = q.lastError().databaseText().section(QLatin1Char('\n'), 0, 0);
            if (failure.isEmpty())
                failure = q.lastError().text();
            break;
        }
        if (last)
            *last = q.isSelect() && q.next() ? q.value(0).toString() : QString();
    }
    q.exec(QStringLiteral("ROLLBACK"));
    return failure;
}
} // namespace

class TestWritePaths : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    QString batch;   // a purchase batch's price row, priced 100

    QSqlDatabase clerk() const { return QSqlDatabase::database(QStringLiteral("ws0002")); }
    void setRights(bool granted) const
    {
        db->exec(QStringLiteral("UPDATE security SET canaccess = ? WHERE userid = '0002'"), {granted ? 1 : 0});
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        db->open(QStringLiteral("ws0002"));
        db->signIn(QStringLiteral("ws0002"), QStringLiteral("0002"));
        db->exec(QStringLiteral("SELECT cgrkgoodsprice_update()"));
        batch = db->scalar(QStringLiteral("SELECT min(id) FROM cgrkgoodsprice")).toString();
        QVERIFY(!batch.isEmpty());
        db->exec(QStringLiteral("UPDATE cgrkgoodsprice SET dsprice = 100 WHERE id = ?"), {batch});
        // a cash-flow item a voucher's allocation names
        db->exec(QStringLiteral("INSERT INTO cw_cashitem (cw_cashid, billid, debit) VALUES ('0101', 'PZ000001', 1)"));
        // a client with an opening receivable (the stock account set is started)
        db->exec(QStringLiteral("UPDATE client SET beginamount = 500 WHERE clientid = '00000002'"));
    }
    void cleanupTestCase() { db.reset(); }

    // The catalogue against the map: each table a workstation may insert into, update a column
    // of, or delete from through delete_rows has map rows for that write (a bill's or
    // statement's lines through their head), or is on the server's list of writes that need no
    // right. No kv_ table, template or list no window writes, takes a write at all. Then every
    // such write of every table, of no row and of a stored row where there is one: refused to
    // the operator without rights (the write of no row with the windows' message), the rows as
    // they were; with the rights back, not refused for want of one.
    void everyWritePathHasItsRight()
    {
        const QString paths = QStringLiteral(
            "SELECT c.relname || '|' || p.action FROM pg_class c CROSS JOIN LATERAL (VALUES "
            "  ('new', has_table_privilege('kv_workstation', c.oid, 'INSERT')), "
            "  ('edit', EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "                    AND has_column_privilege('kv_workstation', c.oid, a.attnum, 'UPDATE'))), "
            "  ('delete', has_table_privilege('kv_workstation', c.oid, 'DELETE') "
            "             OR EXISTS (SELECT 1 FROM kv_rowdelete d WHERE d.relname = c.relname))) p (action, open) "
            "WHERE c.relnamespace = 'dbo'::regnamespace AND c.relkind IN ('r', 'p') AND p.open %1 ORDER BY 1");
        const QStringList unmapped = rowsOf(
            db->owner(),
            paths.arg(QStringLiteral(
                "AND NOT EXISTS (SELECT 1 FROM kv_rightmap m WHERE m.target = c.relname AND m.action = p.action) "
                "AND NOT EXISTS (SELECT 1 FROM kv_rightmap m WHERE m.target = kv_head_of_lines(c.relname) AND m.action = 'edit') "
                "AND c.relname NOT IN (SELECT tbl FROM kv_writes_without_right())")));
        QVERIFY2(unmapped.isEmpty(), qPrintable(unmapped.join(QLatin1Char('\n'))));
        QCOMPARE(rowsOf(db->owner(), paths.arg(QStringLiteral(
                                         "AND (c.relname LIKE 'kv\\_%' OR c.relname IN ('cgrkgoodsprice', 'storegjrkm', 'sex', 'sfktype')) "
                                         "AND NOT (c.relname = 'cgrkgoodsprice' AND p.action = 'edit')"))),
                 QStringList());
        // the list names tables a workstation writes, and no more
        QCOMPARE(rowsOf(db->owner(), QStringLiteral("SELECT tbl FROM kv_writes_without_right() WHERE to_regclass('dbo.' || tbl) IS NULL")),
                 QStringList());

        const QStringList guarded = rowsOf(
            db->owner(), paths.arg(QStringLiteral("AND c.relname NOT IN (SELECT tbl FROM kv_writes_without_right()) "
                                                  "AND c.relname NOT IN ('users', 'security')")));
        QVERIFY(guarded.size() > 150);
        QStringList wrong;
        for (const bool granted : {false, true}) {
            setRights(granted);
            for (const QString& p : guarded) {
                const QString t = p.section(QLatin1Char('|'), 0, 0);
                const QString action = p.section(QLatin1Char('|'), 1);
                const QString col = db->scalar(QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = ?::regclass "
                                                              "AND attnum > 0 AND NOT attisdropped AND attidentity = '' AND attgenerated = '' "
                                                              "ORDER BY NOT has_column_privilege('kv_workstation', attrelid, attnum, 'UPDATE'), attnum LIMIT 1"),
                                               {QStringLiteral("dbo.") + t})
                                        .toString();
                const QStringList key = rowsOf(db->owner(), QStringLiteral("SELECT a.attname FROM pg_index i JOIN pg_attribute a "
                                                                           "ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey) "
                                                                           "WHERE i.indrelid = ?::regclass AND i.indisprimary ORDER BY a.attnum"),
                                                {QStringLiteral("dbo.") + t});
                const QStringList keyCols = key.isEmpty() ? QStringList{col} : key;
                QStringList texts, nulls;
                for (const QString& k : keyCols) {
                    texts << k + QStringLiteral("::text");
                    nulls << QStringLiteral("NULL");
                }
                const QString rowCount = QStringLiteral("SELECT count(*) FROM %1").arg(t);
                // the write of no row (its rights are asked all the same) and of a stored row, as
                // it is (a write that changes nothing passes the other guards, but an audited
                // voucher's lines: refused either way)
                QStringList sql;
                if (action == QLatin1String("new")) {
                    sql << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %1 WHERE false").arg(t, col);
                } else if (action == QLatin1String("edit")) {
                    sql << QStringLiteral("UPDATE %1 SET %2 = %2 WHERE false").arg(t, col)
                        << QStringLiteral("UPDATE %1 SET %2 = %2 WHERE ctid = (SELECT ctid FROM %1 LIMIT 1)").arg(t, col);
                } else {
                    sql << QStringLiteral("SELECT delete_rows('%1', ARRAY['%2'], ARRAY[%3]::text[])").arg(t, keyCols.join(QStringLiteral("','")), nulls.join(QLatin1Char(',')))
                        << QStringLiteral("SELECT delete_rows('%1', ARRAY['%2'], (SELECT ARRAY[%3] FROM %1 LIMIT 1))")
                               .arg(t, keyCols.join(QStringLiteral("','")), texts.join(QLatin1Char(',')));
                }
                const QString before = db->scalar(rowCount).toString();
                for (int i = 0; i < sql.size(); ++i) {
                    const QString failure = attempt(clerk(), {sql[i]});
                    const bool ok = granted ? !failure.contains(kNoRight) : i == 0 ? failure.contains(kNoRight) : !failure.isEmpty();
                    if (!ok || db->scalar(rowCount).toString() != before)
                        wrong << QStringLiteral("%1 %2: %3").arg(granted ? QStringLiteral("granted") : QStringLiteral("withdrawn"), sql[i], failure);
                }
            }
        }
        setRights(true);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // The writes that got through before: each refused as it should be (the text given) or done,
    // the value read back afterwards (by the clerk's transaction when it went through, by the
    // owner after the refusal).
    void writesThatNeedARightOrAreRefused_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("refusal");   // empty: it goes through
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QString>("expected");   // "=": as before
        const auto row = [](const char* name, bool granted, QStringList sql, const char* refusal, const char* readBack,
                            const char* expected) {
            QTest::newRow(name) << granted << sql << QString::fromUtf8(refusal) << QString::fromUtf8(readBack)
                                << QString::fromUtf8(expected);
        };
        const char* price = "SELECT dsprice::numeric(18,2)::text FROM cgrkgoodsprice WHERE id = (SELECT min(id) FROM cgrkgoodsprice)";
        // batch sales prices: the rows come and go with the batches; their prices need 修改 or 批量设置
        for (const bool granted : {false, true}) {
            QTest::addRow("batch price row deleted and inserted back, rights %s", granted ? "granted" : "withdrawn")
                << granted
                << QStringList{QStringLiteral("SELECT delete_rows('cgrkgoodsprice', ARRAY['id'], ARRAY[(SELECT min(id) FROM cgrkgoodsprice)])"),
                               QStringLiteral("INSERT INTO cgrkgoodsprice (id, goodsid, dsprice) SELECT min(id), '00000001', 0.01 FROM cgrkgoodsprice")}
                << QStringLiteral("不能从“cgrkgoodsprice”删除数据") << QString::fromLatin1(price) << QStringLiteral("100.00");
            QTest::addRow("batch price row inserted, rights %s", granted ? "granted" : "withdrawn")
                << granted << QStringList{QStringLiteral("INSERT INTO cgrkgoodsprice (id, goodsid, dsprice) VALUES ('NEW', '00000001', 0.01)")}
                << QStringLiteral("permission denied") << QStringLiteral("SELECT count(*) FROM cgrkgoodsprice WHERE id = 'NEW'")
                << QStringLiteral("0");
        }
        row("batch price changed without 修改 and 批量设置", false, {QStringLiteral("UPDATE cgrkgoodsprice SET dsprice = 0.01")}, "您无此操作权限",
            price, "100.00");
        row("batch price changed with them", true, {QStringLiteral("UPDATE cgrkgoodsprice SET dsprice = 0.01")}, "", price, "0.01");
        // goods types: the type window's rights, and kept while named
        const char* types = "SELECT string_agg(lcode, ',' ORDER BY lcode) FROM goodstypenew";
        row("goods type in use deleted without rights", false, {QStringLiteral("SELECT delete_rows('goodstypenew', ARRAY['lcode'], ARRAY['01.01'])")},
            "您无此操作权限", types, "=");
        row("goods type renamed without rights", false, {QStringLiteral("UPDATE goodstypenew SET name = '龙虾' WHERE lcode = '01.01'")},
            "您无此操作权限", "SELECT name FROM goodstypenew WHERE lcode = '01.01'", "虾类");
        row("goods type added without rights", false, {QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('04', '蛋类')")},
            "您无此操作权限", types, "=");
        row("goods type goods name", true, {QStringLiteral("SELECT delete_rows('goodstypenew', ARRAY['lcode'], ARRAY['01.01'])")},
            "货品类别【01.01 虾类】已经被货品资料使用，不能删除", types, "=");
        row("goods type with sub-types", true, {QStringLiteral("SELECT delete_rows('goodstypenew', ARRAY['lcode'], ARRAY['01'])")},
            "货品类别【01 水产品】已经被货品类别使用，不能删除", types, "=");
        row("goods type in use given another code", true, {QStringLiteral("UPDATE goodstypenew SET lcode = '09' WHERE lcode = '03'")},
            "货品类别【03 果蔬】已经被货品资料使用，不能修改其编号", types, "=");
        row("goods type in use renamed", true, {QStringLiteral("UPDATE goodstypenew SET name = '蔬果' WHERE lcode = '03'"),
                                                QStringLiteral("SELECT name FROM goodstypenew WHERE lcode = '03'")},
            "", "", "蔬果");
        row("goods type added and deleted", true,
            {QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('04', '蛋类'), ('04.01', '鸡蛋')"),
             QStringLiteral("SELECT delete_rows('goodstypenew', ARRAY['lcode'], ARRAY['04.01'])"),
             QStringLiteral("SELECT delete_rows('goodstypenew', ARRAY['lcode'], ARRAY['04'])"), QString::fromLatin1(types)},
            "", "", "00,01,01.01,01.02,02,03");
        row("goods type under no type", true, {QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('05.01', '鸭蛋')")},
            "上级类别“05”不存在，不能保存", types, "=");
        row("goods of no type", true, {QStringLiteral("UPDATE goods SET lcode = '77' WHERE goodsid = '00000001'")},
            "类别编号“77”不存在，不能保存", "SELECT lcode FROM goods WHERE goodsid = '00000001'", "=");
        // templates take no rows; a foreign key's refusal is told in Chinese
        row("voucher template line", true,
            {QStringLiteral("INSERT INTO kv_billd_voucher (billid, itemno, itembm) VALUES ('T', 'T-1', '22210103')")},
            "permission denied", "SELECT count(*) FROM kv_billd_voucher", "0");
        row("voucher template line deleted", true, {QStringLiteral("SELECT delete_rows('kv_billd_voucher', ARRAY['itembm'], ARRAY['22210103'])")},
            "不能从“kv_billd_voucher”删除数据", "SELECT count(*) FROM kv_billd_voucher", "0");
        row("cash-flow item a voucher's allocation names", true, {QStringLiteral("SELECT delete_rows('cw_cash', ARRAY['cw_cashid'], ARRAY['0101'])")},
            "现金流量项目“0101”仍被凭证的现金流量分配使用，不能删除", "SELECT count(*) FROM cw_cash WHERE cw_cashid = '0101'", "1");
        // the books' openings after the start: nothing comes, goes or changes but a subject's zero
        // opening following its subject
        const char* openings = "SELECT count(*) || ':' || sum(balance) FROM cw_initbala";
        row("zero openings deleted", true, {QStringLiteral("SELECT delete_rows('cw_initbala', ARRAY['balance'], ARRAY['0'])")},
            "财务帐套已经启用，期初数据不能修改", openings, "=");
        row("an opening's currency changed", true, {QStringLiteral("UPDATE cw_initbala SET moneyid = 'USD' WHERE itembm = '1001'")},
            "财务帐套已经启用，期初数据不能修改", "SELECT coalesce(moneyid, '') FROM cw_initbala WHERE itembm = '1001'", "=");
        row("a department opening added", true, {QStringLiteral("INSERT INTO bmqc (itembm, bumenid) VALUES ('1001', '01')")},
            "财务帐套已经启用，期初数据不能修改", "SELECT count(*) FROM bmqc", "=");
        row("an opening written as it is", true,
            {QStringLiteral("UPDATE cw_initbala SET moneyid = moneyid WHERE itembm = '1001'"), QString::fromLatin1(openings)}, "", "", "=");
        row("an unused subject deleted with its zero opening", true,
            {QStringLiteral("SELECT delete_rows('iteminfo', ARRAY['itembm'], ARRAY['6901'])"),
             QStringLiteral("SELECT count(*) FROM cw_initbala WHERE itembm = '6901'")},
            "", "", "0");
        row("an unused subject's new code", true,
            {QStringLiteral("UPDATE iteminfo SET itembm = '6902' WHERE itembm = '6801'"),
             QStringLiteral("SELECT string_agg(itembm, ',') FROM cw_initbala WHERE itembm IN ('6801', '6902')")},
            "", "", "6902");
        // a client's opening receivable after the stock start
        row("a client with an opening deleted", true, {QStringLiteral("SELECT delete_rows('client', ARRAY['clientid'], ARRAY['00000002'])")},
            "帐套已经启用，应收帐款期初不为0，不能删除", "SELECT beginamount::numeric(18,2)::text FROM client WHERE clientid = '00000002'",
            "500.00");
    }
    void writesThatNeedARightOrAreRefused()
    {
        QFETCH(bool, granted);
        QFETCH(QStringList, statements);
        QFETCH(QString, refusal);
        QFETCH(QString, readBack);
        QFETCH(QString, expected);
        const QString before = readBack.isEmpty() ? db->scalar(statements.last()).toString() : db->scalar(readBack).toString();
        setRights(granted);
        QString last;
        const QString failure = attempt(clerk(), readBack.isEmpty() || !refusal.isEmpty() ? statements : statements + QStringList{readBack}, &last);
        setRights(true);
        if (refusal.isEmpty()) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(last, expected == QLatin1String("=") ? before : expected);
        } else {
            QVERIFY2(failure.contains(refusal), qPrintable(failure));
            QCOMPARE(db->scalar(readBack).toString(), expected == QLatin1String("=") ? before : expected);
        }
    }

    // A goods save naming a type and the type's delete, in both orders on two connections: the
    // one that comes second waits for the first and then decides on what it committed, so no
    // goods are left naming a type that is gone.
    void aTypeDeletedWhileGoodsNameIt()
    {
        db->exec(QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('06', '冰品'), ('07', '冻品')"));
        QSqlDatabase admin = QSqlDatabase::database();
        const auto goods = [](const char* id, const char* type) {
            return QStringLiteral("INSERT INTO goods (goodsid, code, name, lcode) VALUES ('%1', '%1', '冰棍', '%2')")
                .arg(QLatin1String(id), QLatin1String(type));
        };
        const QString deleteType = QStringLiteral("SELECT delete_rows('goodstypenew', ARRAY['lcode'], ARRAY['%1'])");

        // the save first: the delete waits, then finds the goods
        QCOMPARE(run(admin, {QStringLiteral("BEGIN"), goods("R06", "06")}), QString());
        Other del(*db, QStringLiteral("0002"), {QStringLiteral("BEGIN"), deleteType.arg(QStringLiteral("06"))});
        QVERIFY(del.waited());
        QCOMPARE(run(admin, {QStringLiteral("COMMIT")}), QString());
        QCOMPARE(del.finish(), QStringLiteral("货品类别【06 冰品】已经被货品资料使用，不能删除"));

        // the delete first: the save waits, then finds no type
        QCOMPARE(run(admin, {QStringLiteral("BEGIN"), deleteType.arg(QStringLiteral("07"))}), QString());
        Other save(*db, QStringLiteral("0002"), {QStringLiteral("BEGIN"), goods("R07", "07"), QStringLiteral("COMMIT")});
        QVERIFY(save.waited());
        QCOMPARE(run(admin, {QStringLiteral("COMMIT")}), QString());
        QCOMPARE(save.finish(), QStringLiteral("类别编号“07”不存在，不能保存"));

        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(g.goodsid || ':' || coalesce(t.lcode, '-'), ',' ORDER BY g.goodsid) "
                                           "FROM goods g LEFT JOIN goodstypenew t ON t.lcode = g.lcode WHERE g.goodsid IN ('R06', 'R07')"))
                     .toString(),
                 QStringLiteral("R06:06"));
    }
};

QTEST_MAIN(TestWritePaths)
#include "tst_writepaths.moc"
