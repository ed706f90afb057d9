// The four bill-window roots: the names the engine and the rights find, their captions, the
// posting question of each, the money roots' lists, and the state label following the head.
#include "billengine/BillRoots.h"
#include "billengine/TDBOperation.h"
#include "data/SilentAbort.h"
#include "support/MessageRecorder.h"
#include "TemplateFixture.h"

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace TemplateFixture;

// Each data row builds one window root by name and checks it by object name, because components
// are looked up through findChild rather than through members alone. The same window then goes
// through the posting question and a short open, append and cancel cycle on its head. A second
// test creates the two money roots and checks that their lookup lists open by themselves. The test
// functions share one database, which has to be filled before the first of them runs.
class TestBillRoots : public QObject
{
    Q_OBJECT
    TestDatabase* db = nullptr;

    // Maps the root column of the data table to a concrete class. Any name other than the first
    // three gives TFormSingleBILLROOT, so a mistyped name is not reported here.
    static std::unique_ptr<TFormBillROOT> make(const QString& root)
    {
        if (root == QLatin1String("DoubleTable"))
            return std::make_unique<TFormDoubleTableROOT>(WindowArgs{});
        if (root == QLatin1String("ThreeTable"))
            return std::make_unique<TFormThreeTableROOT>(WindowArgs{});
        if (root == QLatin1String("Double"))
            return std::make_unique<TFormDoubleROOT>(WindowArgs{});
        return std::make_unique<TFormSingleBILLROOT>(WindowArgs{});
    }

private slots:
    void initTestCase()
    {
        db = new TestDatabase;
        createSchema(*db);
        // The first category is the parent of the second: 0001 appears as prevno of 00010001. Only
        // 租金 is therefore a leaf, which the list test below relies on.
        db->exec(QStringLiteral("INSERT INTO intype (lcode, name, prevno) VALUES ('0001', '收入', '0000'), "
                                "('00010001', '租金', '0001')"));
    }
    void cleanupTestCase() { delete db; }

    void rootsNameTheirComponents_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("postQuestion");
        const QStringList records{"ToolButtonNEW", "ToolButtonEDIT", "ToolButtonDELETE", "ToolButtonCANCEL",
                                  "ToolButtonPOST", "ToolButton1", "ToolButton2"};
        const QStringList goods = QStringList{"ToolButton6", "ToolButton4", "ToolButton5", "ToolButton8", "ToolButtonPRINT",
                                              "ToolButtonSETCOL", "ToolButtonSearch", "ToolButtonClose"}
                                  + records;
        const QStringList money = QStringList{"ToolButton14", "ToolButton15", "ToolButton16", "ToolButton17", "ToolButton28",
                                              "ToolButton30", "ToolButton32", "ToolButton34"}
                                  + records;
        // Three of the four rows share this wording about 记帐. The ThreeTable row asks about 审核
        // instead, so the question is a data column of its own.
        const QString post = QStringLiteral("请认真审核数据，记帐后将不能修改。确定记帐吗？");
        QTest::newRow("goods lines") << "DoubleTable" << "双表模板" << goods << post;
        QTest::newRow("goods and fee lines") << "ThreeTable" << "三表模板" << (goods + QStringList{"ToolButtonTxtInToBill"})
                                             << QStringLiteral("请认真审核数据，审核后将不能修改。确定审核吗？");
        QTest::newRow("money lines") << "Double" << "双表模板" << money << post;
        QTest::newRow("head only") << "Single" << "单表单据模板Root" << money << post;
    }
    void rootsNameTheirComponents()
    {
        QFETCH(QString, root);
        QFETCH(QString, caption);
        QFETCH(QStringList, buttons);
        QFETCH(QString, postQuestion);
        MessageRecorder boxes;
        auto w = make(root);
        // The unique_ptr owns the window. If closing it also deleted it, the pointer would free it
        // a second time.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        QCOMPARE(w->windowTitle(), caption);
        for (const QString& b : buttons)
            QVERIFY2(w->findChild<QToolButton*>(b), qPrintable(b));
        for (const char* name : {"qryMaster", "Label3", "fcLabel4", "wwDBEdit1", "wwDBDateTimePicker1", "DBOperation1"})
            QVERIFY2(w->findChild<QObject*>(QString::fromLatin1(name)), name);
        // Pins which detail datasets exist: none for Single, one for Double and DoubleTable, and
        // both for ThreeTable.
        QCOMPARE(w->qryDetail != nullptr, root != QLatin1String("Single"));
        QCOMPARE(w->qrySDetail != nullptr, root == QLatin1String("ThreeTable"));
        QCOMPARE(w->PopupMenu1 != nullptr, root == QLatin1String("DoubleTable") || root == QLatin1String("ThreeTable"));
        // export stays hidden
        for (const char* hidden : {"ToolButtonDataTo", "ToolButton29"})
            if (auto* b = w->findChild<QToolButton*>(QString::fromLatin1(hidden))) {
                // isVisible is false for any child of a window that is not shown, so without this
                // show the check below would pass for a visible button too.
                w->show();
                QVERIFY(!b->isVisible());
            }

        // the posting question: No stops silently
        QVERIFY(!runGuarded([&] { w->ConfirmPostBill(); }));
        QCOMPARE(boxes.texts(), QStringList{postQuestion});
        // Set only after the first call has been checked, so that call runs with the recorder's
        // own answer and stops, while the next one gets Yes and runs through.
        boxes.answer(QMessageBox::Yes);
        QVERIFY(runGuarded([&] { w->ConfirmPostBill(); }));

        // the state label follows the head
        w->qryMaster->setSql(QStringLiteral("SELECT * FROM tstbillm"));
        w->qryMaster->setUpdateTable(QStringLiteral("tstbillm"));
        w->ensureCreated();
        w->qryMaster->open();
        // Blue goes with a head that is only open for browsing, red with one being inserted.
        // autoEdit changes along with it, on the lines dataset as well.
        QCOMPARE(w->Label3->styleSheet(), QStringLiteral("color: blue;"));
        QVERIFY(!w->qryMaster->autoEdit());
        w->qryMaster->append();
        QCOMPARE(w->Label3->styleSheet(), QStringLiteral("color: red;"));
        QVERIFY(w->qryMaster->autoEdit());
        // The Single root has no lines dataset, so the pointer is null there.
        if (w->qryDetail)
            QVERIFY(w->qryDetail->autoEdit());
        // Drops the appended record, so nothing is stored and the window is not destroyed in the
        // middle of an insert.
        w->qryMaster->cancel();
    }

    void moneyRootsOpenTheirLists()
    {
        TFormDoubleROOT money(WindowArgs{});
        money.setAttribute(Qt::WA_DeleteOnClose, false);
        money.ensureCreated();
        // The test never opens these lists itself; ensureCreated has to have done it.
        QVERIFY(money.LookGoodsADQry->isOpen());
        QVERIFY(money.LookStoreADQry->isOpen());
        // only the leaf income categories
        QCOMPARE(money.LookLEIBIEADQry->recordCount(), 1);
        QCOMPARE(money.LookLEIBIEADQry->value(QStringLiteral("NAME")).toString(), QStringLiteral("租金"));
        TFormSingleBILLROOT single(WindowArgs{});
        single.setAttribute(Qt::WA_DeleteOnClose, false);
        single.ensureCreated();
        QVERIFY(single.LookStoreADQry->isOpen());
        // The test gives this head no SQL, so the field and its DateTime type have to come from
        // the root.
        QCOMPARE(single.qryMaster->fieldByName(QStringLiteral("BILLDATE")).type(), Field::DateTime);
    }
};

QTEST_MAIN(TestBillRoots)
#include "tst_billroots.moc"
