// The pickers and their pick lists: what a confirmed row writes, an empty list cancelling the
// caller, a cancelled list changing nothing, filters as bound values, the vendor area tree and
// the goods picker of the bill lines.
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "foundation/PickDialogs.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

// Runs the steps on the pick dialog once it is shown; a dialog the steps left open is
// cancelled so that a failing check cannot leave the test waiting.
void whenShown(std::function<void(TPickDialog*)> steps)
{
    // The steps are captured by value because the hook runs later, when a picker opens its dialog
    // and whenShown has long returned. A step that confirms or closes the dialog leaves it hidden,
    // so the picker sees that result; reject is called just for a dialog still visible.
    whenModal<TPickDialog>([steps](TPickDialog& d) {
        steps(&d);
        if (d.isVisible())
            d.reject();
    });
}

// Rows of the list as the given field's values, in order.
QStringList listed(TPickDialog* d, const QString& field)
{
    // A NULL field comes out as an empty string. Comparing the returned list with an expected one
    // checks the number of rows and their order as well as their values.
    QStringList values;
    for (int r = 0; r < d->list()->recordCount(); ++r)
        values << d->list()->valueAt(r, field).toString();
    return values;
}

// Double-clicks the list row whose field holds the value (or the empty list).
void doubleClickRow(TPickDialog* d, const QString& field = {}, const QString& value = {})
{
    // The row number found in the list is used as the row of the grid's model, so both have to
    // hold the same rows in the same order. Nothing is scrolled, so the row must already be in
    // view. Without a field name the fixed point (5, 5) is clicked and no row is looked for, which
    // is how an empty list gets its double-click.
    DBGrid* grid = d->findChild<DBGrid*>(QStringLiteral("wwDBGrid1"));
    QPoint at(5, 5);
    if (!field.isEmpty()) {
        const int row = listed(d, field).indexOf(value);
        // On a missing value the macro returns from this helper alone, before the click. The
        // dialog then stays open, whenShown rejects it and the picker returns false.
        QVERIFY2(row >= 0, qPrintable(value));
        // visualRect answers in viewport coordinates, so the click goes to the viewport and not to
        // the grid widget itself.
        at = grid->visualRect(grid->model()->index(row, 0)).center();
    }
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

void click(TPickDialog* d, const char* button)
{
    // A missing or hidden button fails with its object name as the message. The visibility check
    // also means that the dialog must be on screen, so cases that never show their dialog press
    // the button directly instead.
    auto* b = d->findChild<QPushButton*>(QString::fromLatin1(button));
    QVERIFY2(b && b->isVisible(), button);
    b->click();
}

void filterBy(TPickDialog* d, const QString& code, const QString& name)
{
    // Both edits are written each time, so an empty argument clears what an earlier filter in the
    // same dialog left behind. The contract case relies on this when it filters by code first and
    // by name next.
    d->findChild<QLineEdit*>(QStringLiteral("EditCode"))->setText(code);
    d->findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(name);
    click(d, "ButtonFilter");
}

} // namespace

// All cases share one database, one TDmData and the scratch dataset, which plays the part of the
// caller's bill. Qt Test runs the private slots in the order of their declaration, so a table
// changed by one case stays changed for those after it; editScratch gives a case a known row to
// start from.
class TestPickers : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;
    TDmData* dm = nullptr;
    Dataset* scratch = nullptr;

    // The caller's dataset: one row of the scratch table, editing.
    void editScratch()
    {
        // Closing first drops whatever edit the previous case left, and reopening makes the
        // dataset read the row just inserted. The store id 'KEEP' belongs to no store, and the
        // fields not named in the insert are NULL, so a value written by a picker can be told from
        // the starting state.
        scratch->close();
        db->exec(QStringLiteral("DELETE FROM pickcase"));
        db->exec(QStringLiteral("INSERT INTO pickcase (id, storeid) VALUES (1, 'KEEP')"));
        scratch->open();
        scratch->edit();
    }

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        db->exec(QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES "
                                "('S1', '01', '一号冷库'), ('S2', '02', '二号冷库')"));
        db->exec(QStringLiteral("INSERT INTO employ (empid, code, name) VALUES ('E1', '01', '张三'), ('E2', '02', '李四')"));
        // Area 00010001 lies below 0001, while 0001 and 0002 both hang from '0000', the top level.
        // The areatree rows that follow pair each area with itself and add the pair 0001 and
        // 00010001 for the step down.
        db->exec(QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES "
                                "('0001', '华东', '0000'), ('00010001', '舟山', '0001'), ('0002', '华北', '0000')"));
        db->exec(QStringLiteral("INSERT INTO areatree VALUES ('0001', '0001'), ('00010001', '00010001'), "
                                "('0001', '00010001'), ('0002', '0002')"));
        // V4 and V5 differ right where a percent sign would act as a wildcard: a LIKE pattern
        // built from an unescaped "100%" would match both names, the literal text just the first.
        // VZ carries the code of the internal vendor, which some lists offer and others leave out.
        db->exec(QStringLiteral("INSERT INTO vendor (vendorid, code, name, areaid) VALUES "
                                "('V1', 'V01', '舟山海产', '00010001'), ('V2', 'V02', '华东冷链', '0001'), "
                                "('V3', 'W03', '北方渔业', '0002'), ('V4', 'P04', '100%纯鲜', '0002'), "
                                "('V5', 'P05', '100个鲜', '0002'), ('VZ', 'ZGRKCODE', '暂估入库', '0001')"));
        // C1 has a contract number and a contract bill, C2 has NULL in both. The name of C2
        // contains a single quote, doubled here as SQL requires.
        db->exec(QStringLiteral("INSERT INTO client (clientid, code, name, hetongbh, hetongbillid) VALUES "
                                "('C1', 'C01', '海鲜批发', 'HT-001', 'B0001'), ('C2', 'C02', 'O''Brien 冷藏', NULL, NULL)"));
        db->exec(QStringLiteral("INSERT INTO goodstypedj (goodstypedjid, code, name) VALUES ('T1', '01', '冻品'), ('T2', '02', '鲜品')"));
        db->exec(QStringLiteral("INSERT INTO goods (goodsid, code, name, specname, unit) VALUES "
                                "('G1', 'A001', '带鱼', '10kg', '箱'), ('G2', 'A002', '鲳鱼', '5kg', '箱'), "
                                "('G3', 'B001', '鱿鱼''s', '5kg', '箱')"));
        // G1 has V1 recorded twice and V3 once. G2 has no row at all, which gives the empty vendor
        // list that confirmedEmptyListCancelsTheCaller needs.
        db->exec(QStringLiteral("INSERT INTO goodsinitvendor VALUES ('G1', 'V1'), ('G1', 'V3'), ('G1', 'V1')"));
        // One table holds every field the pickers are asked to fill, plus goodsid, which
        // SelectGoodsVendor takes from the caller's row as the item whose vendors it lists.
        db->exec(QStringLiteral("CREATE TABLE pickcase (id int PRIMARY KEY, storeid varchar(20), empid varchar(20), "
                                "vendorid varchar(20), clientid varchar(20), hetongbh varchar(100), "
                                "hetongbillid varchar(20), code varchar(50), goodsid varchar(25))"));
        db->exec(QStringLiteral("CREATE TABLE picklines (itemno serial PRIMARY KEY, goodsid varchar(25))"));
        dm = new TDmData;
        // The lookups are refreshed after the inserts above, so that they are loaded from tables
        // that already hold the test rows.
        dm->Lookups->RefreshLookups();
        scratch = new Dataset;
        scratch->setSql(QStringLiteral("SELECT * FROM pickcase ORDER BY id"));
        scratch->setUpdateTable(QStringLiteral("pickcase"));
        scratch->setKeyFields({QStringLiteral("id")});
    }
    void cleanupTestCase()
    {
        // The dataset and TDmData go before the database they work on, the reverse of the order in
        // which initTestCase made them.
        delete scratch;
        delete dm;
        delete db;
    }

    void confirmedRowIsWritten_data()
    {
        // listField and choose say which row of the dialog is double-clicked, field is the name
        // handed to the picker. The expected pairs may name further fields that the picker fills
        // on its own, such as the contract number.
        QTest::addColumn<QString>("picker");
        QTest::addColumn<QString>("listField");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("expected");   // field=value pairs of the caller's row
        QTest::newRow("store") << "SelectStore" << "STORENAME" << "二号冷库" << "storeid" << QStringList{"storeid=S2"};
        QTest::newRow("salesman") << "SelectSalesman" << "NAME" << "李四" << "empid" << QStringList{"empid=E2"};
        // The tariff picker hands over the code: the row 鲜品 has the id T2 and the code 02, and 02
        // is what arrives.
        QTest::newRow("tariff") << "SelectGoodsType" << "NAME" << "鲜品" << "code" << QStringList{"code=02"};
        QTest::newRow("vendor 2011") << "SelectVendor2011" << "CODE" << "ZGRKCODE" << "vendorid" << QStringList{"vendorid=VZ"};
        // C02 has no contract, so the pair "hetongbh=" with nothing after the sign expects an
        // empty value.
        QTest::newRow("client") << "SelectClient" << "CODE" << "C02" << "clientid"
                                << QStringList{"clientid=C2", "hetongbh="};
        QTest::newRow("client with contract")
            << "SelectClientContract" << "CODE" << "C01" << "clientid"
            << QStringList{"clientid=C1", "hetongbh=HT-001", "hetongbillid=B0001"};
        QTest::newRow("goods vendor") << "SelectGoodsVendor" << "NAME" << "北方渔业" << "vendorid"
                                      << QStringList{"vendorid=V3"};
    }
    void confirmedRowIsWritten()
    {
        QFETCH(QString, picker);
        QFETCH(QString, listField);
        QFETCH(QString, choose);
        QFETCH(QString, field);
        QFETCH(QStringList, expected);
        // The data rows can carry just a name, so this map turns it into the function. A name
        // without an entry would yield an empty std::function, whose call throws, so a new data
        // row with another picker needs an entry here too.
        const QMap<QString, std::function<bool(const WindowServices&, Dataset*, const QString&)>> pickers{
            {"SelectStore", SelectStore}, {"SelectSalesman", SelectSalesman}, {"SelectGoodsType", SelectGoodsType},
            {"SelectVendor2011", SelectVendor2011}, {"SelectClient", SelectClient},
            {"SelectClientContract", SelectClientContract}, {"SelectGoodsVendor", SelectGoodsVendor}};
        editScratch();
        // Needed by the goods vendor row: with G1 in the caller's row the list contains V3, whose
        // name is chosen there.
        scratch->setValue(QStringLiteral("goodsid"), QStringLiteral("G1"));
        // The steps have to be registered before the picker is called, since the picker does not
        // return until its dialog has ended. Capturing by reference is fine because the locals
        // outlive that call.
        whenShown([&](TPickDialog* d) { doubleClickRow(d, listField, choose); });
        QVERIFY(pickers[picker](dm->services(), scratch, field));
        // The picker writes into the row but does not post it; the caller is still editing and
        // decides about saving.
        QCOMPARE(scratch->state(), Dataset::Edit);
        for (const QString& pair : expected) {
            const QString name = pair.section(QLatin1Char('='), 0, 0);
            QCOMPARE(scratch->value(name).toString(), pair.section(QLatin1Char('='), 1));
        }
    }

    void vendorPickerStartsTheEditItself()
    {
        editScratch();
        // Cancelling puts the dataset back to browsing, so the Edit state checked below can come
        // from nowhere but SelectVendor.
        scratch->cancel();
        whenShown([](TPickDialog* d) {
            // the internal vendor is not offered
            QVERIFY(!listed(d, QStringLiteral("CODE")).contains(QStringLiteral("ZGRKCODE")));
            doubleClickRow(d, QStringLiteral("CODE"), QStringLiteral("V02"));
        });
        QVERIFY(SelectVendor(dm->services(), scratch, QStringLiteral("vendorid")));
        QCOMPARE(scratch->state(), Dataset::Edit);
        QCOMPARE(scratch->value(QStringLiteral("vendorid")).toString(), QStringLiteral("V2"));
    }

    void confirmedEmptyListCancelsTheCaller()
    {
        // a new scratch row, a client filter that finds nothing, confirmed: the row is dropped
        editScratch();
        // The append starts from the one stored row, so a count of 1 after the picker shows that
        // the new row with id 2 is gone and the stored one is still there.
        scratch->cancel();
        scratch->append();
        scratch->setValue(QStringLiteral("id"), 2);
        whenShown([](TPickDialog* d) {
            filterBy(d, {}, QStringLiteral("没有这个客户"));
            QCOMPARE(d->list()->recordCount(), 0);
            doubleClickRow(d);
        });
        QVERIFY(!SelectClient(dm->services(), scratch, QStringLiteral("clientid")));
        QCOMPARE(scratch->state(), Dataset::Browse);
        QCOMPARE(scratch->recordCount(), 1);

        // an edit is cancelled the same way; the goods item has no recorded vendors
        scratch->edit();
        // This value is not posted. It selects an item without vendors, so the list is empty
        // without a filter, and it is also the change that has to vanish: the stored goodsid is
        // NULL, read back below as an empty string.
        scratch->setValue(QStringLiteral("goodsid"), QStringLiteral("G2"));
        whenShown([](TPickDialog* d) {
            QCOMPARE(d->list()->recordCount(), 0);
            doubleClickRow(d);
        });
        QVERIFY(!SelectGoodsVendor(dm->services(), scratch, QStringLiteral("vendorid")));
        QCOMPARE(scratch->state(), Dataset::Browse);
        QCOMPARE(scratch->value(QStringLiteral("goodsid")).toString(), QString());
    }

    void cancelledListChangesNothing()
    {
        // A first, confirmed pick changes storeid from KEEP to S1 without posting. The two
        // cancelled picks aim at the same field, so finding S1 afterwards shows that they neither
        // wrote a client id nor threw away the pending edit.
        editScratch();
        whenShown([](TPickDialog* d) {
            doubleClickRow(d, QStringLiteral("STORENAME"), QStringLiteral("一号冷库"));
        });
        QVERIFY(SelectStore(dm->services(), scratch, QStringLiteral("storeid")));
        // The empty name stands for leaving through close() instead of a button; the test on the
        // first character below picks the branch.
        for (const char* button : {"ButtonCancel", ""}) {
            whenShown([button](TPickDialog* d) {
                filterBy(d, QStringLiteral("C0"), {});
                if (*button)
                    click(d, button);
                else
                    d->close();   // the window's close key
            });
            QVERIFY(!SelectClient(dm->services(), scratch, QStringLiteral("storeid")));
            QCOMPARE(scratch->state(), Dataset::Edit);
            QCOMPARE(scratch->value(QStringLiteral("storeid")).toString(), QStringLiteral("S1"));
        }
    }

    void filtersTakeTheTextLiterally_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codes");
        // The expected codes are given in the order of the list, by code. The row "name wins over
        // code" finds W03 although that code does not contain V0, so the code text is ignored once
        // a name is given. An underscore taken as a wildcard would match every name, hence the
        // empty result. The internal vendor is missing from a filtered list but present when both
        // edits are blank.
        QTest::newRow("code part") << "V0" << "" << QStringList{"V01", "V02"};
        QTest::newRow("name wins over code") << "V0" << "北方" << QStringList{"W03"};
        QTest::newRow("percent sign") << "" << "100%" << QStringList{"P04"};
        QTest::newRow("underscore") << "" << "_" << QStringList{};
        QTest::newRow("quote") << "" << "'" << QStringList{};
        QTest::newRow("internal vendor left out") << "ZGRK" << "" << QStringList{};
        QTest::newRow("blanks leave the list") << "  " << " " << QStringList{"P04", "P05", "V01", "V02", "W03", "ZGRKCODE"};
    }
    void filtersTakeTheTextLiterally()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, codes);
        TDlgFrmVENDOR_2011 dialog(dm->services());
        dialog.findChild<QLineEdit*>(QStringLiteral("EditCode"))->setText(code);
        dialog.findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(name);
        // The recorder is in place before the click, so an error box raised by the filter, for
        // example over the single quote, would be counted and fail the next check.
        MessageRecorder boxes;
        dialog.findChild<QPushButton*>(QStringLiteral("ButtonFilter"))->click();
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(listed(&dialog, QStringLiteral("CODE")), codes);
    }

    void clientFilterAndContractList()
    {
        TDlgFrmCLIENT_2011 clients(dm->services());
        clients.findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(QStringLiteral("O'Brien"));
        clients.filter();
        QCOMPARE(listed(&clients, QStringLiteral("CODE")), QStringList{"C02"});

        // the posted package-storage contracts, as the server's view shows them
        db->exec(QStringLiteral("DROP VIEW view_storebchym_client"));
        db->exec(QStringLiteral("CREATE TABLE view_storebchym_client (billid varchar(20), code varchar(20), "
                                "clientid varchar(20), clientcode varchar(15), clientname varchar(100), "
                                "hetongbh varchar(100), begindate date, enddate date)"));
        db->exec(QStringLiteral("INSERT INTO view_storebchym_client VALUES "
                                "('B1', 'BY001', 'C1', 'C01', '海鲜批发', 'BC-1', current_date - 30, current_date + 30), "
                                "('B2', 'BY002', 'C2', 'C02', 'O''Brien 冷藏', 'BC-2', current_date - 30, current_date + 2)"));
        editScratch();
        whenShown([](TPickDialog* d) {
            QCOMPARE(listed(d, QStringLiteral("CODE")), QStringList{"BY001"});
            // C0 occurs in the client codes of both contracts, yet BY002 stays out, so filtering
            // keeps the condition that the unfiltered list already applied.
            filterBy(d, QStringLiteral("C0"), {});
            QCOMPARE(listed(d, QStringLiteral("CODE")), QStringList{"BY001"});
            filterBy(d, {}, QStringLiteral("海鲜"));
            QCOMPARE(listed(d, QStringLiteral("CODE")), QStringList{"BY001"});
            doubleClickRow(d, QStringLiteral("CODE"), QStringLiteral("BY001"));
        });
        QVERIFY(SelectBaoCangClient(dm->services(), scratch, QStringLiteral("clientid")));
        QCOMPARE(scratch->value(QStringLiteral("clientid")).toString(), QStringLiteral("C1"));
        // The number comes from the chosen contract, BC-1, and not from the client's own record,
        // which has HT-001.
        QCOMPARE(scratch->value(QStringLiteral("hetongbh")).toString(), QStringLiteral("BC-1"));
        QCOMPARE(scratch->value(QStringLiteral("hetongbillid")).toString(), QStringLiteral("B1"));
    }

    void areaTreeListsTheAreaAndTheAreasBelow()
    {
        TDlgFrmVENDOR dialog(dm->services());
        // The dialog is shown because the click below needs the position of a tree item that has
        // been laid out.
        dialog.show();
        QTreeView* tree = dialog.findChild<QTreeView*>(QStringLiteral("TreeArea"));
        QVERIFY(tree);
        const QModelIndex east = tree->model()->index(0, 0);
        QCOMPARE(east.data().toString(), QStringLiteral("0001"));
        QCOMPARE(tree->model()->rowCount(east), 1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(east).center());
        // V01 belongs to the lower area 00010001 and V02 to 0001 itself. The internal vendor VZ is
        // also in 0001 but does not appear. The area names checked next follow the same row order.
        QCOMPARE(listed(&dialog, QStringLiteral("CODE")), (QStringList{"V01", "V02"}));
        QCOMPARE(listed(&dialog, QStringLiteral("AREAName")), (QStringList{"舟山", "华东"}));
    }

    void goodsPickerFillsTheBillLines()
    {
        // The four steps below share this dataset, and each one starts from the state and the line
        // count that the one before it left, so they cannot be reordered.
        Dataset lines;
        lines.setSql(QStringLiteral("SELECT * FROM picklines ORDER BY itemno"));
        lines.setUpdateTable(QStringLiteral("picklines"));
        lines.setKeyFields({QStringLiteral("itemno")});
        lines.open();

        // browsing: a new line takes the goods item
        whenShown([](TPickDialog* d) {
            QVERIFY(d->findChild<QPushButton*>(QStringLiteral("Button5"))->isVisible());
            d->findChild<QCheckBox*>(QStringLiteral("CheckBoxName"))->setChecked(true);
            d->findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(QStringLiteral("鲳"));
            click(d, "ButtonFilter");
            QCOMPARE(listed(d, QStringLiteral("CODE")), QStringList{"A002"});
            click(d, "ButtonOK");
        });
        QVERIFY(SelectGoodsForBill(dm->services(), &lines));
        // The new line is filled but not posted. The next step therefore works on a line still
        // being inserted, and the picker must replace its goods item instead of appending.
        QCOMPARE(lines.state(), Dataset::Insert);
        QCOMPARE(lines.recordCount(), 1);
        QCOMPARE(lines.value(QStringLiteral("goodsid")).toString(), QStringLiteral("G2"));

        // editing: the line's goods item is replaced, no line is added; a quote filters literally
        whenShown([](TPickDialog* d) {
            d->findChild<QCheckBox*>(QStringLiteral("CheckBoxName"))->setChecked(true);
            d->findChild<QLineEdit*>(QStringLiteral("EditName"))->setText(QStringLiteral("'s"));
            click(d, "ButtonFilter");
            doubleClickRow(d, QStringLiteral("CODE"), QStringLiteral("B001"));
        });
        QVERIFY(SelectGoods(dm->services(), &lines));
        QCOMPARE(lines.recordCount(), 1);
        QCOMPARE(lines.value(QStringLiteral("goodsid")).toString(), QStringLiteral("G3"));
        // Posting G3 gives the next step one stored line and a dataset that is no longer
        // inserting.
        lines.post();

        // "添加到单据" adds the goods and leaves a new empty line; a ticked box with a blank
        // edit adds no condition
        whenShown([&lines](TPickDialog* d) {
            d->findChild<QCheckBox*>(QStringLiteral("CheckBoxCode"))->setChecked(true);
            click(d, "ButtonFilter");
            QCOMPARE(d->list()->recordCount(), 3);
            // Button5 takes the current row of the list, so the row is set here first. Afterwards
            // there are three lines: the posted G3 at index 0, the added G1 at index 1 and an
            // empty one being inserted.
            d->list()->locate(QStringLiteral("CODE"), QStringLiteral("A001"));
            click(d, "Button5");
            QCOMPARE(lines.recordCount(), 3);
            QCOMPARE(lines.valueAt(1, QStringLiteral("goodsid")).toString(), QStringLiteral("G1"));
            QCOMPARE(lines.state(), Dataset::Insert);
            QVERIFY(lines.value(QStringLiteral("goodsid")).isNull());
            click(d, "ButtonCancel");
        });
        // The dialog was left by its cancel button, so the result is false, but the lines added
        // through Button5 remain.
        QVERIFY(!SelectGoodsForBill(dm->services(), &lines));
        QCOMPARE(lines.recordCount(), 3);

        // confirmed on an empty list: the line being inserted goes
        whenShown([](TPickDialog* d) {
            QVERIFY(!d->findChild<QPushButton*>(QStringLiteral("Button5"))->isVisible());
            d->findChild<QCheckBox*>(QStringLiteral("CheckBoxSpec"))->setChecked(true);
            d->findChild<QLineEdit*>(QStringLiteral("EditSpec"))->setText(QStringLiteral("99kg"));
            click(d, "ButtonFilter");
            click(d, "ButtonOK");
        });
        // The empty line left by the previous step is still being inserted. Confirming without a
        // row cancels it, which brings the count from 3 to 2 and the dataset back to browsing.
        QVERIFY(!SelectGoods(dm->services(), &lines));
        QCOMPARE(lines.recordCount(), 2);
        QCOMPARE(lines.state(), Dataset::Browse);
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
