// What the server makes users wait for, on an account set with two years of history (1,000
// goods, 200 clients, 1,000,000 stock flow rows over 24 months) beside an empty one: posting a
// bill of 10 lines, the fee run over 100,000 stored batches, the cost recalculation and the
// month-end closing of one month.
#include "data/ServerProc.h"
#include "support/BenchDb.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlQuery>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Calls a posting or unposting procedure and ends the whole benchmark with exit code 2 unless the
// call worked and returned the expected code, so a refused bill can never be timed as a quick one.
void mustPost(const char* proc, const QString& billid, const QString& table, int expected)
{
    const ProcResult r = callProc(QString::fromLatin1(proc), {billid, table});
    // The result column depends on the procedure's name: one ending in DEL is read from
    // flagreturn, another from flagreturn00. A new procedure passed here has to follow that
    // naming.
    const int code = r.toInt(QString::fromLatin1(proc).endsWith(QStringLiteral("DEL")) ? QStringLiteral("flagreturn")
                                                                                      : QStringLiteral("flagreturn00"));
    if (!r.ok || code != expected) {
        std::fprintf(stderr, "%s %s: %s %s\n", proc, qPrintable(billid), qPrintable(r.error),
                     qPrintable(r.text(QStringLiteral("returnstring00"))));
        std::exit(2);
    }
}

// Stores, shelves and slots, tariffs, clients and goods; goods g belongs to client g % 200
// (every fifth goods to the company itself) and lies in store g % 5.
void masterData()
{
    bench::exec(QStringLiteral("UPDATE accinfo SET status = 1"));
    bench::exec(QStringLiteral("INSERT INTO store (storeid, code, storename) SELECT lpad(s::text, 2, '0'), lpad(s::text, 2, '0'), '冷库' || s "
                               "FROM generate_series(0, 4) s"));
    // 200 slots in 10 rows of 20: h = 45 becomes H045, labelled row 3 (45 / 20 + 1), column 6 (45
    // % 20 + 1).
    bench::exec(QStringLiteral("INSERT INTO huojia (huojiaid, code) SELECT 'H' || lpad(h::text, 3, '0'), "
                               "(h / 20 + 1) || '行-' || (h % 20 + 1) || '列' FROM generate_series(0, 199) h"));
    // Has to follow the inserts of both stores and slots. The stock rows and bill lines below name
    // a place by the two ids joined, such as 01H007.
    bench::exec(QStringLiteral("SELECT kv_pair_slots(NULL, NULL)"));
    // Seven tariffs T1 to T7 at 0.05 * m, even ones charged by piece and odd ones by weight.
    // history() writes the price into its flow rows by the same formula, with g % 7 + 1 for m, so
    // change both together.
    bench::exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name, jijiashuliang, zhongliangdanwei, jifeisuanfa, "
                               "unitprice, chaoqiprice, ndays, gudingdays) SELECT 'T' || m, 'T' || m, '定价' || m, "
                               "CASE WHEN m % 2 = 0 THEN '按件数' ELSE '按重量' END, '公斤', m, 0.05 * m, 0.1, 5, 15 "
                               "FROM generate_series(1, 7) m"));
    bench::exec(QStringLiteral("INSERT INTO client (clientid, code, name) SELECT 'C' || lpad(c::text, 3, '0'), "
                               "'C' || lpad(c::text, 3, '0'), '客户' || c FROM generate_series(0, 199) c"));
    bench::exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, danzhong, goodstypedjid) SELECT 'G' || lpad(g::text, 4, '0'), "
                               "'G' || lpad(g::text, 4, '0'), '货品' || g, 20, 'T' || (g % 7 + 1) FROM generate_series(0, 999) g"));
    // Goods 5 gives 9999 and goods 201 gives C001. As 200 is a multiple of 5, clients with a
    // number divisible by 5 own no goods. history() and writeBills() call this function, so
    // masterData() must run first in each new database.
    bench::exec(QStringLiteral("CREATE FUNCTION bench_owner(g integer) RETURNS text LANGUAGE sql IMMUTABLE AS "
                               "$$ SELECT CASE WHEN g % 5 = 0 THEN '9999' ELSE 'C' || lpad((g % 200)::text, 3, '0') END $$"));
}

// 550,000 batches over 24 months, of which 450,000 were taken out in full (the other 450,000
// rows) and 100,000 still lie in store, stored within the last two months and not yet charged;
// the balances of every month; 23 closed months.
void history()
{
    // {total} batches, {taken} of them taken out again (a hundredth in a smoke run)
    const auto exec = [](QString sql) {
        // The lambda takes its text by value because replace() edits it in place. Dates are put in
        // with arg() before the call, the row counts here.
        bench::exec(sql.replace(QStringLiteral("{total}"), QString::number(bench::sized(550000)))
                            .replace(QStringLiteral("{taken}"), QString::number(bench::sized(450000))));
    };
    // First day of the month 23 months back, so that the current month is the 24th: in June 2024
    // this is 1 July 2022.
    const QDate first = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-23);
    // Batches up to {taken} are spread evenly over days 0 to 690, which ends before the current
    // month starts; the rest date from 1 to 60 days ago. The slot h = i * 7 % 200 depends only on
    // i % 200, so a given goods always lies in the same slot, the one writeBills() works out
    // again.
    exec(QStringLiteral("CREATE TEMP TABLE bench_in AS SELECT i, "
                               "CASE WHEN i <= {taken} THEN date '%1' + (i * 690 / {taken}) ELSE current_date - 1 - i % 60 END AS d, "
                               "i % 1000 AS g, 10 + i % 20 AS q, (i * 7) % 200 AS h FROM generate_series(1, {total}) i")
                    .arg(first.toString(Qt::ISODate)));
    // Ids are set to i so that the issues below can find their batch. Taken batches get a zero
    // remainder and feedone true; the others keep their full quantity and stay open for the fee
    // run. Only the company's own goods carry an amount: batch 5 has 15 pieces of 20 at a price of
    // 10, so 3000.
    exec(QStringLiteral(
        "INSERT INTO detailbillflow (id, goodsid, inf_costingtypeid, yyyymm, yyyymmbill, billdate, storeid, huojiaid, storeidhuojiaid, "
        "billtype, billid, billcode, billtable, itemno, inqty, inquantity, inamount, eqty, equantity, inoutflag, batchrefid, "
        "danzhong, zongzhong, banshu, ebanshu, goodsdate, clientid, goodsenddate, jifeifrom, jifeiamt, nofee, feedone, "
        "zhongliangdanwei, jifeisuanfa, jijiashuliang, unitprice, chaoqiprice, ndays, gudingdays, mianshoudays) "
        "SELECT i, 'G' || lpad(g::text, 4, '0'), 1, to_char(d, 'YYYYMM'), to_char(d, 'YYYYMM'), d, lpad((g % 5)::text, 2, '0'), "
        "'H' || lpad(h::text, 3, '0'), lpad((g % 5)::text, 2, '0') || 'H' || lpad(h::text, 3, '0'), 201, 'IN' || (i / 10), "
        "'QG' || (i / 10), 'storeqgdm', 'IN' || i, q, q * 20, CASE WHEN g % 5 = 0 THEN q * 20 * (5 + g % 7) ELSE 0 END, "
        "CASE WHEN i <= {taken} THEN 0 ELSE q END, CASE WHEN i <= {taken} THEN 0 ELSE q * 20 END, 1, i::text, 20, q * 20, 2, "
        "CASE WHEN i <= {taken} THEN 0 ELSE 2 END, d, bench_owner(g), CASE WHEN i <= {taken} THEN d + 20 ELSE d - 1 END, d, 0, "
        "CASE WHEN g % 5 = 0 THEN 1 ELSE 0 END, i <= {taken}, '公斤', g % 7 + 1, "
        "CASE WHEN g % 2 = 0 THEN '按件数' ELSE '按重量' END, 0.05 * (g % 7 + 1), 0.1, 5, 15, 0 FROM bench_in"));
    // Each issue takes its whole batch at the batch's amount, so the pair nets to zero. It is
    // dated 5 to 24 days after the receipt but no later than yesterday, and the period comes from
    // that capped date. Batch 7 leaves after 12 days.
    exec(QStringLiteral(
        "INSERT INTO detailbillflow (id, goodsid, inf_costingtypeid, yyyymm, yyyymmbill, billdate, storeid, huojiaid, storeidhuojiaid, "
        "billtype, billid, billcode, billtable, itemno, outqty, outquantity, outamount, inoutflag, batchrefid, danzhong, banshu, "
        "goodsdate, clientid, goodsenddate, nofee) "
        "SELECT {total} + i, f.goodsid, 1, to_char(least(f.billdate + 5 + i % 20, current_date - 1), 'YYYYMM'), "
        "to_char(least(f.billdate + 5 + i % 20, current_date - 1), 'YYYYMM'), least(f.billdate + 5 + i % 20, current_date - 1), "
        "f.storeid, f.huojiaid, f.storeidhuojiaid, 202, 'OUT' || (i / 10), 'CK' || (i / 10), 'storeqtckm', 'OUT' || i, f.inqty, "
        "f.inquantity, f.inamount, -1, f.id::text, 20, 2, f.goodsdate, f.clientid, f.goodsenddate, f.nofee "
        "FROM detailbillflow f JOIN generate_series(1, {taken}) i ON f.id = i"));
    // Inserting explicit ids does not advance a sequence. The highest id above is 550,000 +
    // 450,000, so the next value drawn is 1,000,001 and cannot collide.
    exec(QStringLiteral("SELECT setval('detailbillflow_id_seq', 1000000)"));
    // Crosses the 24 months with each store, goods and owner found in the flow, so months without
    // movement get a row too. Closing figures are running sums, and opening is closing less in
    // plus out: closing 30, in 50, out 40 gives opening 20. Without coalesce a missing side would
    // make the difference NULL and drop that month's movement from the sum.
    exec(QStringLiteral(
        "INSERT INTO storebalance (yyyymm, storeid, goodsid, clientid, mbqty, bqty, bamount, minqty, inqty, inamount, "
        "moutqty, outqty, outamount, meqty, eqty, eamount) "
        "WITH mv AS (SELECT yyyymm, storeid, goodsid, clientid, sum(inqty) mi, sum(inquantity) qi, sum(inamount) ai, "
        "                   sum(outqty) mo, sum(outquantity) qo, sum(outamount) ao FROM detailbillflow GROUP BY 1, 2, 3, 4), "
        "     k AS (SELECT DISTINCT storeid, goodsid, clientid FROM mv), "
        "     p AS (SELECT to_char(date '%1' + make_interval(months => n), 'YYYYMM') AS yyyymm FROM generate_series(0, 23) n), "
        "     g AS (SELECT p.yyyymm, k.storeid, k.goodsid, k.clientid, coalesce(mi, 0) mi, coalesce(qi, 0) qi, coalesce(ai, 0) ai, "
        "                  coalesce(mo, 0) mo, coalesce(qo, 0) qo, coalesce(ao, 0) ao "
        "             FROM p CROSS JOIN k LEFT JOIN mv USING (yyyymm, storeid, goodsid, clientid)), "
        "     c AS (SELECT *, sum(mi - mo) OVER w me, sum(qi - qo) OVER w e, sum(ai - ao) OVER w ea FROM g "
        "           WINDOW w AS (PARTITION BY storeid, goodsid, clientid ORDER BY yyyymm)) "
        "SELECT yyyymm, storeid, goodsid, clientid, me - mi + mo, e - qi + qo, ea - ai + ao, mi, qi, ai, mo, qo, ao, me, e, ea FROM c")
                    .arg(first.toString(Qt::ISODate)));
    // Months 0 to 22 are recorded as closed; month 23, the current one, stays open for the closing
    // timed at the end.
    exec(QStringLiteral("INSERT INTO stockperiod (yyyymm) SELECT to_char(date '%1' + make_interval(months => n), 'YYYYMM') "
                               "FROM generate_series(0, 22) n").arg(first.toString(Qt::ISODate)));
    exec(QStringLiteral("UPDATE accoptions SET optionvalue = to_char(current_date, 'YYYYMM') WHERE optionname = 'YYYYMM'"));
    exec(QStringLiteral("INSERT INTO accoptions (optionname, optionvalue) VALUES ('STARTYYYYMM', '%1')")
                    .arg(first.toString(QStringLiteral("yyyyMM"))));
    // Gives the planner statistics on the freshly loaded tables before anything is timed. VACUUM
    // cannot run inside a transaction block.
    exec(QStringLiteral("VACUUM ANALYZE"));
}

// One inbound bill of 10 lines for five goods of one client on their slots (two lines each), and one outbound bill taking the
// same pieces from the oldest stock there.
void writeBills(const QString& id)
{
    const QString head = QStringLiteral("INSERT INTO %1 (billid, code, yyyymm, billdate, invoicedate, clientid) "
                                        "VALUES ('%2', '%2', to_char(current_date, 'YYYYMM'), current_date, current_date, bench_owner(1))");
    bench::exec(head.arg(QStringLiteral("storeqgdm"), QStringLiteral("I") + id));
    bench::exec(head.arg(QStringLiteral("storeqtckm"), QStringLiteral("O") + id));
    // n % 5 picks goods 1, 201, 401, 601 and 801. All belong to C001, the client in the bill head,
    // and all fall on 01H007, since 7 * (1 + 200k) % 200 is 7. Changing these numbers means
    // checking owner, store and slot against history().
    const QString lines = QStringLiteral(
        "INSERT INTO %1 (billid, itemno, goodsid, storeid, unitqty, danzhong, goodsdate, jifeisuanfa, jijiashuliang, unitprice) "
        "SELECT '%2', '%2-' || n, 'G' || lpad((1 + 200 * (n % 5))::text, 4, '0'), lpad(((1 + 200 * (n % 5)) % 5)::text, 2, '0') || 'H' || "
        "lpad(((1 + 200 * (n % 5)) * 7 % 200)::text, 3, '0'), 3, 20, current_date, 1, '按件数', 0.1 FROM generate_series(0, 9) n");
    bench::exec(lines.arg(QStringLiteral("storeqgdd"), QStringLiteral("I") + id));
    bench::exec(lines.arg(QStringLiteral("storeqtckd"), QStringLiteral("O") + id));
}

struct PostTimes
{
    // Starts huge so that the first round's time replaces it in std::min.
    double in = 1e300;
    double out = 1e300;
};

// Writing and removing the bills stay outside the clock, so each posting is timed once per round
// and the best is kept here, not by repeating inside bestOf.
PostTimes postBills(int rounds)
{
    PostTimes t;
    for (int r = 0; r < rounds; ++r) {
        const QString id = QString::number(r);
        writeBills(id);
        // The inbound bill goes first: in the empty account set it is the only stock the outbound
        // bill can take.
        t.in = std::min(t.in, bench::bestOf(1, [&] { mustPost("STORE_Tally", QStringLiteral("I") + id, QStringLiteral("STOREQGDM"), 2); }));
        t.out = std::min(t.out, bench::bestOf(1, [&] { mustPost("STORE_Tally", QStringLiteral("O") + id, QStringLiteral("STOREQTCKM"), 2); }));
        // Undone in reverse, the issue before the receipt it may have drawn on, so that the next
        // round starts from the same stock.
        mustPost("STORE_Tally_DEL", QStringLiteral("O") + id, QStringLiteral("STOREQTCKM"), 2);
        mustPost("STORE_Tally_DEL", QStringLiteral("I") + id, QStringLiteral("STOREQGDM"), 2);
        bench::exec(QStringLiteral("DELETE FROM storeqgdm WHERE billid = 'I%1'").arg(id));
        bench::exec(QStringLiteral("DELETE FROM storeqtckm WHERE billid = 'O%1'").arg(id));
    }
    return t;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = bench::rounds(30);

    bench::createDatabase(QStringLiteral("bench_server_empty"));
    masterData();
    // history() does this for the full account set; here the open period must be set by hand to
    // match the current month on the bills.
    bench::exec(QStringLiteral("UPDATE accoptions SET optionvalue = to_char(current_date, 'YYYYMM') WHERE optionname = 'YYYYMM'"));
    const PostTimes empty = postBills(rounds);

    bench::createDatabase(QStringLiteral("bench_server_full"));
    QElapsedTimer fill;
    fill.start();
    masterData();
    history();
    std::printf("history: %lld flow rows, %lld balance rows, %lld batches in store (filled in %.1f s)\n",
                bench::scalar(QStringLiteral("SELECT count(*) FROM detailbillflow")).toLongLong(),
                bench::scalar(QStringLiteral("SELECT count(*) FROM storebalance")).toLongLong(),
                bench::scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE inoutflag = 1 AND eqty > 0")).toLongLong(),
                fill.nsecsElapsed() / 1e9);
    // Measured before the fee run, recalculation and closing, which work on the same data.
    const PostTimes full = postBills(rounds);
    bench::report("post a 10-line inbound bill, empty account set", empty.in);
    bench::report("post a 10-line inbound bill, 1,000,000 flow rows", full.in, empty.in);
    bench::report("post a 10-line outbound bill, empty account set", empty.out);
    bench::report("post a 10-line outbound bill, 1,000,000 flow rows", full.out, empty.out);

    // Stops the benchmark on a failed call. The result is returned because a call can succeed and
    // still report a refusal in its own flag, which the callers below check.
    const auto run = [](const char* proc, const QVariantList& args) {
        const ProcResult r = callProc(QString::fromLatin1(proc), args);
        if (!r.ok) {
            std::fprintf(stderr, "%s: %s\n", proc, qPrintable(r.error));
            std::exit(2);
        }
        return r;
    };
    // Run a single time, as a repeat would find the batches already charged. Of the 100,000 in
    // store, 20,000 are the company's own and marked nofee.
    const double feeFirst = bench::bestOf(1, [&] { run("LengCangJieSuanRoot", {}); });
    bench::report("fee run over 100,000 batches in store, first run", feeFirst);
    std::printf("    charged: %lld batches\n",
                bench::scalar(QStringLiteral("SELECT count(*) FROM clientbillflow WHERE runid IS NOT NULL")).toLongLong());
    // (a sign-in's settlement finds the day charged and does nothing: the window's run runs again)
    const double feeAgain = bench::bestOf(1, [&] { run("kv_fee_run_report", {}); });
    bench::report("fee run again the same day", feeAgain, feeFirst);

    const QString period = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    std::printf("    flow rows of the open month: %lld\n",
                bench::scalar(QStringLiteral("SELECT count(*) FROM detailbillflow WHERE yyyymm = kv_period()")).toLongLong());
    const double recalc = bench::bestOf(1, [&] {
        if (run("STORE_Calculate_Aprice", {period}).toInt(QStringLiteral("flagreturn")) != 2)
            std::exit(2);
    });
    bench::report("cost recalculation of the open month", recalc);
    // Comes last because it closes the month the earlier steps work in. Success here is issuccess
    // = 1, while the recalculation reports flagreturn = 2.
    const double close = bench::bestOf(1, [&] {
        if (run("SM_DataToNext", {period, 0}).toInt(QStringLiteral("issuccess")) != 1)
            std::exit(2);
    });
    bench::report("month-end closing (with its recalculation)", close);
    return 0;
}
