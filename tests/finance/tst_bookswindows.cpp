// What a user of the books' windows met, through their named widgets on the demo books: the
// cash-flow item pick list, the statement template's bottom panel, Ctrl+J on the voucher
// window, batch review telling what it skipped, a sub-subject refused under a subject with an
// opening, a voucher dated outside its period, the subject summary's own columns, the trial
// balance printed readable, the period dialogs naming a figure the ledger cannot hold, and the
// ledgers' money cells empty for zero on the screen and on paper.
#include "BooksDriver.h"
#include "ServerTx.h"
#include "billengine/TDBOperation.h"
#include "billengine/TDlgFrmSETCOL.h"
#include "data/DBComboDlg.h"
#include "data/DBGrid.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "finance/CashFlowItemPicker.h"
#include "finance/FinanceRoutines.h"
#include "finance/LedgerReports.h"
#include "finance/PeriodEndDialogs.h"
#include "finance/StatementWindows.h"
#include "finance/TFormCWPingZBILL.h"
#include "finance/VoucherListWindow.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/TemplateDesigner.h"
#include "data/ServerAction.h"
#include "support/CuttingRelay.h"
#include "support/WaitFor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QInputMethodEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QSpinBox>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using namespace BooksDriver;
using namespace TemplateFixture;

namespace {
// The program's shared connection through a relay that can cut it or put the server out of
// reach, signed in as 0001 (opened tells whether it opened); back on the test server's socket
// when it goes.
class SharedThroughRelay
{
public:
    explicit SharedThroughRelay(TestDatabase& db)
    {
        QSqlDatabase shared = connection();
        shared.close();
        shared.setHostName(relay.hostName());
        opened = shared.open();
        if (opened)
            db.signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0001"));
    }
    ~SharedThroughRelay()
    {
        relay.setOutOfReach(false);
        QSqlDatabase shared = connection();
        shared.close();
        shared.setHostName(TestDatabase::socketDir());
    }
    CuttingRelay relay;
    bool opened = false;

private:
    static QSqlDatabase connection() { return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false); }
};
} // namespace

class TestBooksWindows : public QObject
{
    Q_OBJECT

    // The BILLID of every row of the dataset.
    static QStringList billIds(Dataset* ds)
    {
        QStringList ids;
        for (int r = 0; r < ds->recordCount(); ++r)
            ids << ds->valueAt(r, QStringLiteral("BILLID")).toString();
        return ids;
    }

    // The money cells of the grid's columns as the ledgers show money: an empty cell for zero,
    // else thousands separators and two places. Wrong cells go into `wrong`; answers how many
    // zeros there were.
    static int moneyCells(DBGrid* grid, const QStringList& columns, QStringList* wrong)
    {
        Dataset& rows = *grid->dataset();
        int zeros = 0;
        for (const QString& column : columns) {
            for (int r = 0; r < rows.recordCount(); ++r) {
                const Decimal value = Decimal::fromVariant(rows.valueAt(r, column)).rounded(2);
                const QString shown = cell(grid, r, column);
                zeros += value.isZero() ? 1 : 0;
                if (shown != (value.isZero() ? QString() : value.toGroupedString(2)))
                    *wrong << QStringLiteral("%1 row %2: \"%3\"").arg(column).arg(r).arg(shown);
            }
        }
        return zeros;
    }

    // Keys typed on a cell as a user types them, the first opening its editor; the editor is
    // left open with them.
    static QLineEdit* typeLeftOpen(DBGrid* grid, int row, const QString& field, const QString& keys)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex ix = grid->model()->index(row, grid->datasetModel()->columnOf(field));
        QApplication::setActiveWindow(grid->window());
        grid->setFocus();
        grid->setCurrentIndex(ix);
        QTest::keyClicks(grid, keys.left(1));
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(ix));
        if (editor)
            QTest::keyClicks(editor, keys.mid(1));
        return editor;
    }

private slots:
    // 请选择现金流量项目: the whole list, filtered by code or name; a double-click writes the
    // item's code into the rows being edited, 取消 changes nothing.
    void cashFlowPickList_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("written");
        QTest::newRow("double-click picks") << QString() << QString() << QStringList() << QStringLiteral("0102") << QStringLiteral("0102");
        QTest::newRow("filtered by name") << QString() << QStringLiteral("税费") << QStringList{"0102", "0106"} << QStringLiteral("0106")
                                          << QStringLiteral("0106");
        QTest::newRow("filtered by code") << QStringLiteral("0105") << QString() << QStringList{"0105"} << QStringLiteral("0105")
                                          << QStringLiteral("0105");
        QTest::newRow("cancelled") << QString() << QString() << QStringList() << QString() << QStringLiteral("old");
    }
    void cashFlowPickList()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, listed);
        QFETCH(QString, pick);
        QFETCH(QString, written);
        Books books(TestDatabase::Demo);
        Dataset rows;
        rows.setSql(QStringLiteral("SELECT * from SYSTEM"));
        rows.open();
        rows.append();
        rows.setValue(QStringLiteral("VENDORID"), QStringLiteral("old"));
        const int items = books.db->scalar(QStringLiteral("SELECT count(*) FROM cw_cash")).toInt();
        whenModal([&](QWidget* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("请选择现金流量项目"));
            auto* list = d->findChild<Dataset*>(QStringLiteral("ADQryCW_Cash"));
            QVERIFY(list);
            QCOMPARE(list->recordCount(), items);
            if (!code.isEmpty() || !name.isEmpty()) {
                d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(code);
                d->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(name);
                click(d, QStringLiteral("ButtonFilter"));
                QStringList shown;
                for (int r = 0; r < list->recordCount(); ++r)
                    shown << list->valueAt(r, QStringLiteral("CW_CashID")).toString();
                QCOMPARE(shown, listed);
                screenshot(d, QStringLiteral("cashflow_pick"));
            }
            if (pick.isEmpty())
                click(d, QStringLiteral("ButtonCancel"));
            else
                pickRow(d, QStringLiteral("CW_CashID"), pick);
        });
        SelectCashFlowItem(books.dm->services(), rows, QStringLiteral("VENDORID"));
        QCOMPARE(rows.value(QStringLiteral("VENDORID")).toString(), written);
        QVERIFY(rows.isEditing());
    }

    // The statement template's bottom panel: 制单 shown, 负责人 and 部门 picked, all saved and
    // read back.
    void statementTemplatePanel()
    {
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        auto w = open<Statements::TFormStatement>(QStringLiteral("FormCW_LiRunBiaoMBBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        auto* maker = w->findChild<QLineEdit*>(QStringLiteral("wwDBEditMAKEMAN"));
        QVERIFY(maker && maker->isReadOnly());
        QCOMPARE(maker->text(), QStringLiteral("王会计"));
        auto* person = w->findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlg3"));
        auto* department = w->findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlgbumen"));
        QVERIFY(person && department);
        QCOMPARE(w->headLabel(QStringLiteral("wwDBComboDlg3"))->text(), QStringLiteral("负责人："));
        QCOMPARE(w->headLabel(QStringLiteral("wwDBComboDlgbumen"))->text(), QStringLiteral("部门："));
        whenModal([](QWidget* d) { pickRow(d, QStringLiteral("NAME"), QStringLiteral("李娜")); });
        person->button()->click();
        whenModal([](QWidget* d) { pickRow(d, QStringLiteral("BUMENNAME"), QStringLiteral("财务部")); });
        department->button()->click();
        QCOMPARE(person->text(), QStringLiteral("李娜"));
        QCOMPARE(department->text(), QStringLiteral("财务部"));
        click(w.get(), QStringLiteral("ButtonADD"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("A"), QStringLiteral("一、营业收入")));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList());
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*books.db, QStringLiteral("SELECT makeman || '/' || empid || '/' || bumenid FROM storecw_lrbmbm WHERE billid = ?"), {id}),
                 QStringLiteral("王会计/00000002/03"));
        // shown again when the window reads it back
        auto again = open<Statements::TFormStatement>(QStringLiteral("FormCW_LiRunBiaoMBBILL"));
        QVERIFY(again->qryMaster->locate(QStringLiteral("BILLID"), id));
        QCOMPARE(again->findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlg3"))->text(), QStringLiteral("李娜"));
        QCOMPARE(again->findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlgbumen"))->text(), QStringLiteral("财务部"));
        QCOMPARE(again->findChild<QLineEdit*>(QStringLiteral("wwDBEditMAKEMAN"))->text(), QStringLiteral("王会计"));
        QCoreApplication::processEvents();
        screenshot(again.get(), QStringLiteral("statement_template"));
    }

    // 新增 on a statement: the new head has its number at once (prefix PL) and keeps it through
    // typing lines and saving; 报表重算 on it says why it cannot be recalculated, while a
    // statement generated from a template is recalculated.
    void statementEnteredByHand()
    {
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        auto w = open<Statements::TFormStatement>(QStringLiteral("FormCW_LiRunBiaoBILL"));
        click(w.get(), QStringLiteral("ToolButtonNEW"));
        const QString code = w->qryMaster->value(QStringLiteral("CODE")).toString();
        QVERIFY2(code.contains(QStringLiteral("PL")), qPrintable(code));
        QCOMPARE(w->wwDBEdit1->text(), code);
        click(w.get(), QStringLiteral("ButtonADD"));
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("A"), QStringLiteral("一、营业收入")));
        click(w.get(), QStringLiteral("ButtonADD"));
        QVERIFY(typeCell(w->wwDBGrid1, 1, QStringLiteral("A"), QStringLiteral("减：营业成本")));
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList());
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*books.db, QStringLiteral("SELECT code || '/' || billtype || '/' || coalesce(referbillcode, '') FROM storecw_lrbm "
                                               "WHERE billid = ?"), {id}),
                 code + QStringLiteral("/711/"));
        click(w.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("报表没有重算：此报表是手工新增的，不是由报表模板生成的，不能重算"));

        // one generated from the template is recalculated; with its template deleted it says so
        QVERIFY(callProc(QStringLiteral("cw_lrbmb_craet_cw_lrb"),
                         {sql(*books.db, QStringLiteral("SELECT min(billid) FROM storecw_lrbmbm")), SysInfo.FinancePeriod}).ok);
        click(w.get(), QStringLiteral("ToolButtonSX"));
        QVERIFY(w->qryMaster->locate(QStringLiteral("REFERBILLCODE"), sql(*books.db, QStringLiteral("SELECT min(billid) FROM storecw_lrbmbm"))));
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("计算完毕")});
    }

    // Vouchers are booked by 凭证登帐: Ctrl+J on the voucher window does nothing, and the
    // template's 记帐 points the user there.
    void noPostingOnTheVoucherWindow()
    {
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        auto voucher = open<TFormCWPingZBILL>(QStringLiteral("FormCWPingZBILL"));
        voucher->activateWindow();
        voucher->wwDBGrid1->setFocus();
        QTest::keyClick(voucher->wwDBGrid1, Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(voucher->action(QStringLiteral("ActionAccount"))->shortcut().isEmpty());
        runGuarded([&] { voucher->PostBill(); });
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("凭证请通过【凭证登帐】登帐")});
        QCOMPARE(sql(*books.db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE flagpost = 1")), QStringLiteral("0"));
    }

    // 凭证登帐 and 结转本期损益 meeting a figure the ledger cannot hold tell the user in Chinese
    // which voucher and subject, and book nothing.
    void periodDialogsNameWhatTheLedgerCannotHold()
    {
        Books books(TestDatabase::Demo);
        TestDatabase& db = *books.db;
        MessageRecorder boxes;
        const QString p = SysInfo.FinancePeriod;
        const auto confirm = [&](const char* name) {
            std::unique_ptr<QWidget> d(WindowFactory::create(QString::fromLatin1(name)));
            d->setProperty("Year", p.left(4));
            d->setProperty("Month", p.mid(4, 2));
            d->setProperty("UserName", QStringLiteral("王会计"));
            whenModal([](QWidget* w) { click(w, QStringLiteral("Button3")); });
            qobject_cast<QDialog*>(d.get())->exec();
        };
        const QString t9 = QStringLiteral("'T9', kv_finance_period(), (SELECT first_day FROM kv_period_days(kv_finance_period())), 1, 9, 9");
        QCOMPARE(ServerTx::runTx(QSqlDatabase::database(),
                                 {QStringLiteral("INSERT INTO cw_pingzhengm (billid, yyyymm, billdate, credtypeid, credno, credcode) VALUES (%1)").arg(t9),
                                  QStringLiteral("INSERT INTO cw_pingzhengd (itemno, billid, itembm, debit, credit) VALUES "
                                                 "('T9A', 'T9', '1122', 1000000000000, 0), ('T9B', 'T9', '600102', 0, 1000000000000)")}),
                 QString());
        db.exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员'"));
        db.exec(QStringLiteral("UPDATE cw_balance SET debit = 9999999999900000 WHERE itembm = '1122' AND yyyymm = kv_finance_period()"));
        confirm("DLGFormCW_DengZhang");
        QCOMPARE(boxes.last(), QStringLiteral("凭证登帐没有完成：凭证记字第9号使科目“1122 应收账款”的本期借方合计超出了帐簿能记录的范围"
                                              "（绝对值须小于10,000,000,000,000,000），请检查并改正该凭证"));
        QCOMPARE(sql(db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE flagpost = 1")), QStringLiteral("0"));

        db.exec(QStringLiteral("UPDATE cw_balance SET debit = 0 WHERE itembm = '1122' AND yyyymm = kv_finance_period()"));
        confirm("DLGFormCW_DengZhang");
        QCOMPARE(boxes.last(), QStringLiteral("登帐完毕"));
        db.exec(QStringLiteral("INSERT INTO cw_balance (yyyymm, itembm, opening) VALUES (kv_finance_period(), '4103', -9999999000000000) "
                               "ON CONFLICT (yyyymm, itembm) DO UPDATE SET opening = excluded.opening"));
        confirm("DLGFormCW_JieZhuanSY");
        QCOMPARE(boxes.last(), QStringLiteral("结转损益没有完成：科目“4103 本年利润”的期末余额超出了帐簿能记录的范围"
                                              "（绝对值须小于10,000,000,000,000,000），请检查该科目本期的凭证"));
        QCOMPARE(sql(db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE jzsyflag = 1")), QStringLiteral("0"));
    }

    // Batch review audits what it may and tells what it skipped; a single review of a booked
    // voucher says why it does not.
    void reviewTellsSkips()
    {
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        QVERIFY(callProc(QStringLiteral("cw_dengzhang"), {QStringLiteral("王会计")}).ok);   // PZ000001, audited
        auto review = open<TFormVoucherList>(QStringLiteral("FormCW_PingZhengSH"));
        review->CheckBoxFlagCheck->setChecked(true);
        click(review.get(), QStringLiteral("ToolButton5"));
        QCOMPARE(review->AQryMaster->recordCount(), 7);
        click(review.get(), QStringLiteral("ToolButton4"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("已审核2张凭证，跳过1张（已登帐1张）。")});
        QCOMPARE(sql(*books.db, QStringLiteral("SELECT string_agg(billid || ':' || flagcheck || ':' || billcheck, ',' ORDER BY billid) FROM cw_pingzhengm")),
                 QStringLiteral("PZ000001:1:系统管理员,PZ000002:1:系统管理员,PZ000003:1:系统管理员"));
        boxes.clear();
        review->AQryMaster->moveTo(rowOf(*review->AQryMaster, QStringLiteral("BILLID"), QStringLiteral("PZ000001")));
        click(review.get(), QStringLiteral("ToolButton6"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("此凭证已经登帐，不能审核")});
    }

    // Batch review with its answer lost (the shared connection through a relay that cuts it
    // after the server answered the COMMIT, or before the server got it), the server back or
    // out of reach: the user reads what the server did, never the driver's text, and a run
    // again counts only its own work.
    void reviewAnswerLost_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("outOfReach");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("flags");       // PZ000002 and PZ000003 on the server afterwards
        QTest::addColumn<QStringList>("again");   // told by the next 审核
        const QString runAgain = QStringLiteral("已审核0张凭证，跳过1张（已登帐1张），另有2张原已审核。");
        QTest::newRow("done, server back")
            << int(CuttingRelay::AnswerToCommit) << false
            << QStringList{QStringLiteral("执行凭证审核时与数据库服务器的连接中断，现已向服务器确认：凭证审核已经完成，请不要重复执行。")} << "1,1"
            << QStringList{runAgain};
        QTest::newRow("not done, server back")
            << int(CuttingRelay::Commit) << false
            << QStringList{QStringLiteral("执行凭证审核时与数据库服务器的连接中断，现已向服务器确认：凭证审核没有执行，服务器上的数据没有改变。请再执行一次。")}
            << "0,0" << QStringList{QStringLiteral("已审核2张凭证，跳过1张（已登帐1张）。")};
        QTest::newRow("done, server out of reach")
            << int(CuttingRelay::AnswerToCommit) << true << QStringList{} << "1,1"
            // the same audit clicked again is not run a second time once found done
            << QStringList{QStringLiteral("上次执行凭证审核时与数据库服务器的连接中断，现已向服务器确认：凭证审核当时已经完成，没有重复执行。")};
    }
    void reviewAnswerLost()
    {
        QFETCH(int, cut);
        QFETCH(bool, outOfReach);
        QFETCH(QStringList, told);
        QFETCH(QString, flags);
        QFETCH(QStringList, again);
        Books books(TestDatabase::Demo);
        SharedThroughRelay through(*books.db);
        QVERIFY(through.opened);
        CuttingRelay& relay = through.relay;
        QVERIFY(callProc(QStringLiteral("cw_dengzhang"), {QStringLiteral("王会计")}).ok);   // PZ000001, audited
        auto review = open<TFormVoucherList>(QStringLiteral("FormCW_PingZhengSH"));
        review->CheckBoxFlagCheck->setChecked(true);
        click(review.get(), QStringLiteral("ToolButton5"));
        QCOMPARE(review->AQryMaster->recordCount(), 7);

        MessageRecorder boxes;
        relay.cutAtNextCommit(CuttingRelay::Cut(cut));
        relay.setOutOfReach(outOfReach);
        click(review.get(), QStringLiteral("ToolButton4"));
        QVERIFY(relay.hasCut());
        const QString audited = QStringLiteral("SELECT string_agg(flagcheck::text, ',' ORDER BY billid) FROM cw_pingzhengm WHERE billid <> 'PZ000001'");
        QCOMPARE(sql(*books.db, audited), flags);
        if (outOfReach) {
            QCOMPARE(boxes.texts().size(), 1);
            QVERIFY2(boxes.texts().first().contains(QStringLiteral("无法确定凭证审核是否已经完成")), qPrintable(boxes.texts().first()));
            QVERIFY(HasUnsettledServerAction());
            relay.setOutOfReach(false);
        } else {
            QCOMPARE(boxes.texts(), told);
        }
        for (const QString& text : boxes.texts())
            QVERIFY2(!text.contains(QStringLiteral("server")), qPrintable(text));

        boxes.clear();
        click(review.get(), QStringLiteral("ToolButton4"));
        QCOMPARE(boxes.texts(), again);
        QCOMPARE(sql(*books.db, audited), QStringLiteral("1,1"));
        QVERIFY(!HasUnsettledServerAction());
    }

    // 凭证登帐 and 反登帐 with their answer lost through the relay, the server back: the user
    // reads what the server did and the books are read back; done, the dialog closes.
    void bookingAnswerLost_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("bookedBefore");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("booked");   // vouchers booked afterwards
        const QString done = QStringLiteral("执行%1时与数据库服务器的连接中断，现已向服务器确认：%1已经完成，请不要重复执行。");
        const QString notDone = QStringLiteral("执行%1时与数据库服务器的连接中断，现已向服务器确认：%1没有执行，服务器上的数据没有改变。请再执行一次。");
        QTest::newRow("booking done") << "DLGFormCW_DengZhang" << false << int(CuttingRelay::AnswerToCommit)
                                      << done.arg(QStringLiteral("凭证登帐")) << "3";
        QTest::newRow("booking not done") << "DLGFormCW_DengZhang" << false << int(CuttingRelay::Commit)
                                          << notDone.arg(QStringLiteral("凭证登帐")) << "0";
        QTest::newRow("unbooking done") << "DLGFormCW_FanDengZhang" << true << int(CuttingRelay::AnswerToCommit)
                                        << done.arg(QStringLiteral("反登帐")) << "0";
    }
    void bookingAnswerLost()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, bookedBefore);
        QFETCH(int, cut);
        QFETCH(QString, told);
        QFETCH(QString, booked);
        Books books(TestDatabase::Demo);
        SharedThroughRelay through(*books.db);
        QVERIFY(through.opened);
        CuttingRelay& relay = through.relay;
        books.db->exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员'"));
        if (bookedBefore)
            QVERIFY(callProc(QStringLiteral("cw_dengzhang"), {QStringLiteral("王会计")}).ok);
        const QString p = SysInfo.FinancePeriod;
        std::unique_ptr<QWidget> d(WindowFactory::create(dialog));
        d->setProperty("Year", p.left(4));
        d->setProperty("Month", p.mid(4, 2));
        d->setProperty("UserName", QStringLiteral("王会计"));
        MessageRecorder boxes;
        relay.cutAtNextCommit(CuttingRelay::Cut(cut));
        bool stayed = false;
        whenModal([&](QWidget* w) {
            click(w, QStringLiteral("Button3"));
            stayed = w->isVisible();
            if (stayed)
                qobject_cast<QDialog*>(w)->reject();
        });
        const int result = qobject_cast<QDialog*>(d.get())->exec();
        QVERIFY(relay.hasCut());
        QCOMPARE(boxes.texts(), QStringList{told});
        QCOMPARE(result == QDialog::Accepted, !stayed);
        QCOMPARE(stayed, cut == CuttingRelay::Commit);
        QCOMPARE(sql(*books.db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE flagpost = 1")), booked);
    }

    // 凭证审核 and 凭证查找 group the lines of a voucher under its number, date, word and states;
    // 打印 prints the listed lines, an audited and booked voucher's states included, through the
    // window's template, 打印格式 opens that template in the designer, and a withdrawn right to
    // it refuses where it runs.
    void voucherListsGroupPrintAndDesign_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("review") << QStringLiteral("FormCW_PingZhengSH") << QStringLiteral("凭证审核");
        QTest::newRow("query") << QStringLiteral("FormCW_PingZhengCZ") << QStringLiteral("凭证查找");
    }
    void voucherListsGroupPrintAndDesign()
    {
        QFETCH(QString, window);
        QFETCH(QString, caption);
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        QVERIFY(callProc(QStringLiteral("cw_dengzhang"), {QStringLiteral("王会计")}).ok);   // PZ000001, audited
        auto w = open<TFormVoucherList>(window);
        auto* layout = w->findChild<QToolButton*>(QStringLiteral("ToolButton2"));
        QVERIFY(layout);
        QCOMPARE(layout->text(), QStringLiteral("打印格式"));
        if (w->CheckBoxFlagCheck)
            w->CheckBoxFlagCheck->setChecked(true);
        click(w.get(), QStringLiteral("ToolButton5"));

        // one group per voucher, as many rows as the voucher has lines on the server
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY(q.exec(QStringLiteral("SELECT m.credno || ':' || count(*) FROM cw_pingzhengm m JOIN cw_pingzhengd d ON d.billid = m.billid "
                                      "GROUP BY m.billid, m.credno ORDER BY m.credno")));
        QStringList lines;
        while (q.next())
            lines << q.value(0).toString();
        QCOMPARE(lines.size(), 3);
        Dataset& rows = *w->AQryMaster;
        auto column = [&w](const char* field) { return w->DetailGrid->datasetModel()->columnOf(QString::fromLatin1(field)); };
        QStringList groups;
        for (int r = 0; r < rows.recordCount(); ++r) {
            if (r > 0 && rows.valueAt(r, QStringLiteral("BILLID")) == rows.valueAt(r - 1, QStringLiteral("BILLID")))
                continue;
            const int span = w->DetailGrid->rowSpan(r, column("CredNo"));
            groups << rows.valueAt(r, QStringLiteral("CredNo")).toString() + QLatin1Char(':') + QString::number(span);
            for (const char* shared : {"BILLDATE", "NewCredCode", "FlagCheck", "FlagPost"})
                QCOMPARE(w->DetailGrid->rowSpan(r, column(shared)), span);
            for (const char* own : {"ItemName", "Brief", "Debit", "Credit"})
                QCOMPARE(w->DetailGrid->rowSpan(r, column(own)), 1);
        }
        QCOMPARE(groups, lines);
        screenshot(w.get(), window);

        // 打印: the listed lines under the window's caption
        const QString pdf = QDir(books.dataDir.path()).filePath(window + QStringLiteral(".pdf"));
        previewToPdf(pdf);
        click(w.get(), QStringLiteral("ToolButton8"));
        const QString text = pdfText(pdf);
        QVERIFY2(!text.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char(0x7c))));
        for (const QString& e : {caption, QStringLiteral("记2"), QStringLiteral("收到冷藏费"), QStringLiteral("31,800.00"),
                                 QStringLiteral("支付电费"), QStringLiteral("8,600.00"), QStringLiteral("已审核"), QStringLiteral("已登帐")})
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" in\n") + text));

        // 打印格式: the window's own template, filled with the listed lines
        QString path, source;
        whenModal<TemplateDesigner>([&](TemplateDesigner& d) {
            path = d.savePath();
            source = d.source();
            d.reject();
        });
        click(w.get(), QStringLiteral("ToolButton2"));
        QVERIFY2(path.endsWith(window + QStringLiteral(".html")), qPrintable(path));
        // its rows under the window's own name, no other window's
        QVERIFY(source.contains(QStringLiteral("{{#") + caption + QStringLiteral("}}")));
        QVERIFY(!source.contains(QStringLiteral("费用开支明细表")));
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));

        // withdrawn from an operator: hidden from the window and refused where it runs
        books.db->exec(QStringLiteral("UPDATE security s SET canaccess = 0 FROM functionm f WHERE s.function_id = f.function_id "
                                      "AND s.userid = '0002' AND f.control_owner = ? AND f.control_name = 'ToolButton2'"),
                       {window});
        QCOMPARE(sql(*books.db, QStringLiteral("SELECT control_type FROM functionm WHERE control_owner = ? AND control_name = 'ToolButton2'"),
                     {window}),
                 QStringLiteral("X"));
        TZentakADOSecurity* rights = books.dm->ZentakADOSecurity1;
        rights->LinkStr = ConnectionLink{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), books.db->name()};
        rights->DatabaseConnection = QString::fromLatin1(QSqlDatabase::defaultConnection);
        rights->UserID = QStringLiteral("0002");
        auto denied = open<TFormVoucherList>(window);
        QVERIFY(!denied->findChild<QToolButton*>(QStringLiteral("ToolButton2"))->isVisible());
        runGuarded([&] { denied->DesignPrintLayout(); });
        QCOMPARE(boxes.last(), QStringLiteral("您无此操作权限，请对本用户进行授权"));
        rights->UserID.clear();
    }

    // A sub-subject under a subject with an opening is refused before the edit dialog opens;
    // under one without amounts the dialog opens.
    void chartRefusesChildOfSubjectWithOpening()
    {
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        bool dialogShown = false;
        TDLGFormZw_km chart({.services = books.dm->services()});
        chart.show();
        // the edit dialog, whenever it opens, is noted and cancelled
        whenModal([&](QWidget* d) { dialogShown = d->objectName() == QLatin1String("DLGFormZw_kmEDIT"); });
        QVERIFY(chart.SelectSubject(QStringLiteral("1122")));
        click(&chart, QStringLiteral("Button2"));
        QVERIFY(!dialogShown);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("科目已有期初数据不能增加下级科目。")});
        QCOMPARE(sql(*books.db, QStringLiteral("SELECT count(*) FROM iteminfo WHERE prevno = '1122'")), QStringLiteral("0"));
        boxes.clear();
        QVERIFY(chart.SelectSubject(QStringLiteral("1123")));
        click(&chart, QStringLiteral("Button2"));
        QVERIFY(dialogShown);
        QCOMPARE(boxes.texts(), QStringList());
    }

    // A voucher dated outside its period is refused at save with the period named; a new one
    // starts on a day of the finance period.
    void voucherDateOutsideItsPeriod()
    {
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        SysInfo.SysDate = QDate::currentDate().addMonths(2);
        auto voucher = open<TFormCWPingZBILL>(QStringLiteral("FormCWPingZBILL"));
        click(voucher.get(), QStringLiteral("ToolButtonNEW"));
        const PeriodDays days = DaysOfPeriod(SysInfo.FinancePeriod);
        QCOMPARE(voucher->wwDBDateTimePicker1->date(), days.last);
        voucher->qryMaster->setValue(QStringLiteral("BILLDATE"), days.first.addDays(-1));
        click(voucher.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("凭证日期%1不在会计期间%2内，请输入%3至%4之间的日期")
                                                .arg(days.first.addDays(-1).toString(Qt::ISODate), SysInfo.FinancePeriod,
                                                     days.first.toString(Qt::ISODate), days.last.toString(Qt::ISODate))});
        QVERIFY(voucher->qryMaster->isEditing());
        QCOMPARE(sql(*books.db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm")), QStringLiteral("3"));
    }

    // An amount typed into a voucher's amount cell and left open there goes with 保存 from the
    // window's save action (as Ctrl+S, which moves no focus): a credit that balances the voucher
    // is stored with it; a third line's debit that unbalances it is refused and stays in the
    // window; letters are refused in Chinese, the cell keeping its amount and the editor the
    // letters. Values read back from the window and the server.
    void amountLeftOpenGoesWithTheSave_data()
    {
        QTest::addColumn<QString>("typed");     // typed into line 2's credit (or line 3's debit) and left open
        QTest::addColumn<bool>("thirdLine");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("stored");    // the voucher's lines on the server; empty: none stored
        QTest::addColumn<QString>("held");      // the open cell's amount in the window afterwards
        QTest::newRow("credit balances") << "500" << false << "" << "1001:500.00:0.00,100201:0.00:500.00" << "500.00";
        QTest::newRow("third debit unbalances") << "100" << true << "借方与贷方金额不等，不能保存！" << "" << "100.00";
        QTest::newRow("letters") << "5o0" << false << "“5o0”不是有效的数字，请重新输入“贷方金额”。" << "" << "300.00";
    }
    void amountLeftOpenGoesWithTheSave()
    {
        QFETCH(QString, typed);
        QFETCH(bool, thirdLine);
        QFETCH(QString, box);
        QFETCH(QString, stored);
        QFETCH(QString, held);
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        const QString before = sql(*books.db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm"));
        auto voucher = open<TFormCWPingZBILL>(QStringLiteral("FormCWPingZBILL"));
        DBGrid* grid = voucher->wwDBGrid1;
        Dataset& lines = *voucher->qryDetail;
        click(voucher.get(), QStringLiteral("ToolButtonNEW"));
        QVERIFY(typeCell(grid, 0, QStringLiteral("ItemBM"), QStringLiteral("1001")));
        QVERIFY(typeCell(grid, 0, QStringLiteral("debit"), QStringLiteral("500")));
        click(voucher.get(), QStringLiteral("ButtonADD"));
        QVERIFY(typeCell(grid, 1, QStringLiteral("ItemBM"), QStringLiteral("100201")));
        int row = 1;
        QString field = QStringLiteral("credit");
        if (thirdLine) {
            QVERIFY(typeCell(grid, 1, field, QStringLiteral("500")));
            click(voucher.get(), QStringLiteral("ButtonADD"));
            QVERIFY(typeCell(grid, 2, QStringLiteral("ItemBM"), QStringLiteral("1122")));
            row = 2;
            field = QStringLiteral("debit");
        } else if (typed.contains(QLatin1Char('o'))) {
            QVERIFY(typeCell(grid, 1, field, QStringLiteral("300")));
        }
        QLineEdit* editor = typeLeftOpen(grid, row, field, typed);
        QVERIFY(editor);
        QCOMPARE(editor->text(), typed);
        voucher->action(QStringLiteral("ActionPost"))->trigger();
        // a refusal of the cell is told once the cell's write is done
        KV_TRY_COMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(Decimal::fromVariant(lines.valueAt(row, field)).toString(2), held);
        if (stored.isEmpty()) {
            QVERIFY(voucher->qryMaster->isEditing());
            QCOMPARE(sql(*books.db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm")), before);
        } else {
            QVERIFY(!voucher->qryMaster->isEditing());
            QCOMPARE(sql(*books.db, QStringLiteral("SELECT string_agg(itembm || ':' || debit || ':' || credit, ',' ORDER BY itemno) "
                                                   "FROM cw_pingzhengd WHERE billid = ?"),
                         {voucher->qryMaster->value(QStringLiteral("BILLID"))}),
                     stored);
        }
        if (typed.contains(QLatin1Char('o'))) {
            // the refused text is back in its cell's editor, to be mended
            const QModelIndex ix = grid->model()->index(row, grid->datasetModel()->columnOf(field));
            KV_TRY_VERIFY(qobject_cast<QLineEdit*>(grid->indexWidget(ix)));
            QCOMPARE(qobject_cast<QLineEdit*>(grid->indexWidget(ix))->text(), typed);
            QTest::keyClick(grid->indexWidget(ix), Qt::Key_Escape);
            KV_TRY_VERIFY(!grid->indexWidget(ix));
        }
    }

    // Text in 科目代码 that several subjects hold, refused on Tab and given back to be chosen,
    // or letters left open in 借方金额: 取消 cancels the voucher, and 删除明细 deletes the line,
    // without a box, clicked with the mouse; also with the window in a main window's area, where
    // the press hands the focus to the window's frame before the button acts.
    void unresolvedSubjectIsDroppedByCancelAndDelete_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("hosted");
        for (const bool hosted : {false, true}) {
            const char* where = hosted ? ", in the main window" : "";
            QTest::addRow("科目代码, 取消%s", where) << "ItemBM" << "资" << "ToolButtonCANCEL" << hosted;
            QTest::addRow("科目代码, 删除明细%s", where) << "ItemBM" << "资" << "ButtonDEL" << hosted;
            QTest::addRow("借方金额 letters, 取消%s", where) << "debit" << "abc" << "ToolButtonCANCEL" << hosted;
            QTest::addRow("借方金额 letters, 删除明细%s", where) << "debit" << "abc" << "ButtonDEL" << hosted;
        }
    }
    void unresolvedSubjectIsDroppedByCancelAndDelete()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(bool, hosted);
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        QMdiArea area;   // outlives the window, which leaves its frame when it goes
        auto voucher = open<TFormCWPingZBILL>(QStringLiteral("FormCWPingZBILL"));
        if (hosted) {
            QMdiSubWindow* sub = area.addSubWindow(voucher.get());
            area.show();
            sub->showMaximized();
            voucher->show();
            area.setActiveSubWindow(sub);
        }
        DBGrid* grid = voucher->wwDBGrid1;
        Dataset& lines = *voucher->qryDetail;
        click(voucher.get(), QStringLiteral("ToolButtonNEW"));
        QVERIFY(typeCell(grid, 0, QStringLiteral("ItemBM"), QStringLiteral("1001")));
        click(voucher.get(), QStringLiteral("ButtonADD"));
        const QModelIndex ix = grid->model()->index(1, grid->datasetModel()->columnOf(field));
        boxes.clear();
        if (field == QLatin1String("debit")) {
            QLineEdit* editor = typeLeftOpen(grid, 1, field, typed);
            QVERIFY(editor);
            QCOMPARE(editor->text(), typed);
        } else {
            QApplication::setActiveWindow(voucher->window());
            grid->setFocus();
            grid->setCurrentIndex(ix);
            // typed as an input method commits Chinese: the cell's editor opens with it
            QInputMethodEvent compose(typed, {});
            QApplication::sendEvent(grid, &compose);
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QApplication::sendEvent(grid, &commit);
            auto* combo = qobject_cast<QComboBox*>(grid->indexWidget(ix));
            QVERIFY(combo);
            QCOMPARE(combo->currentText(), typed);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_VERIFY2_WITH_TIMEOUT(boxes.count() == 1, qPrintable(boxes.texts().join(u'|')), 10000);
            QVERIFY2(boxes.last().startsWith(QStringLiteral("有多个“科目代码”与“资”相符")), qPrintable(boxes.last()));
            KV_TRY_VERIFY(qobject_cast<QComboBox*>(grid->indexWidget(ix)));
            if (auto* reopened = qobject_cast<QComboBox*>(grid->indexWidget(ix)))
                reopened->hidePopup();
            boxes.clear();
        }
        // clicked as a user clicks: the press may take the focus from the cell
        auto* b = voucher->findChild<QAbstractButton*>(button);
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(!grid->indexWidget(ix) || !grid->indexWidget(ix)->isVisible());
        if (button == QLatin1String("ButtonDEL")) {
            QVERIFY(voucher->qryMaster->isEditing());
            QCOMPARE(lines.recordCount(), 1);
            QCOMPARE(lines.valueAt(0, QStringLiteral("ItemBM")).toString(), QStringLiteral("1001"));
            click(voucher.get(), QStringLiteral("ToolButtonCANCEL"));
            QCOMPARE(boxes.texts(), QStringList());
        }
        QVERIFY(!voucher->qryMaster->isEditing());
    }

    // A voucher saved in the window (through a relay), then changed, the change ended unsaved and
    // 取消: refused for another's change, a line deleted, or a lost save found not stored. The
    // window shows the voucher's own lines, and the next change of 摘要 changes it alone. A lost
    // save found stored, then a line's subject cleared and the amounts put right: the next 保存
    // takes the line off the server too.
    void voucherKeepsItsOwnLines_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused for another's change") << "refused";
        QTest::newRow("line deleted") << "deleted";
        QTest::newRow("lost save, not stored") << "lost-unsent";
        QTest::newRow("lost save stored, a subject cleared") << "lost-cleared";
    }
    void voucherKeepsItsOwnLines()
    {
        QFETCH(QString, how);
        Books books(TestDatabase::Demo);
        SharedThroughRelay through(*books.db);
        QVERIFY(through.opened);
        CuttingRelay& relay = through.relay;
        MessageRecorder boxes;
        auto voucher = open<TFormCWPingZBILL>(QStringLiteral("FormCWPingZBILL"));
        DBGrid* grid = voucher->wwDBGrid1;
        click(voucher.get(), QStringLiteral("ToolButtonNEW"));
        QVERIFY(typeCell(grid, 0, QStringLiteral("ItemBM"), QStringLiteral("1001")));
        QVERIFY(typeCell(grid, 0, QStringLiteral("debit"), QStringLiteral("500")));
        click(voucher.get(), QStringLiteral("ButtonADD"));
        QVERIFY(typeCell(grid, 1, QStringLiteral("ItemBM"), QStringLiteral("100201")));
        QVERIFY(typeCell(grid, 1, QStringLiteral("credit"), QStringLiteral("300")));
        click(voucher.get(), QStringLiteral("ButtonADD"));
        QVERIFY(typeCell(grid, 2, QStringLiteral("ItemBM"), QStringLiteral("1122")));
        QVERIFY(typeCell(grid, 2, QStringLiteral("credit"), QStringLiteral("200")));
        if (how == QLatin1String("lost-cleared")) {
            relay.cutAtNextCommit(CuttingRelay::AnswerToCommit);
            relay.setOutOfReach(true);
        }
        click(voucher.get(), QStringLiteral("ToolButtonPOST"));
        const QString billId = voucher->qryMaster->value(QStringLiteral("BILLID")).toString();
        const auto held = [&](const QString& where) {
            return sql(*books.db, QStringLiteral("SELECT string_agg(billid || ':' || itembm || ':' || coalesce(brief, '') || ':' || debit "
                                                 "|| ':' || credit, ',' ORDER BY billid, itembm) FROM cw_pingzhengd WHERE ") + where,
                       {billId});
        };
        const QString others = held(QStringLiteral("billid <> ?"));
        QVERIFY(!others.isEmpty());
        const QString mine = QStringLiteral("%1:1001::500.00:0.00,%1:100201::0.00:300.00,%1:1122::0.00:200.00").arg(billId);
        QCOMPARE(held(QStringLiteral("billid = ?")), mine);
        const auto ownLines = [&] {
            const QStringList ids = billIds(voucher->qryDetail);
            return voucher->qryMaster->value(QStringLiteral("BILLID")).toString() == billId && !ids.isEmpty()
                   && ids.count(billId) == ids.size();
        };

        if (how == QLatin1String("lost-cleared")) {
            QVERIFY(relay.hasCut());
            relay.setOutOfReach(false);
            QVERIFY(typeCell(grid, 1, QStringLiteral("credit"), QStringLiteral("500")));
            QVERIFY(typeCell(grid, 2, QStringLiteral("ItemBM"), QString()));
            boxes.clear();
            click(voucher.get(), QStringLiteral("ToolButtonPOST"));
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据当时已经保存在服务器上，"
                                                               "没有重复保存；之后的修改现在接着保存。")});
            QCOMPARE(held(QStringLiteral("billid = ?")), QStringLiteral("%1:1001::500.00:0.00,%1:100201::0.00:500.00").arg(billId));
            QCOMPARE(held(QStringLiteral("billid <> ?")), others);
            QVERIFY(!voucher->DBOperation1->NeedSaveFlag);
            return;
        }

        click(voucher.get(), QStringLiteral("ToolButtonEDIT"));
        boxes.clear();
        if (how == QLatin1String("deleted")) {
            voucher->qryDetail->moveTo(2);
            click(voucher.get(), QStringLiteral("ButtonDEL"));
        } else {
            QVERIFY(typeCell(grid, 0, QStringLiteral("brief"), QStringLiteral("改过的摘要")));
        }
        if (how == QLatin1String("refused")) {
            books.db->exec(QStringLiteral("UPDATE cw_pingzhengd SET brief = '别处改的' WHERE billid = ? AND itembm = '1001'"), {billId});
            click(voucher.get(), QStringLiteral("ToolButtonPOST"));
            QVERIFY2(boxes.count() == 1 && boxes.last().startsWith(QStringLiteral("数据正被其他用户同时修改，没有保存。")),
                     qPrintable(boxes.texts().join(u'|')));
            books.db->exec(QStringLiteral("UPDATE cw_pingzhengd SET brief = NULL WHERE billid = ?"), {billId});
        } else if (how == QLatin1String("lost-unsent")) {
            relay.cutAtNextCommit(CuttingRelay::Commit);
            relay.setOutOfReach(true);
            click(voucher.get(), QStringLiteral("ToolButtonPOST"));
            QVERIFY(relay.hasCut());
            relay.setOutOfReach(false);
        }
        boxes.clear();
        click(voucher.get(), QStringLiteral("ToolButtonCANCEL"));
        if (how == QLatin1String("lost-unsent"))
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据没有保存。窗口中的修改已经取消，没有保存。")});
        else
            QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(!voucher->DBOperation1->NeedSaveFlag);
        QVERIFY(ownLines());
        QCOMPARE(voucher->qryDetail->recordCount(), 3);

        boxes.clear();
        click(voucher.get(), QStringLiteral("ToolButtonEDIT"));
        QVERIFY(typeCell(grid, 0, QStringLiteral("brief"), QStringLiteral("再改摘要")));
        click(voucher.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(held(QStringLiteral("billid <> ?")), others);
        QVERIFY2(held(QStringLiteral("billid = ? AND itembm = '1001'")).contains(QStringLiteral("再改摘要")), qPrintable(held(QStringLiteral("billid = ?"))));
        QVERIFY(ownLines());
    }

    // 保存 draws the next numbers to check the typed ones against. A session the server ended
    // meanwhile (a server restart) is regained for the draw and the voucher saved as typed (the
    // typed numbers were once set to 0, a failed draw's, with "为了凭证序号连续，最大凭证序号应为:0");
    // with the server out of reach nothing is saved, the numbers stay and one box says so.
    void voucherNumbersSurviveALostConnection_data()
    {
        QTest::addColumn<bool>("outOfReach");
        QTest::newRow("session ended") << false;
        QTest::newRow("server out of reach") << true;
    }
    void voucherNumbersSurviveALostConnection()
    {
        QFETCH(bool, outOfReach);
        Books books(TestDatabase::Demo);
        SharedThroughRelay through(*books.db);
        QVERIFY(through.opened);
        CuttingRelay& relay = through.relay;
        MessageRecorder boxes;
        auto voucher = open<TFormCWPingZBILL>(QStringLiteral("FormCWPingZBILL"));
        // the period's last voucher: PZ000003, numbers 3 and 3
        QCOMPARE(voucher->qryMaster->value(QStringLiteral("BILLID")).toString(), QStringLiteral("PZ000003"));
        const auto stored = [&] {
            return sql(*books.db, QStringLiteral("SELECT m.credno || '/' || m.credcode || ' ' || d.brief FROM cw_pingzhengm m "
                                                 "JOIN cw_pingzhengd d USING (billid) WHERE billid = 'PZ000003' ORDER BY d.itemno LIMIT 1"));
        };
        const QString before = stored();
        click(voucher.get(), QStringLiteral("ToolButtonEDIT"));
        QVERIFY(typeCell(voucher->wwDBGrid1, 0, QStringLiteral("brief"), QStringLiteral("改过的摘要")));
        const auto numbers = [&] {
            return QStringLiteral("%1/%2").arg(voucher->qryMaster->value(QStringLiteral("CredNO")).toString(),
                                               voucher->qryMaster->value(QStringLiteral("CredCode")).toString());
        };
        if (outOfReach) {
            relay.setOutOfReach(true);
            QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
        } else {
            // as a server restart does to the workstation's sessions
            books.db->exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"));
        }
        boxes.clear();
        click(voucher.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(numbers(), QStringLiteral("3/3"));
        if (outOfReach) {
            QVERIFY2(boxes.count() == 1 && boxes.last().startsWith(QStringLiteral("无法连接数据库服务器"))
                         && boxes.last().endsWith(QStringLiteral("窗口中的修改仍然保留。")),
                     qPrintable(boxes.texts().join(u'|')));
            QVERIFY(voucher->DBOperation1->NeedSaveFlag);
            QCOMPARE(stored(), before);
            relay.setOutOfReach(false);
            boxes.clear();
            click(voucher.get(), QStringLiteral("ToolButtonPOST"));
        }
        QVERIFY2(!voucher->DBOperation1->NeedSaveFlag, qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(numbers(), QStringLiteral("3/3"));
        QCOMPARE(stored(), QStringLiteral("3/3 改过的摘要"));
    }

    // The subject summary keeps its columns under its own key: the inbound summary's stored
    // columns are not what its 设置列 shows.
    void subjectSummaryOwnColumns()
    {
        Books books(TestDatabase::Demo);
        books.db->exec(QStringLiteral("INSERT INTO setcol (billname, programname, id, feildname, len, chinesename, showflag) "
                                      "VALUES ('FormRKHZTJB', 'KELVORA', '01', 'QUANTITY', 10, '入库数量', 1)"));
        auto totals = open<Ledger::TFormCW_KeMuHZB>(QStringLiteral("FormCW_KeMuHZB"));
        QStringList names;
        whenModal([&](QWidget* d) {
            auto* rows = d->findChild<Dataset*>(QStringLiteral("ADOQuerySETCOL"));
            QVERIFY(rows);
            for (int r = 0; r < rows->recordCount(); ++r)
                names << rows->valueAt(r, QStringLiteral("CHINESENAME")).toString();
        });
        click(totals.get(), QStringLiteral("TBsetbillcol"));
        QVERIFY2(!names.contains(QStringLiteral("入库数量")), qPrintable(names.join(QLatin1Char(','))));
    }

    // The trial balance over many subjects with long names: every code and name whole in the
    // printed text, 合计 whole on the last page, which has rows too.
    void trialBalancePrinted()
    {
        Books books;
        TestDatabase& db = *books.db;
        // forty clients under 应收账款 with openings, against paid-in capital
        for (int i = 1; i <= 40; ++i)
            db.exec(QStringLiteral("INSERT INTO iteminfo (itembm, itemmc, zl, jhd) VALUES (?, ?, 1, 1)"),
                    {QStringLiteral("1122%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("华东海鲜冷链批发有限公司第%1分公司").arg(i)});
        db.exec(QStringLiteral("SELECT initialcw_initbala()"));
        db.exec(QStringLiteral("UPDATE cw_initbala SET balance = 12345678.9 + length(itembm) WHERE itembm LIKE '1122__'"));
        db.exec(QStringLiteral("UPDATE cw_initbala SET balance = (SELECT balance FROM cw_initbala WHERE itembm = '1122') WHERE itembm = '4001'"));
        const QString p = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
        QCOMPARE(callProc(QStringLiteral("CW_Data_START"), {p, QDateTime(QDate::currentDate(), QTime())}).toInt(QStringLiteral("issuccess")), 1);
        SysInfo.FinancePeriod = p;

        auto trial = open<Ledger::TFormLedgerReport>(QStringLiteral("FormCW_ShiSuanPHB"));
        trial->wwDBSpinEdit1->setValue(0);   // every level
        click(trial.get(), QStringLiteral("ToolButton5"));
        Dataset& rows = *trial->DetailGrid->dataset();
        QVERIFY(rows.recordCount() > 40);
        const QString pdf = QDir(books.dataDir.path()).filePath(QStringLiteral("trial.pdf"));
        previewToPdf(pdf, [](QPrintPreviewDialog* preview) {
            QCOMPARE(preview->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        });
        click(trial.get(), QStringLiteral("ToolButton8"));
        QStringList pages;
        for (int n = 1;; ++n) {
            const QString page = pdfText(pdf, n);
            if (page.trimmed().isEmpty())
                break;
            pages << page;
        }
        QVERIFY2(pages.size() > 1, "the rows fill more than one page");
        const QString all = pages.join(QLatin1Char('\n'));
        for (int r = 0; r < rows.recordCount(); ++r) {
            const QString code = rows.valueAt(r, QStringLiteral("ItemBM")).toString();
            const QString name = rows.valueAt(r, QStringLiteral("FullName")).toString();
            QVERIFY2(code.isEmpty() || all.contains(code + QLatin1Char(' ')), qPrintable(code));
            QVERIFY2(all.contains(name), qPrintable(name));
        }
        const QString last = pages.last();
        QVERIFY(last.contains(QStringLiteral("合计")));
        QVERIFY2(last.contains(QStringLiteral("华东海鲜冷链批发有限公司")) || last.contains(QStringLiteral("实收资本")), qPrintable(last));
        QCOMPARE(all.count(QStringLiteral("合计")), 1);
        QVERIFY(!all.contains(QStringLiteral("\n计")));
        if (!qEnvironmentVariableIsEmpty("KELVORA_SCREENSHOT_DIR"))
            QFile::copy(pdf, QDir(qEnvironmentVariable("KELVORA_SCREENSHOT_DIR")).filePath(QStringLiteral("trial.pdf")));
    }

    // The journal, the ledgers, the balance summary and the trial balance show every money
    // cell in one format: a zero is an empty cell (also beside a balance shown without sign),
    // the rest with thousands separators and two places; their prints likewise carry no 0.00.
    void ledgersShowZeroAsEmpty_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("money");
        const QStringList moves{"Debit", "Credit", "NewEAMOUNT"};
        QTest::newRow("日记账") << "FormCW_RJZINOUTMXB" << moves;
        QTest::newRow("明细分类账") << "FormCW_INOUTMXB" << moves;
        QTest::newRow("总分类账") << "FormCW_ZongFenLeiZhang" << moves;
        QTest::newRow("科目余额汇总表") << "FormCW_KeMuYuEHZB"
                                 << QStringList{"NewBAMOUNT", "Debit", "Credit", "NewEAMOUNT", "LeiJiDebit", "LeiJiCredit"};
        QTest::newRow("试算平衡表") << "FormCW_ShiSuanPHB"
                               << QStringList{"bdebit", "bcredit", "Debit", "Credit", "edebit", "ecredit", "ydebit", "ycredit"};
    }
    void ledgersShowZeroAsEmpty()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, money);
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        books.db->exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员'"));
        QVERIFY(callProc(QStringLiteral("cw_dengzhang"), {QStringLiteral("王会计")}).ok);
        auto w = open<Ledger::TFormLedgerReport>(window);
        if (window == QLatin1String("FormCW_INOUTMXB")) {
            whenModal([](QWidget* d) {
                d->findChild<QLineEdit*>(QStringLiteral("cxButtonEdit1"))->setText(QStringLiteral("1002"));
                d->findChild<QLineEdit*>(QStringLiteral("cxButtonEdit2"))->setText(QStringLiteral("100201"));
                click(d, QStringLiteral("Button3"));
            });
            click(w.get(), QStringLiteral("ToolButton22"));
        } else {
            if (w->ComboBoxAccount)
                w->ComboBoxAccount->setCurrentIndex(w->ComboBoxAccount->findText(QStringLiteral("100201"), Qt::MatchStartsWith));
            click(w.get(), QStringLiteral("ToolButton5"));
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QVERIFY(w->DetailGrid->dataset()->recordCount() > 0);
        QStringList wrong;
        const int zeros = moneyCells(w->DetailGrid, money, &wrong);
        QVERIFY2(zeros > 0, "the books have zero cells to show");
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        const QString pdf = QDir(books.dataDir.path()).filePath(window + QStringLiteral(".pdf"));
        previewToPdf(pdf);
        click(w.get(), QStringLiteral("ToolButton8"));
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\d,\\d{3}\\.\\d\\d"))), qPrintable(text));
        const QRegularExpression zero(QStringLiteral("(?<![\\d.,])-?0\\.00(?!\\d)"));
        QVERIFY2(!text.contains(zero), qPrintable(text));
    }
};

QTEST_MAIN(TestBooksWindows)
#include "tst_bookswindows.moc"
