// The report windows built from descriptor rows, against bills posted through the server's
// functions: each report's rows and totals equal what the bills add up to, each filter kind
// narrows them once, stock reconciles (closing = opening + in - out, and the posted balance),
// gross profit = sales - cost of sales, every row's bill opens in its own window, and every
// report prints.
#include "billengine/TemplateFixture.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "foundation/BillTypes.h"
#include "reports/ReportFixture.h"
#include "data/DatasetModel.h"
#include "reports/ReportDescriptor.h"
#include "reports/TFormDescribedReport.h"
#include "support/MessageRecorder.h"
#include "support/WhenModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

using namespace kvtest;
using ColdStorageDriver::rows;

// Builds one account set, posts a small set of stock, trade and storage bills into it, then reads
// it back through the report windows. initTestCase() lays down the bills, query() opens a window
// with filters and runs it, and the data-driven tests compare result rows and grid footers with
// figures worked out by hand from those bills. The test functions share the account set in
// declaration order, so a test that changes settings or goods must put them back. The last two
// tests close the shared set and seed their own, which is why they stand at the end.
class TestTradeReports : public QObject, ReportAccountSet
{
    Q_OBJECT

    double cost(const QString& itemno) const
    {
        return num(*db, QStringLiteral("SELECT cbamt FROM storexsckd WHERE itemno = ?"), {itemno});
    }

    // Opens the window, sets the dates to March 2024 (ticked), applies the ticks, queries.
    std::unique_ptr<TFormDescribedReport> query(const QString& window, const Ticks& ticks = {},
                                                QDate from = QDate(2024, 3, 1))
    {
        auto w = openWindow<TFormDescribedReport>(window);
        w->show();
        child<QCheckBox>(w.get(), "CheckBox20")->setChecked(true);
        child<QDateTimeEdit>(w.get(), "DateTimePicker21")->setDate(from);
        child<QDateTimeEdit>(w.get(), "DateTimePicker22")->setDate(QDate(2024, 3, 31));
        // The kind of control decides what the text means: a check box is ticked by anything but
        // "off", the empty string included, a line edit takes the text as typed, and a combo box
        // selects it. A name that fits none of the three aborts the whole run through qFatal, so a
        // misspelt control can't pass as a filter that narrows nothing.
        for (const auto& [name, text] : ticks) {
            if (auto* box = w->findChild<QCheckBox*>(name))
                box->setChecked(text != QLatin1String("off"));
            else if (auto* edit = w->findChild<QLineEdit*>(name))
                edit->setText(text);
            else if (auto* list = w->findChild<QComboBox*>(name))
                list->setCurrentText(text);
            else
                qFatal("no %s", qPrintable(name));
        }
        MessageRecorder boxes;
        click(w.get(), "ToolButton5");
        if (!boxes.texts().isEmpty())
            qWarning("%s", qPrintable(boxes.texts().join(QLatin1Char('|'))));
        return w;
    }

private slots:
    // Opening stock of 10 shrimp-free goods G3 (0.2 t for 800), a purchase of G3 and G1, two
    // sales, a transfer of one G3 piece, a client's loose-storage inbound and outbound of G1,
    // three sales orders (done, stopped, open) and the two kinds of storage contract.
    void initTestCase()
    {
        seed();
        db->exec(QStringLiteral("INSERT INTO employ (empid, code, name) VALUES ('E1', 'E1', '张三')"));
        db->exec(QStringLiteral("INSERT INTO bumen (bumenid, code, bumenname) VALUES ('D1', 'D1', '销售部')"));
        db->exec(QStringLiteral("INSERT INTO rukutype (rukutypeid, code, name) VALUES ('R1', 'R1', '采购')"));
        // The type codes may already be there from seed(); the conflict clause keeps an existing
        // row and still adds the other one.
        db->exec(QStringLiteral("INSERT INTO goodstypenew (lcode, name) VALUES ('0102', '虾类'), ('0201', '鱼类') ON CONFLICT DO NOTHING"));
        // G3 gets the four-digit code 0102, so that the goods type filter can be tried with its
        // first two digits, 01, and has to leave out G1 under 0201.
        db->exec(QStringLiteral("UPDATE goods SET lcode = '0102' WHERE goodsid = 'G3'"));
        // The material texts A_1 here and AB1 on G3 are chosen as a pair: if the typed "a_" were
        // used as a LIKE pattern, its underscore would match both goods. Taken literally it finds
        // G1 alone.
        db->exec(QStringLiteral("UPDATE goods SET lcode = '0201', modelname = 'A_1' WHERE goodsid = 'G1'"));
        db->exec(QStringLiteral("UPDATE goods SET modelname = 'AB1' WHERE goodsid = 'G3'"));

        // The opening stock is posted while the account set's status is 0, and the status goes to
        // 1 before the first trade bill. Keep CS1 between the two updates.
        db->exec(QStringLiteral("UPDATE accinfo SET status = 0"));
        head(*db, QStringLiteral("storecshm"), QStringLiteral("CS1"), {{QStringLiteral("billdate"), QStringLiteral("2024-02-20")}});
        // Ten pieces weighing 0.2 t at 4000 give the 800 that stockSummaryAddsUp() expects as G3's
        // opening cost. The bill is dated in February, so a March report has it as opening stock
        // and a report from 1 January lists it as a movement.
        line(*db, QStringLiteral("storecshd"), QStringLiteral("CS1"), QStringLiteral("CS1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), 10}, {QStringLiteral("quantity"), 0.2}, {QStringLiteral("unitprice"), 4000},
              {QStringLiteral("pricetype"), 1}});
        QCOMPARE(post(QStringLiteral("storecshm"), QStringLiteral("CS1")).code, 2);
        db->exec(QStringLiteral("UPDATE accinfo SET status = 1"));

        head(*db, QStringLiteral("storecgrkm"), QStringLiteral("P1"),
             {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("clientid"), QStringLiteral("9999")},
              {QStringLiteral("empid"), QStringLiteral("E1")}});
        // The two lines use the two ways of pricing. With pricetype 1 the price is per kilogram:
        // 10 pieces x 20 kg x 5 = 1000. With pricetype 0 it is per piece: 5 x 130 = 650, and the
        // 13% tax on that second line makes 734.50.
        line(*db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), 10}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 5},
              {QStringLiteral("pricetype"), 1}});
        line(*db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L2"),
             {{QStringLiteral("storeid"), QStringLiteral("02H2")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
              {QStringLiteral("unitqty"), 5}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 130},
              {QStringLiteral("pricetype"), 0}, {QStringLiteral("taxrate"), 13}});
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);

        // Among the sales, S1 alone names an employee and a department, so those two filters must
        // single it out. Its buyer stands in newclientid: the client filter finds this bill under
        // C2, not under the 9999 of clientid.
        head(*db, QStringLiteral("storexsckm"), QStringLiteral("S1"),
             {{QStringLiteral("clientid"), QStringLiteral("9999")}, {QStringLiteral("newclientid"), QStringLiteral("C2")},
              {QStringLiteral("empid"), QStringLiteral("E1")}, {QStringLiteral("bumenid"), QStringLiteral("D1")},
              {QStringLiteral("billdate"), QStringLiteral("2024-03-05")}});
        // Takes 5 of the 10 pieces that P1-L1 brought in, at 130 a piece. The line has no tax
        // rate, so its amount with tax equals the 650 without.
        line(*db, QStringLiteral("storexsckd"), QStringLiteral("S1"), QStringLiteral("S1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G3")},
              {QStringLiteral("unitqty"), 5}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 130},
              {QStringLiteral("pricetype"), 0}, {QStringLiteral("batchrefid"), batchOf(*db, QStringLiteral("P1-L1"))}});
        QCOMPARE(post(QStringLiteral("storexsckm"), QStringLiteral("S1")).code, 2);
        head(*db, QStringLiteral("storexsckm"), QStringLiteral("S2"),
             {{QStringLiteral("clientid"), QStringLiteral("9999")}, {QStringLiteral("newclientid"), QStringLiteral("C1")},
              {QStringLiteral("billdate"), QStringLiteral("2024-03-12")}});
        line(*db, QStringLiteral("storexsckd"), QStringLiteral("S2"), QStringLiteral("S2-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("02H2")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
              {QStringLiteral("unitqty"), 2}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 8},
              {QStringLiteral("pricetype"), 1}, {QStringLiteral("taxrate"), 13},
              {QStringLiteral("batchrefid"), batchOf(*db, QStringLiteral("P1-L2"))}});
        QCOMPARE(post(QStringLiteral("storexsckm"), QStringLiteral("S2")).code, 2);

        // The transfer draws on the opening batch CS1-L1, not on the purchase, and names no
        // employee. transferEmployee() relies on that: filtered by E1, the transfer reports must
        // come out empty.
        head(*db, QStringLiteral("storeckdbm"), QStringLiteral("T1"),
             {{QStringLiteral("clientid"), QStringLiteral("9999")}, {QStringLiteral("billdate"), QStringLiteral("2024-03-06")}});
        line(*db, QStringLiteral("storeckdbd"), QStringLiteral("T1"), QStringLiteral("T1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("instoreid"), QStringLiteral("02H3")},
              {QStringLiteral("goodsid"), QStringLiteral("G3")}, {QStringLiteral("unitqty"), 1},
              {QStringLiteral("batchrefid"), batchOf(*db, QStringLiteral("CS1-L1"))}});
        QCOMPARE(post(QStringLiteral("storeckdbm"), QStringLiteral("T1")).code, 2);

        // a stocktaking that finds what the books hold of G1 in 02H2 (5 of 20 kg bought, 2 sold)
        head(*db, QStringLiteral("storeckpdm"), QStringLiteral("PD1"), {{QStringLiteral("billdate"), QStringLiteral("2024-03-20")}});
        // The line carries two figures for pieces, 3 and 3, and two for tons, 0.06 and 0.06 (3 x
        // 20 kg); unitprice and price hold counts here, not money. As each pair agrees, the
        // reports must show 0 for both differences. The bill has to come after P1 and S2, because
        // the 3 pieces are what those two leave in the slot.
        line(*db, QStringLiteral("storeckpdd"), QStringLiteral("PD1"), QStringLiteral("PD1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("02H2")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
              {QStringLiteral("unitqty"), 3}, {QStringLiteral("unitprice"), 3}, {QStringLiteral("quantity"), 0.06},
              {QStringLiteral("price"), 0.06}});
        QCOMPARE(post(QStringLiteral("storeckpdm"), QStringLiteral("PD1")).code, 2);

        coldIn(*db, QStringLiteral("IN1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 50}}, QStringLiteral("2024-03-02"));
        // The employee is written to the head before posting. The inbound lines report must show
        // this name, as goodsColumns() checks under EMPNAME.
        db->exec(QStringLiteral("UPDATE storeqgdm SET empid = 'E1' WHERE billid = 'IN1'"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("IN1")).code, 2);
        coldOut(*db, QStringLiteral("OUT1"), {{QStringLiteral("01H2"), QStringLiteral("G1"), 10, QString()}});
        QCOMPARE(post(QStringLiteral("storeqtckm"), QStringLiteral("OUT1")).code, 2);

        // orders are kept by the order window and the bills that take them over
        for (const auto& [id, sflag, pieces, done] : {std::tuple{"XD1", 0, 10, 10}, std::tuple{"XD2", 1, 5, 0},
                                                      std::tuple{"XD3", 0, 4, 1}}) {
            const QString bill = QString::fromLatin1(id);
            head(*db, QStringLiteral("storexsddm"), bill,
                 {{QStringLiteral("clientid"), QStringLiteral("C1")}, {QStringLiteral("sflag"), sflag}, {QStringLiteral("billdate"), QStringLiteral("2024-03-03")}});
            line(*db, QStringLiteral("storexsddd"), bill, bill + QStringLiteral("-L1"),
                 {{QStringLiteral("storeid"), QStringLiteral("01")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
                  {QStringLiteral("unitqty"), pieces}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 10},
                  {QStringLiteral("pricetype"), 0}, {QStringLiteral("wcunitqty"), done}});
            QCOMPARE(post(QStringLiteral("storexsddm"), bill).code, 2);
        }
        // packs of 12 shrimp and of 4 fish, the goods' lengths and the columns the users name
        db->exec(QStringLiteral("UPDATE goods SET unit = '件', unit1 = '箱', rate1 = 12, changdu = 3, username1 = '虾类' "
                                "WHERE goodsid = 'G1'"));
        db->exec(QStringLiteral("UPDATE goods SET unit = '件', unit1 = '箱', rate1 = 4, changdu = 6, username1 = '鱼类', "
                                "username2 = 'A级' WHERE goodsid = 'G3'"));
        // Two contract heads of the same bill type, without lines and not posted. drillDown()
        // opens them by type and id.
        head(*db, QStringLiteral("storezchym"), QStringLiteral("ZC1"), {{QStringLiteral("billtype"), 31}});
        head(*db, QStringLiteral("storebchym"), QStringLiteral("BY1"), {{QStringLiteral("billtype"), 31}});
        // Each set-up in this class seeds, posts its bills and calls open() last, before the first
        // window is made.
        open();
    }
    // Closes whichever account set is current. After a full run that is the one of the last test,
    // as the tests that seed a new set close the earlier one themselves.
    void cleanupTestCase() { close(); }

    // Each report's rows and totals; each filter kind narrows them once. Typed texts match
    // literally and without regard to case.
    void rowsAndTotals_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Ticks>("ticks");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("footerField");
        QTest::addColumn<QString>("footer");
        const QStringList goods{"GOODSCODE", "UNITQTY", "AMT", "TAXAMT"};
        // S1: 5 G3 at 130 a piece = 650; S2: 2 G1 x 20 kg at 8 = 320, with 13% tax 361.60
        QTest::newRow("sales by goods") << "FormXSCKBILLHZTJB" << Ticks{} << goods
                                        << QStringList{"G1|2|320|361.6", "G3|5|650|650"} << "AMT" << "970.00";
        // The date picker stands among the ticks only as a marker for rowsAndTotals(), which then
        // starts the period on 5 March. S1 is dated that very day and must still be listed, so the
        // first day of the period counts as inside it.
        QTest::newRow("dates") << "FormXSCKBILLHZTJB" << Ticks{{"DateTimePicker21", ""}} << goods
                               << QStringList{"G1|2|320|361.6", "G3|5|650|650"} << "TAXAMT" << "1,011.60";
        // The filter takes the store code 02 while the line was sold from slot 02H2, so a slot
        // counts towards its store. S2 is left with 2 pieces x 20 kg = 0.040 t.
        QTest::newRow("store") << "FormXSCKBILLHZTJB" << Ticks{{"CheckBox2", ""}, {"Edit2", "02"}} << goods
                               << QStringList{"G1|2|320|361.6"} << "QUANTITY" << "0.040";
        QTest::newRow("client") << "FormXSCKBILLHZTJB" << Ticks{{"CheckBox4", ""}, {"Edit4", "C2"}} << goods
                                << QStringList{"G3|5|650|650"} << "AMT" << "650.00";
        QTest::newRow("employee") << "FormXSCKBILLHZTJB" << Ticks{{"CheckBox1", ""}, {"Edit1", "E1"}} << goods
                                  << QStringList{"G3|5|650|650"} << "AMT" << "650.00";
        QTest::newRow("code, any case") << "FormXSCKBILLHZTJB" << Ticks{{"CheckBoxGOODSCODE", ""}, {"EditGOODSCODE", "g3"}}
                                        << goods << QStringList{"G3|5|650|650"} << "AMT" << "650.00";
        // Read as a wildcard, the percent sign would match both goods and give 970.00. As a plain
        // character it matches no code, and the total of an empty result must read 0.00, not
        // blank.
        QTest::newRow("code, % is a character") << "FormXSCKBILLHZTJB"
                                                << Ticks{{"CheckBoxGOODSCODE", ""}, {"EditGOODSCODE", "%"}} << goods
                                                << QStringList{} << "AMT" << "0.00";
        // The typed 01 is only the start of G3's code 0102, so choosing a type takes in the types
        // below it.
        QTest::newRow("goods type") << "FormXSCKBILLHZTJB"
                                    << Ticks{{"CheckBoxGOODSTYPE", ""}, {"EditGOODSTYPECODE", "01"}} << goods
                                    << QStringList{"G3|5|650|650"} << "AMT" << "650.00";
        QTest::newRow("material, _ is a character") << "FormXSCKBILLHZTJB" << Ticks{{"CheckBoxGCCZ", ""}, {"EditGCCZ", "a_"}}
                                                    << goods << QStringList{"G1|2|320|361.6"} << "AMT" << "320.00";
        QTest::newRow("department") << "FormCLIENTXSCKMXB" << Ticks{{"CheckBoxBUMEN", ""}, {"EditBUMENID", "D1"}}
                                    << QStringList{"BILLCODE", "CLIENTNAME", "AMT"} << QStringList{"S1|肉联厂|650"}
                                    << "AMT" << "650.00";
        QTest::newRow("goods name") << "FormXSMXB" << Ticks{{"CheckBoxGCCZ", ""}, {"EditGCCZ", "虾"}}
                                    << QStringList{"CODE", "CLIENTNAME", "UNITQTY", "AMT"} << QStringList{"S2|海鲜公司|2|320"}
                                    << "AMT" << "320.00";
        // the shelf edits: "2行" is slot H3 of store 02, where the transfer put one G3
        QTest::newRow("shelf") << "FormCRKMXB" << Ticks{{"EditH", "2"}} << QStringList{"BILLCODE", "INOUTFLAGNAME", "PIECES"}
                               << QStringList{"T1|入库|1"} << "" << "";
        // Row 2 alone finds the transfer, as the row before this one shows. With a zone added that
        // the slot doesn't have, nothing may remain: the shelf edits must all hold together.
        QTest::newRow("shelf, no such zone") << "FormCRKMXB" << Ticks{{"EditH", "2"}, {"EditQ", "A"}}
                                             << QStringList{"BILLCODE"} << QStringList{} << "" << "";
        QTest::newRow("sales by client") << "FormCLIENTXSCKHZTJB" << Ticks{} << QStringList{"CLIENTNAME", "AMT", "TAXAMT"}
                                         << QStringList{"海鲜公司|320|361.6", "肉联厂|650|650"} << "VendorHKSum" << "1,011.60";
        // S1 on 5 March and S2 on 12 March fall into one month row: 5 + 2 = 7 pieces and 650 + 320
        // = 970.
        QTest::newRow("months") << "FormXSCKMonthBB" << Ticks{} << QStringList{"BILLDATE", "UNITQTY", "AMT"}
                                << QStringList{"2024-03|7|970"} << "AMT" << "970.00";
        // P1: 10 G3 x 20 kg at 5 = 1000; 5 G1 at 130 = 650
        QTest::newRow("vendor") << "FormStoreDoubleHZTJB" << Ticks{{"CheckBox4", ""}, {"Edit4", "V1"}} << goods
                                << QStringList{"G1|5|650|734.5", "G3|10|1000|1000"} << "AMT" << "1,650.00";
        QTest::newRow("purchase lines") << "FormVENDORCGRKMXB" << Ticks{} << QStringList{"BILLCODE", "GOODSCODE", "QUANTITY", "AMT"}
                                        << QStringList{"P1|G3|0.2|1000", "P1|G1|0.1|650"} << "QUANTITY" << "0.300";
        // ZONGZHONG is in kilograms, unlike the QUANTITY columns of the other reports, which are
        // in tons: 5 x 20 = 100 for G1 and 10 x 20 = 200 for G3.
        QTest::newRow("purchase by goods") << "FormCGHZB" << Ticks{} << QStringList{"GOODSCODE", "UNITQTY", "ZONGZHONG", "AMT"}
                                           << QStringList{"G1|5|100|650", "G3|10|200|1000"} << "AMT" << "1,650.00";
        // The same control names stand for other filters in other windows: here CheckBox4 and
        // Edit4 choose the receiving store, in the sales reports the client and in the purchase
        // report the vendor. Check the window before reusing a tick from another row.
        QTest::newRow("out-store and in-store") << "FormDBHZTJB"
                                                << Ticks{{"CheckBox2", ""}, {"Edit2", "01"}, {"CheckBox4", ""}, {"Edit4", "02"}}
                                                << QStringList{"GOODSCODE", "UNITQTY", "QUANTITY"} << QStringList{"G3|1|0.02"}
                                                << "QUANTITY" << "0.020";
        QTest::newRow("inbound bills") << "FormRKHZTJB" << Ticks{} << QStringList{"GOODSCODE", "UNITQTY", "QUANTITY"}
                                       << QStringList{"G1|50|1"} << "QUANTITY" << "1.000";
        // Covers the combo box branch of query(). The type 采购 exists, but the inbound bill doesn't
        // name one, so the report must be empty and its total 0.000.
        QTest::newRow("receipt type") << "FormRKHZTJB" << Ticks{{"CheckBoxchukutype", ""}, {"wwDBLookupCombo3", "采购"}}
                                      << QStringList{"GOODSCODE"} << QStringList{} << "QUANTITY" << "0.000";
        QTest::newRow("outbound bills") << "FormCKHZTJB" << Ticks{} << QStringList{"GOODSCODE", "UNITQTY", "QUANTITY"}
                                        << QStringList{"G1|10|0.2"} << "QUANTITY" << "0.200";
        // the line reports of the stock bills, and sales and purchases by goods
        const QStringList lines{"CODE", "GOODSCODE", "UNITQTY", "QUANTITY"};
        QTest::newRow("inbound lines") << "FormRKMXB" << Ticks{} << lines << QStringList{"IN1|G1|50|1"} << "UNITQTY" << "50.00";
        QTest::newRow("transfer lines") << "FormDBMXB" << Ticks{} << lines << QStringList{"T1|G3|1|0.02"} << "UNITQTY" << "1.00";
        QTest::newRow("stocktaking lines") << "FormPDMXB" << Ticks{}
                                           << QStringList{"CODE", "GOODSCODE", "UNITQTY", "UNITPRICE", "MYKQTY", "QUANTITY", "PRICE", "YKQTY"}
                                           << QStringList{"PD1|G1|3|3|0|0.06|0.06|0"} << "" << "";
        QTest::newRow("stocktaking by goods") << "FormPDHZTJB" << Ticks{}
                                              << QStringList{"GOODSCODE", "UNITQTY", "UNITPRICE", "MYKQTY", "QUANTITY", "PRICE", "YKQTY"}
                                              << QStringList{"G1|3|3|0|0.06|0.06|0"} << "QUANTITY" << "0.060";
        QTest::newRow("sales lines by goods") << "FormXSCKBILLMXB" << Ticks{} << QStringList{"BILLCODE", "GOODSCODE", "QUANTITY", "AMT"}
                                              << QStringList{"S2|G1|2|320", "S1|G3|5|650"} << "AMT" << "970.00";
        // The same two purchase lines as in "purchase lines", in another order: this report sorts
        // by goods, so G1 comes first, while the report by vendor keeps the order of the bill's
        // lines.
        QTest::newRow("purchase lines by goods") << "FormStoreDoubleMXB" << Ticks{} << QStringList{"BILLCODE", "GOODSCODE", "QUANTITY", "AMT"}
                                                 << QStringList{"P1|G1|5|650", "P1|G3|10|1000"} << "AMT" << "1,650.00";
        // the in/out detail names each movement's charging method: the loose-storage bills' of
        // slot 01H2, none for the purchase and sale on 02H2 of the same shelf code
        QTest::newRow("charging method") << "FormCRKMXB" << Ticks{{"EditH", "1"}, {"EditL", "2"}}
                                         << QStringList{"BILLCODE", "INOUTFLAGNAME", "JIFEISUANFANAME"}
                                         << QStringList{"IN1|入库|按天周期计费", "OUT1|出库|按天周期计费", "P1|入库|", "S2|出库|"}
                                         << "" << "";
        // XD1 fully executed, XD2 stopped, XD3 open: 4 ordered at 10, 1 executed
        QTest::newRow("open orders") << "FormCLIENTXSDDMXB" << Ticks{}
                                     << QStringList{"BILLCODE", "UNITQTY", "WCUNITQTY", "WEIUNITQTY", "TAXAMT", "WCTAXAMT", "WEITAXAMT", "ZHONGZHITAXAMT"}
                                     << QStringList{"XD3|4|1|3|40|10|30|0"} << "" << "";
        // Both boxes start out ticked and hide the finished and the stopped orders; unticking them
        // brings all three back. The open pieces are ordered less executed: 10 - 10 = 0, 5 - 0 = 5
        // and 4 - 1 = 3.
        QTest::newRow("all orders") << "FormGOODSXSDDMXB" << Ticks{{"CheckBoxFlag", "off"}, {"CheckBoxSFLAG", "off"}}
                                    << QStringList{"BILLCODE", "WEIUNITQTY"} << QStringList{"XD1|0", "XD2|5", "XD3|3"} << "" << "";
    }
    void rowsAndTotals()
    {
        QFETCH(QString, window);
        QFETCH(Ticks, ticks);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        QFETCH(QString, footerField);
        QFETCH(QString, footer);
        // the "dates" row narrows to the days of the two sales
        const QDate from = ticks.contains({QStringLiteral("DateTimePicker21"), QString()}) ? QDate(2024, 3, 5) : QDate(2024, 3, 1);
        // The marker has to go before the ticks reach query(). DateTimePicker21 is neither a check
        // box, a line edit nor a combo box, so query() would end the run with qFatal.
        Ticks rest = ticks;
        rest.removeAll({QStringLiteral("DateTimePicker21"), QString()});
        auto w = query(window, rest, from);
        QVERIFY(w->result()->isOpen());
        QStringList got = rows(w->result(), fields);
        plain(got);
        QCOMPARE(got, expected);
        if (!footerField.isEmpty())
            QCOMPARE(w->DetailGrid->footer(footerField), footer);
    }

    // Every number column of a report shows the account set's places for what it holds: pieces
    // and weights as the set says (here 1 and 4, so that neither passes for the other), prices
    // and money two; the totals under them the same. No cell shows a figure as the server
    // worked it out (3333.333333, 12000, 0.2).
    void numberColumnsShowTheSetsPlaces_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"FormSTOREMXB", "FormSTOREHZB", "FormRKMXB", "FormRKHZTJB", "FormCKHZTJB", "FormDBMXB", "FormPDMXB",
                              "FormXSCKBILLMXB", "FormCLIENTXSCKMXB", "FormVENDORCGRKMXB"})
            QTest::newRow(w) << w;
    }
    void numberColumnsShowTheSetsPlaces()
    {
        QFETCH(QString, window);
        // The places are changed before the window is opened, and the guard keeps them in force
        // until the cells and footers have been read. It runs on each way out, also when a QVERIFY
        // returns early, and writes back the fixed values 2 and 3 that the totals in the other
        // tests are written with.
        db->exec(QStringLiteral("UPDATE accinfo SET danjuunitqty_xs = 1, danjuquantity_xs = 4"));
        const auto restore = qScopeGuard([this] { db->exec(QStringLiteral("UPDATE accinfo SET danjuunitqty_xs = 2, danjuquantity_xs = 3")); });
        // Starting in January brings the opening bill of 20 February into the period, so the stock
        // detail has that movement to format as well.
        auto w = query(window, {}, QDate(2024, 1, 1));
        const Reports::ReportDescriptor* d = Reports::Find(window);
        QVERIFY(d);
        const DatasetModel* m = w->DetailGrid->datasetModel();
        QVERIFY(w->result()->recordCount() > 0);
        // Counts the characters after the decimal point: "12.3450" has 7 characters with the point
        // at index 2, so 7 - 2 - 1 = 4. Text without a point has 0 places.
        const auto places = [](const QString& shown) {
            const qsizetype dot = shown.indexOf(QLatin1Char('.'));
            return dot < 0 ? 0 : int(shown.size() - dot - 1);
        };
        QStringList wrong;
        int checked = 0;
        for (const Reports::Column& c : d->columns) {
            const QString field = QString::fromLatin1(c.field);
            const Field* f = w->result()->findField(field);
            // Leaves out columns that carry no kind of figure, have no field in the result, aren't
            // numeric or aren't shown in the grid. The kind of figure alone decides the places
            // wanted, not the field's name or type.
            if (!c.figure || !f || (f->type() != Field::Money && f->type() != Field::Float) || !w->DetailGrid->showsField(field))
                continue;
            const int want = *c.figure == Figure::Pieces ? 1 : *c.figure == Figure::Weight ? 4 : 2;
            QStringList shown;
            for (int r = 0; r < w->result()->recordCount(); ++r)
                shown << m->data(m->index(r, m->columnOf(field))).toString();
            // The footer joins the cells, so the total is held to the same number of places as the
            // column above it.
            shown << w->DetailGrid->footer(field);
            for (const QString& text : shown) {
                // An empty text is a zero or a missing value or total left blank, and says nothing
                // about places.
                if (text.isEmpty())
                    continue;
                ++checked;
                if (places(text) != want)
                    wrong << QStringLiteral("%1 “%2”").arg(field, text);
            }
        }
        // Without this the test would pass if the conditions above skipped every column or all
        // texts were empty. Wrong cells are gathered and reported together, so one run names each
        // column concerned.
        QVERIFY(checked > 0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(','))));
    }

    // The ":::" picker of 钢材类别 gives a storage tariff's code: every report with the filter
    // then lists the goods kept under that tariff (G1 on 按天, G3 put on 鱼类 here), no
    // others, and names the tariff beside the picker.
    void pickedGoodsTypeNarrowsTheReport_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("button");
        for (const char* w : {"FormRKHZTJB", "FormRKMXB", "FormCKHZTJB", "FormPDHZTJB", "FormPDMXB", "FormXSCKBILLHZTJB",
                              "FormXSCKBILLMXB", "FormCLIENTXSCKMXB", "FormStoreDoubleHZTJB", "FormVENDORCGRKMXB"})
            QTest::newRow(w) << w << "CheckBoxGOODSTYPE" << "Button4";
        for (const char* w : {"FormDBHZTJB", "FormDBMXB"})
            QTest::newRow(w) << w << "CheckBoxGOODSTYPE" << "Button2";
        for (const char* w : {"FormSTOREHZB", "FormSTOREMXB"})
            QTest::newRow(w) << w << "CheckBox3" << "Button2";
    }
    // Runs the report once without the filter to learn which goods it holds, then picks the tariff
    // of one of them and expects that goods alone. Where a report has both goods, G1 is picked and
    // G3 must vanish; the transfers hold only G3, so there the tariff added below is picked.
    void pickedGoodsTypeNarrowsTheReport()
    {
        QFETCH(QString, window);
        QFETCH(QString, box);
        QFETCH(QString, button);
        db->exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name) VALUES ('T9', '00000009', '鱼类')"));
        db->exec(QStringLiteral("UPDATE goods SET goodstypedjid = 'T9' WHERE goodsid = 'G3'"));
        // The tariff is inserted by SQL behind the program's back. The lookups are read again so
        // that the picker can offer it, and once more after the clean-up so that later tests don't
        // see it.
        dm->Lookups->RefreshLookups();
        // The goods row lets go of the tariff before the tariff is deleted, so no goods row is
        // left naming a missing one.
        const auto restore = qScopeGuard([this] {
            db->exec(QStringLiteral("UPDATE goods SET goodstypedjid = NULL WHERE goodsid = 'G3'"));
            db->exec(QStringLiteral("DELETE FROM goodstypedj WHERE goodstypedjid = 'T9'"));
            dm->Lookups->RefreshLookups();
        });
        // The window returned by query() lives until the end of this statement, long enough for
        // rows() to copy the texts out. Nothing may keep the result pointer beyond that.
        QStringList all = rows(query(window)->result(), {"GOODSCODE"});
        all.removeDuplicates();
        const bool shrimp = all.contains(QStringLiteral("G1"));
        QVERIFY2(shrimp || all.contains(QStringLiteral("G3")), qPrintable(all.join(QLatin1Char(','))));
        const QString goods = shrimp ? QStringLiteral("G1") : QStringLiteral("G3");
        const QString tariff = shrimp ? QStringLiteral("T1") : QStringLiteral("00000009");

        // The steps of query() are repeated here because the picker has to be used between opening
        // the window and running the query.
        auto w = openWindow<TFormDescribedReport>(window);
        w->show();
        child<QCheckBox>(w.get(), "CheckBox20")->setChecked(true);
        child<QDateTimeEdit>(w.get(), "DateTimePicker21")->setDate(QDate(2024, 3, 1));
        child<QDateTimeEdit>(w.get(), "DateTimePicker22")->setDate(QDate(2024, 3, 31));
        // The action for the dialog is set up before the click: the click opens a modal dialog and
        // doesn't return until that is closed. The lambda holds its own copy of the tariff code.
        TemplateFixture::whenModal([tariff](QWidget* d) { TemplateFixture::pickRow(d, QStringLiteral("CODE"), tariff); });
        QTest::mouseClick(w->findChild<QAbstractButton*>(button), Qt::LeftButton);
        w->findChild<QCheckBox*>(box)->setChecked(true);
        MessageRecorder boxes;
        click(w.get(), "ToolButton5");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QStringList got = rows(w->result(), {"GOODSCODE"});
        QVERIFY2(!got.isEmpty(), qPrintable(window));
        got.removeDuplicates();
        QCOMPARE(got, QStringList{goods});
        QCOMPARE(w->AcReport1.variable(QStringLiteral("钢材类别")), shrimp ? QStringLiteral("按天") : QStringLiteral("鱼类"));
    }

    // The goods reports show a row's pieces as packs and rest by the goods' pack (12 shrimp or 4
    // fish to a 箱), the goods' length and the two columns the users name, under the titles
    // 设置列 offers them by; the inbound lines their salesman.
    void goodsColumns_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("expected");
        const QStringList all{"FuZhuQTY", "ChangDu", "USERNAME1", "USERNAME2"};
        const QStringList stockTake{"ChangDu", "USERNAME1", "USERNAME2"};
        // IN1 brought 50 shrimp, OUT1 took 10, PD1 counted 3; T1 moved 1 fish, S1 sold 5, P1 bought 10
        QTest::newRow("inbound totals") << "FormRKHZTJB" << "G1" << all << "4箱2件|3|虾类|";
        QTest::newRow("inbound lines") << "FormRKMXB" << "G1" << (all + QStringList{"EMPNAME"}) << "4箱2件|3|虾类||张三";
        QTest::newRow("outbound totals") << "FormCKHZTJB" << "G1" << all << "10件|3|虾类|";
        QTest::newRow("stocktaking totals") << "FormPDHZTJB" << "G1" << stockTake << "3|虾类|";
        QTest::newRow("stocktaking lines") << "FormPDMXB" << "G1" << stockTake << "3|虾类|";
        QTest::newRow("transfer totals") << "FormDBHZTJB" << "G3" << all << "1件|6|鱼类|A级";
        QTest::newRow("transfer lines") << "FormDBMXB" << "G3" << all << "1件|6|鱼类|A级";
        QTest::newRow("sales totals") << "FormXSCKBILLHZTJB" << "G3" << all << "1箱1件|6|鱼类|A级";
        QTest::newRow("sales lines by goods") << "FormXSCKBILLMXB" << "G3" << QStringList{"FuZhuQTY"} << "1箱1件";
        QTest::newRow("sales lines by client") << "FormCLIENTXSCKMXB" << "G3" << all << "1箱1件|6|鱼类|A级";
        QTest::newRow("purchase totals") << "FormStoreDoubleHZTJB" << "G3" << all << "2箱2件|6|鱼类|A级";
        QTest::newRow("purchase lines by goods") << "FormStoreDoubleMXB" << "G3" << QStringList{"FuZhuQTY"} << "2箱2件";
        QTest::newRow("purchase lines by vendor") << "FormVENDORCGRKMXB" << "G3" << all << "2箱2件|6|鱼类|A级";
    }
    // Looks each field up in the grid's model first, so a column missing from the grid or under
    // another title fails by its field name before any value is compared.
    void goodsColumns()
    {
        QFETCH(QString, window);
        QFETCH(QString, goods);
        QFETCH(QStringList, fields);
        QFETCH(QString, expected);
        auto w = query(window);
        w->resize(1280, 760);
        TemplateFixture::screenshot(w.get(), window);
        const QMap<QString, QString> titles{{"FuZhuQTY", "辅助数量"}, {"ChangDu", "长度"}, {"USERNAME1", "自定义列1"},
                                            {"USERNAME2", "自定义列2"}, {"EMPNAME", "业务员"}};
        const auto* model = w->DetailGrid->datasetModel();
        for (const QString& f : fields) {
            const int column = model->columnOf(f);
            QVERIFY2(column >= 0, qPrintable(f));
            QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), titles.value(f));
        }
        // The goods code is put in front so that rows of other goods can be dropped. The filter
        // below matches the code together with the separator, so G1 would not also take in a code
        // such as G10.
        QStringList got = rows(w->result(), QStringList{"GOODSCODE"} + fields);
        plain(got);
        got.removeIf([&](const QString& r) { return !r.startsWith(goods + QLatin1Char('|')); });
        // The loop that follows has nothing to compare when no row is left, so an empty list has
        // to fail here.
        QVERIFY2(!got.isEmpty(), qPrintable(window));
        for (const QString& r : got)
            QCOMPARE(r, goods + QLatin1Char('|') + expected);
    }

    // The transfer summary names its employee filter 经手人, the transfer detail 业务员; each
    // filters by the bill's employee and prints under its own name.
    void transferEmployee_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("summary") << "FormDBHZTJB" << "经手人";
        QTest::newRow("detail") << "FormDBMXB" << "业务员";
    }
    // The employee's code goes into Edit1 and the name into Edit3; the caption's report variable
    // must carry the name. Unticking the box and querying again brings G3 back, which proves that
    // the empty result came from the filter and not from the dates.
    void transferEmployee()
    {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        auto w = query(window, {{QStringLiteral("CheckBox1"), QString()}, {QStringLiteral("Edit1"), QStringLiteral("E1")},
                                {QStringLiteral("Edit3"), QStringLiteral("张三")}});
        QCOMPARE(child<QCheckBox>(w.get(), "CheckBox1")->text(), caption);
        QCOMPARE(w->result()->recordCount(), 0);   // T1 names no employee
        QCOMPARE(w->AcReport1.variable(caption), QStringLiteral("张三"));
        child<QCheckBox>(w.get(), "CheckBox1")->setChecked(false);
        click(w.get(), "ToolButton5");
        QCOMPARE(rows(w->result(), {"GOODSCODE"}), QStringList{"G3"});
    }

    // Stock summary: per goods, closing = opening + receipts - issues in pieces, tons and cost,
    // the closing pieces are what the batches hold and the closing cost is the posted balance;
    // without the transfer flag the transfer between stores drops out of both sides.
    void stockSummaryAddsUp_data()
    {
        QTest::addColumn<bool>("transfers");
        QTest::addColumn<QStringList>("expected");
        // G3: 10 opening; in 10 (P1) + 1 (T1); out 5 (S1) + 1 (T1). G1: in 5 (P1) + 50 (IN1); out 2 (S2) + 10 (OUT1)
        QTest::newRow("with transfers") << true << QStringList{"G1|0|55|12|43", "G3|10|11|6|15"};
        QTest::newRow("without") << false << QStringList{"G1|0|55|12|43", "G3|10|10|5|15"};
    }
    // Checks the opening, in, out and closing pieces against hand-made rows, then the same sum in
    // tons and cost for each row. The closing is the same either way: with the transfer G3 has 10
    // + 11 - 6 = 15, without it 10 + 10 - 5 = 15.
    void stockSummaryAddsUp()
    {
        QFETCH(bool, transfers);
        QFETCH(QStringList, expected);
        // In this window CheckBox2 is the transfer flag, not a store filter. The empty text ticks
        // it and "off" clears it.
        auto w = query(QStringLiteral("FormSTOREHZB"), {{QStringLiteral("CheckBox2"), transfers ? QString() : QStringLiteral("off")}});
        Dataset* ds = w->result();
        QStringList got = rows(ds, {"GOODSCODE", "MBQTY", "MINQTY", "MOUTQTY", "MEQTY"});
        plain(got);
        QCOMPARE(got, expected);
        for (int r = 0; r < ds->recordCount(); ++r) {
            const auto d = [&](const char* f) { return ds->valueAt(r, QString::fromLatin1(f)).toDouble(); };
            QCOMPARE(d("EQTY"), d("BQTY") + d("INQTY") - d("OUTQTY"));
            QCOMPARE(d("EAMOUNT"), d("BAMOUNT") + d("INAMOUNT") - d("OUTAMOUNT"));
            const QString goods = ds->valueAt(r, QStringLiteral("GOODSID")).toString();
            // The closing pieces and cost are compared with what the tables hold now, which
            // carries no date. That works only as long as each posted bill falls on or before the
            // end of the period. A goods item without a balance row counts as cost 0 through
            // coalesce.
            QCOMPARE(d("MEQTY"), num(*db, QStringLiteral("SELECT sum(eqty) FROM detailbillflow WHERE inoutflag = 1 AND goodsid = ?"), {goods}));
            QCOMPARE(d("EAMOUNT"), num(*db, QStringLiteral("SELECT coalesce(sum(eamount), 0) FROM storebalance WHERE goodsid = ?"), {goods}));
        }
        // G3 opening: 0.2 t (200 kg) for 800
        QCOMPARE(ds->valueAt(1, QStringLiteral("BQTY")).toDouble(), 0.2);
        QCOMPARE(ds->valueAt(1, QStringLiteral("BAMOUNT")).toDouble(), 800.0);
        // The printed form gets its total from a report variable, the grid from its footer; both
        // must show the same text.
        QCOMPARE(w->AcReport1.variable(QStringLiteral("本期结存数量")), w->DetailGrid->footer(QStringLiteral("EQTY")));
    }

    // Prices beside the summed columns are money as well: grouped, two places in the grid; a
    // goods item without a price shows an empty cell. The summed columns keep their totals'.
    void pricesShowAsMoney_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("stock summary") << "FormSTOREHZB" << QStringList{"GOODSCODE", "DSPRICETax", "MQTYSPRICE", "BAMOUNT"}
                                       << QStringList{"G1|12,345.50|1,400.00|0.00", "G3|||800.00"};
        QTest::newRow("sales lines") << "FormXSMXB" << QStringList{"CODE", "UNITPRICE", "AMT"}
                                     << QStringList{"S1|130.00|650.00", "S2|8.00|320.00"};
        QTest::newRow("sales lines by goods") << "FormXSCKBILLMXB" << QStringList{"BILLCODE", "PRICE", "AMT"}
                                              << QStringList{"S2|8.00|320.00", "S1|130.00|650.00"};
        QTest::newRow("purchase lines by goods") << "FormStoreDoubleMXB" << QStringList{"BILLCODE", "PRICE", "AMT"}
                                                 << QStringList{"P1|130.00|650.00", "P1|5.00|1,000.00"};
    }
    // The prices are written to G1 before the query and cleared straight after it, ahead of the
    // comparison, so a failure can't leave them behind for later tests. The rows loaded by the
    // query keep the old values, and the cells are read as the grid displays them, not as raw
    // numbers.
    void pricesShowAsMoney()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        db->exec(QStringLiteral("UPDATE goods SET dspricetax = 12345.5, mqtysprice = 1400 WHERE goodsid = 'G1'"));
        auto w = query(window);
        db->exec(QStringLiteral("UPDATE goods SET dspricetax = NULL, mqtysprice = NULL WHERE goodsid = 'G1'"));
        QStringList shown;
        for (int r = 0; r < w->result()->recordCount(); ++r) {
            QStringList cells;
            for (const QString& f : fields)
                cells << TemplateFixture::cell(w->DetailGrid, r, f);
            shown << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(shown, expected);
    }

    // Gross profit per client: sales without tax, their cost as posting booked it, and the
    // difference; the margin in percent.
    void grossProfit()
    {
        auto w = query(QStringLiteral("FormCLIENTXSCKMLR"));
        Dataset* ds = w->result();
        QCOMPARE(ds->recordCount(), 2);
        const double costC1 = cost(QStringLiteral("S2-L1")), costC2 = cost(QStringLiteral("S1-L1"));
        // With a cost of 0 the profit would equal the sales and the checks below would prove
        // little, so both costs must be above zero.
        QVERIFY(costC1 > 0 && costC2 > 0);
        const QList<std::tuple<QString, double, double>> want{{"海鲜公司", 320, costC1}, {"肉联厂", 650, costC2}};
        for (int r = 0; r < 2; ++r) {
            const auto& [name, sales, cogs] = want[r];
            QCOMPARE(ds->valueAt(r, QStringLiteral("CLIENTNAME")).toString(), name);
            QCOMPARE(ds->valueAt(r, QStringLiteral("XSAMT")).toDouble(), sales);
            QCOMPARE(ds->valueAt(r, QStringLiteral("XSCBAMT")).toDouble(), cogs);
            QCOMPARE(ds->valueAt(r, QStringLiteral("MLRAMT")).toDouble(), sales - cogs);
        }
        QCOMPARE(w->AcReport1.variable(QStringLiteral("销售金额合计")), QStringLiteral("970.00"));
        // The expected total is formed from the two posted costs and put through the same footer
        // formatting as the grid's, so that only the figure is compared and not a hand-written
        // text.
        QCOMPARE(w->DetailGrid->footer(QStringLiteral("MLRAMT")),
                 TFormReportRoot::FooterText(Decimal::fromDouble(970 - costC1 - costC2), 2));
    }

    // 单据 on a stock detail row opens the row's bill in the window of its kind, for every kind
    // of bill the fixture posted; the two storage contracts share one bill type and still open
    // their own windows.
    void drillDown()
    {
        std::unique_ptr<TFrmMain> main;
        TFrmMain* m = login(main, QStringLiteral("0001"));
        MessageRecorder boxes;
        auto* w = qobject_cast<TFormDescribedReport*>(TDBOperation().OpenFormByName(QStringLiteral("FormSTOREMXB")));
        QVERIFY(w);
        // The period starts in January so that the opening bill, type -1, appears as a row of its
        // own.
        w->DateTimePicker21->setDate(QDate(2024, 1, 1));
        w->DateTimePicker22->setDate(QDate(2024, 3, 31));
        click(w, "ToolButton5");
        const QMap<int, QString> windows{{-1, "FormCSHBILL"}, {1, "FormCGRKBILL"}, {2, "FormXSCKBILL"},
                                         {5, "FormCKDBBILL"}, {201, "FormQGDBILL"}, {202, "FormQTCKBILL"}};
        QSet<int> seen;
        for (int r = 0; r < w->result()->recordCount(); ++r) {
            const int type = w->result()->valueAt(r, QStringLiteral("BILLTYPE")).toInt();
            if (seen.contains(type))
                continue;
            seen.insert(type);
            // The button acts on the result's current row, so the row has to be made current
            // before the click.
            w->result()->moveTo(r);
            click(w, "ToolButton4");
            QWidget* opened = m->MdiArea()->activeSubWindow()->widget();
            QCOMPARE(opened->objectName(), windows.value(type));
            auto* master = opened->findChild<Dataset*>(QStringLiteral("qryMaster"));
            QVERIFY(master);
            // The right kind of window isn't enough: its master record must be the bill of the
            // row, compared by id.
            QCOMPARE(master->value(QStringLiteral("BILLID")).toString(), w->result()->valueAt(r, QStringLiteral("BILLID")).toString());
            // Goes back to the first sub-window created, so that the next pass doesn't start from
            // the bill window just opened.
            m->MdiArea()->setActiveSubWindow(m->MdiArea()->subWindowList().first());
        }
        // The kinds met must be exactly those of the map. A kind that brings no row fails the
        // test, and so does one the map doesn't know.
        QCOMPARE(seen, QSet<int>(windows.keyBegin(), windows.keyEnd()));
        // Both heads have type 31, so the type can't choose the window by itself; the id has to
        // settle which kind of contract it is.
        for (const auto& [id, window] : {std::pair{"ZC1", "FormZCHYBILL"}, std::pair{"BY1", "FormBCHYBILL"}}) {
            OpenBillByType(31, QString::fromLatin1(id));
            QCOMPARE(m->MdiArea()->activeSubWindow()->widget()->objectName(), QString::fromLatin1(window));
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        // The main window is destroyed here and not at the end of the scope, so that settle() runs
        // after it is gone.
        main.reset();
        TemplateFixture::settle();
    }

    // Every report prints: through its own template where it has one, else through the generic
    // layout of its columns, captions, filters and totals.
    void everyReportPrints()
    {
        for (const Reports::ReportDescriptor& d : Reports::Catalogue()) {
            if (d.ledger != Reports::Ledger::None)
                continue;   // a ledger wants its party first: the money reports' test prints those
            auto w = query(QString::fromUtf8(d.window));
            const QString pdf = dataDir.filePath(QString::fromUtf8(d.window) + QStringLiteral(".pdf"));
            QString error;
            QVERIFY2(w->PrintToPdf(pdf, &error), qPrintable(error));
            // Text taken from a PDF can be broken by spaces and line ends that aren't in the
            // source. Both are removed, and the caption loses its spaces as well before it is
            // looked up.
            const QString text = TemplateFixture::pdfText(pdf).simplified().remove(QLatin1Char(' '));
            QVERIFY2(text.contains(QString::fromUtf8(d.caption).remove(QLatin1Char(' '))), d.window);
            // A total is looked for only if the sum names a report variable and its footer has
            // text; other sums may be absent from the print.
            for (const Reports::SumSpec& s : d.sums) {
                const QString total = w->DetailGrid->footer(QString::fromLatin1(s.field));
                if (!total.isEmpty() && s.variable)
                    QVERIFY2(text.contains(total), qPrintable(QString::fromUtf8(d.window) + QLatin1Char(' ') + total + QLatin1Char('\n') + text));
            }
        }
    }

    // Wide reports print readable: the page turns to landscape, every column title and group
    // caption is in the text, the totals close the table on its last page under their own
    // columns, and no total is split.
    void widePrintsFitThePage_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("stock summary") << "FormSTOREHZB";
        QTest::newRow("supplies per vendor") << "FormVENDORCGRKMXB";
    }
    // Reads the finished PDF back through the command line tools pdfinfo and pdftotext, so both
    // must be installed; a tool that can't be started makes waitForFinished() return false and
    // fails the test.
    void widePrintsFitThePage()
    {
        QFETCH(QString, window);
        auto w = query(window);
        QVERIFY(w->result()->recordCount() > 0);
        const QString pdf = dataDir.filePath(window + QStringLiteral("-wide.pdf"));
        QString error;
        QVERIFY2(w->PrintToPdf(pdf, &error), qPrintable(error));
        // With the environment variable set, the PDF is also kept in that directory for viewing.
        // QFile::copy doesn't overwrite, so an older copy there stays as it is. The result of the
        // copy is not checked.
        if (const QString keep = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR"); !keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(window + QStringLiteral(".pdf")));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY(info.waitForFinished(-1));
        const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
        // A4 on its side measures about 842 x 595 points. The pattern accepts 840 to 849 with or
        // without decimals, and a portrait page, with the two figures swapped, fails.
        QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Page size:\\s+84\\d(\\.\\d+)? x 595"))), qPrintable(infoText));

        const QString text = TemplateFixture::pdfText(pdf);
        // titles in the order they are drawn, a title wrapped in its cell read as one
        QProcess raw;
        // The raw mode gives the text in the order it was drawn, so the lines of a wrapped title
        // follow one another. With all white space removed they join into the title as the model
        // has it.
        raw.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        QVERIFY(raw.waitForFinished(-1));
        const QString flat = QString::fromUtf8(raw.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
        const auto* model = w->DetailGrid->datasetModel();
        for (int c = 0; c < model->columnCount(); ++c) {
            if (w->DetailGrid->isColumnHidden(c))
                continue;
            const QString title = model->headerData(c, Qt::Horizontal).toString().remove(QLatin1Char(' '));
            QVERIFY2(flat.contains(title), qPrintable(title + QLatin1Char('\n') + text));
            if (!model->groupOf(c).isEmpty())
                QVERIFY2(flat.contains(model->groupOf(c)), qPrintable(model->groupOf(c)));
        }
        // a name stands whole on its line, never squeezed into a column two characters wide
        Dataset* rows = w->result();
        // A report without a goods name column skips the loop through its condition. Names of one
        // or two characters are passed over, as they would fit even a very narrow column. The text
        // used here still has its line breaks, so a name split over two lines isn't found.
        for (int r = 0; rows->findField(QStringLiteral("GOODSNAME")) && r < rows->recordCount(); ++r)
            if (const QString name = rows->valueAt(r, QStringLiteral("GOODSNAME")).toString(); name.size() > 2)
                QVERIFY2(text.contains(name), qPrintable(name + QLatin1Char('\n') + text));
        // the last page carries the table's end: its header, rows and the labelled totals
        const QString last = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts).constLast();
        // The two characters of the total's caption are looked for one by one, so spacing between
        // them doesn't matter.
        QVERIFY2(last.contains(QStringLiteral("合")) && last.contains(QStringLiteral("计")), qPrintable(last));
        const auto& footers = w->DetailGrid->footers();
        for (auto it = footers.cbegin(); it != footers.cend(); ++it)
            if (it.value() != TFormReportRoot::TotalCaption())
                QVERIFY2(last.contains(it.value()), qPrintable(it.key() + QLatin1Char(' ') + it.value() + QLatin1Char('\n') + last));
        // the grid shows the cells with the places of their totals
        for (auto it = footers.cbegin(); it != footers.cend(); ++it) {
            const int column = model->columnOf(it.key());
            if (column < 0 || it.value() == TFormReportRoot::TotalCaption())
                continue;
            // The places are read off the total: "1,650.00" has 8 characters with the point at
            // index 5, so 8 - 5 - 1 = 2. The cell of the first row must then be a number with
            // exactly that many.
            const int places = it.value().size() - it.value().indexOf(QLatin1Char('.')) - 1;
            const QString cell = model->index(0, column).data().toString();
            QVERIFY2(cell.contains(QRegularExpression(QStringLiteral("^-?[\\d,]+\\.\\d{%1}$").arg(places))), qPrintable(it.key() + QLatin1Char(' ') + cell));
        }
    }

    // Export writes the format the chosen filter or the typed extension names, with the group
    // captions over the titles and the totals as numbers.
    void exportFollowsTheFileType_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("html");
        QTest::newRow("excel filter") << "execl file (*.xls)" << "a" << "a.xls" << false;
        QTest::newRow("html filter") << "html file (*.html)" << "b" << "b.html" << true;
        QTest::newRow("html typed under the excel filter") << "execl file (*.xls)" << "c.html" << "c.html" << true;
        QTest::newRow("excel typed under the html filter") << "html file (*.html)" << "d.xls" << "d.xls" << false;
    }
    void exportFollowsTheFileType()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, file);
        QFETCH(bool, html);
        auto w = query(QStringLiteral("FormSTOREHZB"));
        QTemporaryDir out;
        whenModal<QFileDialog>([&](QFileDialog& d) {
            d.setDirectory(out.path());
            d.selectNameFilter(filter);
            d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            // accept() is protected in QFileDialog but public in QDialog. The call through the
            // base reaches the dialog's own version all the same, since the function is virtual.
            static_cast<QDialog&>(d).accept();
        });
        MessageRecorder boxes;
        click(w.get(), "ToolButton3");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        // Opening the file under the expected name proves the extension that was added or kept. If
        // it fails, the message lists what was written instead.
        QFile f(out.filePath(file));
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(QDir(out.path()).entryList().join(QLatin1Char(','))));
        const QString content = QString::fromUtf8(f.readAll());
        const QString total = w->DetailGrid->footer(QStringLiteral("INAMOUNT"));
        QVERIFY(total.contains(QLatin1Char('.')));
        // The footer is grouped for reading, such as "1,650.00". The commas are taken out of a
        // copy, since the grouped text is needed again below, and the number is then written the
        // way the export writes a cell.
        const QString number = GridExport::cellText(QVariant::fromValue(Decimal::fromString(QString(total).remove(QLatin1Char(',')))));
        if (html) {
            QVERIFY2(content.startsWith(QStringLiteral("<!DOCTYPE html>")), qPrintable(content.left(80)));
            QVERIFY(content.contains(QStringLiteral("<th colspan=\"3\">本期收入</th>")));
            QVERIFY2(content.contains(QStringLiteral("<td align=\"right\">%1</td>").arg(number)), qPrintable(number + QLatin1Char('\n') + content));
        } else {
            // The file for Excel is SYLK text: it starts with ID; and a cell's value follows ;K,
            // in quotes when it is text and bare when it is a number. The total must therefore be
            // found bare, right before the end of its record.
            QVERIFY2(content.startsWith(QStringLiteral("ID;")), qPrintable(content.left(80)));
            QVERIFY(content.contains(QStringLiteral(";K\"本期收入\"")));
            // the total is a number cell, never the grouped text
            QVERIFY(!content.contains(QStringLiteral("K\"") + total));
            QVERIFY2(content.contains(QStringLiteral(";K") + number + QStringLiteral("\r\n")), qPrintable(number + QLatin1Char('\n') + content.right(400)));
        }
    }

    // The order reports show their weights and amounts as the ledgers do: a zero is an empty
    // cell (XD3 stopped nothing).
    void orderZerosAreEmpty()
    {
        auto w = query(QStringLiteral("FormCLIENTXSDDMXB"));
        const int r = ColdStorageDriver::rowOf(w->result(), QStringLiteral("BILLCODE"), QStringLiteral("XD3"));
        QVERIFY(r >= 0);
        const auto shown = [&](const char* field) { return TemplateFixture::cell(w->DetailGrid, r, QString::fromLatin1(field)); };
        QCOMPARE(shown("ZhongZhiTaxAMT"), QString());
        QCOMPARE(shown("TAXAMT"), QStringLiteral("40.00"));
        QCOMPARE(shown("WEITAXAMT"), QStringLiteral("30.00"));
    }

    // The menu items of these reports open their windows.
    void menuOpensReports()
    {
        std::unique_ptr<TFrmMain> main;
        TFrmMain* m = login(main, QStringLiteral("0001"));
        MessageRecorder boxes;
        for (const auto& [item, window] : {std::pair{"N83", "FormSTOREHZB"}, std::pair{"N84", "FormSTOREMXB"},
                                           std::pair{"N129", "FormCRKMXB"}, std::pair{"N73", "FormCGHZB"},
                                           std::pair{"N71", "FormCGMXB"}, std::pair{"N74", "FormXSHZB"},
                                           std::pair{"N69", "FormXSMXB"}}) {
            m->MenuItem(QString::fromLatin1(item))->trigger();
            QCOMPARE(m->MdiArea()->activeSubWindow()->widget()->objectName(), QString::fromLatin1(window));
        }
        // Reaches further than the menu items above: each window in the catalogue, ledgers
        // included, must be registered with the factory.
        for (const Reports::ReportDescriptor& d : Reports::Catalogue())
            QVERIFY2(WindowFactory::contains(QString::fromUtf8(d.window)), d.window);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        main.reset();
        TemplateFixture::settle();
    }

    // 库存明细表 on an account set of its own (runs last: it replaces the fixture's): each
    // movement shows the size its own bill line states (规格D), and a per-piece price
    // only where the pieces round, halves to even, to a whole number other than 0: 0.5 pieces
    // get none, 1.5 and 2.5 get one.
    void stockDetailOfTheLines()
    {
        close();
        seed();
        head(*db, QStringLiteral("storecgrkm"), QStringLiteral("P1"),
             {{QStringLiteral("vendorid"), QStringLiteral("V1")}, {QStringLiteral("clientid"), QStringLiteral("9999")},
              {QStringLiteral("billdate"), QStringLiteral("2024-03-01")}});
        // Pieces and the size text of each purchase line. The third has no size, which is stored
        // as NULL and must come out as an empty cell.
        const QList<std::pair<double, QString>> bought{{0.5, QStringLiteral("10kg/箱")}, {1.5, QStringLiteral("20kg/箱")}, {2.5, QString()}};
        int n = 0;
        for (const auto& [pieces, spec] : bought)
            line(*db, QStringLiteral("storecgrkd"), QStringLiteral("P1"), QStringLiteral("P1-L%1").arg(++n),
                 {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
                  {QStringLiteral("unitqty"), pieces}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 100},
                  {QStringLiteral("pricetype"), 0}, {QStringLiteral("specnamed"), spec.isEmpty() ? QVariant() : QVariant(spec)}});
        QCOMPARE(post(QStringLiteral("storecgrkm"), QStringLiteral("P1")).code, 2);
        head(*db, QStringLiteral("storexsckm"), QStringLiteral("S1"),
             {{QStringLiteral("clientid"), QStringLiteral("9999")}, {QStringLiteral("newclientid"), QStringLiteral("C2")},
              {QStringLiteral("billdate"), QStringLiteral("2024-03-05")}});
        // The sale states a size of its own while the batch it takes from, P1-L3, has none. The
        // row must show the line's text, so a size read from the batch would be noticed.
        line(*db, QStringLiteral("storexsckd"), QStringLiteral("S1"), QStringLiteral("S1-L1"),
             {{QStringLiteral("storeid"), QStringLiteral("01H1")}, {QStringLiteral("goodsid"), QStringLiteral("G1")},
              {QStringLiteral("unitqty"), 0.5}, {QStringLiteral("danzhong"), 20}, {QStringLiteral("unitprice"), 130},
              {QStringLiteral("pricetype"), 0}, {QStringLiteral("specnamed"), QStringLiteral("半箱")},
              {QStringLiteral("batchrefid"), batchOf(*db, QStringLiteral("P1-L3"))}});
        QCOMPARE(post(QStringLiteral("storexsckm"), QStringLiteral("S1")).code, 2);
        open();

        MessageRecorder boxes;
        auto own = openWindow<TFormDescribedReport>(QStringLiteral("FormSTOREMXB"));
        TFormDescribedReport* w = own.get();
        w->show();
        w->DateTimePicker21->setDate(QDate(2024, 3, 1));
        w->DateTimePicker22->setDate(QDate(2024, 3, 31));
        click(w, "ToolButton5");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        // 规格D | pieces in, their price | pieces out, their price | pieces left, their price
        QStringList shown;
        for (int r = 0; r < w->result()->recordCount(); ++r) {
            QStringList cells;
            for (const char* f : {"BILLCODE", "SPECNAMED", "MINQTY", "MINPRICE", "MOUTQTY", "MOUTPRICE", "MEQTY", "MEPRICE"})
                cells << TemplateFixture::cell(w->DetailGrid, r, QString::fromLatin1(f));
            shown << cells.join(QLatin1Char('|'));
        }
        plain(shown);
        // The pieces left run 0.5, 2, 4.5 and 4. Halves round to the even neighbour, so 0.5
        // becomes 0 and gets no price, while 1.5 and 2.5 become 2 and 4.5 becomes 4, each with the
        // price of 100. The extra parentheses keep the macro from splitting the list at its
        // commas.
        QCOMPARE(shown, (QStringList{"P1|10kg/箱|0.5||0||0.5|", "P1|20kg/箱|1.5|100|0||2|100", "P1||2.5|100|0||4.5|100",
                                     "S1|半箱|0||0.5||4|100"}));
    }

    // A late-entered inbound (goods stored 03-01, its bill dated 03-08) and an outbound of 20 on
    // 03-05 taking from it (runs last: it replaces the fixture's account set). The reports by
    // date count the inbound's goods from their storage date, as posting and the fee run do:
    // 库存明细表 never shows stock below nothing, and 库存汇总表 through 03-05 has the 30
    // pieces received and 10 left.
    void aLateInboundCountsFromItsStorageDate()
    {
        close();
        seed();
        kvtest::coldIn(*db, QStringLiteral("B1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 30}}, QStringLiteral("2024-03-01"));
        // Only the date on the bill's head is moved, and this before posting; the storage date of
        // 1 March given to coldIn() stays.
        db->exec(QStringLiteral("UPDATE storeqgdm SET billdate = '2024-03-08' WHERE billid = 'B1'"));
        QCOMPARE(post(QStringLiteral("storeqgdm"), QStringLiteral("B1")).code, 2);
        kvtest::coldOut(*db, QStringLiteral("O1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 20, QString()}},
                        QStringLiteral("2024-03-05"));
        QCOMPARE(post(QStringLiteral("storeqtckm"), QStringLiteral("O1")).code, 2);
        open();

        MessageRecorder boxes;
        struct Case
        {
            QDate from, to;
            QStringList detail;   // 库存明细表: bill | in | out | left
            QString summary;      // 库存汇总表: opening | in | out | left
        };
        // The second period ends before the bill date of 8 March and must still list the inbound.
        // The third starts after the storage date, so the 30 pieces move from receipts to the
        // opening: 30 + 0 - 20 = 10, where the first two have 0 + 30 - 20 = 10.
        const QList<Case> cases{
            {.from = QDate(2024, 3, 1), .to = QDate(2024, 3, 31), .detail = {"B1|30|0|30", "O1|0|20|10"}, .summary = "0|30|20|10"},
            {.from = QDate(2024, 3, 1), .to = QDate(2024, 3, 5), .detail = {"B1|30|0|30", "O1|0|20|10"}, .summary = "0|30|20|10"},
            {.from = QDate(2024, 3, 5), .to = QDate(2024, 3, 31), .detail = {"O1|0|20|10"}, .summary = "30|0|20|10"},
        };
        for (const Case& c : cases) {
            auto detail = openWindow<TFormDescribedReport>(QStringLiteral("FormSTOREMXB"));
            detail->show();
            detail->DateTimePicker21->setDate(c.from);
            detail->DateTimePicker22->setDate(c.to);
            click(detail.get(), "ToolButton5");
            QStringList shown;
            for (int r = 0; r < detail->result()->recordCount(); ++r) {
                QStringList cells;
                for (const char* f : {"BILLCODE", "MINQTY", "MOUTQTY", "MEQTY"})
                    cells << QString::number(detail->result()->valueAt(r, QString::fromLatin1(f)).toDouble(), 'g', 12);
                // The loop above turns each field into a number, the bill code too, which as text
                // would come out as 0. Its cell is therefore replaced with the text itself.
                cells[0] = detail->result()->valueAt(r, QStringLiteral("BILLCODE")).toString();
                shown << cells.join(QLatin1Char('|'));
            }
            QCOMPARE(shown, c.detail);

            auto summary = openWindow<TFormDescribedReport>(QStringLiteral("FormSTOREHZB"));
            summary->show();
            summary->DateTimePicker21->setDate(c.from);
            summary->DateTimePicker22->setDate(c.to);
            click(summary.get(), "ToolButton5");
            // The account set moves a single goods item, so one summary row is expected and row 0
            // can be read without a search.
            QCOMPARE(summary->result()->recordCount(), 1);
            QStringList figures;
            for (const char* f : {"MBQTY", "MINQTY", "MOUTQTY", "MEQTY"})
                figures << QString::number(summary->result()->valueAt(0, QString::fromLatin1(f)).toDouble(), 'g', 12);
            QCOMPARE(figures.join(QLatin1Char('|')), c.summary);
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    }
};

// Supplies main() with an application object that allows widgets and runs the slots in order of
// declaration. The moc output is included after it because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(TestTradeReports)
#include "tst_tradereports.moc"
