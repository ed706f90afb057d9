// A month of the books through the main menu and the windows' named widgets, on the demo
// account set: the audited vouchers booked, the subsidiary and general ledgers and the journal
// with running balances, the trial balance balancing, profit and loss carried forward, the
// statements generated from the seeded templates agreeing with the ledger (assets = liabilities
// + equity), a template formula changed and a broken one named by its cell, every journal,
// ledger, summary and statement printed to PDF, the period closed, booking into it refused,
// and the period reopened.
#include "BooksDriver.h"
#include "data/DBGrid.h"
#include "finance/CashFlowWindows.h"
#include "finance/LedgerReports.h"
#include "finance/PeriodEndDialogs.h"
#include "finance/StatementWindows.h"
#include "foundation/TFrmMain.h"
#include "support/MainWindowFixture.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using namespace BooksDriver;
using namespace TemplateFixture;

// Qt Test runs the two private slots, each opening its own Books, while the static functions above
// them are helpers and not tests. The steps of month() build on one another: amounts checked late
// rest on vouchers booked early, so a step moved or dropped changes the expected figures after it.
class TestLedgerStory : public QObject
{
    Q_OBJECT

    // Runs the finance menu command; its modal dialog is confirmed.
    static void runConfirmed(TFrmMain* main, const char* item, std::function<void(QWidget*)> more = {})
    {
        // The handler is set before the command runs, because a modal dialog blocks its caller
        // until it is closed. The callback more is copied into the handler and runs before
        // Button3, so it sees the dialog with its preset values.
        whenModal([more](QWidget* d) {
            QVERIFY2(qobject_cast<TFinancePeriodDialog*>(d), qPrintable(d->objectName()));
            if (more)
                more(d);
            click(d, QStringLiteral("Button3"));
        });
        runGuarded([&] { main->RunCommand(QString::fromLatin1(item)); });
    }
    static void setPeriods(Ledger::TFormLedgerReport* w, const QString& p)
    {
        // p is a yyyyMM text, so 202603 gives year 2026 and month 3. Beginning and end are set to
        // the same month, which limits the report to that single period.
        w->wwDBSpinEditBeginYYYY->setValue(p.left(4).toInt());
        w->wwDBSpinBeginMM->setValue(p.mid(4, 2).toInt());
        w->wwDBSpinEditENDYYYY->setValue(p.left(4).toInt());
        w->wwDBSpinENDMM->setValue(p.mid(4, 2).toInt());
    }
    // The grid text of the column on the row whose field holds the value.
    static QString at(DBGrid* grid, const QString& keyField, const QString& key, const QString& field)
    {
        const int row = rowOf(*grid->dataset(), keyField, key);
        return row < 0 ? QStringLiteral("<none>") : cell(grid, row, field);
    }
    // Prints the window through its preview into a PDF and answers the PDF's text.
    static QString printed(QWidget* w, const QString& button, const QString& pdf)
    {
        // The PDF path has to be handed over before the click, since the click is what opens the
        // preview.
        previewToPdf(pdf);
        click(w, button);
        return pdfText(pdf);
    }
    // The statement window's lines: cell `letter` of the line whose line-number cell holds `no`.
    static QString statementCell(Statements::TFormStatement* w, const QString& no, const QString& letter)
    {
        Dataset& lines = *w->qryDetail;
        // A line of the sheet can carry two numbered halves side by side. Cells G and H are found
        // by the number in F, the other letters by the number in B. So ("57", "H") searches F for
        // 57, while ("26", "D") searches B for 26.
        const QString numberCell = letter == QLatin1String("G") || letter == QLatin1String("H") ? QStringLiteral("F") : QStringLiteral("B");
        const int row = rowOf(lines, numberCell, no);
        return row < 0 ? QStringLiteral("<none>") : lines.valueAt(row, letter).toString();
    }
    // Generates a statement of the period from the template window, through the period dialog.
    static void generate(Statements::TFormStatement* tmpl, const QString& p)
    {
        whenModal([p](QWidget* d) {
            // The dialog must open on the year of the current finance period; the check comes
            // before the year is overwritten with the one from p.
            QCOMPARE(d->findChild<QSpinBox*>(QStringLiteral("wwDBSpinEditBeginYYYY"))->value(), SysInfo.FinancePeriod.left(4).toInt());
            d->findChild<QSpinBox*>(QStringLiteral("wwDBSpinEditBeginYYYY"))->setValue(p.left(4).toInt());
            // The months are radio buttons numbered without a leading zero. Converting to int
            // turns "03" into 3 and so names RadioButton3.
            d->findChild<QRadioButton*>(QStringLiteral("RadioButton%1").arg(p.mid(4, 2).toInt()))->setChecked(true);
            click(d, QStringLiteral("Button3"));
        });
        click(tmpl, QStringLiteral("ToolButtonSearch"));
    }

private slots:
    void month()
    {
        Books books(TestDatabase::Demo);
        TestDatabase& db = *books.db;
        MessageRecorder boxes;
        TSystemInfo login;
        login.UserID = QStringLiteral("0001");
        login.UserName = QStringLiteral("王会计");
        // the server records the name of the operator its session belongs to
        db.exec(QStringLiteral("UPDATE users SET user_name = '王会计' WHERE userid = '0001'"));
        login.SysDate = QDate::currentDate();
        // The login takes its periods and company name from SysInfo as it stands once Books has
        // been set up, so the main window starts in the period of the demo books.
        login.FinancePeriod = SysInfo.FinancePeriod;
        login.StockPeriod = SysInfo.StockPeriod;
        login.CompanyName = SysInfo.CompanyName;
        std::unique_ptr<TFrmMain> mainWindow;
        TFrmMain* main = showMainWindow(mainWindow, *books.dm, db, login);
        // A copy is kept because closing the period later moves SysInfo.FinancePeriod on by a
        // month. The checks after that still need the month the story started in.
        const QString p = SysInfo.FinancePeriod;
        const QDir out(books.dataDir.path());

        // ---- the reviewed vouchers booked from the menu; the one left unaudited stays out
        db.exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员' WHERE billid = 'PZ000002'"));
        // The recorder is emptied so that the whole list of boxes can be compared next: exactly
        // two messages, in this order, with nothing else shown.
        boxes.clear();
        runConfirmed(main, "N178");
        QCOMPARE(boxes.texts(), (QStringList{"登帐完毕", "尚有1张凭证未审核，未登帐"}));
        // With the last voucher audited too, a second run books what the first one left out.
        db.exec(QStringLiteral("UPDATE cw_pingzhengm SET flagcheck = 1, billcheck = '审核员' WHERE billid = 'PZ000003'"));
        runConfirmed(main, "N178");
        // The aggregate has no ORDER BY, which does no harm here because the three values are
        // equal. Three names prove that three vouchers are booked, each under the logged-in
        // operator.
        QCOMPARE(sql(db, QStringLiteral("SELECT string_agg(billpost, ',') FROM cw_pingzhengm WHERE flagpost = 1")),
                 QStringLiteral("王会计,王会计,王会计"));

        // ---- the subsidiary ledger of the bank, from its filter, with running balances
        auto ledger = open<Ledger::TFormLedgerReport>(QStringLiteral("FormCW_INOUTMXB"));
        // The filter spans subjects 1002 to 100201. The ledger shows one subject at a time,
        // starting at the first, and the tool buttons step through the range.
        whenModal([](QWidget* d) {
            d->findChild<QLineEdit*>(QStringLiteral("cxButtonEdit1"))->setText(QStringLiteral("1002"));
            d->findChild<QLineEdit*>(QStringLiteral("cxButtonEdit2"))->setText(QStringLiteral("100201"));
            click(d, QStringLiteral("Button3"));
        });
        click(ledger.get(), QStringLiteral("ToolButton22"));
        QCOMPARE(ledger->wwDBEdit1->text(), QStringLiteral("1002"));
        DBGrid* g = ledger->DetailGrid;
        QCOMPARE(at(g, QStringLiteral("zhaiyao"), QStringLiteral("期初余额"), QStringLiteral("NewEAMOUNT")), QStringLiteral("186,500.00"));
        // The running balance after the receipt is 216,300.00, which is the opening 186,500.00
        // plus 29,800.00.
        QCOMPARE(at(g, QStringLiteral("zhaiyao"), QStringLiteral("收到冷藏费"), QStringLiteral("NewEAMOUNT")), QStringLiteral("216,300.00"));
        QCOMPARE(at(g, QStringLiteral("zhaiyao"), QStringLiteral("本期合计"), QStringLiteral("FangXiang")), QStringLiteral("借"));
        QCOMPARE(at(g, QStringLiteral("zhaiyao"), QStringLiteral("本年累计"), QStringLiteral("FangXiang")), QString());
        // On the first subject of the range there is nothing to step back to, so the backward
        // button is disabled.
        QVERIFY(!ledger->ToolButton13->isEnabled());
        click(ledger.get(), QStringLiteral("ToolButton15"));
        QCOMPARE(ledger->wwDBEdit1->text(), QStringLiteral("100201"));
        click(ledger.get(), QStringLiteral("ToolButton15"));   // a step on from the last one
        // Only the attempt to go past 100201 is checked for disabling the forward button; the
        // subject shown stays the same.
        QVERIFY(!ledger->ToolButton15->isEnabled());
        QCOMPARE(ledger->wwDBEdit1->text(), QStringLiteral("100201"));
        QVERIFY(printed(ledger.get(), QStringLiteral("ToolButton8"), out.filePath(QStringLiteral("ledger.pdf"))).contains(QStringLiteral("216,300.00")));

        // ---- the general ledger of the first-level subjects, a credit-side one on its side
        auto general = open<Ledger::TFormLedgerReport>(QStringLiteral("FormCW_ZongFenLeiZhang"));
        setPeriods(general.get(), p);
        click(general.get(), QStringLiteral("ToolButton5"));
        g = general->DetailGrid;
        Dataset& gl = *g->dataset();
        // Both the subject and the summary text have to match, which at() cannot do because it
        // searches by one field. The row stays -1 when nothing matches, and the check after the
        // loop then reports the record count and the last message box.
        int row = -1;
        for (int r = 0; r < gl.recordCount(); ++r)
            if (gl.valueAt(r, QStringLiteral("ItemBM")).toString() == QLatin1String("2221")
                && gl.valueAt(r, QStringLiteral("zhaiyao")).toString() == QStringLiteral("本期合计"))
                row = r;
        QVERIFY2(row >= 0, qPrintable(QString::number(gl.recordCount()) + boxes.last()));
        QCOMPARE(cell(g, row, QStringLiteral("FangXiang")), QStringLiteral("贷"));
        QCOMPARE(cell(g, row, QStringLiteral("NewEAMOUNT")), QStringLiteral("1,800.00"));
        // In this report the BILLCODE column carries the subject's name and not a voucher number.
        QCOMPARE(cell(g, row, QStringLiteral("BILLCODE")), QStringLiteral("应交税费"));
        QVERIFY(printed(general.get(), QStringLiteral("ToolButton8"), out.filePath(QStringLiteral("general.pdf"))).contains(QStringLiteral("应交税费")));

        // ---- the journal of the bank account names the counter subjects
        auto journal = open<Ledger::TFormLedgerReport>(QStringLiteral("FormCW_RJZINOUTMXB"));
        setPeriods(journal.get(), p);
        // The entries begin with the subject number followed by more text, hence the match on the
        // start. If no entry matched, findText would give -1 and the box would be left without a
        // selection.
        journal->ComboBoxAccount->setCurrentIndex(journal->ComboBoxAccount->findText(QStringLiteral("100201"), Qt::MatchStartsWith));
        click(journal.get(), QStringLiteral("ToolButton5"));
        QCOMPARE(at(journal->DetailGrid, QStringLiteral("zhaiyao"), QStringLiteral("支付电费"), QStringLiteral("ItemMC")), QStringLiteral("管理费用-办公费"));
        const QString journalText = printed(journal.get(), QStringLiteral("ToolButton8"), out.filePath(QStringLiteral("journal.pdf")));
        QVERIFY(journalText.contains(QStringLiteral("银行存款-工商银行")));
        // The balance after the electricity payment is 216,300.00 less 8,600.00, which is
        // 207,700.00.
        QVERIFY(journalText.contains(QStringLiteral("207,700.00")));

        // ---- the trial balance balances; the balance summary shows sides
        auto trial = open<Ledger::TFormLedgerReport>(QStringLiteral("FormCW_ShiSuanPHB"));
        // it opens on the current finance period
        QCOMPARE(trial->wwDBSpinEditBeginYYYY->value(), p.left(4).toInt());
        QCOMPARE(trial->wwDBSpinBeginMM->value(), p.mid(4, 2).toInt());
        QCOMPARE(trial->wwDBSpinEditENDYYYY->value(), p.left(4).toInt());
        QCOMPARE(trial->wwDBSpinENDMM->value(), p.mid(4, 2).toInt());
        // The periods are not set by hand here, so the query runs on the values the window opened
        // with.
        click(trial.get(), QStringLiteral("ToolButton5"));
        g = trial->DetailGrid;
        QCOMPARE(at(g, QStringLiteral("FullName"), QStringLiteral("合计"), QStringLiteral("edebit")),
                 at(g, QStringLiteral("FullName"), QStringLiteral("合计"), QStringLiteral("ecredit")));
        QCOMPARE(at(g, QStringLiteral("FullName"), QStringLiteral("合计"), QStringLiteral("Debit")), QStringLiteral("42,400.00"));
        QVERIFY(printed(trial.get(), QStringLiteral("ToolButton8"), out.filePath(QStringLiteral("trial.pdf"))).contains(QStringLiteral("42,400.00")));
        auto summary = open<Ledger::TFormLedgerReport>(QStringLiteral("FormCW_KeMuYuEHZB"));
        setPeriods(summary.get(), p);
        click(summary.get(), QStringLiteral("ToolButton5"));
        g = summary->DetailGrid;
        QCOMPARE(at(g, QStringLiteral("ItemBM"), QStringLiteral("2202"), QStringLiteral("BFangXiang")), QStringLiteral("贷"));
        QCOMPARE(at(g, QStringLiteral("ItemBM"), QStringLiteral("2202"), QStringLiteral("NewBAMOUNT")), QStringLiteral("35,000.00"));
        // The side is read from the closing balance here, while the check on 2202 reads it from
        // the opening balance, so both side columns are covered.
        QCOMPARE(at(g, QStringLiteral("ItemBM"), QStringLiteral("1602"), QStringLiteral("EFangXiang")), QStringLiteral("贷"));
        QVERIFY(printed(summary.get(), QStringLiteral("ToolButton8"), out.filePath(QStringLiteral("summary.pdf"))).contains(QStringLiteral("库存现金")));
        auto totals = open<Ledger::TFormCW_KeMuHZB>(QStringLiteral("FormCW_KeMuHZB"));
        totals->RadioPosted->setChecked(true);
        click(totals.get(), QStringLiteral("ToolButton5"));
        // The footer has to reach the same debit total as the trial balance, 42,400.00, although
        // another window computes it.
        QCOMPARE(totals->DetailGrid->footer(QStringLiteral("debit")), QStringLiteral("42,400.00"));
        QCOMPARE(at(totals->DetailGrid, QStringLiteral("ItemBM"), QStringLiteral("6001"), QStringLiteral("Credit")), QStringLiteral("30,000.00"));
        QVERIFY(printed(totals.get(), QStringLiteral("ToolButton8"), out.filePath(QStringLiteral("totals.pdf"))).contains(QStringLiteral("42,400.00")));

        // ---- profit and loss carried forward into the profit subject, booked at once
        boxes.clear();
        runConfirmed(main, "N181");
        QCOMPARE(boxes.last(), QStringLiteral("成功结转完毕"));
        // The profit is the 30,000.00 credited to 6001 less the 8,600.00 paid for electricity,
        // which gives 21,400.00 on the credit side of 4103. The statements generated next rely on
        // this step.
        QCOMPARE(sql(db, QStringLiteral("SELECT (credit - debit)::text FROM cw_balance WHERE itembm = '4103' AND yyyymm = ?"), {p}),
                 QStringLiteral("21400.00"));

        // ---- statements from the seeded templates agree with the ledger
        auto bsTemplate = open<Statements::TFormStatement>(QStringLiteral("FormCW_ZiChanFZBMBBILL"));
        generate(bsTemplate.get(), p);
        QCOMPARE(boxes.last(), QStringLiteral("报表生成完毕"));
        auto bs = open<Statements::TFormStatement>(QStringLiteral("FormCW_ZiChanFZBBILL"));
        // The statement just generated is the last record. Moving the master there makes the
        // detail lines, which statementCell reads, those of the new statement.
        bs->qryMaster->last();
        QCOMPARE(statementCell(bs.get(), QStringLiteral("26"), QStringLiteral("D")), QStringLiteral("722200.00"));
        QCOMPARE(statementCell(bs.get(), QStringLiteral("57"), QStringLiteral("H")), QStringLiteral("722200.00"));
        const QString bsText = printed(bs.get(), QStringLiteral("ToolButtonPRINT"), out.filePath(QStringLiteral("balance.pdf")));
        QVERIFY(bsText.contains(QStringLiteral("负债和所有者权益总计")));
        QVERIFY2(bsText.contains(QStringLiteral("722,200.00")), qPrintable(bsText));   // printed as money
        auto plTemplate = open<Statements::TFormStatement>(QStringLiteral("FormCW_LiRunBiaoMBBILL"));
        generate(plTemplate.get(), p);
        auto pl = open<Statements::TFormStatement>(QStringLiteral("FormCW_LiRunBiaoBILL"));
        pl->qryMaster->last();
        // The bottom line of the profit statement equals the amount carried into 4103, so the
        // template and the ledger reach the profit separately and agree.
        QCOMPARE(statementCell(pl.get(), QStringLiteral("15"), QStringLiteral("C")), QStringLiteral("21400.00"));
        QVERIFY(printed(pl.get(), QStringLiteral("ToolButtonPRINT"), out.filePath(QStringLiteral("profit.pdf"))).contains(QStringLiteral("21,400.00")));
        auto cfTemplate = open<Statements::TFormStatement>(QStringLiteral("FormCW_XianJinLLBiaoMBBILL"));
        generate(cfTemplate.get(), p);
        auto cf = open<Statements::TFormStatement>(QStringLiteral("FormCW_XianJinLLBiaoBILL"));
        cf->qryMaster->last();
        QCOMPARE(statementCell(cf.get(), QStringLiteral("31"), QStringLiteral("C")), QStringLiteral("191500.00"));
        QVERIFY(printed(cf.get(), QStringLiteral("ToolButtonPRINT"), out.filePath(QStringLiteral("cashflow.pdf"))).contains(QStringLiteral("191,500.00")));

        // ---- a statement generated while the statement window is open shows after 刷新; 新增
        // then 取消 keeps the window's captions and uses up no number
        const int listed = pl->qryMaster->recordCount();
        generate(plTemplate.get(), p);
        // Generating writes a new statement to the database, but the list already open keeps its
        // old count until it is refreshed.
        QCOMPARE(pl->qryMaster->recordCount(), listed);
        click(pl.get(), QStringLiteral("ToolButtonSX"));
        QCOMPARE(pl->qryMaster->recordCount(), listed + 1);
        // After the refresh the cursor stands on the newest statement, the one with the highest
        // BILLID, and the steps below work on that record.
        QCOMPARE(pl->qryMaster->value(QStringLiteral("BILLID")).toString(),
                 sql(db, QStringLiteral("SELECT max(billid) FROM storecw_lrbm")));
        // Adds up the last value of each bill number sequence, cut to its last seven digits. An
        // unused sequence gives null, which sum skips, and coalesce turns an empty result into 0.
        // The underscores are escaped because LIKE takes a bare one as a wildcard.
        const QString counters = QStringLiteral("SELECT coalesce(sum(pg_sequence_last_value(c.oid) % 10000000), 0)::text "
                                                "FROM pg_class c WHERE c.relkind = 'S' AND c.relname LIKE 'kv\\_billno\\_%'");
        const QString drawn = sql(db, counters);
        click(pl.get(), QStringLiteral("ToolButtonNEW"));
        QVERIFY(pl->qryMaster->isEditing());
        // a new statement is numbered when it is begun, as every bill
        QVERIFY2(pl->qryMaster->value(QStringLiteral("CODE")).toString().startsWith(QStringLiteral("PL-")),
                 qPrintable(pl->qryMaster->value(QStringLiteral("CODE")).toString()));
        click(pl.get(), QStringLiteral("ToolButtonCANCEL"));
        // Beginning the statement drew exactly one number, and cancelling does not return it,
        // since PostgreSQL sequences do not roll back. Repeated reads of the counters draw nothing
        // themselves.
        QCOMPARE(sql(db, counters).toInt(), drawn.toInt() + 1);
        QCOMPARE(pl->findChild<QToolButton*>(QStringLiteral("ToolButton1"))->text(), QStringLiteral("报表重算"));
        QCOMPARE(pl->findChild<QToolButton*>(QStringLiteral("ToolButton2"))->text(), QStringLiteral("取消启用"));
        // The same window class serves statements and templates, so ToolButton1 means
        // recalculating in one and enabling in the other. Cancelling must not swap these captions.
        QCOMPARE(plTemplate->findChild<QToolButton*>(QStringLiteral("ToolButton1"))->text(), QStringLiteral("启用"));

        // ---- a formula changed in the profit template changes the statement; a broken one
        // is named by its cell and changes nothing
        boxes.answer(QMessageBox::Yes);
        click(plTemplate.get(), QStringLiteral("ToolButton2"));   // disable
        QCOMPARE(plTemplate->qryMaster->value(QStringLiteral("FLAGPOST")).toInt(), 0);
        click(plTemplate.get(), QStringLiteral("ToolButtonEDIT"));
        Dataset& tl = *plTemplate->qryDetail;
        tl.moveTo(rowOf(tl, QStringLiteral("B"), QStringLiteral("1")));
        auto typeFormula = [&](const QString& f) {
            // Model column 2 is cell C, counted from 0 at A. The current cell has to be chosen
            // first, because the text typed into the edit box goes to that cell.
            plTemplate->wwDBGrid1->setCurrentIndex(plTemplate->wwDBGrid1->model()->index(tl.recNo(), 2));
            plTemplate->wwDBEditINVOICECODE->setText(f);
            // setText does not emit textEdited, which Qt reserves for typing by the user. Without
            // this signal the formula would stay in the edit box and not reach the dataset.
            emit plTemplate->wwDBEditINVOICECODE->textEdited(f);
        };
        typeFormula(QStringLiteral("=FS(6001,6051)*2"));
        QCOMPARE(tl.value(QStringLiteral("C")).toString(), QStringLiteral("=FS(6001,6051)*2"));
        click(plTemplate.get(), QStringLiteral("ToolButtonPOST"));
        // The formula is read back from the database and not from the grid, which proves it was
        // saved. On failure the message shows the boxes and whether the template is still being
        // edited.
        QVERIFY2(sql(db, QStringLiteral("SELECT c FROM storecw_lrbmbd WHERE b = '1'")) == QStringLiteral("=FS(6001,6051)*2"),
                 qPrintable(boxes.texts().join(QLatin1Char('|')) + QString::number(plTemplate->qryMaster->isEditing())));
        click(pl.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("计算完毕"));
        QCOMPARE(statementCell(pl.get(), QStringLiteral("1"), QStringLiteral("C")), QStringLiteral("60000.00"));
        QCOMPARE(statementCell(pl.get(), QStringLiteral("15"), QStringLiteral("C")), QStringLiteral("51400.00"));
        click(plTemplate.get(), QStringLiteral("ToolButtonEDIT"));
        tl.moveTo(rowOf(tl, QStringLiteral("B"), QStringLiteral("1")));
        typeFormula(QStringLiteral("=FS(6001,6051)*"));
        // The incomplete formula is checked when the statement is recalculated, and there the
        // message names it by sheet row and column.
        click(plTemplate.get(), QStringLiteral("ToolButtonPOST"));
        click(pl.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("报表没有重算：第2行C列的公式“=FS(6001,6051)*”有误：公式不完整或括号不配对"));
        // The failed recalculation leaves the amounts of the previous successful one in place.
        QCOMPARE(statementCell(pl.get(), QStringLiteral("1"), QStringLiteral("C")), QStringLiteral("60000.00"));

        // ---- the period closed; booking into it refused; reopened
        boxes.clear();
        runConfirmed(main, "N182");
        QCOMPARE(boxes.last(), QStringLiteral("成功结账！"));
        // Going through a date carries the year over, so 202612 is followed by 202701 and not by
        // 202613.
        const QString next = QDate(p.left(4).toInt(), p.mid(4, 2).toInt(), 1).addMonths(1).toString(QStringLiteral("yyyyMM"));
        QCOMPARE(SysInfo.FinancePeriod, next);
        QVERIFY2(main->Panel(TFrmMain::FinancePeriodPanel)->text().startsWith(QStringLiteral("会计期间：%1年").arg(next.left(4))),
                 qPrintable(main->Panel(TFrmMain::FinancePeriodPanel)->text()));
        // The dialog is created directly and given the closed month through its properties,
        // because the current finance period has already moved on to the next one.
        std::unique_ptr<QWidget> posting(WindowFactory::create(QStringLiteral("DLGFormCW_DengZhang")));
        posting->setProperty("Year", p.left(4));
        posting->setProperty("Month", p.mid(4, 2));
        whenModal([](QWidget* d) { click(d, QStringLiteral("Button3")); });
        qobject_cast<QDialog*>(posting.get())->exec();
        QVERIFY2(boxes.last().contains(QStringLiteral("已经结账")), qPrintable(boxes.last()));
        runConfirmed(main, "N214");
        QCOMPARE(boxes.last(), QStringLiteral("反结账成功！"));
        // Reopening also moves the current finance period back to the month that was closed.
        QCOMPARE(SysInfo.FinancePeriod, p);
        QCOMPARE(sql(db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE jzsyflag = 1")), QStringLiteral("0"));
        // the reopened period's vouchers are booked: the menu refuses to reopen further
        runGuarded([&] { main->RunCommand(QStringLiteral("N214")); });
        QCOMPARE(boxes.last(), QStringLiteral("本会计期间有登帐的凭证，不能进行反结账！"));
        // 期末结账 is refused by the menu while a voucher of the period is unbooked
        runConfirmed(main, "N213");
        QCOMPARE(boxes.last(), QStringLiteral("反登帐完毕"));
        runGuarded([&] { main->RunCommand(QStringLiteral("N182")); });
        QCOMPARE(boxes.last(), QStringLiteral("本会计期间有未登帐的凭证，不能进行期末结账！"));
        // 反审核 with its preset range takes the audit off every unbooked voucher of the period
        runConfirmed(main, "N212", [p](QWidget* d) {
            QCOMPARE(d->findChild<QSpinBox*>(QStringLiteral("wwDBSpinBeginMM"))->value(), p.mid(4, 2).toInt());
        });
        QCOMPARE(boxes.last(), QStringLiteral("反审核完毕"));
        QCOMPARE(sql(db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE flagcheck = 1")), QStringLiteral("0"));

        // the cash-flow menu: the items, and the opening data of the period
        auto items = open<CashFlow::TFormCW_XianJINLXM>(QStringLiteral("FormCW_XianJINLXM"));
        QCOMPARE(items->ADQrySingle->recordCount(), 23);
        QCOMPARE(sql(db, QStringLiteral("SELECT string_agg(cw_cashid, ',' ORDER BY cw_cashid) FROM cw_cash WHERE detailflag = 0")),
                 QStringLiteral("01,02,03"));
        // The checks inside the handler run only if the dialog opens. The flag is set after them,
        // so the final check fails both when the dialog never appears and when one of them stops
        // the handler early.
        bool shown = false;
        whenModal([&](QWidget* d) {
            auto* dlg = qobject_cast<CashFlow::TDLGFormCW_XianJinLLFP*>(d);
            QVERIFY(dlg);
            QCOMPARE(dlg->Label3->text(), QStringLiteral("启用财务帐套的会计期间：%1年%2月").arg(p.left(4), p.mid(4, 2)));
            // Of the 23 items, the three with detailflag 0 are headings, which leaves 20 rows in
            // the dialog.
            QCOMPARE(dlg->ADOQuery1->recordCount(), 20);
            shown = true;
            click(d, QStringLiteral("Button4"));
        });
        runGuarded([&] { main->RunCommand(QStringLiteral("N201")); });
        QVERIFY(shown);
    }

    // A voucher's cash allocated in the list window's dialog: refused while it does not come
    // to the voucher's cash difference, stored when it does; the opening data keeps only
    // items with an amount.
    void cashFlow()
    {
        Books books(TestDatabase::Demo);
        TestDatabase& db = *books.db;
        MessageRecorder boxes;
        auto list = open<CashFlow::TFormCW_XianJIN>(QStringLiteral("FormCW_XianJIN"));
        click(list.get(), QStringLiteral("ToolButton5"));
        Dataset& rows = *list->AQryMaster;
        QCOMPARE(sql(db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm WHERE cashmustflag = 1")), QStringLiteral("3"));
        // The allocation dialog works on the voucher the list stands on, so the cursor is placed
        // before the button is clicked.
        rows.moveTo(rowOf(rows, QStringLiteral("BILLID"), QStringLiteral("PZ000003")));
        // Types the amount against item 0107 and confirms. The argument closes tells whether the
        // dialog should accept the amount and close, or stay open because the amount does not
        // match.
        auto allocate = [&](const QString& amount, bool closes) {
            whenModal([&, amount, closes](QWidget* d) {
                auto* dlg = qobject_cast<CashFlow::TDLGFormCW_XianJinLLFP*>(d);
                QVERIFY(dlg);
                // In this use of the dialog Label3 shows the voucher's cash difference. It is
                // negative for a payment, so the amount goes into CREDIT: 8,600.00 there matches
                // -8,600.00.
                QCOMPARE(dlg->Label3->text(), QStringLiteral("-8600.00"));
                const int r = rowOf(*dlg->ADOQuery1, QStringLiteral("CW_CASHID"), QStringLiteral("0107"));
                QVERIFY(typeCell(dlg->wwDBGrid1, r, QStringLiteral("CREDIT"), amount));
                click(d, QStringLiteral("Button3"));
                QCOMPARE(d->isVisible(), !closes);
            });
            click(list.get(), QStringLiteral("ToolButton4"));
        };
        // 8,000 falls 600 short of the voucher's 8,600.00, so the dialog refuses it and stays
        // open.
        allocate(QStringLiteral("8000"), false);
        QVERIFY2(boxes.last().contains(QStringLiteral("不等")), qPrintable(boxes.last()));
        allocate(QStringLiteral("8600"), true);
        // A single pair proves two things: the refused 8,000 left nothing behind, and the items
        // without an amount were not stored.
        QCOMPARE(sql(db, QStringLiteral("SELECT string_agg(cw_cashid || ':' || credit, ',') FROM cw_cashitem WHERE billid = 'PZ000003'")),
                 QStringLiteral("0107:8600.00"));
        QCOMPARE(list->AQryItems->recordCount(), 1);
        QVERIFY(rows.fieldByName(QStringLiteral("CashFlag")).asBoolean());
        // the opening data
        QVERIFY(callProc(QStringLiteral("cw_cashflow_prepare"), {QStringLiteral("11111111")}).ok);
        std::unique_ptr<QWidget> opening(WindowFactory::create(QStringLiteral("DLGFormCW_XianJinLLCSSJ")));
        // The same dialog class shows the period text in Label3 here, taken from this property,
        // where the allocation shows a cash difference.
        opening->setProperty("PeriodText", QStringLiteral("2026年12月"));
        whenModal([](QWidget* d) {
            auto* dlg = qobject_cast<CashFlow::TDLGFormCW_XianJinLLFP*>(d);
            QCOMPARE(dlg->Label3->text(), QStringLiteral("启用财务帐套的会计期间：2026年12月"));
            QVERIFY(typeCell(dlg->wwDBGrid1, rowOf(*dlg->ADOQuery1, QStringLiteral("CW_CASHID"), QStringLiteral("0101")),
                             QStringLiteral("DEBIT"), QStringLiteral("1200")));
            click(d, QStringLiteral("Button3"));
        });
        qobject_cast<QDialog*>(opening.get())->exec();
        // Only item 0101, the one given an amount, is stored; the 1200 typed comes back with two
        // decimals.
        QCOMPARE(sql(db, QStringLiteral("SELECT string_agg(cw_cashid || ':' || debit, ',') FROM cw_cashitem WHERE billid = '11111111'")),
                 QStringLiteral("0101:1200.00"));
    }
};

// Supplies main(), which creates the application object the windows need and runs the test slots.
// The moc file is included after it because the Q_OBJECT class is declared in a source file and
// not in a header.
QTEST_MAIN(TestLedgerStory)
#include "tst_ledgerstory.moc"
