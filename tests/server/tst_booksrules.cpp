// The books keep their rules whoever writes: the openings change only before the books start
// and only with the right of 账务初始数据; starting the books needs the right of 启用财务帐套; a
// subject with figures keeps its class, direction, level and parent; a voucher line names a
// subject that exists. On a fresh copy of the demo account set (books started in 202612, with
// openings), operator 0002 works from a workstation's own connection, 0001 from the shared one.
#include "ServerFixture.h"

#include <QSqlError>

using namespace kvtest;

namespace {
const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
const QString kStarted = QStringLiteral("财务帐套已经启用，期初数据不能修改");

// The statements in one transaction, always rolled back: the first failure's text, or the
// answers of the statements (first row, cells joined by '|', statements by ';').
QString runAll(const QSqlDatabase& conn, const QStringList& statements)
{
    QSqlQuery q(conn);
    q.exec(QStringLiteral("BEGIN"));
    QStringList answers;
    QString failure;
    for (const QString& s : statements) {
        if (!q.exec(s)) {
            failure = QStringLiteral("ERROR ") + q.lastError().databaseText();
            break;
        }
        QStringList cells;
        if (q.isSelect() && q.next())
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
        answers << cells.join(QLatin1Char('|'));
    }
    q.exec(QStringLiteral("ROLLBACK"));
    return failure.isEmpty() ? answers.join(QLatin1Char(';')) : failure;
}

QString throughOwnTrigger(const QString& sql)
{
    QString s = sql;
    return QStringLiteral("INSERT INTO pg_temp.kick VALUES ('%1')").arg(s.replace(QLatin1Char('\''), QStringLiteral("''")));
}
} // namespace

class TestBooksRules : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    QSqlDatabase admin() const { return QSqlDatabase::database(); }
    QSqlDatabase clerk() const { return QSqlDatabase::database(QStringLiteral("ws0002")); }
    // These rights (window.component) of the clerk withdrawn, all others granted; "*" withdraws all.
    void withdraw(const QStringList& rights) const
    {
        db->exec(QStringLiteral("UPDATE security SET canaccess = ? WHERE userid = '0002'"), {rights == QStringList{QStringLiteral("*")} ? 0 : 1});
        for (const QString& r : rights)
            db->exec(QStringLiteral("UPDATE security s SET canaccess = 0 FROM functionm f WHERE f.function_id = s.function_id "
                                    "AND s.userid = '0002' AND f.control_owner = ? AND f.control_name = ?"),
                     {r.section(QLatin1Char('.'), 0, 0), r.section(QLatin1Char('.'), 1)});
    }
    QString openings() const
    {
        return db->scalar(QStringLiteral("SELECT md5(concat((SELECT string_agg(to_jsonb(b)::text, ',' ORDER BY itembm) FROM cw_initbala b), "
                                         "(SELECT string_agg(to_jsonb(b)::text, ',' ORDER BY itembm, bumenid) FROM bmqc b)))"))
            .toString();
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        db->open(QStringLiteral("ws0002"));
        db->signIn(QStringLiteral("ws0002"), QStringLiteral("0002"));
        QSqlQuery q(clerk());
        QVERIFY(q.exec(QStringLiteral("CREATE TEMP TABLE kick (sql text)")));
        QVERIFY(q.exec(QStringLiteral("CREATE FUNCTION pg_temp.kick() RETURNS trigger LANGUAGE plpgsql AS "
                                      "$$ BEGIN EXECUTE new.sql; RETURN NULL; END $$")));
        QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER kick AFTER INSERT ON pg_temp.kick FOR EACH ROW EXECUTE FUNCTION pg_temp.kick()")));
        // subjects added after the start, without an opening row
        db->exec(QStringLiteral("INSERT INTO iteminfo (itembm, itemmc, zl, jhd) VALUES ('101201', '新户', 1, 1), ('1099', '新科目', 1, 1)"));
    }
    void cleanupTestCase() { db.reset(); }

    // Once the books started, no statement of anyone changes the openings: not an amount, not
    // a side, no row with an amount deleted or added (also on the department detail); the
    // openings still balance.
    void openingsStayOnceTheBooksStarted_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("an amount changed") << QStringLiteral("UPDATE cw_initbala SET balance = 0 WHERE itembm = '4001'");
        QTest::newRow("the year's debits changed") << QStringLiteral("UPDATE cw_initbala SET debit = debit + 1 WHERE itembm = '1001'");
        QTest::newRow("a side changed") << QStringLiteral("UPDATE cw_initbala SET dcflag = -dcflag WHERE itembm = '4001'");
        QTest::newRow("an opening deleted") << QStringLiteral("SELECT delete_rows('cw_initbala', ARRAY['itembm'], ARRAY['4001'])");
        QTest::newRow("the debit side's openings deleted") << QStringLiteral("SELECT delete_rows('cw_initbala', ARRAY['dcflag'], ARRAY['1'])");
        QTest::newRow("an opening added") << QStringLiteral("INSERT INTO cw_initbala (itembm, dcflag, balance) VALUES ('101201', 1, 777777)");
        QTest::newRow("a department's opening added") << QStringLiteral("INSERT INTO bmqc (itembm, bumenid, balance) VALUES ('1001', '01', 5)");
        QTest::newRow("an opening moved to another subject") << QStringLiteral("UPDATE cw_initbala SET itembm = '1099' WHERE itembm = '1001'");
    }
    void openingsStayOnceTheBooksStarted()
    {
        QFETCH(QString, sql);
        const QString before = openings();
        withdraw({});
        const QList<std::pair<const char*, QString>> writers{
            {"the clerk with every right", runAll(clerk(), {sql})},
            {"the clerk through his own trigger", runAll(clerk(), {throughOwnTrigger(sql)})},
            {"the administrator", runAll(admin(), {sql})},
            {"the owner", runAll(db->owner(), {sql})}};
        for (const auto& [who, outcome] : writers)
            QVERIFY2(outcome.contains(kStarted), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(who), outcome)));
        QCOMPARE(openings(), before);
        QCOMPARE(db->scalar(QStringLiteral("SELECT pinghengflag FROM get_cw_initbala_pingheng()")).toInt(), 1);
    }

    // Before the start the openings are the right of 账务初始数据, by any path, and a change rolls
    // up to the parent; starting the books is the right of 启用财务帐套.
    void beforeTheStartOpeningsAndTheStartNeedTheirRights()
    {
        // the administrator undoes the start (nothing is booked yet)
        QCOMPARE(db->scalar(QStringLiteral("SELECT issuccess FROM cw_data_start_del()")).toInt(), 1);
        const QString edit = QStringLiteral("UPDATE cw_initbala SET balance = balance + 100 WHERE itembm = '100201'");
        const QString parent = QStringLiteral("SELECT balance::text FROM cw_initbala WHERE itembm = '1002'");
        const QString before = db->scalar(parent).toString();

        withdraw({QStringLiteral("FrmMain.N76")});
        for (const QStringList& statements :
             {QStringList{edit}, QStringList{throughOwnTrigger(edit)}, QStringList{QStringLiteral("SELECT delete_rows('cw_initbala', ARRAY['itembm'], ARRAY['101201'])")},
              QStringList{QStringLiteral("INSERT INTO bmqc (itembm, bumenid, balance) VALUES ('1001', '01', 5)")},
              QStringList{QStringLiteral("SELECT initialcw_initbala()")}}) {
            const QString o = runAll(clerk(), statements);
            QVERIFY2(o.contains(kNoRight), qPrintable(statements.join(QLatin1Char(';')) + QStringLiteral(": ") + o));
        }
        withdraw({QStringLiteral("*")});
        db->exec(QStringLiteral("UPDATE security s SET canaccess = 1 FROM functionm f WHERE f.function_id = s.function_id "
                                "AND s.userid = '0002' AND f.control_owner = 'FrmMain' AND f.control_name = 'N76'"));
        const QString after = QString::number(before.toDouble() + 100, 'f', 2);
        QCOMPARE(runAll(clerk(), {QStringLiteral("SELECT 'prepared' FROM initialcw_initbala()"), edit, parent}),
                 QStringLiteral("prepared;;") + after);
        QCOMPARE(runAll(clerk(), {throughOwnTrigger(edit), parent}), QStringLiteral(";") + after);
        // an amount moved onto a subject with sub-subjects is entered there: refused
        QVERIFY(runAll(clerk(), {QStringLiteral("SELECT delete_rows('cw_initbala', ARRAY['itembm'], ARRAY['1002'])"),
                                 QStringLiteral("UPDATE cw_initbala SET itembm = '1002' WHERE itembm = '1001'")})
                    .contains(QStringLiteral("非明细科目的期初数据由下级科目汇总，不能直接录入")));

        // the start: refused without its right (an answer, as any other reason), done with it
        const QString start = QStringLiteral("SELECT issuccess || '|' || returnstring FROM cw_data_start('202612', '2026-12-01')");
        withdraw({QStringLiteral("FrmMain.N79")});
        QCOMPARE(runAll(clerk(), {start}), QStringLiteral("0|") + kNoRight);
        QCOMPARE(db->scalar(QStringLiteral("SELECT cw_status FROM accinfo")).toInt(), 0);
        withdraw({});
        QCOMPARE(runAll(clerk(), {start, QStringLiteral("SELECT cw_status FROM accinfo")}), QStringLiteral("1|;1"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT issuccess FROM cw_data_start('202612', '2026-12-01')")).toInt(), 1);
    }

    // A subject with figures (voucher lines, openings, balances; its own or below it) keeps its
    // class, direction, level and parent for every operator, the administrator too; one without
    // them may change, and its sub-subjects take its class.
    void aUsedSubjectKeepsWhatItsFiguresMean_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QString>("expected");   // the refusal, or what is read back
        const QString used = QStringLiteral("科目“%1”已有凭证、期初数据或余额，不能修改其%2");
        const auto row = [](const char* name, QStringList sql, const char* readBack, const QString& expected) {
            QTest::newRow(name) << sql << QString::fromUtf8(readBack) << expected;
        };
        row("fixed assets made profit and loss", {QStringLiteral("UPDATE iteminfo SET zl = 5 WHERE itembm = '1601'")}, "",
            used.arg(QStringLiteral("1601 固定资产"), QStringLiteral("类别")));
        row("payables turned to the debit side", {QStringLiteral("UPDATE iteminfo SET jhd = 1 WHERE itembm = '2202'")}, "",
            used.arg(QStringLiteral("2202 应付账款"), QStringLiteral("余额方向")));
        row("a level written", {QStringLiteral("UPDATE iteminfo SET kmjc = 2 WHERE itembm = '1601'")}, "",
            used.arg(QStringLiteral("1601 固定资产"), QStringLiteral("级次")));
        row("a parent written", {QStringLiteral("UPDATE iteminfo SET prevno = '1001' WHERE itembm = '100201'")}, "",
            used.arg(QStringLiteral("100201 工商银行"), QStringLiteral("上级科目")));
        row("a summary subject used below", {QStringLiteral("UPDATE iteminfo SET jhd = -1 WHERE itembm = '6602'")}, "",
            used.arg(QStringLiteral("6602 管理费用"), QStringLiteral("余额方向")));
        row("an expense with booked-to-be lines", {QStringLiteral("UPDATE iteminfo SET zl = 1 WHERE itembm = '6602'")}, "",
            used.arg(QStringLiteral("6602 管理费用"), QStringLiteral("类别")));
        row("an unused subject's class, handed down",
            {QStringLiteral("INSERT INTO iteminfo (itembm, itemmc, zl, jhd) VALUES ('112301', '预付甲', 1, 1)"),
             QStringLiteral("UPDATE iteminfo SET zl = 2, jhd = -1 WHERE itembm = '1123'")},
            "SELECT string_agg(itembm || ':' || zl || ':' || jhd, ',' ORDER BY itembm) FROM iteminfo WHERE itembm LIKE '1123%'",
            QStringLiteral("1123:2:-1,112301:2:1"));
        row("an unused subject's direction", {QStringLiteral("UPDATE iteminfo SET jhd = -1 WHERE itembm = '101201'")},
            "SELECT jhd FROM iteminfo WHERE itembm = '101201'", QStringLiteral("-1"));
        // (the detail entered before the start: the start undone in the same transaction)
        row("a subject with department detail deleted",
            {QStringLiteral("SELECT issuccess FROM cw_data_start_del()"), QStringLiteral("INSERT INTO bmqc (itembm, bumenid) VALUES ('100202', '01')"),
             QStringLiteral("SELECT delete_rows('iteminfo', ARRAY['itembm'], ARRAY['100202'])")},
            "", QStringLiteral("部门核算中已使用不能删除。"));
        row("an unused subject moved to another parent", {QStringLiteral("UPDATE iteminfo SET itembm = '112302' WHERE itembm = '101201'")},
            "SELECT kmjc || ':' || prevno || ':' || zl FROM iteminfo WHERE itembm = '112302'", QStringLiteral("2:1123:1"));
        row("an unused subject moved to another level", {QStringLiteral("UPDATE iteminfo SET itembm = '10020201' WHERE itembm = '101201'")},
            "SELECT kmjc || ':' || prevno FROM iteminfo WHERE itembm = '10020201'", QStringLiteral("3:100202"));
    }
    void aUsedSubjectKeepsWhatItsFiguresMean()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, readBack);
        QFETCH(QString, expected);
        const QString chart = db->scalar(QStringLiteral("SELECT md5(string_agg(to_jsonb(i)::text, ',' ORDER BY itembm)) FROM iteminfo i")).toString();
        withdraw({});
        for (const QSqlDatabase& conn : {admin(), clerk()}) {
            const QString o = runAll(conn, readBack.isEmpty() ? statements : statements + QStringList{readBack});
            if (readBack.isEmpty())
                QVERIFY2(o.startsWith(QLatin1String("ERROR")) && o.contains(expected), qPrintable(o));
            else
                QCOMPARE(o.section(QLatin1Char(';'), -1), expected);
        }
        QCOMPARE(db->scalar(QStringLiteral("SELECT md5(string_agg(to_jsonb(i)::text, ',' ORDER BY itembm)) FROM iteminfo i")).toString(), chart);
    }

    // A voucher line names a detail subject that exists; each other case says which it is.
    void aVoucherLineOnASubjectThatIsNotThere_data()
    {
        QTest::addColumn<QString>("itembm");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no such subject") << QStringLiteral("9999") << QStringLiteral("科目“9999”不存在");
        QTest::newRow("a summary subject") << QStringLiteral("1002") << QStringLiteral("必须是明细科目");
        QTest::newRow("no subject") << QString() << QStringLiteral("凭证分录必须有科目");
        QTest::newRow("a detail subject") << QStringLiteral("100201") << QString();
    }
    void aVoucherLineOnASubjectThatIsNotThere()
    {
        QFETCH(QString, itembm);
        QFETCH(QString, refusal);
        const QString o = runAll(admin(), {QStringLiteral("INSERT INTO cw_pingzhengd (itemno, billid, brief, itembm, debit, credit) "
                                                          "VALUES ('PZ000002X', 'PZ000002', '测试', '%1', 0, 0)")
                                               .arg(itembm)});
        if (refusal.isEmpty())
            QVERIFY2(!o.startsWith(QLatin1String("ERROR")), qPrintable(o));
        else
            QVERIFY2(o.startsWith(QLatin1String("ERROR")) && o.contains(refusal), qPrintable(o));
    }
};

QTEST_MAIN(TestBooksRules)
#include "tst_booksrules.moc"
