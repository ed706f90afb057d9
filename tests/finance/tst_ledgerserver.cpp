// What the server keeps true of the ledger: balances follow booking and un-booking exactly and
// the trial balance balances; carry-forward empties profit and loss into the profit subject;
// closing and reopening move the period and refuse what a closed period must not take, also
// against a workstation saving at the same moment; statements computed from the seeded
// templates agree with the ledger, follow an edited formula and name a broken one's cell;
// a cash-flow allocation must come to the voucher's cash amount.
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "support/TestDatabase.h"
#include "ServerTx.h"
#include "support/WaitFor.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <thread>

using namespace ServerTx;

namespace {
// A balanced voucher of the finance period: debit on the first subject, credit on the second.
QStringList voucher(const QString& id, int no, const QString& debitSubject, const QString& creditSubject, const QString& amount)
{
    // Yields three statements for one transaction: the header, then line A on the debit subject
    // and line B on the credit subject, both under the header's billid. The amount is pasted in
    // unquoted, so a figure such as 1000000000000.01 or -9000000000000000 reaches the server
    // exactly as written. The header leaves flagcheck to the table, and the vouchers made here are
    // booked only once auditAll() has run.
    return {QStringLiteral("INSERT INTO cw_pingzhengm (billid, yyyymm, billdate, credtypeid, credno, credcode) "
                           "VALUES ('%1', kv_finance_period(), (SELECT first_day FROM kv_period_days(kv_finance_period())), 1, %2, %2)").arg(id).arg(no),
            QStringLiteral("INSERT INTO cw_pingzhengd (itemno, billid, brief, itembm, debit, credit) VALUES ('%1A', '%1', '测试', '%2', %3, 0)")
                .arg(id, debitSubject, amount),
            QStringLiteral("INSERT INTO cw_pingzhengd (itemno, billid, brief, itembm, debit, credit) VALUES ('%1B', '%1', '测试', '%2', 0, %3)")
                .arg(id, creditSubject, amount)};
}
} // namespace

// The procedures refuse in two ways, and a test must look in the right place. cw_dengzhang and
// cw_lrb_jisuan fail with an error, so ok is false and the text is in error. cw_jiezhuansy,
// cw_datatonext, cw_datatonextdel and cw_xianjinllfp answer with a flag field, 0 for a refusal,
// and the reason in returnstring. The private helpers recompute the ledger from its source rows,
// so a test compares the server's stored balances with an independent sum.
class TestLedgerServer : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    // Asked of the server on each call, so the answer moves when a period is closed or reopened. A
    // test that needs the period it started in has to keep the string before closing, as
    // closeAndReopen() does.
    QString period() const { return db->scalar(QStringLiteral("SELECT kv_finance_period()")).toString(); }
    // Booking takes audited vouchers only, so tests call this before cw_dengzhang and again after
    // saving another voucher. Vouchers already audited keep their auditor, because only rows with
    // flagcheck 0 are touched.
    void auditAll() { db->exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员' WHERE flagcheck = 0")); }
    ProcResult call(const QString& proc, const QVariantList& args = {})
    {
        // Logs the server's error so that a failing QVERIFY on ok shows its reason. Where an error
        // is the expected outcome the tests use callProc directly, which leaves no warning in the
        // log.
        ProcResult r = callProc(proc, args);
        if (!r.ok)
            qWarning() << r.error;
        return r;
    }
    // Every balance row of the period differs from what the openings and the booked lines give.
    int ledgerMismatches()
    {
        // Counts the subjects whose closing balance is wrong. The LIKE prefix gives a parent the
        // lines of all its descendants, and a missing balance or opening row counts as zero.
        // Closings are signed, debit positive, so the opening is multiplied by dcflag to match.
        // For 1002 in the demo: 186500 opening + 31800 debits - 10600 credits = 207700. Vouchers
        // of every period are summed, so the result means something only while the current period
        // is the last one with booked lines.
        return db->scalar(QStringLiteral(
            "SELECT count(*) FROM iteminfo i "
            "LEFT JOIN cw_balance b ON b.itembm = i.itembm AND b.yyyymm = kv_finance_period() "
            "LEFT JOIN cw_initbala o ON o.itembm = i.itembm "
            "CROSS JOIN LATERAL (SELECT coalesce(sum(d.debit - d.credit), 0) AS m FROM cw_pingzhengd d "
            "   JOIN cw_pingzhengm h ON h.billid = d.billid WHERE h.flagpost = 1 AND d.itembm LIKE i.itembm || '%') x "
            "WHERE coalesce(b.closing, 0) <> coalesce(o.balance * o.dcflag, 0) + x.m")).toInt();
    }
    QStringList trialTotals(const QString& level = QStringLiteral("1"))
    {
        // The row with a null itembm is the totals row. The three differences are those of the
        // openings, the movements and the endings, each 0.00 when the trial balance balances. If
        // the query fails or gives no such row, the strings come back empty, and the comparison
        // with 0.00 fails instead of passing by accident.
        QSqlQuery q;
        q.exec(QStringLiteral("SELECT (bdebit - bcredit)::text, (debit - credit)::text, (edebit - ecredit)::text FROM cw_shisuanphb('200001', '299912', %1) "
                              "WHERE itembm IS NULL").arg(level));
        q.next();
        return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    }
    // Period rows of the ledger and openings where a subject with sub-subjects differs from
    // the sum of its children (the openings each turned to the parent's side).
    int parentMismatches()
    {
        // Unlike ledgerMismatches(), this covers every period in cw_balance and compares each
        // parent with its direct children through prevno. The FULL JOIN also catches a parent
        // without child rows, or children without a parent row, unless their figures are zero.
        // Ledger openings are signed and can simply be added; cw_initbala keeps them per side, so
        // kv_initbala_sums has to turn the children to the parent's dcflag first. Closings are not
        // compared here.
        return db->scalar(QStringLiteral(
            "WITH kids AS (SELECT b.yyyymm, i.prevno AS itembm, sum(b.opening) AS o, sum(b.debit) AS d, sum(b.credit) AS c, "
            "                     sum(b.ydebit) AS yd, sum(b.ycredit) AS yc "
            "                FROM cw_balance b JOIN iteminfo i ON i.itembm = b.itembm WHERE i.kmjc > 1 GROUP BY 1, 2), "
            "     parents AS (SELECT b.* FROM cw_balance b JOIN iteminfo i ON i.itembm = b.itembm WHERE i.detailflag = 0) "
            "SELECT (SELECT count(*) FROM kids k FULL JOIN parents p ON p.yyyymm = k.yyyymm AND p.itembm = k.itembm "
            "         WHERE (coalesce(p.opening, 0), coalesce(p.debit, 0), coalesce(p.credit, 0), coalesce(p.ydebit, 0), coalesce(p.ycredit, 0)) "
            "               IS DISTINCT FROM (coalesce(k.o, 0), coalesce(k.d, 0), coalesce(k.c, 0), coalesce(k.yd, 0), coalesce(k.yc, 0))) "
            "     + (SELECT count(*) FROM cw_initbala p JOIN iteminfo i ON i.itembm = p.itembm AND i.detailflag = 0 "
            "         CROSS JOIN LATERAL kv_initbala_sums(p.itembm, p.dcflag) s "
            "         WHERE (p.balance, p.debit, p.credit) IS DISTINCT FROM (s.balance, s.debit, s.credit))")).toInt();
    }
    // Reads one cell of the newest statement, the one with the highest billid, as text. The line
    // is looked up by the number printed in the statement, not by row position, and the letter is
    // the column's name.
    QString cell(const QString& table, const QString& line, const QString& letter)
    {
        // The header table has the detail table's name with the final d turned into m:
        // storecw_lrbd goes with storecw_lrbm. Lines are numbered in column b, and for letters g
        // and h also in column f, which numbers the right half of the balance sheet. The condition
        // names b and f whatever the letter, so a table passed in must have both columns.
        return db->scalar(QStringLiteral("SELECT %3 FROM %1 d JOIN (SELECT billid FROM %2 ORDER BY billid DESC LIMIT 1) h "
                                         "ON h.billid = d.billid WHERE d.b = '%4' OR (d.f = '%4' AND '%3' IN ('g', 'h'))")
                              .arg(table, table == QLatin1String("storecw_zcfzbd") ? QStringLiteral("storecw_zcfzbm")
                                                                                     : table.left(table.size() - 1) + QLatin1Char('m'),
                                   letter, line))
            .toString();
    }

private slots:
    // Qt Test calls this before every test function and before every data row, so each row starts
    // from an unchanged demo set and may book, close or damage it freely.
    void init() { db = std::make_unique<TestDatabase>(TestDatabase::Demo); }
    // Runs even when a check has failed and left the test early, so the next init() never meets a
    // database left over from the previous row.
    void cleanup() { db.reset(); }

    // Any sequence of booking and un-booking leaves the balances equal to the openings plus
    // the booked lines, and the trial balance balancing; a second run changes nothing.
    void bookingKeepsBalances_data()
    {
        // The second column is the number of vouchers left booked after the last step. The demo
        // has three, and unbooking takes back all of them. For "more vouchers between" the count
        // goes 3, then 3 with T9 saved and audited, 4 after booking, 0 after unbooking and 4
        // again.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("booked");
        QTest::newRow("book") << QStringList{"book"} << 3;
        QTest::newRow("book twice") << QStringList{"book", "book"} << 3;
        QTest::newRow("book, unbook") << QStringList{"book", "unbook"} << 0;
        QTest::newRow("unbook twice, book") << QStringList{"book", "unbook", "unbook", "book"} << 3;
        QTest::newRow("more vouchers between") << QStringList{"book", "more", "book", "unbook", "book"} << 4;
        QTest::newRow("unaudited stays out") << QStringList{"more-unaudited", "book"} << 3;
    }
    void bookingKeepsBalances()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, booked);
        // Done once before the steps, so the demo's vouchers are bookable in each row. In
        // "unaudited stays out" T9 is saved after this point, keeps flagcheck 0, and is therefore
        // missing from the expected 3.
        auditAll();
        for (const QString& s : steps) {
            if (s == QLatin1String("book"))
                QVERIFY(call(QStringLiteral("cw_dengzhang"), {QStringLiteral("张三")}).ok);
            else if (s == QLatin1String("unbook"))
                QVERIFY(call(QStringLiteral("cw_dengzhang_del")).ok);
            else {
                // Both "more" and "more-unaudited" arrive here and save the same voucher; only the
                // exact word "more" has it audited. An empty string from runTx means that the
                // statements went through.
                QCOMPARE(runTx(QSqlDatabase::database(), voucher(QStringLiteral("T9"), 9, QStringLiteral("1122"), QStringLiteral("600102"),
                                                                 QStringLiteral("1234.56"))),
                         QString());
                if (s == QLatin1String("more"))
                    auditAll();
            }
            // Checked after each step and not just at the end, since a wrong booking followed by
            // an equally wrong un-booking would cancel out and leave the final balances looking
            // right.
            QCOMPARE(ledgerMismatches(), 0);
            QCOMPARE(parentMismatches(), 0);
            const QStringList t = trialTotals();
            QCOMPARE(t, (QStringList{"0.00", "0.00", "0.00"}));
        }
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE flagpost = 1")).toInt(), booked);
        // all levels: a parent's movement is its children's
        QCOMPARE(db->scalar(QStringLiteral("SELECT debit::text FROM cw_kemuyuehzb('1002', '1002', '200001', '299912', 0)")).toString(),
                 db->scalar(QStringLiteral("SELECT debit::text FROM cw_kemuyuehzb('100201', '100201', '200001', '299912', 0)")).toString());
    }

    // The first sub-subject of a subject that carries amounts would start at zero beside its
    // parent's balance: refused, and nothing changes; a subject without any takes one, and
    // a subject with amounts neither goes nor moves to another parent.
    void subjectWithAmounts_data()
    {
        // A row with started false runs on a fresh set that has openings and nothing booked; the
        // others run on the demo with its vouchers booked.
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("refusal");
        // No parent is given: the server finds it from the code, so 112201 falls under 1122 and
        // 2221010201 under 22210102. That is why inserting a code alone is enough to meet the
        // checks on the parent.
        const QString child = QStringLiteral("INSERT INTO iteminfo (itembm, itemmc, zl, jhd) VALUES ('%1', '新科目', 1, 1)");
        QTest::newRow("opening, books not started") << false << child.arg(QStringLiteral("112201"))
                                                    << QStringLiteral("科目已有期初数据不能增加下级科目。");
        QTest::newRow("opening, books started") << true << child.arg(QStringLiteral("112201"))
                                                << QStringLiteral("科目已有期初数据不能增加下级科目。");
        QTest::newRow("booked lines") << true << child.arg(QStringLiteral("2221010201")) << QStringLiteral("科目已使用不能增加下级科目。");
        QTest::newRow("no amounts") << true << child.arg(QStringLiteral("112301")) << QString();
        QTest::newRow("beside children with amounts") << true << child.arg(QStringLiteral("100299")) << QString();
        QTest::newRow("detail subject with an opening deleted") << false << QStringLiteral("SELECT delete_rows('iteminfo', ARRAY['itembm'], ARRAY['100201'])")
                                                                << QStringLiteral("科目已有期初数据或余额不能删除。");
        // The two moves are refused for different reasons. 100201 carries an opening of 500
        // itself, so it may not change its code even though 1123 would accept a child. In the next
        // row 100202 has no amounts, and it is the new parent 1122 with its 48000 that refuses.
        QTest::newRow("moved under another parent") << false << QStringLiteral("UPDATE iteminfo SET itembm = '112399' WHERE itembm = '100201'")
                                                    << QStringLiteral("科目已有期初数据或余额，编码不能修改");
        QTest::newRow("moved under a parent with amounts") << false << QStringLiteral("UPDATE iteminfo SET itembm = '112201' WHERE itembm = '100202'")
                                                           << QStringLiteral("科目已有期初数据不能增加下级科目。");
    }
    void subjectWithAmounts()
    {
        QFETCH(bool, started);
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        // The old database is released before the new one is made, because the assignment alone
        // would construct the second while the first still existed. The openings are set with
        // UPDATE, which needs the rows that initialcw_initbala() creates.
        if (!started) {
            // the same openings, the books not started
            db.reset();
            db = std::make_unique<TestDatabase>();
            db->exec(QStringLiteral("SELECT initialcw_initbala()"));
            db->exec(QStringLiteral("UPDATE cw_initbala SET balance = 48000 WHERE itembm = '1122'"));
            db->exec(QStringLiteral("UPDATE cw_initbala SET balance = 500 WHERE itembm = '100201'"));
        } else {
            auditAll();
            QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        }
        // One string for the openings and one for the balances of all periods, each sorted by its
        // key, so that two snapshots are equal exactly when no listed figure has changed and no
        // row has come or gone.
        const QString amounts = QStringLiteral("SELECT string_agg(itembm || ':' || balance || ':' || debit || ':' || credit, ',' ORDER BY itembm) FROM cw_initbala "
                                               "UNION ALL SELECT string_agg(yyyymm || itembm || ':' || opening || ':' || debit || ':' || credit, ',' "
                                               "ORDER BY yyyymm, itembm) FROM cw_balance");
        auto now = [&] {
            QSqlQuery q(db->owner());
            q.exec(amounts);
            QStringList all;
            while (q.next())
                all << q.value(0).toString();
            return all.join(QLatin1Char('|'));
        };
        const QString before = now();
        // An empty refusal expects the statement to be accepted. The snapshots are compared for
        // refusals only, since an accepted subject may bring rows of its own; the sums of parents
        // and children must hold in both cases.
        const QString error = runTx(QSqlDatabase::database(), {statement});
        QCOMPARE(error, refusal);
        if (!refusal.isEmpty())
            QCOMPARE(now(), before);
        QCOMPARE(parentMismatches(), 0);
        // Accepting a subject is not enough: the next booking must still reach the parents. T8
        // puts 77.70 on 100201, so 1002 has to rise by the same amount, also in the row where
        // 100299 was just added beside it.
        if (started) {
            // booking on goes on adding up
            QCOMPARE(runTx(QSqlDatabase::database(), voucher(QStringLiteral("T8"), 8, QStringLiteral("100201"), QStringLiteral("600101"),
                                                             QStringLiteral("77.70"))),
                     QString());
            auditAll();
            QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
            QCOMPARE(parentMismatches(), 0);
            QCOMPARE(ledgerMismatches(), 0);
        }
    }

    // Carry-forward in both directions, booked at once or not: profit and loss come to zero
    // and the profit subject takes the net profit; a second run finds nothing to do.
    void carryForward_data()
    {
        // The last column lists the lines on 4103 as debit/credit, the larger debit first. The
        // demo has revenue of 30000 and expenses of 8600. Flag 1 nets them into one credit of
        // 30000 - 8600 = 21400; flag 2 writes a debit of 8600 and a credit of 30000, which leave
        // the same 21400 on the subject.
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("profitLines");
        QTest::newRow("positive, booked") << 1 << 1 << QStringLiteral("0.00/21400.00");
        QTest::newRow("opposite side, booked") << 2 << 1 << QStringLiteral("8600.00/0.00,0.00/30000.00");
        QTest::newRow("positive, unbooked") << 1 << 0 << QStringLiteral("0.00/21400.00");
    }
    void carryForward()
    {
        QFETCH(int, flag);
        QFETCH(int, book);
        QFETCH(QString, profitLines);
        auditAll();
        // Booking has to come first, since the carry-forward moves what the ledger holds and not
        // what the vouchers say.
        QVERIFY(call(QStringLiteral("cw_dengzhang"), {QStringLiteral("张三")}).ok);
        const ProcResult r = call(QStringLiteral("cw_jiezhuansy"), {flag, book, QStringLiteral("张三")});
        // The test relies on three answers: 2 when a carry-forward voucher was made, 1 when
        // nothing is left to carry, and 0 when the run was refused.
        QCOMPARE(r.toInt(QStringLiteral("flagreturn")), 2);
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(debit || '/' || credit, ',' ORDER BY debit DESC) FROM cw_pingzhengd d "
                                           "JOIN cw_pingzhengm m ON m.billid = d.billid WHERE m.jzsyflag = 1 AND d.itembm = '4103'"))
                     .toString(),
                 profitLines);
        QCOMPARE(db->scalar(QStringLiteral("SELECT flagpost FROM cw_pingzhengm WHERE jzsyflag = 1")).toInt(), book);
        // The generated voucher is booked here without a call to auditAll(), so it has to come
        // from the server already audited. Once it is booked, the checks below are the same for
        // all rows.
        if (!book) {
            // an unbooked carry-forward voucher stops a second one
            QCOMPARE(call(QStringLiteral("cw_jiezhuansy"), {flag, 1}).toInt(QStringLiteral("flagreturn")), 0);
            QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        }
        // Subjects of kind zl 5 are the profit and loss ones. Their closings must be zero one by
        // one; a check of their total would let a surplus on one hide a shortage on another.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cw_balance b JOIN iteminfo i ON i.itembm = b.itembm "
                                           "WHERE b.yyyymm = kv_finance_period() AND i.zl = 5 AND b.closing <> 0")).toInt(), 0);
        // Closings are debit positive, so the profit on the credit side is stored as -21400 and is
        // negated for the comparison. Flags 1 and 2 must both arrive at this figure.
        QCOMPARE(db->scalar(QStringLiteral("SELECT (-closing)::text FROM cw_balance WHERE itembm = '4103' AND yyyymm = kv_finance_period()")).toString(),
                 QStringLiteral("21400.00"));
        QCOMPARE(call(QStringLiteral("cw_jiezhuansy"), {flag, 1}).toInt(QStringLiteral("flagreturn")), 1);
        QCOMPARE(ledgerMismatches(), 0);
    }

    // Amounts the ledger could not add up are refused where they are saved, naming the subject:
    // a voucher line past 1,000,000,000,000 on its side, an opening past it, and a parent's sum
    // of openings past it. The limit itself saves.
    void amountsPastTheLimitAreRefusedAtSave_data()
    {
        // The first column chooses the database: openings are changed on a set whose books have
        // not started, vouchers are saved in the demo.
        QTest::addColumn<bool>("openings");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("voucher line at the limit") << false
            << voucher(QStringLiteral("T9"), 9, QStringLiteral("1122"), QStringLiteral("600101"), QStringLiteral("1000000000000")) << QString();
        QTest::newRow("voucher line past it") << false
            << voucher(QStringLiteral("T9"), 9, QStringLiteral("1122"), QStringLiteral("600101"), QStringLiteral("1000000000000.01"))
            << QStringLiteral("科目“1122 应收账款”的借方金额1000000000000.01超过了上限1,000,000,000,000，不能保存");
        // The limit applies to the absolute value, so a large negative amount is refused as well.
        // Both lines of the voucher are past it; the message names 1122 because the debit line is
        // inserted first.
        QTest::newRow("negative voucher line past it") << false
            << voucher(QStringLiteral("T9"), 9, QStringLiteral("1122"), QStringLiteral("600101"), QStringLiteral("-9000000000000000"))
            << QStringLiteral("科目“1122 应收账款”的借方金额-9000000000000000超过了上限1,000,000,000,000，不能保存");
        QTest::newRow("opening past it") << true
            << QStringList{QStringLiteral("UPDATE cw_initbala SET debit = 1000000000000.01 WHERE itembm = '1122'")}
            << QStringLiteral("科目“1122 应收账款”的本年累计借方1000000000000.01超过了上限1,000,000,000,000，不能保存");
        // Each opening is allowed by itself, but 1002 receives 600,000,000,000 twice, that is
        // 1,200,000,000,000, and is the subject named. In the last row the halves add up to
        // exactly 1,000,000,000,000, which is still accepted.
        QTest::newRow("openings whose parent's sum passes it") << true
            << QStringList{QStringLiteral("UPDATE cw_initbala SET balance = 600000000000 WHERE itembm IN ('100201', '100202')")}
            << QStringLiteral("科目“1002 银行存款”的期初余额（下级科目合计）1200000000000超过了上限1,000,000,000,000，不能保存");
        QTest::newRow("openings at the limit") << true
            << QStringList{QStringLiteral("UPDATE cw_initbala SET balance = 500000000000 WHERE itembm IN ('100201', '100202')")} << QString();
    }
    void amountsPastTheLimitAreRefusedAtSave()
    {
        QFETCH(bool, openings);
        QFETCH(QStringList, statements);
        QFETCH(QString, refusal);
        if (openings) {
            // the openings of a set whose books have not started
            db.reset();
            db = std::make_unique<TestDatabase>();
            db->exec(QStringLiteral("SELECT initialcw_initbala()"));
        }
        // The statements run as one transaction, so a refused line must take the header with it:
        // the count of T9 is 0 after a refusal and 1 otherwise. Half a voucher would show up here
        // as a header without its lines.
        QCOMPARE(runTx(QSqlDatabase::database(), statements), refusal);
        if (openings)
            QCOMPARE(parentMismatches(), 0);
        else
            QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE billid = 'T9'")).toInt(), refusal.isEmpty() ? 1 : 0);
    }

    // A figure the ledger's columns cannot hold (a balance grown over the years, openings or
    // lines saved before the limits) ends the booking and the carry-forward with the subject
    // and, where it is a saved one, the voucher named in Chinese, and nothing changes; a line
    // saved before the limit is held to it when booked.
    void aFigureTheLedgerCannotHoldNamesItsSubject_data()
    {
        // The column limit is 10,000,000,000,000,000 in absolute value, and T9 always brings
        // 1,000,000,000,000. In the first row 9,999,999,999,900,000 + 1,000,000,000,000 goes past
        // it in the period's debits. In the second only the parent 6001 is pushed to the edge, so
        // its children still fit and the parent is the one that must be named.
        QTest::addColumn<QString>("grown");   // the balances as the owner finds them
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("message");
        const QString past = QStringLiteral("超出了帐簿能记录的范围（绝对值须小于10,000,000,000,000,000），");
        QTest::newRow("booking, a period's debits")
            << QStringLiteral("UPDATE cw_balance SET debit = 9999999999900000 WHERE itembm = '1122' AND yyyymm = kv_finance_period()")
            << QStringLiteral("book")
            << QStringLiteral("凭证登帐没有完成：凭证记字第9号使科目“1122 应收账款”的本期借方合计") + past + QStringLiteral("请检查并改正该凭证");
        QTest::newRow("booking, a parent's balance")
            << QStringLiteral("UPDATE cw_balance SET opening = -9999999999000000 WHERE itembm = '6001' AND yyyymm = kv_finance_period()")
            << QStringLiteral("book")
            << QStringLiteral("凭证登帐没有完成：凭证记字第9号使科目“6001 主营业务收入”的期末余额") + past + QStringLiteral("请检查并改正该凭证");
        QTest::newRow("booking, a line saved before the limit")
            << QStringLiteral("UPDATE cw_pingzhengd SET debit = greatest(debit, 0) * 2, credit = greatest(credit, 0) * 2 WHERE billid = 'T9'")
            << QStringLiteral("book")
            << QStringLiteral("凭证登帐没有完成：凭证记字第9号的科目“1122 应收账款”的借方金额2000000000000超过了上限1,000,000,000,000，"
                              "请改正该凭证后再登帐");
        // The carry-forward adds up detail subjects: 600101 and 600102 bring 6,000,000,000,000,000
        // each, T9 another 1,000,000,000,000 and the demo 21400, giving 12001000000021400. The
        // parent 6001 is not counted again. With flag 2, in the next row, the revenues stand alone
        // without the 8600 of expenses, so the figure ends in 30000.
        QTest::newRow("carry-forward, the profit subject's line")
            << QStringLiteral("UPDATE cw_balance SET opening = opening - 6000000000000000 WHERE itembm IN ('600101', '600102', '6001') "
                              "AND yyyymm = kv_finance_period()")
            << QStringLiteral("carry 1")
            << QStringLiteral("结转损益没有完成：本年利润科目“4103 本年利润”的结转金额12001000000021400超出了凭证金额能记录的范围"
                              "（绝对值须小于10,000,000,000,000,000），请检查损益类科目本期的凭证");
        QTest::newRow("carry-forward on the subject's side, the revenues' line")
            << QStringLiteral("UPDATE cw_balance SET opening = opening - 6000000000000000 WHERE itembm IN ('600101', '600102', '6001') "
                              "AND yyyymm = kv_finance_period()")
            << QStringLiteral("carry 2")
            << QStringLiteral("结转损益没有完成：本年利润科目“4103 本年利润”的结转金额12001000000030000超出了凭证金额能记录的范围"
                              "（绝对值须小于10,000,000,000,000,000），请检查损益类科目本期的凭证");
        // Here the line on 4103, 1,000,000,021,400, fits its column; it is the closing that fails,
        // since 9,999,999,000,000,000 on the credit side plus that line passes
        // 10,000,000,000,000,000. The failure comes only when the generated voucher is booked, and
        // the voucher must vanish again with it.
        QTest::newRow("carry-forward booked, the profit subject's balance")
            << QStringLiteral("UPDATE cw_balance SET opening = -9999999000000000 WHERE itembm = '4103' AND yyyymm = kv_finance_period()")
            << QStringLiteral("carry 1")
            << QStringLiteral("结转损益没有完成：科目“4103 本年利润”的期末余额") + past + QStringLiteral("请检查该科目本期的凭证");
    }
    void aFigureTheLedgerCannotHoldNamesItsSubject()
    {
        QFETCH(QString, grown);
        QFETCH(QString, run);
        QFETCH(QString, message);
        // the demo's vouchers booked, and one more of the largest amount a line may carry
        auditAll();
        QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        QCOMPARE(runTx(QSqlDatabase::database(), voucher(QStringLiteral("T9"), 9, QStringLiteral("1122"), QStringLiteral("600102"),
                                                         QStringLiteral("1000000000000"))),
                 QString());
        auditAll();
        // For the carry-forward rows T9 has to be in the ledger already, as its amount is part of
        // the expected figures. For the booking rows it stays audited but unbooked, so that the
        // run under test is the one that meets it.
        if (run.startsWith(QLatin1String("carry")))
            QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        // An UPDATE of a missing row changes nothing and raises no error, so the rows are created
        // first for subjects without movement yet, and existing ones are left alone. Without this
        // the planted figure could be lost and the run would succeed.
        db->exec(QStringLiteral("INSERT INTO cw_balance (yyyymm, itembm) SELECT kv_finance_period(), itembm FROM iteminfo "
                                "WHERE itembm IN ('4103', '6001', '600101', '600102', '1122') ON CONFLICT DO NOTHING"));
        db->execAsPosting(grown);
        // Holds the balances, the booked flag of each voucher and the number of voucher lines, and
        // is taken after the figures are planted. A run that booked some vouchers, or left a
        // carry-forward voucher behind, before failing would change one of the three.
        const QString state = QStringLiteral(
            "SELECT (SELECT string_agg(itembm || ':' || opening || ':' || debit || ':' || credit || ':' || ydebit || ':' || ycredit, ',' "
            "ORDER BY itembm) FROM cw_balance) || '|' || (SELECT string_agg(billid || ':' || flagpost, ',' ORDER BY billid) FROM cw_pingzhengm) "
            "|| '|' || (SELECT count(*) FROM cw_pingzhengd)");
        const QString before = db->scalar(state).toString();
        QString answer;
        if (run == QLatin1String("book")) {
            const ProcResult r = callProc(QStringLiteral("cw_dengzhang"), {QStringLiteral("张三")});
            QVERIFY(!r.ok);
            answer = serverText(r.error);
        } else {
            // The last character of the run is the flag, so "carry 2" carries forward with flag 2.
            // The refusal comes back as an answer and not as an error, hence the check on
            // flagreturn.
            const ProcResult r = call(QStringLiteral("cw_jiezhuansy"), {run.right(1).toInt(), 1, QStringLiteral("张三")});
            QCOMPARE(r.toInt(QStringLiteral("flagreturn")), 0);
            answer = r.text(QStringLiteral("returnstring"));
        }
        QCOMPARE(answer, message);
        QCOMPARE(db->scalar(state).toString(), before);
    }

    // Closing opens the next period with the closing balances; what a closed period must not
    // take is refused; reopening goes back and may take the carry-forward voucher away.
    void closeAndReopen()
    {
        // Kept now because period() will answer with the next one after closing; the later steps
        // need both to address the closed period and to see that reopening returns to it.
        const QString p = period();
        // refused while a voucher is unbooked
        QCOMPARE(call(QStringLiteral("cw_datatonext")).toInt(QStringLiteral("issuccess")), 0);
        auditAll();
        QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        QCOMPARE(call(QStringLiteral("cw_jiezhuansy"), {1, 1}).toInt(QStringLiteral("flagreturn")), 2);
        QCOMPARE(call(QStringLiteral("cw_datatonext")).toInt(QStringLiteral("issuccess")), 1);
        const QString next = period();
        // Periods are six-digit yyyymm strings, for which text order is also time order.
        QVERIFY(next > p);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cw_balance a JOIN cw_balance b ON b.itembm = a.itembm "
                                           "WHERE a.yyyymm = '%1' AND b.yyyymm = '%2' AND a.closing <> b.opening").arg(p, next)).toInt(), 0);
        // the closed period takes nothing any more
        const ProcResult booking = callProc(QStringLiteral("cw_dengzhang"), {QStringLiteral("张三"), p});
        QVERIFY(!booking.ok);
        QVERIFY2(booking.error.contains(QStringLiteral("已经结账")), qPrintable(booking.error));
        // The period column is what closes the door: the date given is today's, yet the voucher is
        // refused because its yyyymm is the closed period.
        QString saved = runTx(QSqlDatabase::database(),
                              {QStringLiteral("INSERT INTO cw_pingzhengm (billid, yyyymm, billdate, credtypeid, credno, credcode) "
                                              "VALUES ('OLD', '%1', current_date, 1, 90, 90)").arg(p)});
        QVERIFY2(saved.contains(QStringLiteral("已经结账")), qPrintable(saved));
        QVERIFY(!runTx(QSqlDatabase::database(), {QStringLiteral("SELECT delete_rows('cw_pingzhengm', ARRAY['billid'], ARRAY['PZ000002'])")}).isEmpty());
        // reopening: not past the start, not while the period has booked vouchers
        QCOMPARE(runTx(QSqlDatabase::database(), voucher(QStringLiteral("N1"), 1, QStringLiteral("1001"), QStringLiteral("100201"),
                                                         QStringLiteral("10"))),
                 QString());
        auditAll();
        QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        const ProcResult refused = call(QStringLiteral("cw_datatonextdel"), {1});
        QCOMPARE(refused.toInt(QStringLiteral("issuccess")), 0);
        QCOMPARE(refused.text(QStringLiteral("returnstring")), QStringLiteral("本会计期间有登帐的凭证，不能进行反结账！"));
        // Un-booking N1 lifts the refusal: it is the booked state of a voucher in the new period
        // that stops the reopening, not its presence. The argument 1 then has the carry-forward
        // voucher removed too, which the count on jzsyflag confirms.
        QVERIFY(call(QStringLiteral("cw_dengzhang_del")).ok);
        QCOMPARE(call(QStringLiteral("cw_datatonextdel"), {1}).toInt(QStringLiteral("issuccess")), 1);
        QCOMPARE(period(), p);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE jzsyflag = 1")).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM cw_balance WHERE yyyymm = '%1'").arg(next)).toInt(), 0);
        // The carry-forward voucher had been booked, so removing it must also take its amounts out
        // of the balances; a row left behind in the ledger would show as a mismatch.
        QCOMPARE(ledgerMismatches(), 0);
        QCOMPARE(call(QStringLiteral("cw_datatonextdel"), {1}).text(QStringLiteral("returnstring")),
                 QStringLiteral("当前期间是财务帐套的启用期间，不能反结账！"));
    }

    // A workstation saving a voucher while another closes the period: the closing waits for
    // the save and then finds the new voucher unbooked, so the voucher never lands in a closed
    // period.
    void closingWaitsForSave()
    {
        auditAll();
        QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        // A connection of its own, with the transaction left open after the inserts. Until the
        // COMMIT below, other sessions cannot see R1, and the closing can learn of it only by
        // waiting.
        QSqlDatabase saver = db->open(QStringLiteral("ws1"));
        QSqlQuery(saver).exec(QStringLiteral("BEGIN"));
        for (const QString& s : voucher(QStringLiteral("R1"), 20, QStringLiteral("1001"), QStringLiteral("100201"), QStringLiteral("5")))
            QVERIFY(QSqlQuery(saver).exec(s));
        // Starts at -1 so that a thread whose connection did not open cannot be mistaken for a
        // refused closing, which is 0.
        int closed = -1;
        std::atomic<bool> done{false};
        // Qt allows a connection to be used only in the thread that made it, so ws2 is created,
        // used and removed here. The inner braces destroy the handle c before removeDatabase,
        // which requires that no copy is still in use. done is set last and tells the main thread
        // that there is nothing more to wait for.
        std::thread other([&] {
            {
                QSqlDatabase c = TestDatabase::addConnection(QStringLiteral("ws2"), db->name());
                if (c.open()) {
                    TestDatabase::signInOn(c);
                    closed = callProc(QStringLiteral("cw_datatonext"), {}, c).toInt(QStringLiteral("issuccess"));
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("ws2"));
            done = true;
        });
        // Holds back the COMMIT until the closing is seen waiting for a lock. Committing earlier
        // could let the save finish before the closing began, and the test would pass without the
        // two ever having met. The flag ends the wait if the closing returns without blocking.
        kvtest::waitForLockWaiter(*db, done);
        QVERIFY(QSqlQuery(saver).exec(QStringLiteral("COMMIT")));
        // Joined before closed is read, since it is a plain int written by the other thread.
        other.join();
        QCOMPARE(closed, 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT yyyymm FROM cw_pingzhengm WHERE billid = 'R1'")).toString(), period());
    }

    // The subsidiary ledger: the opening, each booked line with its running balance on the
    // subject's side, and the period's and the year's totals.
    void subsidiaryLedger()
    {
        auditAll();
        QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        QSqlQuery q;
        QVERIFY(q.exec(QStringLiteral("SELECT zhaiyao, debit::text, credit::text, eamount::text FROM cw_inoutmxb('1002', '200001', '299912') ORDER BY id")));
        QStringList rows;
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(QLatin1Char('/'));
        // Each line continues the balance: 186500 - 2000 = 184500, + 31800 = 216300, - 8600 =
        // 207700. The period's credits are 2000 + 8600 = 10600. The year's totals are 350000 and
        // 320000 higher than the period's, amounts from before these lines. The opening row has
        // null debit and credit, which read as empty strings between the slashes.
        QCOMPARE(rows, (QStringList{"期初余额///186500.00", "提取现金/0.00/2000.00/184500.00", "收到冷藏费/31800.00/0.00/216300.00",
                                    "支付电费/0.00/8600.00/207700.00", "本期合计/31800.00/10600.00/207700.00",
                                    "本年累计/381800.00/330600.00/207700.00"}));
        // the journal names the counter subject of each line
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(itembm, ',' ORDER BY id) FROM cw_rjzinoutmxb('1002', '200001', '299912') "
                                           "WHERE billid IS NOT NULL")).toString(),
                 QStringLiteral("1001,600101,660201"));
    }

    // Statements from the seeded templates after carry-forward: the balance sheet balances and
    // the net profit is the profit subject's movement.
    void statementsAgreeWithLedger()
    {
        auditAll();
        QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        // Needed before the statements are made: without it 4103 would have no movement to compare
        // the net profit with.
        QCOMPARE(call(QStringLiteral("cw_jiezhuansy"), {1, 1}).toInt(QStringLiteral("flagreturn")), 2);
        const QString p = period();
        QVERIFY(call(QStringLiteral("cw_zcfzbmb_craet_cw_zcfzb"), {db->scalar(QStringLiteral("SELECT billid FROM storecw_zcfzbmbm")), p}).ok);
        QVERIFY(call(QStringLiteral("cw_lrbmb_craet_cw_lrb"), {db->scalar(QStringLiteral("SELECT billid FROM storecw_lrbmbm")), p}).ok);
        // the session's operator made them
        QCOMPARE(db->scalar(QStringLiteral("SELECT string_agg(DISTINCT makeman, ',') FROM (SELECT makeman FROM storecw_zcfzbm "
                                           "UNION ALL SELECT makeman FROM storecw_lrbm) m")).toString(),
                 QStringLiteral("系统管理员"));
        QCOMPARE(cell(QStringLiteral("storecw_zcfzbd"), QStringLiteral("26"), QStringLiteral("d")), QStringLiteral("722200.00"));
        QCOMPARE(cell(QStringLiteral("storecw_zcfzbd"), QStringLiteral("57"), QStringLiteral("h")), QStringLiteral("722200.00"));
        QCOMPARE(cell(QStringLiteral("storecw_zcfzbd"), QStringLiteral("26"), QStringLiteral("c")),
                 cell(QStringLiteral("storecw_zcfzbd"), QStringLiteral("57"), QStringLiteral("g")));
        QCOMPARE(cell(QStringLiteral("storecw_lrbd"), QStringLiteral("15"), QStringLiteral("c")),
                 db->scalar(QStringLiteral("SELECT (credit - debit)::text FROM cw_balance WHERE itembm = '4103' AND yyyymm = kv_finance_period()")).toString());
    }

    // A changed formula changes the statement on recalculation; a broken one is refused with
    // the cell it stands in, and the statement stays as it was.
    void templateFormulas_data()
    {
        // A result that begins with 第 is an expected error message, anything else the new value of
        // the cell.
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("result");
        QTest::newRow("closing of a subject") << QStringLiteral("=QM(1001)") << QStringLiteral("7000.00");
        QTest::newRow("arithmetic and a line") << QStringLiteral("=(QM(1001) + C2) * 2 / 4") << QStringLiteral("3500.00");
        QTest::newRow("debit movement") << QStringLiteral("=JF(1002)") << QStringLiteral("31800.00");
        QTest::newRow("credit side range") << QStringLiteral("=QM(2202:2221)") << QStringLiteral("36800.00");
        QTest::newRow("unknown subject") << QStringLiteral("=QM(9999)") << QStringLiteral("第2行C列的公式“=QM(9999)”有误：科目9999不存在");
        QTest::newRow("unknown function") << QStringLiteral("=XX(1001)") << QStringLiteral("第2行C列的公式“=XX(1001)”有误：不认识的函数XX");
        QTest::newRow("unbalanced") << QStringLiteral("=(QM(1001)") << QStringLiteral("第2行C列的公式“=(QM(1001)”有误：公式不完整或括号不配对");
        QTest::newRow("division by zero") << QStringLiteral("=QM(1001)/0") << QStringLiteral("第2行C列的公式“=QM(1001)/0”有误：除数为零");
        QTest::newRow("cycle") << QStringLiteral("=C1") << QStringLiteral("第2行C列的公式循环引用了自己");
        QTest::newRow("foreign text") << QStringLiteral("=QM(1001);drop") << QStringLiteral("第2行C列的公式“=QM(1001);drop”有误：不认识的内容“;drop”");
    }
    void templateFormulas()
    {
        QFETCH(QString, formula);
        QFETCH(QString, result);
        auditAll();
        QVERIFY(call(QStringLiteral("cw_dengzhang")).ok);
        const QVariant tmpl = db->scalar(QStringLiteral("SELECT billid FROM storecw_lrbmbm"));
        // The statement is made from the unchanged template first, so the cell holds 30000.00
        // before the formula is edited. That is the value a broken formula must leave in place.
        QVERIFY(call(QStringLiteral("cw_lrbmb_craet_cw_lrb"), {tmpl, period()}).ok);
        const QString stmt = db->scalar(QStringLiteral("SELECT billid FROM storecw_lrbm")).toString();
        // the first amount line (line number 1) of the template, disabled to be edited
        db->exec(QStringLiteral("UPDATE storecw_lrbmbm SET flagpost = 0"));
        db->exec(QStringLiteral("UPDATE storecw_lrbmbd SET c = ? WHERE b = '1'"), {formula});
        // Recalculates the existing statement, which has to read the template as it is now.
        // callProc is used directly because many rows expect the error.
        const ProcResult r = callProc(QStringLiteral("cw_lrb_jisuan"), {stmt});
        const QString now = db->scalar(QStringLiteral("SELECT c FROM storecw_lrbd WHERE billid = ? AND b = '1'"), {stmt}).toString();
        if (result.startsWith(QStringLiteral("第"))) {
            QVERIFY(!r.ok);
            QCOMPARE(serverText(r.error), result);
            QCOMPARE(now, QStringLiteral("30000.00"));
        } else {
            QVERIFY2(r.ok, qPrintable(r.error));
            QCOMPARE(now, result);
        }
    }

    // An allocation must come to the voucher's cash difference; each workstation's scratch
    // rows are its own.
    void cashFlowAllocation()
    {
        // The scratch rows in cw_cashitemtmp are told apart by pg_backend_pid(), so preparing,
        // editing and posting must all run on the same connection; that is why ws1 is passed to
        // each call instead of using the default one.
        QSqlDatabase ws1 = db->open(QStringLiteral("ws1"));
        QSqlDatabase ws2 = db->open(QStringLiteral("ws2"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT cashmustflag FROM cw_pingzhengm WHERE billid = 'PZ000003'")).toInt(), 1);
        QVERIFY(callProc(QStringLiteral("cw_cashflow_prepare"), {QStringLiteral("PZ000003")}, ws1).ok);
        QVERIFY(callProc(QStringLiteral("cw_cashflow_prepare"), {QStringLiteral("PZ000002")}, ws2).ok);
        // PZ000003 pays 8600 out of cash, a difference of -8600.00. Allocating 8000 falls short,
        // so the posting answers 0 and names the expected amount; with 8600 it is accepted, stored
        // in cw_cashitem, and the voucher's cashflag becomes 1.
        QVERIFY(QSqlQuery(ws1).exec(QStringLiteral("UPDATE cw_cashitemtmp SET credit = 8000 WHERE pid = pg_backend_pid() AND cw_cashid = '0107'")));
        ProcResult r = callProc(QStringLiteral("cw_xianjinllfp"), {QStringLiteral("PZ000003")}, ws1);
        QCOMPARE(r.toInt(QStringLiteral("flagreturn")), 0);
        QVERIFY(r.text(QStringLiteral("returnstring")).contains(QStringLiteral("-8600.00")));
        QVERIFY(QSqlQuery(ws1).exec(QStringLiteral("UPDATE cw_cashitemtmp SET credit = 8600 WHERE pid = pg_backend_pid() AND cw_cashid = '0107'")));
        QCOMPARE(callProc(QStringLiteral("cw_xianjinllfp"), {QStringLiteral("PZ000003")}, ws1).toInt(QStringLiteral("flagreturn")), 1);
        QCOMPARE(db->scalar(QStringLiteral("SELECT cw_cashid || ':' || credit FROM cw_cashitem WHERE billid = 'PZ000003'")).toString(),
                 QStringLiteral("0107:8600.00"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT cashflag FROM cw_pingzhengm WHERE billid = 'PZ000003'")).toInt(), 1);
        // the other workstation's rows are untouched and its own voucher's
        QSqlQuery q(ws2);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), count(DISTINCT billid), sum(credit)::text FROM cw_cashitemtmp WHERE pid = pg_backend_pid()")));
        QVERIFY(q.next());
        // One distinct billid shows that ws2 sees only the voucher it prepared, and a credit sum
        // of 0.00 that neither the edits nor the posting on ws1 reached its rows.
        QCOMPARE(q.value(1).toInt(), 1);
        QCOMPARE(q.value(2).toString(), QStringLiteral("0.00"));
    }
};

// No widgets are used here, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestLedgerServer)
#include "tst_ledgerserver.moc"
