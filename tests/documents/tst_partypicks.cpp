// How the money bills name their counterparty, on the demo account set: the expense and
// other-income bills take the client from a drop-down beside the picker and store its flag;
// the receipt, payment and invoice-register windows pick the counterparty on a double-click
// as on their button.
#include "billengine/TFormBillROOT.h"
#include "billengine/TFormDoubleTableSFK.h"
#include "documents/ColdStorageDriver.h"
#include "masterdata/WindowDriver.h"
#include "support/MessageRecorder.h"

#include <QComboBox>
#include <QtTest>

using namespace TemplateFixture;
using namespace ColdStorageDriver;

namespace {
// Drives bill windows through their controls and checks which counterparty key ends up in the
// master row being edited. The table-driven tests open a window, press the new-bill button, pick
// from a list and read the result through qryMaster. Where a picker opens a modal list, the answer
// to that list is set up before the gesture that opens it. One test also posts the bill and reads
// the stored row back by SQL; the others cancel their edits. The client code kept here is shared
// by the drop-down test and the gesture table.
const QString kMeatClient = QStringLiteral("00000002");   // 江苏肉联厂
} // namespace

// QObject stands first among the bases because moc requires it; the slots below are found by Qt
// Test through the meta-object.
class TestPartyPicks : public QObject, DemoAccountSet
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, not once per row, so all rows work on the
    // same opened account set.
    void initTestCase() { openDemo(); }
    void cleanupTestCase() { closeDemo(); }

    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row.
    void moneyLineClientWithItsFlag_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        // The second value is the table the posted bill is looked up in, so it must belong to the
        // window in the first.
        QTest::newRow("expense") << "FormStoreFYKZBILL" << "storefykzm";
        QTest::newRow("other income") << "FormStoreDouble2005" << "storeqtsrm";
    }
    void moneyLineClientWithItsFlag()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        MessageRecorder boxes;
        auto w = openWindow<TFormBillROOT>(window);
        click(w.get(), "ToolButtonNEW");
        auto* clients = w->findChild<QComboBox*>(QStringLiteral("wwDBLookupClient"));
        // A failed QVERIFY returns from the slot, so a missing drop-down never reaches
        // chooseParty.
        QVERIFY(clients && clients->isEnabled());
        QVERIFY(chooseParty(clients, kMeatClient));
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTID")).toString(), kMeatClient);
        // Only the client was chosen, so a flag of 1 here shows that the choice itself filled
        // CLIENTFLAG before any save.
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTFLAG")).toInt(), 1);
        chooseText(w.get(), "wwDBLookupCombo5", QStringLiteral("现金"));
        chooseText(w.get(), "wwDBLookupCombo2", QStringLiteral("现金"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("STOREID"), QStringLiteral("0002")));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("QUANTITY"), QStringLiteral("30")));
        click(w.get(), "ToolButtonPOST");
        // A cleared NeedSaveFlag is taken as proof of the post; if it is still set, the recorded
        // message texts become the failure output.
        QVERIFY2(!w->DBOperation1->NeedSaveFlag, qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        // The table name goes in through arg because SQL cannot bind an identifier, while the bill
        // id is bound. Client and flag come back as one string, "00000002 1", so one comparison
        // covers both.
        QCOMPARE(sql(*db, QStringLiteral("SELECT clientid || ' ' || clientflag FROM %1 WHERE billid = ?").arg(table), {id}),
                 kMeatClient + QStringLiteral(" 1"));
        QCOMPARE(comboDlg(w.get(), "wwDBComboDlg1")->text(), QStringLiteral("江苏肉联厂"));

        // picked through the button: the client and its flag as well
        click(w.get(), "ToolButtonNEW");
        whenModal([](QWidget* d) { pickRow(d, QStringLiteral("CODE"), QStringLiteral("00000001")); });
        QTest::mouseClick(comboDlg(w.get(), "wwDBComboDlg1")->button(), Qt::LeftButton);
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTID")).toString(), QStringLiteral("00000001"));
        QCOMPARE(w->qryMaster->value(QStringLiteral("CLIENTFLAG")).toInt(), 1);
        // The same drop-down pointer is read on the second bill: a pick made through the button
        // must show there too.
        QCOMPARE(clients->currentText(), QStringLiteral("上海海鲜批发有限公司"));
        click(w.get(), "ToolButtonCANCEL");
    }

    void doubleClickPicksTheCounterparty_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        // Code 00000001 is picked in all four rows, yet it names a client in the sales windows and
        // a vendor in the purchase ones. The expected name is therefore what tells a list of the
        // wrong kind apart.
        QTest::newRow("sales receipt") << "FormXSSKBILL" << "应收帐款" << "上海海鲜批发有限公司";
        QTest::newRow("purchase payment") << "FormCGFKBILL" << "应付帐款" << "舟山水产有限公司";
        // An empty kind makes the test skip the type drop-down.
        QTest::newRow("sales invoice register") << "FormXSFPBILL" << "" << "上海海鲜批发有限公司";
        QTest::newRow("purchase invoice register") << "FormCGFPBILL" << "" << "舟山水产有限公司";
    }
    void doubleClickPicksTheCounterparty()
    {
        QFETCH(QString, window);
        QFETCH(QString, kind);
        QFETCH(QString, name);
        MessageRecorder boxes;
        auto w = openWindow<TFormDoubleTableSFK>(window);
        click(w.get(), "ToolButtonNEW");
        if (!kind.isEmpty())
            chooseText(w.get(), "wwDBLookupComboSFKTYPE", kind);
        bool asked = false;
        whenModal([&asked](QWidget* d) {
            asked = true;
            pickRow(d, QStringLiteral("CODE"), QStringLiteral("00000001"));
        });
        QTest::mouseDClick(comboDlg(w.get(), "wwDBComboDlg1"), Qt::LeftButton);
        // Without this check, a double-click that opened nothing would show up only as a wrong id
        // further down.
        QVERIFY(asked);
        QCOMPARE(w->qryMaster->value(QStringLiteral("VENDOR_CLIENT_ID")).toString(), QStringLiteral("00000001"));
        QCOMPARE(comboDlg(w.get(), "wwDBComboDlg1")->text(), name);
        click(w.get(), "ToolButtonCANCEL");
    }

    // The pickers that open on a click or a double-click of their field as on its button; each
    // writes the picked row's key into the head being edited.
    void gesturesOpenThePickers_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("twice");        // a double-click, else one click
        QTest::addColumn<QString>("listField");  // what the list is picked by
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("field");      // the head field written
        QTest::addColumn<QString>("key");
        QTest::newRow("expense client") << "FormStoreFYKZBILL" << "wwDBComboDlg1" << true << "CODE" << kMeatClient << "CLIENTID" << kMeatClient;
        QTest::newRow("income client") << "FormStoreDouble2005" << "wwDBComboDlg1" << true << "CODE" << kMeatClient << "CLIENTID" << kMeatClient;
        // The list is searched by name but the head must receive the key: picking 李娜 has to write
        // 00000002 to EMPID.
        QTest::newRow("receipt employee") << "FormSKDBILL" << "wwDBComboDlg2" << false << "NAME" << "李娜" << "EMPID" << "00000002";
        QTest::newRow("transfer employee") << "FormMOVEBILL" << "wwDBComboDlg2" << false << "NAME" << "李娜" << "EMPID" << "00000002";
        QTest::newRow("freight payment employee") << "FormYunFeiFKBILL" << "wwDBComboDlg2" << false << "NAME" << "李娜" << "EMPID" << "00000002";
        // The list's column and the head's field differ in name here: YunShuDWID 02 is written to
        // VENDORID.
        QTest::newRow("freight payment carrier") << "FormYunFeiFKBILL" << "wwDBComboDlg1" << false << "YunShuDWID" << "02" << "VENDORID" << "02";
        QTest::newRow("stocktaking department") << "FormCKPDBILL" << "wwDBComboDlg2" << true << "BUMENNAME" << "仓储部" << "BUMENID" << "02";
        QTest::newRow("forklift contractor") << "FormCGDDBILL" << "wwDBComboDlgChaCheName" << true << "YunShuDWID" << "02" << "ChaCheSID" << "02";
        QTest::newRow("haulage contractor") << "FormXSDDBILL" << "wwDBComboDlgPanYunName" << true << "YunShuDWID" << "01" << "PanYunSID" << "01";
        QTest::newRow("receipt client") << "FormSKDBILL" << "wwDBComboDlg1" << true << "CODE" << kMeatClient << "CLIENTID" << kMeatClient;
        QTest::newRow("purchase inbound vendor") << "FormCGRKBILL" << "wwDBComboDlg1" << true << "CODE" << "00000001" << "VENDORID" << "00000001";
        QTest::newRow("sales outbound buyer") << "FormXSCKBILL" << "wwDBComboDlg1" << true << "CODE" << kMeatClient << "NEWCLIENTID" << kMeatClient;
    }
    void gesturesOpenThePickers()
    {
        QFETCH(QString, window);
        QFETCH(QString, editor);
        QFETCH(bool, twice);
        QFETCH(QString, listField);
        QFETCH(QString, value);
        QFETCH(QString, field);
        QFETCH(QString, key);
        MessageRecorder boxes;
        auto w = openWindow<TFormBillROOT>(window);
        w->show();
        click(w.get(), "ToolButtonNEW");
        bool asked = false;
        // The search values are captured by copy, but asked by reference so that the test can see
        // the handler ran.
        whenModal([&asked, listField, value](QWidget* d) {
            asked = true;
            pickRow(d, listField, value);
        });
        // The temporary byte array lives until the end of this full expression, so the pointer
        // stays valid for the call.
        DBComboDlg* e = comboDlg(w.get(), editor.toLatin1().constData());
        QVERIFY2(e && e->isEnabled(), qPrintable(editor));
        if (twice)
            QTest::mouseDClick(e, Qt::LeftButton);
        else
            QTest::mouseClick(e, Qt::LeftButton);
        // If no list opened, the recorded messages are printed, as one may tell why the window
        // refused.
        QVERIFY2(asked, qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(w->qryMaster->value(field).toString(), key);
        click(w.get(), "ToolButtonCANCEL");
    }
};

// The class is declared in a source file, so the generated moc code has to be included after it
// for the meta-object to link.
QTEST_MAIN(TestPartyPicks)
#include "tst_partypicks.moc"
