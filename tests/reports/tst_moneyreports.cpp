// The money report windows against bills posted through the server's functions, in February
// (a closed month by then) and March: each summary reconciles with its party's ledger and with
// the bills, for a client, a vendor, a carrier, a bank account and the cash account, over March
// and across the month boundary; the filters and the zero-balance flag narrow the summaries;
// a ledger wants its party; the tree reports place categories under their parents; every
// report prints; a ledger row opens its bill.
#include "billengine/TDBOperation.h"
#include "billengine/TemplateFixture.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "reports/ReportFixture.h"
#include "reports/ReportTreeList.h"
#include "reports/TFormDescribedReport.h"
#include "support/MessageRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QtTest>

using namespace kvtest;

namespace {
// Literals here are UTF-8, and the expected texts are Chinese, so the conversion is spelled out
// rather than left to a one-byte encoding.
QString s(const char* t) { return QString::fromUtf8(t); }

// Adds the field over every row, a ledger's opening row included. An empty value converts to 0, so
// that row adds nothing to the movement columns and the sum is that of the movements alone.
double sumOf(Dataset& rows, const QString& field)
{
    double v = 0;
    for (int r = 0; r < rows.recordCount(); ++r)
        v += rows.valueAt(r, field).toDouble();
    return v;
}

// Returns the first row whose text equals the value exactly, case included, or -1 when there is
// none. Callers must rule out -1 before using it as a row index.
int rowOf(Dataset& rows, const QString& field, const QString& value)
{
    for (int r = 0; r < rows.recordCount(); ++r)
        if (rows.valueAt(r, field).toString() == value)
            return r;
    return -1;
}
} // namespace

// All tests share the one database that initTestCase fills through the ReportAccountSet base, and
// Qt Test runs the slots in the order they are declared. A row that one test leaves changed is
// therefore seen by the later ones, and every expected amount below depends on the bills posted at
// the start. A new bill for C2, V1, Y1, B1 or B2 means recalculating those amounts.
class TestMoneyReports : public QObject, ReportAccountSet
{
    Q_OBJECT

    void setPeriod(const char* yyyymm)
    {
        // Sets the accounting month kept in the options table. initTestCase sets it before posting
        // each group of bills, whose dates lie in that month.
        db->exec(QStringLiteral("UPDATE accoptions SET optionvalue = ? WHERE optionname = 'YYYYMM'"), {s(yyyymm)});
    }
    // Code 2 is the result these tests take as a successful post. A failed QCOMPARE in a helper
    // returns only from the helper, so the caller goes on to its next statement while the failure
    // is already recorded.
    void posted(const QString& table, const QString& billid) { QCOMPARE(post(table, billid).code, 2); }
    // Writes the single line by which a payment bill settles another bill: the source's id goes in
    // as both the id and the code. The type goes with the kind of source, 2 for the sale S1 and 1
    // for the purchase P1 in the calls below. The head and the posting are left to the caller.
    void settles(const QString& table, const QString& billid, const QString& source, int type, double amt)
    {
        line(*db, table, billid, billid + QStringLiteral("-1"),
             {{QStringLiteral("rebillid"), source}, {QStringLiteral("rebilltype"), type},
              {QStringLiteral("rebillcode"), source}, {QStringLiteral("amt"), amt}});
    }
    // Writes and posts a one-line sale, always to C2. With pricetype 0 the amount is pieces times
    // price, whatever the 20 in danzhong: 5 pieces at 130 make 650. The purchase P1 uses pricetype
    // 1 instead, where the 200 in quantity is what the price multiplies.
    void sale(const QString& billid, const QString& date, int pieces, double price)
    {
        head(*db, QStringLiteral("storexsckm"), billid,
             {{QStringLiteral("newclientid"), QStringLiteral("C2")}, {QStringLiteral("billdate"), date}});
        line(*db, QStringLiteral("storexsckd"), billid, billid + QStringLiteral("-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), pieces}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), price},
              {QStringLiteral("pricetype"), 0}});
        posted(QStringLiteral("storexsckm"), billid);
    }
    // Writes and posts an income or expense bill. The caller passes the line table, ending in d,
    // and the head table is the same name ending in m: storefykzd gives storefykzm. These bills
    // reuse general columns: the bank account goes in vendorid, the category in storeid and the
    // amount in quantity, which is why the detail lists are later read through VENDORNAME,
    // STORENAME and QUANTITY.
    void money(const QString& table, const QString& billid, const QString& date, const QString& account, const QString& emp,
               const QList<std::pair<QString, double>>& lines)
    {
        head(*db, table.left(table.size() - 1) + QLatin1Char('m'), billid,
             {{QStringLiteral("vendorid"), account}, {QStringLiteral("empid"), emp}, {QStringLiteral("billdate"), date},
              {QStringLiteral("memo"), billid}});
        // Numbers the lines from 1 within the bill, so I1 gets I1-1 and I1-2 and line ids stay
        // distinct.
        int n = 0;
        for (const auto& [category, amount] : lines)
            line(*db, table, billid, billid + QStringLiteral("-%1").arg(++n),
                 {{QStringLiteral("storeid"), category}, {QStringLiteral("quantity"), amount}});
        // Posting comes last, once the head and all the lines are in place.
        posted(table.left(table.size() - 1) + QLatin1Char('m'), billid);
    }

    // Opens the window over the range, applies the ticks, queries.
    std::unique_ptr<TFormDescribedReport> query(const QString& window, QDate from, QDate to, const Ticks& ticks = {})
    {
        // The caller owns the window and must keep it alive for as long as it reads result() or
        // the grid.
        auto w = openWindow<TFormDescribedReport>(window);
        w->show();
        w->DateTimePicker21->setDate(from);
        w->DateTimePicker22->setDate(to);
        // Each entry names a control and gives its text; the kind of control found under that name
        // decides what the text means. A check box is ticked by any text but "off", the empty one
        // included. An edit takes the text as it is. A combo box is searched by its items' data,
        // not by what they display, and ends up with no selection if nothing matches. A name that
        // fits none of them aborts the whole run, so a misspelt control cannot pass for a filter
        // without effect.
        for (const auto& [name, text] : ticks) {
            if (auto* box = w->findChild<QCheckBox*>(name))
                box->setChecked(text != QLatin1String("off"));
            else if (auto* edit = w->findChild<QLineEdit*>(name))
                edit->setText(text);
            else if (auto* list = w->findChild<QComboBox*>(name))
                list->setCurrentIndex(list->findData(text));
            else
                qFatal("no %s", qPrintable(name));
        }
        // Runs the query with the values set above, so every control has to be filled in before
        // this click.
        click(w.get(), "ToolButton5");
        return w;
    }

private slots:
    // Opening balances: C2 owes 1200, the company owes V1 300 and carrier Y1 100, the bank
    // account B1 holds 5000 and the cash account B2 100.
    // February: purchase P1 from V1 (200 kg of G3 at 5 = 1000, forklift freight 200 kg x 0.5 =
    // 100 owed to Y1), sale S1 to C2 (5 pieces at 130 = 650), other income I1 into B1 (120.5 +
    // 79.5), expense E1 from B1 (50 for electricity).
    // March: receipt R1 from C2 into B1 settling 600 of S1, payment K1 to V1 from B1 of 400,
    // freight payment Y1 to the carrier from B1 of 30, sale S2 to C2 (5 pieces at 100 = 500),
    // expenses E2 from the cash B2 (20 for water) and E3 from B1 (15 under a category missing
    // from the list).
    void initTestCase()
    {
        // The seed comes first because the updates below change parties that must already exist;
        // an UPDATE that matches no row would pass without a word and leave the opening balances
        // at their old values.
        seed();
        db->exec(QStringLiteral("INSERT INTO employ (empid, code, name) VALUES ('E1', 'E1', '张三'), ('E2', 'E2', '李四')"));
        // Both income categories stand at the top level, having 0000 as their parent.
        db->exec(QStringLiteral("INSERT INTO intype (lcode, name, prevno) VALUES ('0001', '租金收入', '0000'), ('0002', '杂项收入', '0000')"));
        // 0002 and 0003 hang under 0001, which gets no bill line of its own. Its total in the tree
        // report can thus only come from its children.
        db->exec(QStringLiteral("INSERT INTO outtype (lcode, name, prevno) VALUES ('0001', '运营费用', '0000'), "
                                "('0002', '电费', '0001'), ('0003', '水费', '0001')"));
        db->exec(QStringLiteral("UPDATE client SET beginamount = 1200 WHERE clientid = 'C2'"));
        db->exec(QStringLiteral("UPDATE vendor SET beginamount = 300 WHERE vendorid = 'V1'"));
        db->exec(QStringLiteral("UPDATE yunshudw SET beginamount = 100 WHERE yunshudwid = 'Y1'"));
        // There is no WHERE clause, so every account other than B1 opens at 100, and B2 is the one
        // the tests read.
        db->exec(QStringLiteral("UPDATE bank SET beginamount = CASE bankid WHEN 'B1' THEN 5000 ELSE 100 END"));

        setPeriod("202402");
        // The freight is set on the purchase head: carrier Y1 at 0.5 per kg. One bill so raises
        // two debts, 1000 to the vendor and 200 x 0.5 = 100 to the carrier.
        head(*db, QStringLiteral("storecgrkm"), QStringLiteral("P1"),
             {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("billdate"), QStringLiteral("2024-02-05")},
              {QStringLiteral("chachesid"), QStringLiteral("Y1")}, {QStringLiteral("chacheprice"), 0.5}});
        // 10 pieces weighing 200 kg in all; with pricetype 1 the price of 5 applies to the 200,
        // giving 1000 rather than 50.
        line(*db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), 10}, {QStringLiteral("quantity"), 200}, {QStringLiteral("unitprice"), 5},
              {QStringLiteral("pricetype"), 1}});
        posted(QStringLiteral("storecgrkm"), QStringLiteral("P1"));
        sale(QStringLiteral("S1"), QStringLiteral("2024-02-10"), 5, 130);
        money(QStringLiteral("storeqtsrd"), QStringLiteral("I1"), QStringLiteral("2024-02-12"), QStringLiteral("B1"),
              QStringLiteral("E1"), {{QStringLiteral("0001"), 120.5}, {QStringLiteral("0002"), 79.5}});
        money(QStringLiteral("storefykzd"), QStringLiteral("E1"), QStringLiteral("2024-02-20"), QStringLiteral("B1"),
              QStringLiteral("E1"), {{QStringLiteral("0002"), 50}});

        // The month moves on only after every February bill is posted; the bills from here on are
        // dated in March.
        setPeriod("202403");
        // The 600 on the head is matched by the 600 on the settling line below. S1 was for 650, so
        // 50 of it stays open and remains in C2's balance.
        head(*db, QStringLiteral("storexsskm"), QStringLiteral("R1"),
             {{QStringLiteral("vendor_client_id"), QStringLiteral("C2")}, {QStringLiteral("sfktype"), 4},
              {QStringLiteral("amt"), 600}, {QStringLiteral("bankid"), QStringLiteral("B1")},
              {QStringLiteral("billdate"), QStringLiteral("2024-03-04")}});
        settles(QStringLiteral("storexsskd"), QStringLiteral("R1"), QStringLiteral("S1"), 2, 600);
        posted(QStringLiteral("storexsskm"), QStringLiteral("R1"));
        // K1 pays 400 of P1's 1000. The other 600 and the opening 300 make up V1's closing balance
        // of 900.
        head(*db, QStringLiteral("storecgfkm"), QStringLiteral("K1"),
             {{QStringLiteral("vendor_client_id"), QStringLiteral("V1")}, {QStringLiteral("sfktype"), 1},
              {QStringLiteral("amt"), 400}, {QStringLiteral("bankid"), QStringLiteral("B1")},
              {QStringLiteral("billdate"), QStringLiteral("2024-03-06")}});
        settles(QStringLiteral("storecgfkd"), QStringLiteral("K1"), QStringLiteral("P1"), 1, 400);
        posted(QStringLiteral("storecgfkm"), QStringLiteral("K1"));
        // The freight payment has no lines: its amount is on the head, in discamt, and it lowers
        // the carrier's balance as a whole instead of settling a particular bill. The bill's id
        // happens to equal the carrier's.
        head(*db, QStringLiteral("storeyunfeifkm"), QStringLiteral("Y1"),
             {{QStringLiteral("vendorid"), QStringLiteral("Y1")}, {QStringLiteral("bankid"), QStringLiteral("B1")},
              {QStringLiteral("discamt"), 30}, {QStringLiteral("billdate"), QStringLiteral("2024-03-08")}});
        posted(QStringLiteral("storeyunfeifkm"), QStringLiteral("Y1"));
        sale(QStringLiteral("S2"), QStringLiteral("2024-03-15"), 5, 100);
        money(QStringLiteral("storefykzd"), QStringLiteral("E2"), QStringLiteral("2024-03-18"), QStringLiteral("B2"),
              QStringLiteral("E2"), {{QStringLiteral("0003"), 20}});
        // a category that no longer exists (saved before the server checked ids at save)
        db->exec(QStringLiteral("ALTER TABLE storefykzd DISABLE TRIGGER kv_refs"));
        // The trigger is off for this bill alone, since category 0099 is not in outtype. The
        // reports must still show the line: without a name, but with its 15 counted.
        money(QStringLiteral("storefykzd"), QStringLiteral("E3"), QStringLiteral("2024-03-20"), QStringLiteral("B1"),
              QStringLiteral("E2"), {{QStringLiteral("0099"), 15}});
        // Switched on again at once, so that the rest of the run works with the table's normal
        // checks.
        db->exec(QStringLiteral("ALTER TABLE storefykzd ENABLE TRIGGER kv_refs"));
        // The account set is opened after the database has been filled. demoPictures keeps the
        // same order when it puts another database in place.
        open();
    }
    // Closes whichever account set is open by then, which is the demo one if demoPictures has
    // replaced the first.
    void cleanupTestCase() { close(); }

    // Summary row = ledger (opening first, closing last, movements between) = opening +
    // charged - settled from the bills, for each kind of party, over March and over February
    // and March together (the opening then is the party's own opening balance).
    void summariesReconcile_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("ledger");
        QTest::addColumn<QString>("idField");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QList<double>>("amounts");   // opening, increase, settlement, closing
        // Counts the ledger rows after the opening row, one for each bill however many lines it
        // has: I1 has two lines but counts once.
        QTest::addColumn<int>("movements");
        const QDate march(2024, 3, 1), february(2024, 2, 1);
        // C2: 1200 + S1 650 before March; S2 500 in, R1 600 out
        QTest::newRow("client, March") << "FormCLIENTYYYYMMDD" << "FormCLIENTINOUTMXBREP" << "CLIENTID" << "C2" << march
                                       << QList<double>{1850, 500, 600, 1750} << 2;
        // Starting in February moves S1 from the opening balance into the increase: 650 + 500 =
        // 1150, and 1200 + 1150 - 600 = 1750, the same closing as for March alone. The three
        // movements are S1, R1 and S2.
        QTest::newRow("client, two months") << "FormCLIENTYYYYMMDD" << "FormCLIENTINOUTMXBREP" << "CLIENTID" << "C2"
                                            << february << QList<double>{1200, 1150, 600, 1750} << 3;
        // V1: 300 + P1 1000 before March; K1 400 out
        QTest::newRow("vendor, March") << "FormVENDORYYYYMMDD" << "FormVENDORINOUTMXBREP" << "VENDORID" << "V1" << march
                                       << QList<double>{1300, 0, 400, 900} << 1;
        // P1 now counts as a movement: 300 + 1000 - 400 = 900, with P1 and K1 as the two rows.
        QTest::newRow("vendor, two months") << "FormVENDORYYYYMMDD" << "FormVENDORINOUTMXBREP" << "VENDORID" << "V1"
                                            << february << QList<double>{300, 1000, 400, 900} << 2;
        // Y1: 100 + P1's freight 100 before March; 30 paid
        QTest::newRow("carrier, March") << "FormYunShuDWYYYYMMDD" << "FormYunShuDWINOUTMXBREP" << "YunShuDWID" << "Y1"
                                        << march << QList<double>{200, 0, 30, 170} << 1;
        // The freight on P1 is one movement and its payment the other: 100 + 100 - 30 = 170.
        QTest::newRow("carrier, two months") << "FormYunShuDWYYYYMMDD" << "FormYunShuDWINOUTMXBREP" << "YunShuDWID" << "Y1"
                                             << february << QList<double>{100, 100, 30, 170} << 2;
        // B1: 5000 + I1 200 - E1 50 before March; R1 600 in, K1 400, freight 30 and E3 15 out
        QTest::newRow("bank, March") << "FormBANKYYYYMMDD" << "FormBANKINOUTMXBREP" << "BANKID" << "B1" << march
                                     << QList<double>{5150, 600, 445, 5305} << 4;
        // In: I1 200 and R1 600, together 800. Out: E1 50, K1 400, freight 30 and E3 15, together
        // 495. So 5000 + 800 - 495 = 5305, over six bills.
        QTest::newRow("bank, two months") << "FormBANKYYYYMMDD" << "FormBANKINOUTMXBREP" << "BANKID" << "B1" << february
                                          << QList<double>{5000, 800, 495, 5305} << 6;
        // B2 (cash): 100, E2 20 out
        QTest::newRow("cash, March") << "FormBANKYYYYMMDD" << "FormBANKINOUTMXBREP" << "BANKID" << "B2" << march
                                     << QList<double>{100, 0, 20, 80} << 1;
    }
    // Checks three things against the same hand-worked amounts: the party's summary row, the
    // ledger's first row, sums and last row, and the running balance from row to row. As both
    // windows are held to the same figures over the same range, they also agree with each other.
    void summariesReconcile()
    {
        QFETCH(QString, summary);
        QFETCH(QString, ledger);
        QFETCH(QString, idField);
        QFETCH(QString, party);
        QFETCH(QDate, from);
        QFETCH(QList<double>, amounts);
        QFETCH(int, movements);
        const QDate to(2024, 3, 31);
        // Installed before the first window opens, so that a message box raised by either query is
        // recorded and caught by the last check.
        MessageRecorder boxes;
        auto sum = query(summary, from, to);
        Dataset& rows = *sum->result();
        const int r = rowOf(rows, idField, party);
        // A party missing from the summary gives -1, which must stop the test before it is used as
        // a row number.
        QVERIFY(r >= 0);
        // Listed in the order of the amounts column, because the loop pairs the two by index.
        const QStringList fields{"BAMOUNT", "INAMOUNT", "OUTAMOUNT", "EAMOUNT"};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rows.valueAt(r, fields[i]).toDouble(), amounts[i]);

        // The bank ledger picks its account from a combo box, whereas the other ledgers take the
        // party's id in Edit2.
        auto led = query(ledger, from, to, {{idField == QLatin1String("BANKID") ? QStringLiteral("ComboBox1") : QStringLiteral("Edit2"), party}});
        Dataset& moves = *led->result();
        // One row more than the movements, for the opening balance that leads the ledger. The last
        // row's index is therefore equal to movements, which the checks below rely on.
        QCOMPARE(moves.recordCount(), movements + 1);
        QCOMPARE(moves.valueAt(0, QStringLiteral("BILLTYPENAME")).toString(), QStringLiteral("期初余额"));
        QCOMPARE(moves.valueAt(0, QStringLiteral("EAMOUNT")).toDouble(), amounts[0]);
        QCOMPARE(sumOf(moves, QStringLiteral("INAMOUNT")), amounts[1]);
        QCOMPARE(sumOf(moves, QStringLiteral("OUTAMOUNT")), amounts[2]);
        QCOMPARE(moves.valueAt(movements, QStringLiteral("EAMOUNT")).toDouble(), amounts[3]);
        // every row's balance follows from the one before it
        for (int i = 1; i <= movements; ++i)
            QCOMPARE(moves.valueAt(i, QStringLiteral("EAMOUNT")).toDouble(),
                     moves.valueAt(i - 1, QStringLiteral("EAMOUNT")).toDouble() + moves.valueAt(i, QStringLiteral("INAMOUNT")).toDouble()
                         - moves.valueAt(i, QStringLiteral("OUTAMOUNT")).toDouble());
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }

    // The typed filters and the zero-balance flag: ticked shows the parties at 0 (C1, whose
    // closing balance is 0), unticked leaves them out; a ticked code of blanks filters nothing
    // but is what the variable holds.
    void summaryFilters_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Ticks>("ticks");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("footer");   // EAMOUNT's footer
        // With no flag set, only clients with a balance appear. C2 is the only one that has one.
        QTest::newRow("zero balances left out") << "FormCLIENTYYYYMMDD" << Ticks{} << QStringList{"C2"} << "1,750.00";
        // The flag brings in C1 and the further client 9999. Both are at 0, so the footer does not
        // change.
        QTest::newRow("zero balances shown") << "FormCLIENTYYYYMMDD" << Ticks{{"CheckBox2", ""}}
                                             << QStringList{"9999", "C1", "C2"} << "1,750.00";
        // A check box switches a filter on and the edit holds its value. The lower-case c1 has to
        // find C1, and CheckBox2 is needed as well because C1's balance of 0 would otherwise hide
        // it.
        QTest::newRow("client code") << "FormCLIENTYYYYMMDD" << Ticks{{"CheckBox2", ""}, {"CheckBox1", ""}, {"Edit1", "c1"}}
                                     << QStringList{"C1"} << "0.00";
        QTest::newRow("blank code") << "FormCLIENTYYYYMMDD" << Ticks{{"CheckBox2", ""}, {"CheckBox1", ""}, {"Edit1", "  "}}
                                    << QStringList{"9999", "C1", "C2"} << "1,750.00";
        // CheckBox2 is left out here, as C2 has a balance and is shown without it.
        QTest::newRow("client name") << "FormCLIENTYYYYMMDD" << Ticks{{"CheckBox4", ""}, {"Edit2", "肉联"}}
                                     << QStringList{"C2"} << "1,750.00";
        // The test body puts C1 in area 0001 before it queries; no other client is expected there.
        QTest::newRow("area") << "FormCLIENTYYYYMMDD" << Ticks{{"CheckBox2", ""}, {"CheckBox3", ""}, {"Edit7", "0001"}}
                              << QStringList{"C1"} << "0.00";
        QTest::newRow("vendor name") << "FormVENDORYYYYMMDD" << Ticks{{"CheckBox4", ""}, {"Edit2", "水产"}}
                                     << QStringList{"V1"} << "900.00";
        QTest::newRow("carrier code") << "FormYunShuDWYYYYMMDD" << Ticks{{"CheckBox1", ""}, {"Edit1", "y1"}}
                                      << QStringList{"Y1"} << "170.00";
        // A code nobody has is no error: the list is empty and the footer still reads 0.00.
        QTest::newRow("carrier code, no match") << "FormYunShuDWYYYYMMDD" << Ticks{{"CheckBox1", ""}, {"Edit1", "Y9"}}
                                                << QStringList{} << "0.00";
    }
    void summaryFilters()
    {
        QFETCH(QString, window);
        QFETCH(Ticks, ticks);
        QFETCH(QStringList, codes);
        QFETCH(QString, footer);
        // Runs again for each data row, so the insert has to tolerate finding the area already
        // there.
        db->exec(QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('0001', '华东', '0000') ON CONFLICT DO NOTHING"));
        // Must come before the query for the area row to find C1. It is not undone, so C1 stays in
        // the area for the later tests.
        db->exec(QStringLiteral("UPDATE client SET areaid = '0001' WHERE clientid = 'C1'"));
        auto w = query(window, QDate(2024, 3, 1), QDate(2024, 3, 31), ticks);
        QStringList got;
        for (int r = 0; r < w->result()->recordCount(); ++r)
            got << w->result()->valueAt(r, QStringLiteral("CODE")).toString();
        // Compares the codes as a list, which fixes the order of the rows as well as which parties
        // are shown.
        QCOMPARE(got, codes);
        QCOMPARE(w->DetailGrid->footer(QStringLiteral("EAMOUNT")), footer);
        // The printed closing balance has a name that depends on the window: receivable for
        // clients, payable for vendors and carriers alike. It must carry the same formatted text
        // as the grid's footer.
        QCOMPARE(w->AcReport1.variable(QStringLiteral("期末结存") + (window.startsWith(QLatin1String("FormCLIENT"))
                                                                        ? QStringLiteral("应收款") : QStringLiteral("应付款"))),
                 footer);
        // The print variable keeps the code just as typed: c1 stays in lower case and two blanks
        // stay two blanks, although the filter itself treats them more loosely. This is checked
        // for the client window only.
        for (const auto& [name, text] : ticks)
            if (name == QLatin1String("Edit1") && window == QLatin1String("FormCLIENTYYYYMMDD"))
                QCOMPARE(w->AcReport1.variable(QStringLiteral("客户编码")), text);
        QCOMPARE(w->AcReport1.variable(QStringLiteral("开始日期")), QStringLiteral("2024-03-01"));
        QCOMPARE(w->AcReport1.variable(QStringLiteral("截止日期")), QStringLiteral("2024-03-31"));
    }

    // A ledger queried before its party is chosen refuses and calls nothing.
    void ledgerWantsParty_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("message");
        QTest::newRow("client") << "FormCLIENTINOUTMXBREP" << "请选择客户";
        QTest::newRow("vendor") << "FormVENDORINOUTMXBREP" << "请选择供应商";
        QTest::newRow("carrier") << "FormYunShuDWINOUTMXBREP" << "请选择运输单位";
    }
    void ledgerWantsParty()
    {
        QFETCH(QString, window);
        QFETCH(QString, message);
        MessageRecorder boxes;
        // Blanks in the party field have to count as no party at all, just like an empty field.
        auto w = query(window, QDate(2024, 3, 1), QDate(2024, 3, 31), {{QStringLiteral("Edit2"), QStringLiteral("  ")}});
        // Compares the whole list, so exactly one box with this text may appear.
        QCOMPARE(boxes.texts(), QStringList{message});
        // A dataset that never opened shows that the refusal came before the query, not after an
        // empty result.
        QVERIFY(!w->result()->isOpen());
    }

    // The party ledgers show money as the books' ledgers do: the opening row's empty movements
    // and every other zero as an empty cell, amounts with thousands separators and two places,
    // on the screen and in the print.
    void ledgerZerosAreEmpty_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("opening");
        QTest::newRow("receivables") << "FormCLIENTINOUTMXBREP" << "C2" << "1,200.00";
        QTest::newRow("payables") << "FormVENDORINOUTMXBREP" << "V1" << "300.00";
        QTest::newRow("carrier payables") << "FormYunShuDWINOUTMXBREP" << "Y1" << "100.00";
    }
    void ledgerZerosAreEmpty()
    {
        QFETCH(QString, window);
        QFETCH(QString, party);
        QFETCH(QString, opening);
        // Starting in February makes the opening row show the party's own opening balance, with no
        // bills before it.
        auto w = query(window, QDate(2024, 2, 1), QDate(2024, 3, 31), {{QStringLiteral("Edit2"), party}});
        Dataset& rows = *w->result();
        // The opening row alone would not do: at least one movement is needed to see amounts next
        // to empty cells.
        QVERIFY(rows.recordCount() > 1);
        // Reads the text shown in the grid's cell, as opposed to the value in the dataset. The
        // loop below compares the two.
        const auto shown = [&w](int row, const char* field) { return TemplateFixture::cell(w->DetailGrid, row, s(field)); };
        QCOMPARE(shown(0, "INAMOUNT"), QString());
        QCOMPARE(shown(0, "OUTAMOUNT"), QString());
        QCOMPARE(shown(0, "EAMOUNT"), opening);
        // Collects every cell that differs, so that one failure lists them all instead of stopping
        // at the first.
        QStringList wrong;
        for (const char* field : {"INAMOUNT", "OUTAMOUNT", "EAMOUNT"})
            for (int r = 0; r < rows.recordCount(); ++r) {
                const Decimal v = Decimal::fromVariant(rows.valueAt(r, s(field)));
                // Zero must show as nothing and any other value with grouping and two places: 1200
                // as 1,200.00.
                if (shown(r, field) != (v.isZero() ? QString() : v.toGroupedString(2)))
                    wrong << QStringLiteral("%1 %2: %3").arg(s(field)).arg(r).arg(shown(r, field));
            }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        const QString pdf = dataDir.filePath(window + QStringLiteral("-zeros.pdf"));
        QString error;
        QVERIFY2(w->PrintToPdf(pdf, &error), qPrintable(error));
        const QString text = TemplateFixture::pdfText(pdf);
        QVERIFY2(text.contains(opening), qPrintable(text));
        // Looks for a zero amount that stands by itself, with or without a minus sign. The
        // look-behind rejects a match inside a longer number: in 1,200.00 the final 0.00 follows a
        // digit and so does not count. The look-ahead rejects numbers with further decimals.
        QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("(?<![\\d.,])-?0\\.00(?!\\d)"))), qPrintable(text));
    }

    // The tree reports: each category carries its own lines and those of the categories under
    // it; a code missing from the list stands at the top without a name; the footer adds the
    // top level, which is the total of the lines.
    void treeReports()
    {
        // The range is set but its check box is not ticked, so the dates narrow nothing and
        // February's E1 is counted too: 50 + 20 + 15 = 85.
        auto w = query(QStringLiteral("FormFYKZBILLTREE"), QDate(2024, 3, 1), QDate(2024, 3, 31));
        auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("cxDBTreeList1"));
        QVERIFY(tree);
        QStringList top;
        // Flattens each top-level category into one string of code, name, amount and children, so
        // that the whole tree is compared at once and a failure shows its shape.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* t = tree->topLevelItem(i);
            QStringList kids;
            for (int k = 0; k < t->childCount(); ++k)
                kids << t->child(k)->text(0) + QLatin1Char(' ') + t->child(k)->text(2);
            top << t->text(0) + QLatin1Char('|') + t->text(1) + QLatin1Char('|') + t->text(2) + QLatin1Char('|') + kids.join(QLatin1Char(','));
        }
        // Sorts the top level, whose order is thus left open. The children are compared in the
        // order in which the tree holds them.
        top.sort();
        QCOMPARE(top, (QStringList{"0001|运营费用|70.00|0002 50.00,0003 20.00", "0099||15.00|"}));
        // 70 from 0001 and 15 from 0099. Adding the children as well would count the 50 and the 20
        // twice.
        QVERIFY(w->findChild<QLabel*>(QStringLiteral("cxDBTreeList1Footer"))->text().endsWith(QStringLiteral("85.00")));
        QCOMPARE(w->AcReport1.variable(QStringLiteral("制单日期")), QString());   // the date box is not ticked

        // the date range and the handler narrow it; only March's water bill of 李四 is left
        auto narrowed = query(QStringLiteral("FormFYKZBILLTREE"), QDate(2024, 3, 1), QDate(2024, 3, 31),
                              {{QStringLiteral("CheckBox20"), QString()}, {QStringLiteral("CheckBox1"), QString()},
                               {QStringLiteral("Edit1"), QStringLiteral("E2")}, {QStringLiteral("Edit3"), QStringLiteral("李四")}});
        // CheckBox20 applies the dates and CheckBox1 the handler, with the id in Edit1 and the
        // name to print in Edit3. 0001 stays although it has no lines itself, because 0003 needs
        // its parent.
        QCOMPARE(narrowed->result()->recordCount(), 3);   // 0003, its parent 0001 and 0099
        // Handler E2 has both March expenses, E2 with 20 and E3 with 15, hence 35.
        QCOMPARE(narrowed->findChild<QLabel*>(QStringLiteral("cxDBTreeList1Footer"))->text().right(5), QStringLiteral("35.00"));
        QCOMPARE(narrowed->AcReport1.variable(QStringLiteral("制单日期")), QStringLiteral("2024-03-01"));
        QCOMPARE(narrowed->AcReport1.variable(QStringLiteral("经手人")), QStringLiteral("李四"));

        // The income bill is from February, yet it shows under a March range because the date box
        // is not ticked: 120.5 + 79.5 = 200.
        auto income = query(QStringLiteral("FormQTSRBILLTREE"), QDate(2024, 3, 1), QDate(2024, 3, 31));
        QCOMPARE(income->findChild<QLabel*>(QStringLiteral("cxDBTreeList1Footer"))->text().right(6), QStringLiteral("200.00"));
    }

    // The detail lists: one row per line with the names of its category, account and handler.
    void detailLists_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Ticks>("ticks");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("fromVariable");
        // The February bill appears for the same reason as in the tree report: without the tick
        // the dates do not filter, and the date variable stays empty.
        QTest::newRow("income") << "FormQTSRMXB" << Ticks{}
                                << QStringList{"I1|租金收入|120.5|工商银行|张三", "I1|杂项收入|79.5|工商银行|张三"} << "开始日期";
        // E3's category has no name to show, so its second field is empty, but the line itself
        // must not drop out of the list.
        QTest::newRow("expense, March") << "FormFYKZMXB" << Ticks{{"CheckBox20", ""}}
                                        << QStringList{"E2|水费|20|现金|李四", "E3||15|工商银行|李四"} << "制单日期";
        // The handler's id and the bill's id are both E1 here. The dates are not applied, so this
        // February bill is found by its handler alone.
        QTest::newRow("expense, handler") << "FormFYKZMXB" << Ticks{{"CheckBox1", ""}, {"Edit1", "E1"}}
                                          << QStringList{"E1|电费|50|工商银行|张三"} << "制单日期";
    }
    void detailLists()
    {
        QFETCH(QString, window);
        QFETCH(Ticks, ticks);
        QFETCH(QStringList, rows);
        QFETCH(QString, fromVariable);
        auto w = query(window, QDate(2024, 3, 1), QDate(2024, 3, 31), ticks);
        QStringList got;
        for (int r = 0; r < w->result()->recordCount(); ++r) {
            QStringList cells;
            for (const char* f : {"CODE", "STORENAME", "QUANTITY", "VENDORNAME", "EMPNAME"})
                cells << w->result()->valueAt(r, QString::fromLatin1(f)).toString();
            // Brings the amount to its shortest form, so that the expected rows do not depend on
            // how many decimals the column carries: 50.00 and 50 both read 50.
            cells[2] = QString::number(cells[2].toDouble());
            got << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(got, rows);
        // A date is expected only when CheckBox20 is the first tick. A new data row that uses the
        // date box must therefore list it first.
        QCOMPARE(w->AcReport1.variable(fromVariable), ticks.isEmpty() || ticks.first().first != QLatin1String("CheckBox20")
                                                          ? QString() : QStringLiteral("2024-03-01"));
    }

    // Every money report prints its rows, captions and totals.
    void everyReportPrints()
    {
        // Walks the catalogue and picks the money reports by parts of their window names, so that
        // a new report whose name has one of these parts is tested without being added here.
        for (const Reports::ReportDescriptor& d : Reports::Catalogue()) {
            if (!QByteArray(d.window).contains("YYYYMMDD") && !QByteArray(d.window).contains("INOUTMXBREP")
                && !QByteArray(d.window).contains("QTSR") && !QByteArray(d.window).contains("FYKZ"))
                continue;
            // A ledger refuses to run without its party, so each kind gets one that has movements
            // in the range. The other reports leave this empty and get no ticks.
            const QString party = d.ledger == Reports::Ledger::Client ? QStringLiteral("C2")
                                  : d.ledger == Reports::Ledger::Vendor ? QStringLiteral("V1")
                                  : d.ledger == Reports::Ledger::Carrier ? QStringLiteral("Y1")
                                  : d.ledger == Reports::Ledger::Bank ? QStringLiteral("B1") : QString();
            Ticks ticks;
            if (!party.isEmpty())
                ticks << std::pair{d.ledger == Reports::Ledger::Bank ? QStringLiteral("ComboBox1") : QStringLiteral("Edit2"), party};
            auto w = query(QString::fromUtf8(d.window), QDate(2024, 2, 1), QDate(2024, 3, 31), ticks);
            const QString pdf = dataDir.filePath(QString::fromUtf8(d.window) + QStringLiteral(".pdf"));
            QString error;
            QVERIFY2(w->PrintToPdf(pdf, &error), qPrintable(error));
            // Line breaks and spaces are taken out because the extracted text may break a caption
            // or an amount across lines. The texts looked for must therefore contain no spaces
            // themselves.
            const QString text = TemplateFixture::pdfText(pdf).simplified().remove(QLatin1Char(' '));
            QVERIFY2(text.contains(QString::fromUtf8(d.caption)), d.window);
            // Takes the expected totals from the grid's own footer, so the print is held to what
            // the screen shows.
            for (const Reports::SumSpec& sum : d.sums)
                QVERIFY2(text.contains(w->DetailGrid->footer(QString::fromLatin1(sum.field))), d.window);
            if (d.ledger != Reports::Ledger::None) {   // narrow columns wrap their texts
                // The last row of a ledger is its closing balance.
                const Dataset& rows = *w->result();
                QVERIFY2(text.contains(QStringLiteral("期初")), qPrintable(text));
                // the closing balance, printed as money
                QVERIFY2(text.contains(QLocale(QLocale::English).toString(rows.valueAt(rows.recordCount() - 1, QStringLiteral("EAMOUNT")).toDouble(), 'f', 2)),
                         qPrintable(text));
            }
        }
    }

    // A ledger row opens its bill; the opening row opens nothing. The menu items and the map's
    // links open the windows.
    void drillDownAndMenus()
    {
        // The smart pointer owns the main window; m only refers to it and must not be used after
        // the reset at the end.
        std::unique_ptr<TFrmMain> main;
        TFrmMain* m = login(main, QStringLiteral("0001"));
        MessageRecorder boxes;
        // Opened by name and not through query(), because the window has to sit in the main
        // window's MDI area for the bills to open beside it. It is not the test's to delete.
        auto* w = qobject_cast<TFormDescribedReport*>(TDBOperation().OpenFormByName(QStringLiteral("FormCLIENTINOUTMXBREP")));
        QVERIFY(w);
        w->DateTimePicker21->setDate(QDate(2024, 3, 1));
        w->DateTimePicker22->setDate(QDate(2024, 3, 31));
        w->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("C2"));
        click(w, "ToolButton5");
        // Remembered because each bill opened becomes the active window, and the loop has to get
        // back to the report.
        QMdiSubWindow* report = m->MdiArea()->activeSubWindow();
        // March gives C2 just these two bills. For any other id the map returns an empty name, and
        // the comparison below fails.
        const QMap<QString, QString> windows{{"R1", "FormXSSKBILL"}, {"S2", "FormXSCKBILL"}};
        // Starts at 1 to pass over the opening row, which is tried separately afterwards.
        for (int r = 1; r < w->result()->recordCount(); ++r) {
            const QString bill = w->result()->valueAt(r, QStringLiteral("BILLID")).toString();
            // The button acts on the dataset's current row, so the row must be moved before the
            // click.
            w->result()->moveTo(r);
            click(w, "ToolButton4");
            QWidget* opened = m->MdiArea()->activeSubWindow()->widget();
            QCOMPARE(opened->objectName(), windows.value(bill));
            // The right kind of window is not enough: it must also have loaded the very bill of
            // that row.
            QCOMPARE(opened->findChild<Dataset*>(QStringLiteral("qryMaster"))->value(QStringLiteral("BILLID")).toString(), bill);
            m->MdiArea()->setActiveSubWindow(report);
        }
        // Counted after the bills have opened, so that only a window opened from the opening row
        // could change the number.
        const int open = m->MdiArea()->subWindowList().size();
        w->result()->moveTo(0);
        click(w, "ToolButton4");
        QCOMPARE(m->MdiArea()->subWindowList().size(), open);

        // Checks the active window after each item, not the number of windows, because a report
        // such as the client ledger may already be open.
        for (const auto& [item, window] : {std::pair{"N45", "FormCLIENTYYYYMMDD"}, std::pair{"N44", "FormCLIENTINOUTMXBREP"},
                                           std::pair{"N57", "FormVENDORYYYYMMDD"}, std::pair{"N58", "FormVENDORINOUTMXBREP"},
                                           std::pair{"N150", "FormBANKYYYYMMDD"}, std::pair{"N149", "FormBANKINOUTMXBREP"},
                                           std::pair{"N152", "FormQTSRBILLTREE"}, std::pair{"N153", "FormQTSRMXB"},
                                           std::pair{"N155", "FormFYKZBILLTREE"}, std::pair{"N156", "FormFYKZMXB"}}) {
            m->MenuItem(QString::fromLatin1(item))->trigger();
            QCOMPARE(m->MdiArea()->activeSubWindow()->widget()->objectName(), QString::fromLatin1(window));
        }
        // the navigation map's links of the receivables, on the page it opens on
        for (const auto& [text, window] : {std::pair{"应收账款汇总表", "FormCLIENTYYYYMMDD"}, std::pair{"应收账款明细表", "FormCLIENTINOUTMXBREP"},
                                           std::pair{"现金银行明细表", "FormBANKINOUTMXBREP"}, std::pair{"费用开支汇总表", "FormFYKZBILLTREE"}}) {
            // Stays null when no label has the text, which the check below turns into a failure
            // naming the link. If several match, the last one found is clicked.
            QLabel* link = nullptr;
            for (QLabel* l : m->findChildren<QLabel*>())
                if (l->text() == QString::fromUtf8(text))
                    link = l;
            QVERIFY2(link, text);
            QTest::mouseClick(link, Qt::LeftButton);
            QCOMPARE(m->MdiArea()->activeSubWindow()->widget()->objectName(), QString::fromLatin1(window));
        }
        // the carriers' windows have no menu item of their own; they open by name
        for (const char* window : {"FormYunShuDWYYYYMMDD", "FormYunShuDWINOUTMXBREP"}) {
            QWidget* opened = TDBOperation().OpenFormByName(QString::fromLatin1(window));
            QVERIFY(opened);
            QCOMPARE(opened->objectName(), QString::fromLatin1(window));
        }
        // Covers everything since the login, including the click on the opening row, which must do
        // nothing without showing a message.
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        main.reset();
        TemplateFixture::settle();
    }

    // Pictures of the receivables summary and a client's ledger over the demo account set, when
    // KELVORA_SCREENSHOT_DIR names a folder (runs last: it replaces the account set).
    // A print over several pages repeats its column titles on each and ends with the labelled
    // totals after the last rows, money right-aligned with two places.
    void longPrintEndsWithItsTotals()
    {
        // Builds 120 clients, K001 to K120. The padding to three digits makes their order as text
        // the same as their order as numbers, so K120 comes last.
        QStringList values;
        for (int i = 1; i <= 120; ++i)
            values << QStringLiteral("('K%1', 'K%1', '客户%1')").arg(i, 3, 10, QLatin1Char('0'));
        db->exec(QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ") + values.join(QLatin1Char(',')));
        // The new clients have no bills and so a balance of 0; without this flag they would not be
        // listed and the print would not run over several pages.
        auto w = query(QStringLiteral("FormCLIENTYYYYMMDD"), QDate(2024, 3, 1), QDate(2024, 3, 31), {{QStringLiteral("CheckBox2"), QString()}});
        // Removed as soon as the result is loaded and before any check can end the test early, so
        // the added clients never reach later tests. The window goes on showing and printing the
        // rows it has already fetched.
        db->exec(QStringLiteral("DELETE FROM client WHERE clientid LIKE 'K%'"));
        QVERIFY(w->result()->recordCount() > 120);
        const QString pdf = dataDir.filePath(QStringLiteral("long-receivables.pdf"));
        QString error;
        QVERIFY2(w->PrintToPdf(pdf, &error), qPrintable(error));
        // Keeps a copy for looking at when the folder is set. QFile::copy does not replace a file
        // that exists, so an older copy stays as it is.
        if (const QString keep = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR"); !keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(QStringLiteral("FormCLIENTYYYYMMDD-long.pdf")));
        // The extracted text separates the pages with form feeds.
        const QStringList pages = TemplateFixture::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(pages.size() > 2, qPrintable(QString::number(pages.size())));
        // Searches for the closing balance's column title, which has to appear on every page and
        // not just the first.
        for (const QString& page : pages)
            QVERIFY2(page.contains(QStringLiteral("期末结存应收款")), qPrintable(page));
        const QString last = pages.constLast();
        const QString total = w->DetailGrid->footer(QStringLiteral("EAMOUNT"));
        QCOMPARE(total, QStringLiteral("1,750.00"));
        // The last client must share the last page with the totals, which shows that the totals
        // follow the rows.
        QVERIFY2(last.contains(QStringLiteral("K120")), qPrintable(last));
        // the totals row: its caption and the total at the right end of the row
        const QStringList lines = last.split(QLatin1Char('\n'));
        // Looks for one character of the totals caption only, as the extracted text may put spaces
        // between its characters.
        const auto totalsLine = std::find_if(lines.cbegin(), lines.cend(), [](const QString& l) { return l.contains(QStringLiteral("合")); });
        QVERIFY2(totalsLine != lines.cend(), qPrintable(last));
        QVERIFY2(totalsLine->trimmed().endsWith(total), qPrintable(*totalsLine));
        // amounts with their two places: C2 owes the whole total
        const QStringList first = pages.constFirst().split(QLatin1Char('\n'));
        // C2 sorts before the K clients and so falls on the first page. The blank after the code
        // keeps a longer code that begins the same way from matching.
        const auto c2 = std::find_if(first.cbegin(), first.cend(), [](const QString& l) { return l.trimmed().startsWith(QStringLiteral("C2 ")); });
        QVERIFY2(c2 != first.cend() && c2->trimmed().endsWith(total), qPrintable(pages.constFirst()));
    }

    void demoPictures()
    {
        // Returns before the account set is touched, so an ordinary run keeps its database to the
        // end.
        if (qEnvironmentVariable("KELVORA_SCREENSHOT_DIR").isEmpty())
            QSKIP("pictures only when KELVORA_SCREENSHOT_DIR names a folder");
        // The order matters: the account set is closed while its database still exists, then the
        // database is replaced, and only then is the new one opened.
        close();
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        open();
        const QDate today = QDate::currentDate();
        // Zero balances are shown so that the client compared below has a row even if it owes
        // nothing; otherwise rowOf could return -1.
        auto sum = query(QStringLiteral("FormCLIENTYYYYMMDD"), today.addMonths(-1), today, {{QStringLiteral("CheckBox2"), QString()}});
        sum->resize(1200, 520);
        TemplateFixture::screenshot(sum.get(), QStringLiteral("FormCLIENTYYYYMMDD"));
        auto ledger = query(QStringLiteral("FormCLIENTINOUTMXBREP"), today.addMonths(-1), today,
                            {{QStringLiteral("Edit2"), QStringLiteral("00000002")}, {QStringLiteral("Edit8"), QStringLiteral("江苏肉联厂")}});
        ledger->resize(1200, 520);
        TemplateFixture::screenshot(ledger.get(), QStringLiteral("FormCLIENTINOUTMXBREP"));
        // The ledger's last balance must equal the same client's closing balance in the summary,
        // as both cover the same month up to today.
        QCOMPARE(ledger->result()->valueAt(ledger->result()->recordCount() - 1, QStringLiteral("EAMOUNT")).toDouble(),
                 sum->result()->valueAt(rowOf(*sum->result(), QStringLiteral("CLIENTID"), QStringLiteral("00000002")),
                                        QStringLiteral("EAMOUNT")).toDouble());
    }
};

// The class is declared in a .cpp file, so its generated moc code has to be included here, after
// the class definition.
QTEST_MAIN(TestMoneyReports)
#include "tst_moneyreports.moc"
