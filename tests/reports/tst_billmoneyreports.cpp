// The invoice lists, the unreceived and unpaid bill lists, the purchase order detail, the
// transport list and the levelling amounts, against sales, purchases, a direct shipment,
// receipts, payments, invoice registers and a freight payment posted through the server's
// functions: the open amounts are what the bills charged less what was settled on them, the
// invoice lists show what was invoiced, the transport list's freight per carrier is what the
// bills owe the carriers, every row's bill opens, every report prints and every menu item and
// map link of these windows opens its window.
#include "billengine/TemplateFixture.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "reports/ReportFixture.h"
#include "reports/TFormDescribedReport.h"
#include "reports/TFormTPHZB.h"
#include "support/MessageRecorder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QtTest>

using namespace kvtest;
using ColdStorageDriver::rows;

namespace {
using Values = QVariantMap;

// The report windows that open as a TFormDescribedReport and that everyReportPrints() walks
// through. FormTPHZB is not among them because it has its own class with a query button per tab,
// so query() could not drive it.
const QStringList kWindows{"FormXSFaPiaoTJB", "FormXSWSBILL", "FormGOODSCGDDMXB", "FormCGFaPiaoTJB", "FormCGWFBILL",
                           "FormYunShuQingDan"};
} // namespace

// The slots share one account set: initTestCase() posts the bills and open() loads the lookups and
// windows, then each slot queries windows over those same bills. Qt Test runs the slots in the
// order they are declared, which is why the slot that replaces the account set has to stay below
// the others. A bill added to initTestCase() shifts rows and footers expected in several slots.
// QObject must stay the first base class for moc.
class TestBillMoneyReports : public QObject, ReportAccountSet
{
    Q_OBJECT

    QString s(const char* t) const { return QString::fromUtf8(t); }

    // Opens the window, sets the bill dates to March 2024 (ticked), applies the ticks, queries.
    std::unique_ptr<TFormDescribedReport> query(const QString& window, const Ticks& ticks = {})
    {
        auto w = openWindow<TFormDescribedReport>(window);
        w->show();
        // The March range is set before the ticks so that a case can override one end of it, as
        // "unpaid, bill dates" does with DateTimePicker21.
        child<QCheckBox>(w.get(), "CheckBox20")->setChecked(true);
        child<QDateTimeEdit>(w.get(), "DateTimePicker21")->setDate(QDate(2024, 3, 1));
        child<QDateTimeEdit>(w.get(), "DateTimePicker22")->setDate(QDate(2024, 3, 31));
        // A name is tried as a button, then as an edit, then as a date field that takes ISO text.
        // A name that fits none of them aborts the run, so a misspelt filter can't pass as a query
        // without that filter.
        for (const auto& [name, text] : ticks) {
            // The lookup goes by the base class, so the radio buttons of RadioGroup1 are set the
            // same way as check boxes; "" counts as ticked because it differs from "off".
            if (auto* button = w->findChild<QAbstractButton*>(name))
                button->setChecked(text != QLatin1String("off"));
            else if (auto* edit = w->findChild<QLineEdit*>(name))
                edit->setText(text);
            else if (auto* date = w->findChild<QDateTimeEdit*>(name))
                date->setDate(QDate::fromString(text, Qt::ISODate));
            else
                qFatal("no %s", qPrintable(name));
        }
        // The recorder has to exist before the click. A box raised by the query is only logged
        // here, which leaves its text in the output next to the comparison that then fails in the
        // caller.
        MessageRecorder boxes;
        click(w.get(), "ToolButton5");
        if (!boxes.texts().isEmpty())
            qWarning("%s", qPrintable(boxes.texts().join(QLatin1Char('|'))));
        return w;
    }

    // Posts a sales bill with one line. The batch argument names the purchase line whose goods are
    // sold, so that purchase is posted first. The buyer goes into newclientid, which the lists
    // show as CLIENTNAME, while clientid stays 9999. The values in more and lineValues replace the
    // defaults of the same key, because inserting one map into another overwrites common keys.
    void sale(const QString& id, const QString& client, const QString& day, const QString& batch, const Values& more,
              const Values& lineValues)
    {
        Values h{{"clientid", "9999"}, {"newclientid", client}, {"billdate", day}, {"yaopiaoflag", 1}};
        h.insert(more);
        head(*db, "storexsckm", id, h);
        Values l{{"storeid", "01H1"}, {"batchrefid", batchOf(*db, batch)}, {"pricetype", 1}};
        l.insert(lineValues);
        line(*db, "storexsckd", id, id + "-L1", l);
        QCOMPARE(post("storexsckm", id).code, 2);
    }
    // A receipt (storexsskm) or payment (storecgfkm) settling (bill, type, amount) lines.
    void settle(const QString& table, const QString& id, const QString& party, double amt, double waived,
                const QList<std::tuple<QString, int, double>>& lines)
    {
        // The header splits the money into amt and the waived mianamt, while the lines carry both
        // together: R1 has 300 and 20 in its header and 320 on its line for S1. Callers keep the
        // lines equal to amt plus waived, since the open amounts are worked out from the lines.
        head(*db, table, id, {{"vendor_client_id", party}, {"amt", amt}, {"mianamt", waived}, {"bankid", "B1"},
                              {"billdate", "2024-03-25"}});
        int n = 0;
        // The invoice registers storexsfpm and storecgfpm go through here too. Any other table
        // name ends up with storecgfpd, so a new kind of bill needs its own branch.
        const QString lines_ = table == "storexsskm" ? "storexsskd" : table == "storecgfkm" ? "storecgfkd"
                                                      : table == "storexsfpm" ? "storexsfpd" : "storecgfpd";
        for (const auto& [bill, type, a] : lines)
            line(*db, lines_, id, id + QStringLiteral("-%1").arg(++n),
                 {{"rebillid", bill}, {"rebilltype", type}, {"rebillcode", bill}, {"amt", a}});
        QCOMPARE(post(table, id).code, 2);
    }

private slots:
    // Purchases P1 (freight to carrier Y1 at 8.88, the company pays) and P2 (freight to Y1 at 2,
    // advanced by the vendor), a purchase return, two sales (S1 of C1 by E1 of D1, S2 of C2), a
    // direct shipment Z1 (C2 from V1, freight to Y2 at 5), receipts and payments with waived
    // amounts, invoice registers, two issued invoices, a freight payment with a levelling
    // amount, and a purchase order half executed.
    void initTestCase()
    {
        // Comes first because it creates db, which everything below writes to.
        seed();
        db->exec("INSERT INTO employ (empid, code, name) VALUES ('E1', 'E1', '张三')");
        db->exec("INSERT INTO bumen (bumenid, code, bumenname) VALUES ('D1', 'D1', '销售部')");
        db->exec("INSERT INTO yunshudw (yunshudwid, code, yunshudwname, carno) VALUES ('Y2', 'Y2', '安达物流', '苏A12345')");

        // With pricetype 1 the line amount is quantity times unitprice, not unitqty times
        // unitprice: 12.5 x 10 = 125 and 7.3 x 10 = 73, so P1 charges 198. Its freight is paid by
        // the company and therefore isn't part of what the vendor is owed.
        head(*db, "storecgrkm", "P1", {{"vendorid", "V1"}, {"clientid", "9999"}, {"empid", "E1"}, {"billdate", "2024-03-02"},
                                       {"yaopiaoflag", 1}, {"invoiceflag", 2}, {"chachesid", "Y1"}, {"chachescarno", "苏B001"},
                                       {"chacheprice", 8.88}, {"yunfeizhifufx", "我方支付运费"}, {"oldbillcode", "W-17"}});
        line(*db, "storecgrkd", "P1", "P1-L1", {{"storeid", "01H1"}, {"goodsid", "G3"}, {"unitqty", 10}, {"quantity", 12.5},
                                                {"unitprice", 10}, {"pricetype", 1}});
        line(*db, "storecgrkd", "P1", "P1-L2", {{"storeid", "01H1"}, {"goodsid", "G1"}, {"unitqty", 5}, {"quantity", 7.3},
                                                {"unitprice", 10}, {"pricetype", 1}});
        QCOMPARE(post("storecgrkm", "P1").code, 2);
        // The vendor advanced this freight, so it is added to the bill: 10 x 3 = 30 for the goods
        // plus 10 x 2 = 20 for the freight gives the 50 that F2 settles. The carrier sits in
        // panyunsid here and in chachesid on P1, which gives the transport list both places to
        // read from.
        head(*db, "storecgrkm", "P2", {{"vendorid", "V1"}, {"billdate", "2024-03-20"}, {"yaopiaoflag", 1},
                                       {"panyunsid", "Y1"}, {"panyunprice", 2}, {"yunfeizhifufx", "厂方垫付运费"}});
        line(*db, "storecgrkd", "P2", "P2-L1", {{"storeid", "01H1"}, {"goodsid", "G1"}, {"unitqty", 10}, {"quantity", 10},
                                                {"unitprice", 3}, {"pricetype", 1}});
        QCOMPARE(post("storecgrkm", "P2").code, 2);
        // Returns 1 from the batch of P1-L2, worth 10. It shows up in the purchase invoice list,
        // but not in the unpaid list, and P1's open amount stays at 98.
        head(*db, "storecgthm", "CT1", {{"vendorid", "V1"}, {"billdate", "2024-03-21"}, {"yaopiaoflag", 1}});
        line(*db, "storecgthd", "CT1", "CT1-L1", {{"storeid", "01H1"}, {"goodsid", "G1"}, {"unitqty", 1}, {"quantity", 1},
                                                  {"unitprice", 10}, {"pricetype", 1}, {"batchrefid", batchOf(*db, "P1-L2")}});
        QCOMPARE(post("storecgthm", "CT1").code, 2);

        // 5 x 100 = 500, taken from the 12.5 of P1-L1. Of the two sales this is the one with a
        // salesman and a department, so those two filters have exactly one row to find.
        sale("S1", "C1", "2024-03-05", "P1-L1", {{"empid", "E1"}, {"bumenid", "D1"}, {"invoiceflag", 3}},
             {{"goodsid", "G3"}, {"unitqty", 4}, {"quantity", 5}, {"unitprice", 100}});
        sale("S2", "C2", "2024-03-12", "P1-L2", {}, {{"goodsid", "G1"}, {"unitqty", 2}, {"quantity", 2}, {"unitprice", 50}});

        // A direct shipment has two money sides: client C2 owes 3 x 100 = 300 and vendor V1 is
        // owed 3 x 90 = 270. Z1 therefore appears in both the unreceived and the unpaid list, and
        // its freight is 3 x 5 = 15.
        head(*db, "storezfdm", "Z1", {{"clientid", "C2"}, {"vendorid", "V1"}, {"billdate", "2024-03-08"}, {"panyunsid", "Y2"},
                                      {"panyunscarno", "苏A12345"}, {"panyunprice", 5}, {"yunfeizhifufx", "我方支付运费"}});
        line(*db, "storezfdd", "Z1", "Z1-L1", {{"goodsid", "G3"}, {"unitqty", 2}, {"quantity", 3}, {"cgunitprice", 90},
                                               {"unitprice", 100}});
        QCOMPARE(post("storezfdm", "Z1").code, 2);

        // S1: 300 received and 20 waived of 500; S2 received in full; P1: 100 paid of 198; P2 paid
        // 45 and 5 waived
        settle("storexsskm", "R1", "C1", 300, 20, {{"S1", 2, 320}});
        settle("storexsskm", "R2", "C2", 100, 0, {{"S2", 2, 100}});
        settle("storecgfkm", "F1", "V1", 100, 0, {{"P1", 1, 100}});
        settle("storecgfkm", "F2", "V1", 45, 5, {{"P2", 1, 50}});
        // The registers change the invoiced amounts and leave the open amounts alone: S1 gets 200
        // of 500 invoiced, so 300 is left to invoice, while its unreceived amount stays 180. P2 is
        // registered in full with 50.
        settle("storexsfpm", "XF1", "C1", 200, 0, {{"S1", 2, 200}});
        settle("storecgfpm", "CF1", "V1", 50, 0, {{"P2", 1, 50}});
        // Issuing gives a bill its invoice number, date and STATUS, independent of the registered
        // amounts: S1 counts as issued although 300 is still to be invoiced. The invoice date is a
        // day after the bill date, so the two date filters can be told apart.
        db->exec("SELECT issue_invoice('storexsckm', 'S1', 'FP-001', DATE '2024-03-06', 3)");
        db->exec("SELECT issue_invoice('storecgrkm', 'P2', 'FP-900', DATE '2024-03-22', 2)");
        // The sumamt of 0.5 is the amount that the freight tab of the levelling window lists.
        // Posting also books the payment for carrier Y1, which freightPerCarrierIsTheBills() has
        // to leave out.
        head(*db, "storeyunfeifkm", "YF1", {{"vendorid", "Y1"}, {"bankid", "B1"}, {"discamt", 100}, {"sumamt", 0.5},
                                            {"billdate", "2024-03-26"}});
        QCOMPARE(post("storeyunfeifkm", "YF1").code, 2);

        // With pricetype 0 the amount follows unitqty: 10 x 100 = 1000, although quantity is 100.
        // With 6 executed and 1 stopped, 3 remain open, worth 300.
        head(*db, "storecgddm", "CD1", {{"vendorid", "V1"}, {"billdate", "2024-03-01"}});
        line(*db, "storecgddd", "CD1", "CD1-L1", {{"storeid", "01"}, {"goodsid", "G1"}, {"unitqty", 10}, {"quantity", 100},
                                                  {"unitprice", 100}, {"pricetype", 0}, {"wcunitqty", 6}, {"zzunitqty", 1}});
        QCOMPARE(post("storecgddm", "CD1").code, 2);
        // Has to follow the inserts and postings, because it refreshes the lookups, which need the
        // new employee, department and carrier, and reads the stock period.
        open();
    }
    void cleanupTestCase() { close(); }

    // Each list's rows and totals; each filter narrows them once.
    void rowsAndTotals_data()
    {
        // Each expected row is the listed fields joined by "|", without trailing zeros. The rows
        // are compared as a list, so their order counts too: they stand by bill date. The footers
        // are compared as shown and keep their decimals.
        QTest::addColumn<QString>("window");
        QTest::addColumn<Ticks>("ticks");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("footerField");
        QTest::addColumn<QString>("footer");
        const QStringList open{"CODE", "CLIENTNAME", "EMPNAME", "SUMAMT", "DISCAMT", "QKAMT"};
        // S1 500 less 320; Z1 owes 300 with nothing received; S2 is settled and drops out
        QTest::newRow("unreceived") << "FormXSWSBILL" << Ticks{} << open
                                    << QStringList{"S1|海鲜公司|张三|500|320|180", "Z1|肉联厂||300|0|300"} << "QKAMT" << "480.00";
        // C2 also has S2, but R2 settled it, so Z1 is the one row left.
        QTest::newRow("unreceived, client") << "FormXSWSBILL" << Ticks{{"CheckBox4", ""}, {"Edit4", "C2"}} << open
                                            << QStringList{"Z1|肉联厂||300|0|300"} << "SUMAMT" << "300.00";
        QTest::newRow("unreceived, salesman") << "FormXSWSBILL" << Ticks{{"CheckBox1", ""}, {"Edit1", "E1"}} << open
                                              << QStringList{"S1|海鲜公司|张三|500|320|180"} << "DISCAMT" << "320.00";
        QTest::newRow("unreceived, department") << "FormXSWSBILL" << Ticks{{"CheckBoxBUMEN", ""}, {"EditBUMENID", "D1"}} << open
                                                << QStringList{"S1|海鲜公司|张三|500|320|180"} << "QKAMT" << "180.00";
        // P1: 125 + 73 = 198, 100 paid; Z1's purchase side 270; P2 (50) is settled
        const QStringList unpaid{"CODE", "VENDORNAME", "SUMAMT", "DISCAMT", "QKAMT"};
        QTest::newRow("unpaid") << "FormCGWFBILL" << Ticks{} << unpaid
                                << QStringList{"P1|水产公司|198|100|98", "Z1|水产公司|270|0|270"} << "QKAMT" << "368.00";
        QTest::newRow("unpaid, salesman") << "FormCGWFBILL" << Ticks{{"CheckBox1", ""}, {"Edit1", "E1"}} << unpaid
                                          << QStringList{"P1|水产公司|198|100|98"} << "SUMAMT" << "198.00";
        // The ticks move the start of the range to March 3, which drops P1 of March 2 and keeps Z1
        // of March 8.
        QTest::newRow("unpaid, bill dates") << "FormCGWFBILL" << Ticks{{"DateTimePicker21", "2024-03-03"}} << unpaid
                                            << QStringList{"Z1|水产公司|270|0|270"} << "QKAMT" << "270.00";
        // SUMQTY holds the invoiced money here, not a quantity, and WEIKAIPIAO is SUMAMT less
        // SUMQTY: 500 - 200 = 300 for S1.
        const QStringList sold{"CODE", "CLIENTNAME", "STATUS", "INVOICENAME", "INVOICECODE", "SUMAMT", "SUMQTY", "WEIKAIPIAO"};
        QTest::newRow("sales invoices") << "FormXSFaPiaoTJB" << Ticks{} << sold
                                        << QStringList{"S1|海鲜公司|true|增值税发票|FP-001|500|200|300", "S2|肉联厂|false|||100|0|100"}
                                        << "WeiKaiPiao" << "400.00";
        // The radio buttons go by STATUS and not by the amount left, so S1 is found here and
        // missing from "not issued" although it still has 300 to invoice.
        QTest::newRow("issued") << "FormXSFaPiaoTJB" << Ticks{{"RadioGroup1_1", ""}} << sold
                                << QStringList{"S1|海鲜公司|true|增值税发票|FP-001|500|200|300"} << "SUMQTY" << "200.00";
        QTest::newRow("not issued") << "FormXSFaPiaoTJB" << Ticks{{"RadioGroup1_2", ""}} << sold
                                    << QStringList{"S2|肉联厂|false|||100|0|100"} << "SUMAMT" << "100.00";
        // S1 is dated March 5 and its invoice March 6, so a range of just March 6 finds it by the
        // invoice date. S2 has no invoice and drops out.
        QTest::newRow("invoice dates") << "FormXSFaPiaoTJB"
                                       << Ticks{{"CheckBox1", ""}, {"DateTimePicker1", "2024-03-06"}, {"DateTimePicker2", "2024-03-06"}}
                                       << sold << QStringList{"S1|海鲜公司|true|增值税发票|FP-001|500|200|300"} << "SUMAMT"
                                       << "500.00";
        QTest::newRow("invoice client") << "FormXSFaPiaoTJB" << Ticks{{"CheckBox4", ""}, {"Edit4", "C2"}} << sold
                                        << QStringList{"S2|肉联厂|false|||100|0|100"} << "SUMAMT" << "100.00";
        // the return CT1 (10) wants an invoice too
        const QStringList bought{"CODE", "VENDORNAME", "STATUS", "INVOICENAME", "SUMAMT", "SUMQTY", "WEIKAIPIAO"};
        QTest::newRow("purchase invoices") << "FormCGFaPiaoTJB" << Ticks{} << bought
                                           << QStringList{"P1|水产公司|false|普通发票|198|0|198", "P2|水产公司|true|普通发票|50|50|0",
                                                          "CT1|水产公司|false||10|0|10"}
                                           << "WeiKaiPiao" << "208.00";
        // All purchases here are from V1, so the vendor filter removes nothing and it is the radio
        // button that drops P2. The case shows that both filters work together.
        QTest::newRow("purchase, not issued, vendor") << "FormCGFaPiaoTJB"
                                                      << Ticks{{"RadioGroup1_2", ""}, {"CheckBox4", ""}, {"Edit4", "V1"}} << bought
                                                      << QStringList{"P1|水产公司|false|普通发票|198|0|198", "CT1|水产公司|false||10|0|10"}
                                                      << "SUMAMT" << "208.00";
        // 12.5 at 8.88 = 111.00; P1's 19.8 at 8.88 = 175.82, so the second line carries 64.82
        const QStringList freight{"CODE", "YUNSHUDWNAME", "CARNO", "GOODSCODE", "QUANTITY", "YUNFEIPRICE", "AMT", "BILLTYPENAME",
                                  "CLIENTNAME", "VENDORNAME"};
        // One row per bill line, with the freight shared out over the lines of a bill. The footer
        // is 111 + 64.82 + 15 + 20 = 210.82 and includes the freight that the vendor advanced on
        // P2.
        QTest::newRow("transport") << "FormYunShuQingDan" << Ticks{} << freight
                                   << QStringList{"P1|顺达运输|苏B001|G3|12.5|8.88|111|采购入库单|自营业务|水产公司",
                                                  "P1|顺达运输|苏B001|G1|7.3|8.88|64.82|采购入库单|自营业务|水产公司",
                                                  "Z1|安达物流|苏A12345|G3|3|5|15|直发单|肉联厂|水产公司",
                                                  "P2|顺达运输||G1|10|2|20|采购入库单|自营业务|水产公司"}
                                   << "AMT" << "210.82";
        QTest::newRow("transport, carrier") << "FormYunShuQingDan" << Ticks{{"CheckBox2", ""}, {"Edit2", "Y2"}} << freight
                                            << QStringList{"Z1|安达物流|苏A12345|G3|3|5|15|直发单|肉联厂|水产公司"} << "QUANTITY"
                                            << "3.000";
        // The code is typed in lower case on purpose: "g1" has to find the goods G1.
        QTest::newRow("transport, goods code") << "FormYunShuQingDan" << Ticks{{"CheckBoxGOODSCODE", ""}, {"EditGOODSCODE", "g1"}}
                                               << QStringList{"CODE", "AMT"} << QStringList{"P1|64.82", "P2|20"} << "AMT" << "84.82";
        // 10 ordered at 100, 6 executed, 1 stopped
        QTest::newRow("purchase orders") << "FormGOODSCGDDMXB" << Ticks{} << QStringList{"BILLCODE", "VENDORNAME", "UNITQTY",
                                                                                         "WCUNITQTY", "ZZUNITQTY", "WEIUNITQTY",
                                                                                         "TAXAMT", "WCTAXAMT", "ZHONGZHITAXAMT",
                                                                                         "WEITAXAMT"}
                                         << QStringList{"CD1|水产公司|10|6|1|3|1000|600|100|300"} << "" << "";
    }
    void rowsAndTotals()
    {
        QFETCH(QString, window);
        QFETCH(Ticks, ticks);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        QFETCH(QString, footerField);
        QFETCH(QString, footer);
        auto w = query(window, ticks);
        QVERIFY(w->result()->isOpen());
        QStringList got = rows(w->result(), fields);
        // Brings the numbers to one form, so that "320.00" matches the expected "320" whatever
        // scale the column has.
        plain(got);
        QCOMPARE(got, expected);
        // An empty footerField marks a case without a total, as with the purchase orders.
        if (!footerField.isEmpty())
            QCOMPARE(w->DetailGrid->footer(footerField), footer);
    }

    // The open amount of every posted bill is its charge less the settlement lines of posted
    // receipts or payments on it, read back from the tables; the list holds every bill with an
    // open amount and no other.
    void openAmountsAreChargedLessSettled_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("charged");
        // The waived amounts need no term of their own, because the settlement lines already
        // contain them: S1 is 500 - 320 = 180. Direct shipments join in with their client side,
        // vendorhksum.
        QTest::newRow("sales") << "FormXSWSBILL"
                               << "SELECT b.billid, b.amt - coalesce((SELECT sum(l.amt) FROM storexsskd l JOIN storexsskm m "
                                  "ON m.billid = l.billid AND m.flagpost = 1 WHERE l.rebillid = b.billid), 0) "
                                  "FROM (SELECT billid, sumamt AS amt FROM storexsckm WHERE flagpost = 1 UNION ALL "
                                  "SELECT billid, vendorhksum FROM storezfdm WHERE flagpost = 1) b";
        // The same for purchases, with a direct shipment's purchase side in cgsumamt: P1 gives 198
        // - 100 = 98 and Z1 270.
        QTest::newRow("purchases") << "FormCGWFBILL"
                                   << "SELECT b.billid, b.amt - coalesce((SELECT sum(l.amt) FROM storecgfkd l JOIN storecgfkm m "
                                      "ON m.billid = l.billid AND m.flagpost = 1 WHERE l.rebillid = b.billid), 0) "
                                      "FROM (SELECT billid, sumamt AS amt FROM storecgrkm WHERE flagpost = 1 UNION ALL "
                                      "SELECT billid, cgsumamt FROM storezfdm WHERE flagpost = 1) b";
    }
    void openAmountsAreChargedLessSettled()
    {
        QFETCH(QString, window);
        QFETCH(QString, charged);
        QMap<QString, double> want;
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY(q.exec(charged));
        // Settled bills come out as 0 and are skipped, as the window leaves them out too: S2 is
        // 100 - 100.
        while (q.next())
            if (q.value(1).toDouble() != 0)
                want.insert(q.value(0).toString(), q.value(1).toDouble());
        // query() limits the window to March 2024 while the statement reads the whole tables. The
        // two agree because the bills of the fixture are dated in that month; one dated outside it
        // would be missing from the window.
        auto w = query(window);
        QMap<QString, double> got;
        for (int r = 0; r < w->result()->recordCount(); ++r)
            got.insert(w->result()->valueAt(r, "BILLID").toString(), w->result()->valueAt(r, "QKAMT").toDouble());
        QCOMPARE(got, want);
        // Two empty maps would also compare equal, so at least two open bills are demanded.
        QVERIFY(got.size() >= 2);
    }

    // The transport list's freight per bill and carrier is the bill's weight times the carrier's
    // price rounded once, and per carrier the rows of the freight the company pays add up to
    // what posting booked for the carrier.
    void freightPerCarrierIsTheBills()
    {
        auto w = query("FormYunShuQingDan");
        Dataset* ds = w->result();
        QMap<QString, double> perBill, paid;
        // Adds the line amounts up under keys such as "P1/Y1", the same form the statement below
        // builds. The second map takes just the freight the company pays: for Y1 that is P1's
        // 175.82 without the 20 that the vendor advanced on P2.
        for (int r = 0; r < ds->recordCount(); ++r) {
            const QString carrier = ds->valueAt(r, "YUNSHUDWID").toString();
            perBill[ds->valueAt(r, "BILLID").toString() + '/' + carrier] += ds->valueAt(r, "AMT").toDouble();
            if (ds->valueAt(r, "YUNFEIZHIFUFX").toString() == s("我方支付运费"))
                paid[carrier] += ds->valueAt(r, "AMT").toDouble();
        }
        QSqlQuery q(QSqlDatabase::database());
        // The lateral VALUES list turns the two carrier columns of a bill into two rows, and the
        // unused one falls away as null. The weights are summed before kv_money rounds, so P1 is
        // 19.8 x 8.88 = 175.824, rounded once to 175.82.
        QVERIFY(q.exec("SELECT m.billid || '/' || c.id, kv_money(sum(d.quantity) * c.price) FROM "
                       "(SELECT billid, chachesid, chacheprice, panyunsid, panyunprice FROM storecgrkm WHERE flagpost = 1 "
                       " UNION ALL SELECT billid, chachesid, chacheprice, panyunsid, panyunprice FROM storezfdm WHERE flagpost = 1) m "
                       "JOIN (SELECT billid, quantity FROM storecgrkd UNION ALL SELECT billid, quantity FROM storezfdd) d "
                       "  ON d.billid = m.billid "
                       "CROSS JOIN LATERAL (VALUES (m.chachesid, m.chacheprice), (m.panyunsid, m.panyunprice)) c (id, price) "
                       "WHERE c.id IS NOT NULL GROUP BY m.billid, c.id, c.price"));
        QMap<QString, double> bills;
        while (q.next())
            bills.insert(q.value(0).toString(), q.value(1).toDouble());
        // Comparing the keys first catches a bill or carrier that is missing or extra on either
        // side. The amounts are then compared one by one, where QCOMPARE allows for the tiny
        // differences of summed doubles.
        QCOMPARE(perBill.keys(), bills.keys());
        for (auto it = bills.cbegin(); it != bills.cend(); ++it)
            QCOMPARE(perBill.value(it.key()), it.value());
        // Freight payments are booked in the same flow table, so the entries of storeyunfeifkm are
        // excluded; otherwise YF1 would mix with what the bills owe Y1.
        for (const QString carrier : {"Y1", "Y2"})
            QCOMPARE(paid.value(carrier),
                     num(*db, "SELECT coalesce(sum(inamount), 0) FROM yunshudwbillflow WHERE yunshudwid = ? AND billtable <> "
                              "'storeyunfeifkm'", {carrier}));
        // Pins the amount itself, since the comparison above would also hold if both sides were 0.
        QCOMPARE(paid.value("Y1"), 175.82);
        // the print carries the two footers as the totals
        QCOMPARE(w->AcReport1.variable(s("运输金额合计")), QStringLiteral("210.82"));
        // 12.5 + 7.3 + 3 + 10 = 32.8, with the three decimals of the quantity footer. The query
        // has already set these variables; nothing has been printed at this point.
        QCOMPARE(w->AcReport1.variable(s("运输数量合计")), QStringLiteral("32.800"));
    }

    // The levelling amounts: each tab lists its bills with an amount not 0, with the date range
    // when ticked, and querying one tab leaves the others as they were.
    void levellingAmounts()
    {
        auto w = openWindow<TFormTPHZB>("FormTPHZB");
        w->show();
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        // The amounts are the waived parts of the settlements: 5 on F2 and 20 on R1, and for
        // freight the sumamt of YF1. F1 and R2 waived nothing and must not appear.
        const QList<std::tuple<TFormTPHZB::Tab, QStringList, QStringList, QString>> cases{
            {TFormTPHZB::Purchase, {"CODE", "VENDORNAME", "SUMAMT"}, {"F2|水产公司|5"}, "5.00"},
            {TFormTPHZB::Sales, {"CODE", "CLIENTNAME", "SUMAMT"}, {"R1|海鲜公司|20"}, "20.00"},
            {TFormTPHZB::Freight, {"CODE", "VENDORNAME", "SUMAMT"}, {"YF1|顺达运输|0.5"}, "0.50"}};
        for (const auto& [tab, fields, expected, total] : cases) {
            const TFormTPHZB::Page& p = w->page(tab);
            // Checked on each round before the tab's own click, so it also proves that querying
            // the earlier tabs did not open this one.
            QVERIFY(!p.result->isOpen());
            p.query->click();
            QStringList got = rows(p.result, fields);
            plain(got);
            QCOMPARE(got, expected);
            QCOMPARE(p.grid->footer("SUMAMT"), total);
        }
        // a range before the bills leaves the tab empty and the others untouched
        const TFormTPHZB::Page& sales = w->page(TFormTPHZB::Sales);
        sales.dates->setChecked(true);
        sales.from->setDate(QDate(2024, 3, 1));
        // R1 is dated March 25, so the range ends one day short of it.
        sales.to->setDate(QDate(2024, 3, 24));
        sales.query->click();
        QCOMPARE(sales.result->recordCount(), 0);
        // An empty result still shows a total of 0.00, not a blank footer.
        QCOMPARE(sales.grid->footer("SUMAMT"), QStringLiteral("0.00"));
        QCOMPARE(w->page(TFormTPHZB::Purchase).result->recordCount(), 1);
        QCOMPARE(w->page(TFormTPHZB::Freight).grid->footer("SUMAMT"), QStringLiteral("0.50"));
    }

    // 单据 and a double click open the row's bill in the window of its kind.
    void drillDown()
    {
        // Each case runs a menu command, finds the bill's row and opens it. The window that opens
        // depends on the row and not on the list: from N67, S1 leads to FormXSCKBILL and Z1 to
        // FormZFDBILL.
        std::unique_ptr<TFrmMain> main;
        TFrmMain* m = login(main, QStringLiteral("0001"));
        MessageRecorder boxes;
        const QList<std::tuple<QString, QString, QString>> cases{
            {"N67", "S1", "FormXSCKBILL"},  {"N67", "Z1", "FormZFDBILL"},  {"N62", "P1", "FormCGRKBILL"},
            {"N111", "CT1", "FormCGTHBILL"}, {"N109", "S2", "FormXSCKBILL"}, {"N72", "Z1", "FormZFDBILL"}};
        for (const auto& [window, bill, opens] : cases) {
            m->RunCommand(window);
            auto* w = qobject_cast<TFormDescribedReport*>(m->MdiArea()->activeSubWindow()->widget());
            QVERIFY2(w, qPrintable(window));
            // These windows are opened by the menu and not by query(), so nobody has set the dates
            // to March 2024. Unticking the bill dates lets the bills of the fixture through.
            w->CheckBox20->setChecked(false);
            click(w, "ToolButton5");
            int row = -1;
            // A bill can have several rows, as in the transport list. The last one is taken, which
            // makes no difference as they share the same BILLID.
            for (int r = 0; r < w->result()->recordCount(); ++r)
                if (w->result()->valueAt(r, "BILLID").toString() == bill)
                    row = r;
            QVERIFY2(row >= 0, qPrintable(bill));
            w->result()->moveTo(row);
            click(w, "ToolButton4");
            QWidget* opened = m->MdiArea()->activeSubWindow()->widget();
            QCOMPARE(opened->objectName(), opens);
            // The window's name alone would also fit an empty form, so the bill loaded in its
            // master dataset is checked as well.
            QCOMPARE(opened->findChild<Dataset*>("qryMaster")->value("BILLID").toString(), bill);
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        // The main window was given references to dm and db, so it has to be gone before close()
        // drops them.
        main.reset();
        TemplateFixture::settle();
    }

    // Every one of these reports prints its caption, rows and totals.
    void everyReportPrints()
    {
        for (const QString& window : kWindows) {
            auto w = query(window);
            const QString pdf = dataDir.filePath(window + ".pdf");
            QString error;
            QVERIFY2(w->PrintToPdf(pdf, &error), qPrintable(error));
            // Text read from a PDF can have spaces in other places than on screen. They are
            // removed here and from the caption below before the two are compared.
            const QString text = TemplateFixture::pdfText(pdf).simplified().remove(QLatin1Char(' '));
            QVERIFY2(text.contains(QString(w->windowTitle()).remove(QLatin1Char(' '))), qPrintable(window));
            // The totals to look for come from the report's own descriptor, so a sum added there
            // is checked without a change here.
            for (const Reports::SumSpec& sum : w->descriptor().sums)
                QVERIFY2(text.contains(w->DetailGrid->footer(QString::fromLatin1(sum.field))),
                         qPrintable(window + QLatin1Char(' ') + sum.field + QLatin1Char('\n') + text));
        }
        // the purchase invoice list prints the vendor as "客户", the query named it "供应商"
        auto w = query("FormCGFaPiaoTJB", {{"CheckBox4", ""}, {"Edit4", "V1"}, {"Edit8", s("水产公司")}});
        QCOMPARE(w->AcReport1.variable(s("供应商")), s("水产公司"));
        QString error;
        QVERIFY(w->PrintToPdf(dataDir.filePath("vendor.pdf"), &error));
        QCOMPARE(w->AcReport1.variable(s("客户")), s("水产公司"));
    }

    // The menu items and the navigation map's links of these windows open them.
    void menuAndMapOpenTheWindows()
    {
        std::unique_ptr<TFrmMain> main;
        TFrmMain* m = login(main, QStringLiteral("0001"));
        MessageRecorder boxes;
        // Some commands share a window, such as N67 and N108. The windows are not closed between
        // the commands, so each command has to bring its own to the front.
        for (const auto& [item, window] :
             {std::pair{"N67", "FormXSWSBILL"}, std::pair{"N108", "FormXSWSBILL"}, std::pair{"N109", "FormXSFaPiaoTJB"},
              std::pair{"N62", "FormCGWFBILL"}, std::pair{"N171", "FormCGWFBILL"}, std::pair{"N111", "FormCGFaPiaoTJB"},
              std::pair{"N228", "FormGOODSCGDDMXB"}, std::pair{"N72", "FormYunShuQingDan"}, std::pair{"N166", "FormTPHZB"}}) {
            m->RunCommand(QString::fromLatin1(item));
            QCOMPARE(m->MdiArea()->activeSubWindow()->widget()->objectName(), QString::fromLatin1(window));
        }
        // Goes through the menu's action instead of RunCommand(). FormTPHZB is the active window
        // by now, so FormXSWSBILL has to come to the front again.
        m->MenuItem("N67")->trigger();
        QCOMPARE(m->MdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("FormXSWSBILL"));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        main.reset();
        TemplateFixture::settle();
    }

    // Every report item of the main menu and every report link of the navigation map opens its
    // window; none answers "此版本暂不提供此功能!". The items that open a dialog (current stock,
    // free slots, stock alarm) are left out.
    void everyReportLinkOpensABuiltWindow()
    {
        std::unique_ptr<TFrmMain> main;
        TFrmMain* m = login(main, QStringLiteral("0001"));
        const QSet<QString> dialogs{s("当前库存余额"), s("当前库存余额表"), s("当前空闲货架"), s("库存报警查询")};
        QStringList refused, opened;
        // Runs one item with a recorder of its own, so that a message belongs to that caption
        // alone. Refused captions are collected rather than failed at once, and the check at the
        // end can then name them together.
        const auto run = [&](const QString& caption, const std::function<void()>& action) {
            if (dialogs.contains(caption))
                return;
            MessageRecorder boxes;
            action();
            if (boxes.texts().contains(s("此版本暂不提供此功能!"))) {
                // An item counts as opened when a window other than the map FrmJieMian is active
                // afterwards.
                refused << caption;
            } else if (m->MdiArea()->activeSubWindow()
                       && m->MdiArea()->activeSubWindow()->widget()->objectName() != QLatin1String("FrmJieMian")) {
                opened << caption;
            }
            QVERIFY2(boxes.texts().isEmpty() || boxes.texts() == QStringList{s("此版本暂不提供此功能!")},
                     qPrintable(caption + ": " + boxes.texts().join('|')));
            // Closing what the item opened keeps the next item from being credited with an old
            // window. The map stays open because its labels are the links still to be clicked.
            for (QMdiSubWindow* sub : m->MdiArea()->subWindowList())
                if (sub->widget()->objectName() != QLatin1String("FrmJieMian"))
                    sub->close();
            TemplateFixture::settle();
        };
        // Goes down into submenus and runs the entries at the ends, passing over separators. It is
        // a std::function because a lambda held in auto could not call itself by name.
        std::function<void(QMenu*)> walk = [&](QMenu* menu) {
            for (QAction* a : menu->actions()) {
                if (a->menu())
                    walk(a->menu());
                else if (!a->isSeparator())
                    run(a->text(), [a] { a->trigger(); });
            }
        };
        walk(m->MenuItem("tuihuochuli")->menu());
        auto* map = m->findChild<QWidget*>("FrmJieMian");
        QVERIFY(map);
        // The links of the map are the labels whose names start with "fcLabel"; other labels on
        // the four pages are not clicked.
        for (const char* page : {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4"})
            for (QLabel* link : map->findChild<QWidget*>(page)->findChildren<QLabel*>())
                if (link->objectName().startsWith("fcLabel"))
                    run(link->text(), [link] { QTest::mouseClick(link, Qt::LeftButton); });
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char(' '))));
        // An empty walk would refuse nothing and pass the check above, so two captions known to
        // have windows must be among those opened.
        QVERIFY(opened.contains(s("采购未付款单据报表")) && opened.contains(s("采购发票统计表")));
        main.reset();
        TemplateFixture::settle();
    }

    // The unreceived bills of the demo account set, as a user sees them first (a picture where
    // KELVORA_SCREENSHOT_DIR names a folder). Runs last: it replaces the fixture's account set.
    void demoAccountSet()
    {
        // close() drops dm before db, so the old data module is gone before the new database takes
        // its place. open() then clears the window factory and registers the windows again, and
        // cleanupTestCase() later closes this second set.
        close();
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        open();
        auto w = openWindow<TFormDescribedReport>("FormXSWSBILL");
        w->show();
        // Clicked directly and not through query(), so the filter stays as the window sets it on
        // opening.
        click(w.get(), "ToolButton5");
        QVERIFY(w->result()->recordCount() > 0);
        QVERIFY(!w->DetailGrid->footer("QKAMT").isEmpty());
        w->resize(1280, 760);
        TemplateFixture::screenshot(w.get(), w->objectName());
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBillMoneyReports)
#include "tst_billmoneyreports.moc"
