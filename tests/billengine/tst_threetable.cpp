// The three-table bill template (head, goods lines, fee lines), driven through a test bill
// window built on it: the life of a bill (new with a goods and a fee line, goods picked, fee
// lines, save, footer, post, print to PDF with the fee lines as the report's lines, un-post,
// delete) and the refusal of a bill without goods.
#include "billengine/TDBOperation.h"
#include "billengine/TFormThreeTableMB.h"
#include "data/FieldLink.h"
#include "data/KeyedLookup.h"
#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "platform/PrintTemplate.h"
#include "support/MessageRecorder.h"
#include "TemplateFixture.h"
#include "foundation/LookupCache.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace TemplateFixture;

namespace {

// A bill window of the tests on the three-table template; it binds posting itself, as the
// cold-storage windows do.
class FeeBillWindow : public TFormThreeTableMB
{
public:
    explicit FeeBillWindow(const WindowServices& services) : TFormThreeTableMB({.services = services}) {}

    // Counts the calls of BeforeDeleteLine, so a test can tell whether a deletion went through
    // that hook.
    int lineHooks = 0;

    // The object name, table names, number prefix and INOUTFLAG are set before the base FormCreate
    // runs, so that it finds them in place. The SQL and the columns follow, and the datasets are
    // opened last, when their queries, update tables and lookup field are complete.
    void FormCreate() override
    {
        setObjectName(QStringLiteral("FormTPLTHREE"));
        DBOperation1->MasterTableName = QStringLiteral("TSTBILLM");
        DBOperation1->DetailTableName = QStringLiteral("TSTBILLD");
        DBOperation1->SDetailTableName = QStringLiteral("TSTBILLS");
        DBOperation1->StrFlagDH = QStringLiteral("TS");
        DBOperation1->INOUTFLAG = 1;
        TFormThreeTableMB::FormCreate();
        Label3->setText(QStringLiteral("测试冷藏入库单"));
        // FeeItemName is looked up by matching the fee line's ZaFeiDJID with ZAFEIDJID in
        // LOOK_ZaFeiDJ and taking NAME. CalcFeeLineFields reads it under this name, so the two
        // must change together.
        if (lookups())
            qrySDetail->addLookupField(QStringLiteral("FeeItemName"), Field::String, lookups()->LOOK_ZaFeiDJ,
                                       {QStringLiteral("ZaFeiDJID")}, {QStringLiteral("ZAFEIDJID")}, QStringLiteral("NAME"));
        // Sorting by billid is what makes the last() below land on the bill with the highest
        // billid.
        qryMaster->setSql(QStringLiteral("SELECT * FROM tstbillm ORDER BY billid"));
        qryMaster->setUpdateTable(QStringLiteral("tstbillm"));
        // The :billid parameter limits the lines to one bill, and ORDER BY itemno keeps the rows
        // in a fixed order, which the tests need because they address cells by row number.
        qryDetail->setSql(QStringLiteral("SELECT * FROM tstbilld WHERE billid = :billid ORDER BY itemno"));
        qryDetail->setUpdateTable(QStringLiteral("tstbilld"));
        qrySDetail->setSql(QStringLiteral("SELECT * FROM tstbills WHERE billid = :billid ORDER BY itemno"));
        qrySDetail->setUpdateTable(QStringLiteral("tstbills"));
        // The tests type into and read cells by these field names, so dropping or renaming a
        // column here breaks their steps.
        wwDBGrid1->setColumns({{QStringLiteral("XuHao"), {}}, {QStringLiteral("GOODSID"), {}},
                               {QStringLiteral("GOODSNAME"), QStringLiteral("货品名称")},
                               {QStringLiteral("STOREID"), QStringLiteral("仓库")},
                               {QStringLiteral("UNITQTY"), QStringLiteral("件数")},
                               {QStringLiteral("QUANTITY"), QStringLiteral("重量")}});
        wwDBGrid2->setColumns({{QStringLiteral("XuHao"), {}}, {QStringLiteral("ZaFeiDJID"), QStringLiteral("费用")},
                               {QStringLiteral("ZaFeiDJName"), QStringLiteral("费用名称")},
                               {QStringLiteral("UNITPRICE"), QStringLiteral("单价")},
                               {QStringLiteral("UNITQTY"), QStringLiteral("数量")}, {QStringLiteral("AMT"), QStringLiteral("金额")}});
        // The result of ConfirmPostBill is not looked at: only an exception leaving it keeps
        // PostBill from running.
        connect(toolButton(QStringLiteral("ToolButton1")), &QToolButton::clicked, this, guarded([this] {
            ConfirmPostBill();
            DBOperation1->PostBill();
        }));
        connect(toolButton(QStringLiteral("ToolButton2")), &QToolButton::clicked, this,
                guarded([this] { DBOperation1->UnPostBill(); }));
        connect(findChild<QPushButton*>(QStringLiteral("ButtonFIND")), &QPushButton::clicked, this,
                guarded([this] { SelectGoodsForBill(services(), qryDetail); }));
        // The head is opened before the two line datasets, whose queries need a billid.
        qryMaster->open();
        qryDetail->open();
        qrySDetail->open();
        qryMaster->last();
    }
    void CalcLineFields(Dataset& lines) override
    {
        TFormThreeTableMB::CalcLineFields(lines);
        const QVariant goods = lines.value(QStringLiteral("GOODSID"));
        // The goods row is fetched by its key first, and only then is its NAME read through
        // Look_goods.
        lookups()->Goods->fetch(QStringLiteral("GOODSID"), {goods});
        lines.setValue(QStringLiteral("GOODSNAME"),
                       lookups()->Look_goods->lookupValue({QStringLiteral("GOODSID")}, {goods}, QStringLiteral("NAME")));
    }
    void CalcFeeLineFields(Dataset& fees) override
    {
        TFormThreeTableMB::CalcFeeLineFields(fees);
        // The looked-up name is copied to ZaFeiDJName, the field that both the fee grid and the
        // print layout show.
        fees.setValue(QStringLiteral("ZaFeiDJName"), fees.value(QStringLiteral("FeeItemName")));
        // The amount is worked out in decimals from price and quantity and is never typed: 20
        // times 2 gives the 40 that the print test looks for as 40.00.
        fees.setValue(QStringLiteral("AMT"), (fees.fieldByName(QStringLiteral("UNITPRICE")).asDecimal()
                                              * fees.fieldByName(QStringLiteral("UNITQTY")).asDecimal())
                                                 .toVariant());
    }
    void BeforeDeleteLine() override { ++lineHooks; }
};

} // namespace

// QtTest runs the private slots in the order they are declared, and both tests share one
// environment and database. What the first test leaves in the tables is therefore what the second
// one starts with.
class TestThreeTable : public QObject
{
    Q_OBJECT
    std::unique_ptr<Environment> env;
    // Borrowed from env, which owns the database; the pointer is valid only until cleanupTestCase
    // resets env.
    TestDatabase* db = nullptr;

private slots:
    void initTestCase()
    {
        env = std::make_unique<Environment>();
        db = env->db.get();
        // an account set that keeps pieces to two places: the footer and the print show them
        db->exec(QStringLiteral("UPDATE accinfo SET danjuunitqty_xs = 2"));
        // a layout with the goods lines and the fee lines
        QFile t(Environment::templatePath());
        // A failed check here ends initTestCase, and QtTest then skips the tests. The file is
        // closed when t goes out of scope, so the layout is on disk before the first test prints.
        QVERIFY(t.open(QIODevice::WriteOnly));
        // The sections repeat for the head, the goods lines and the fee lines in turn. The field
        // names inside must match the datasets' fields, including the calculated GOODSNAME,
        // ZaFeiDJName and AMT.
        t.write(QStringLiteral(
                    "<html><body><h1>{{公司名称}}</h1><h2>{{单据名称}}</h2>"
                    "{{#单据主表}}<p>单据号：{{CODE}}　状态：{{FLAGPOSTNAME}}</p>{{/单据主表}}"
                    "<table border=\"1\"><thead><tr><th>货品</th><th>件数</th></tr></thead>"
                    "{{#货品明细}}<tr><td>{{GOODSNAME}}</td><td>{{UNITQTY}}</td></tr>{{/货品明细}}</table>"
                    "<table border=\"1\"><thead><tr><th>费用</th><th>金额</th></tr></thead>"
                    "{{#单据从表}}<tr><td>{{ZaFeiDJName}}</td><td>{{#money}}{{AMT}}{{/money}}</td></tr>{{/单据从表}}"
                    "</table><p>数量合计：{{数量合计}}</p></body></html>")
                    .toUtf8());
    }
    void cleanupTestCase() { env.reset(); }

    void lifeOfABill()
    {
        MessageRecorder boxes;
        QPointer<FeeBillWindow> w = new FeeBillWindow(env->dm->services());
        w->resize(1200, 760);
        w->show();
        QCOMPARE(w->PageControl1->tabText(w->PageControl1->currentIndex()), QStringLiteral("填制单据"));
        QCOMPARE(w->PageControl2->tabText(w->PageControl2->currentIndex()), QStringLiteral("货品明细"));
        // ToolButton1 posts the bill to the books, whereas ToolButtonPOST, clicked further down,
        // saves the edits.
        QCOMPARE(w->toolButton(QStringLiteral("ToolButton1"))->text(), QStringLiteral("记账"));

        // new: a head with one goods line and one fee line
        click(w, QStringLiteral("ToolButtonNEW"));
        // The number is there before anything is saved; it is kept to recognise the bill after the
        // refresh and in the printed text.
        const QString code = w->qryMaster->value(QStringLiteral("CODE")).toString();
        QVERIFY(code.startsWith(QStringLiteral("TS-")));
        QCOMPARE(w->wwDBEdit1->text(), code);
        QCOMPARE(w->qryMaster->value(QStringLiteral("MAKEMAN")).toString(), kUser);
        QCOMPARE(w->qryDetail->recordCount(), 1);
        QCOMPARE(w->qrySDetail->recordCount(), 1);
        // The fee line carries the head's BILLID already while the bill is still unsaved.
        QCOMPARE(w->qrySDetail->value(QStringLiteral("BILLID")), w->qryMaster->value(QStringLiteral("BILLID")));

        // goods lines from the goods picker
        pickGoods(w, QStringLiteral("A001"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("STOREID"), QStringLiteral("S1")));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), 12));
        click(w, QStringLiteral("ButtonADD"));
        pickGoods(w, QStringLiteral("A002"));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("UNITQTY"), 3));
        click(w, QStringLiteral("ButtonADD"));
        // Three lines now exist, the third without goods; the numbers shown follow the row, so row
        // 1 reads 2 and row 2 reads 3.
        QCOMPARE(cell(w->wwDBGrid1, 1, QStringLiteral("XuHao")), QStringLiteral("2"));
        QCOMPARE(cell(w->wwDBGrid1, 2, QStringLiteral("XuHao")), QStringLiteral("3"));
        // deleting a goods line runs no hook
        click(w, QStringLiteral("ButtonDEL"));
        QCOMPARE(w->lineHooks, 0);
        // Three lines less one leaves the two with goods, 12 and 3 pieces, which the footer later
        // adds up.
        QCOMPARE(w->qryDetail->recordCount(), 2);
        QCOMPARE(cell(w->wwDBGrid1, 0, QStringLiteral("GOODSNAME")), QStringLiteral("冻带鱼段"));

        // the fee line
        w->PageControl2->setCurrentIndex(1);
        QVERIFY(typeCell(w->wwDBGrid2, 0, QStringLiteral("ZaFeiDJID"), QStringLiteral("F1")));
        QVERIFY(typeCell(w->wwDBGrid2, 0, QStringLiteral("UNITPRICE"), 20));
        QVERIFY(typeCell(w->wwDBGrid2, 0, QStringLiteral("UNITQTY"), 2));
        // Only the id F1 was typed; the name comes from the lookup by way of CalcFeeLineFields.
        QCOMPARE(cell(w->wwDBGrid2, 0, QStringLiteral("ZaFeiDJName")), QStringLiteral("装卸费"));
        w->PageControl2->setCurrentIndex(0);
        screenshot(w, QStringLiteral("fee-bill-editing"));

        // save: head, goods lines and fee line in one go; the footer after the next refresh
        click(w, QStringLiteral("ToolButtonPOST"));
        // A save that succeeds shows no message box. This also means that the first text recorded
        // later is the posting question.
        QCOMPARE(boxes.count(), 0);
        QVERIFY(!w->qryMaster->isEditing());
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbilld")).toInt(), 2);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbills")).toInt(), 1);
        click(w, QStringLiteral("ToolButton10"));
        QCOMPARE(w->qryMaster->value(QStringLiteral("CODE")).toString(), code);
        // 12 + 3 pieces make 15, shown as 15.00 because initTestCase set danjuunitqty_xs to 2.
        QCOMPARE(w->wwDBGrid1->footer(QStringLiteral("UNITQTY")), QStringLiteral("15.00"));

        // post: the question of the three-table root, then the engine
        boxes.answer(QMessageBox::Yes);
        // The Yes has to be queued before this click, since the question comes up while the click
        // is still being handled.
        click(w, QStringLiteral("ToolButton1"));
        // value(0) gives an empty string if no box came up, so the comparison fails instead of
        // reading past the end of the list.
        QCOMPARE(boxes.texts().value(0), QStringLiteral("请认真审核数据，审核后将不能修改。确定审核吗？"));
        QCOMPARE(boxes.last(), QStringLiteral("本次记帐成功"));
        QCOMPARE(w->fcLabel4->text(), QStringLiteral("已审核"));
        screenshot(w, QStringLiteral("fee-bill-posted"));

        // print: the goods lines' footer and the fee lines as the report's lines
        const QString pdf = env->dataDir.filePath(QStringLiteral("fee.pdf"));
        // Arranged before the click, because the PDF is read as soon as the click returns.
        previewToPdf(pdf);
        click(w, QStringLiteral("ToolButtonPRINT"));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(code), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("冻带鱼段")));
        QVERIFY(text.contains(QStringLiteral("装卸费")));
        // The fee amount, 20 times 2, printed through the layout's money section; the 15.00 below
        // is the total of the pieces.
        QVERIFY(text.contains(QStringLiteral("40.00")));
        QVERIFY(text.contains(QStringLiteral("15.00")));
        QVERIFY(text.contains(QStringLiteral("已审核")));

        // un-post, then delete
        click(w, QStringLiteral("ToolButton2"));
        QCOMPARE(boxes.last(), QStringLiteral("本次取消记帐成功"));
        boxes.answer(QMessageBox::Yes);
        click(w, QStringLiteral("ToolButtonDELETE"));
        // Besides checking the delete, the empty table is what billWithoutGoodsIsRefused relies
        // on.
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbillm")).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbilld")).toInt(), 0);
        delete w;
    }

    // Needs tstbillm empty at the start, both for the count of 0 and for the edit action to find
    // no bill.
    void billWithoutGoodsIsRefused()
    {
        MessageRecorder boxes;
        QPointer<FeeBillWindow> w = new FeeBillWindow(env->dm->services());
        w->show();
        click(w, QStringLiteral("ToolButtonNEW"));
        // The new bill does have a goods line and a fee line, but no goods were picked. The
        // refusal is thus about a line without goods, not about a missing row.
        QCOMPARE(w->qryDetail->recordCount(), 1);
        QCOMPARE(w->qrySDetail->recordCount(), 1);
        click(w, QStringLiteral("ToolButtonPOST"));
        // Comparing the whole list also proves that no second box followed the refusal.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("单据明细不能为空，不能保存单据，请重新修改单据保存或取消单据")});
        // The refused bill stays in editing, so the user can complete or cancel it, and nothing of
        // its head has reached the server.
        QVERIFY(w->qryMaster->isEditing());
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM tstbillm")).toInt(), 0);
        // the edit action refuses an empty list before the engine is asked
        click(w, QStringLiteral("ToolButtonCANCEL"));
        // Drops the refusal recorded above, so that the next comparison sees only what the edit
        // action says.
        boxes.clear();
        click(w, QStringLiteral("ToolButtonEDIT"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("没有单据可以修改")});
        delete w;
    }
};

QTEST_MAIN(TestThreeTable)
#include "tst_threetable.moc"
