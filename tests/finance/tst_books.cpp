// The books from the start, through the windows' named widgets: openings that balance, the
// books started, a voucher entered with a summary phrase and subjects from the chart, refused
// while it does not balance, saved, audited in the review, found by the query, then no longer
// changed; printed to PDF.
#include "BooksDriver.h"
#include "data/DBGrid.h"
#include "data/Tdlgbox.h"
#include "finance/DigitCellAmount.h"
#include "finance/TCW_FormCSH.h"
#include "finance/TFORMCW_START.h"
#include "finance/TFormCWPingZBILL.h"
#include "finance/VoucherListWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

using namespace BooksDriver;
using namespace TemplateFixture;

class TestBooks : public QObject
{
    Q_OBJECT

private slots:
    void story()
    {
        Books books;
        TestDatabase& db = *books.db;
        MessageRecorder boxes;

        // ---- openings: cash 1000 and bank 500 against paid-in capital 1500
        auto openings = open<TCW_FormCSH>(QStringLiteral("CW_FormCSH"));
        Dataset& rows = *openings->ADOQuery1;
        auto enter = [&](const char* code, const char* field, const char* value) {
            const int row = rowOf(rows, QStringLiteral("itembm"), QString::fromLatin1(code));
            QVERIFY2(row >= 0, code);
            rows.moveTo(row);
            QVERIFY(typeCell(openings->wwDBGrid1, row, QString::fromLatin1(field), QString::fromLatin1(value)));
            rows.post();
        };
        enter("1001", "balance", "1000");
        enter("100201", "balance", "500");
        click(openings.get(), QStringLiteral("Button1"));
        QVERIFY2(boxes.last().startsWith(QStringLiteral("试算平衡尚未通过！")), qPrintable(boxes.last()));
        enter("4001", "balance", "1500");
        click(openings.get(), QStringLiteral("Button1"));
        QVERIFY2(boxes.last().startsWith(QStringLiteral("通过试算平衡！其中:")), qPrintable(boxes.last()));
        QVERIFY(boxes.last().contains(QStringLiteral("期初余额借方:1,500.00")));
        QCOMPARE(sql(db, QStringLiteral("SELECT balance FROM cw_initbala WHERE itembm = '1002'")), QStringLiteral("500.00"));
        openings->close();

        // ---- the books start with this month, under the wait window
        auto start = open<TFORMCW_START>(QStringLiteral("FORMCW_START"));
        const QString period = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
        QCOMPARE(start->StartPeriod(), period);
        WaitWindowsShown waits;
        click(start.get(), QStringLiteral("ButtonStart"));
        QCOMPARE(waits.texts, QStringList{QStringLiteral("正在进行结帐数据，请稍候......")});
        QVERIFY(!WaitScope::current());
        QCOMPARE(boxes.last(), QStringLiteral("启用帐套成功，将退出！"));
        QCOMPARE(SysInfo.FinancePeriod, period);
        QCOMPARE(sql(db, QStringLiteral("SELECT cw_status FROM accinfo")), QStringLiteral("1"));
        db.exec(QStringLiteral("INSERT INTO cw_zhaiyao (cw_zhaiyaoid, code, cw_zhaiyaoname) VALUES ('Z1', 'TQXJ', '提取现金'), ('Z2', 'ZFDF', '支付电费')"));

        // ---- a voucher: cash drawn from the bank
        auto voucher = open<TFormCWPingZBILL>(QStringLiteral("FormCWPingZBILL"));
        QCOMPARE(voucher->windowTitle(), QStringLiteral("记 账 凭 证"));
        click(voucher.get(), QStringLiteral("ToolButtonNEW"));
        Dataset& head = *voucher->qryMaster;
        Dataset& lines = *voucher->qryDetail;
        QCOMPARE(head.value(QStringLiteral("YYYYMM")).toString(), period);
        QCOMPARE(head.value(QStringLiteral("CredNO")).toLongLong(), 1);
        QCOMPARE(voucher->wwDBLookupCredtype->currentText(), QStringLiteral("记"));
        // the summary from the phrase list, the subject from the chart, 500.00 typed as digits
        whenModal([](QWidget* d) { pickRow(d, QStringLiteral("CODE"), QStringLiteral("TQXJ")); });
        click(voucher.get(), QStringLiteral("wwDBComboDlg1"));
        QCOMPARE(lines.value(QStringLiteral("brief")).toString(), QStringLiteral("提取现金"));
        pickSubject(QStringLiteral("1001"));
        click(voucher.get(), QStringLiteral("AABBDBLookupCombo1"));
        QCOMPARE(lines.value(QStringLiteral("ItemBM")).toString(), QStringLiteral("1001"));
        QCOMPARE(lines.value(QStringLiteral("ItemMC")).toString(), QStringLiteral("库存现金"));
        typeAmount(voucher->wwDBGrid1, 0, QStringLiteral("debit"), QStringLiteral("500"));
        QCOMPARE(voucher->wwDBGrid1->footer(QStringLiteral("debit")), QStringLiteral("500.00"));
        // the second line: "." repeats the summary; the bank subject typed; 499.99 credit
        click(voucher.get(), QStringLiteral("ButtonADD"));
        QVERIFY(typeCell(voucher->wwDBGrid1, 1, QStringLiteral("brief"), QStringLiteral(".")));
        QCOMPARE(lines.valueAt(1, QStringLiteral("brief")).toString(), QStringLiteral("提取现金"));
        QVERIFY(typeCell(voucher->wwDBGrid1, 1, QStringLiteral("ItemBM"), QStringLiteral("100201")));
        typeAmount(voucher->wwDBGrid1, 1, QStringLiteral("credit"), QStringLiteral("499.99"));
        click(voucher.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.last(), QStringLiteral("借方与贷方金额不等，不能保存！"));
        QVERIFY(head.isEditing());
        QCOMPARE(sql(db, QStringLiteral("SELECT count(*) FROM cw_pingzhengm")), QStringLiteral("0"));
        // 找平 on the second line makes it 500.00
        lines.moveTo(1);
        click(voucher.get(), QStringLiteral("ToolButtonZhaoPing"));
        QCOMPARE(Decimal::fromVariant(lines.valueAt(1, QStringLiteral("credit"))).toString(2), QStringLiteral("500.00"));
        boxes.clear();
        click(voucher.get(), QStringLiteral("ToolButtonPOST"));
        QVERIFY2(boxes.count() == 0, qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QVERIFY(!head.isEditing());
        const QString billId = head.value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(db, QStringLiteral("SELECT credtypeid || '/' || credno || '/' || credcode || '/' || billmaker FROM cw_pingzhengm WHERE billid = ?"), {billId}),
                 QStringLiteral("1/1/1/王会计"));
        QCOMPARE(sql(db, QStringLiteral("SELECT string_agg(itembm || ':' || brief || ':' || debit || ':' || credit, ',' ORDER BY itemno) "
                                        "FROM cw_pingzhengd WHERE billid = ?"), {billId}),
                 QStringLiteral("1001:提取现金:500.00:0.00,100201:提取现金:0.00:500.00"));

        // ---- review: the unaudited vouchers of the period, all audited
        auto review = open<TFormVoucherList>(QStringLiteral("FormCW_PingZhengSH"));
        click(review.get(), QStringLiteral("ToolButton5"));
        QCOMPARE(review->AQryMaster->recordCount(), 2);
        click(review.get(), QStringLiteral("ToolButton4"));
        // the batch says what it did
        QCOMPARE(boxes.last(), QStringLiteral("已审核1张凭证。"));
        // under the operator logged in on the session
        QCOMPARE(sql(db, QStringLiteral("SELECT flagcheck || '/' || billcheck FROM cw_pingzhengm WHERE billid = ?"), {billId}),
                 QStringLiteral("1/系统管理员"));
        QCOMPARE(review->AQryMaster->recordCount(), 0);

        // ---- query: audited vouchers with a line on the cash subject
        auto query = open<TFormVoucherList>(QStringLiteral("FormCW_PingZhengCZ"));
        query->RadioGroupFlagCheck->setCurrentIndex(1);
        query->CheckBoxItembm->setChecked(true);
        query->cxButtonEdit1->setText(QStringLiteral("1001"));
        query->cxButtonEdit2->setText(QStringLiteral("1001"));
        click(query.get(), QStringLiteral("ToolButton5"));
        QCOMPARE(query->AQryMaster->recordCount(), 2);   // the whole voucher
        QCOMPARE(query->AQryMaster->valueAt(0, QStringLiteral("NewCredCode")).toString(), QStringLiteral("记1"));
        // 审核 and 登帐 show as check boxes, not as 1 and 0
        {
            const auto* model = query->DetailGrid->model();
            const QModelIndex audited = model->index(0, query->DetailGrid->datasetModel()->columnOf(QStringLiteral("FlagCheck")));
            const QModelIndex posted = model->index(0, query->DetailGrid->datasetModel()->columnOf(QStringLiteral("FlagPost")));
            QCOMPARE(audited.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
            QCOMPARE(posted.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
            QCOMPARE(audited.data().toString(), QString());
        }
        query->RadioGroupFlagCheck->setCurrentIndex(2);
        click(query.get(), QStringLiteral("ToolButton5"));
        QCOMPARE(query->AQryMaster->recordCount(), 0);

        // ---- an audited voucher is neither changed nor deleted
        voucher->qryMaster->refresh();
        QCOMPARE(head.value(QStringLiteral("FLAGCheck")).toInt(), 1);
        click(voucher.get(), QStringLiteral("ToolButtonEDIT"));
        QCOMPARE(boxes.last(), QStringLiteral("此凭证已经审核，不能修改！"));
        click(voucher.get(), QStringLiteral("ToolButtonDELETE"));
        QCOMPARE(boxes.last(), QStringLiteral("此凭证已经审核，不能删除！"));
        click(voucher.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(boxes.last(), QStringLiteral("此凭证已经审核，不能重复审核"));
        screenshot(voucher.get(), QStringLiteral("voucher"));

        // ---- printed
        const QString pdf = QDir(books.dataDir.path()).filePath(QStringLiteral("voucher.pdf"));
        previewToPdf(pdf);
        click(voucher.get(), QStringLiteral("ToolButtonPRINT"));
        const QString text = pdfText(pdf);
        for (const char* e : {"记账凭证", "记1", "提取现金", "库存现金", "银行存款-工商银行", "500.00", "王会计"})
            QVERIFY2(text.contains(QString::fromUtf8(e)), e);
    }

    // Typing in an amount cell works like a plain cell: the first key opens the editor with it.
    void amountCells_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("cells");
        QTest::newRow("whole") << QStringLiteral("500") << QStringLiteral("500.00") << QStringLiteral("       50000");
        QTest::newRow("cents") << QStringLiteral("1234567.89") << QStringLiteral("1234567.89") << QStringLiteral("   123456789");
        QTest::newRow("exact beyond doubles") << QStringLiteral("9999999999.99") << QStringLiteral("9999999999.99") << QStringLiteral("999999999999");
        QTest::newRow("three decimals refused") << QStringLiteral("1.234") << QStringLiteral("1.23") << QStringLiteral("         123");
    }
    void amountCells()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, cells);
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        auto voucher = open<TFormCWPingZBILL>(QStringLiteral("FormCWPingZBILL"));
        click(voucher.get(), QStringLiteral("ToolButtonNEW"));
        typeAmount(voucher->wwDBGrid1, 0, QStringLiteral("debit"), typed);
        const QVariant v = voucher->qryDetail->valueAt(0, QStringLiteral("debit"));
        QCOMPARE(Decimal::fromVariant(v).toString(2), stored);
        QCOMPARE(DigitCellAmount::cellDigits(v), cells);
        // a credit on the same line clears the debit
        typeAmount(voucher->wwDBGrid1, 0, QStringLiteral("credit"), QStringLiteral("7"));
        QVERIFY(Decimal::fromVariant(voucher->qryDetail->valueAt(0, QStringLiteral("debit"))).isZero());
        click(voucher.get(), QStringLiteral("ToolButtonCANCEL"));
        QCOMPARE(boxes.texts(), QStringList());
    }

private:
    // The texts of the wait windows shown while it lives.
    struct WaitWindowsShown : QObject
    {
        QStringList texts;
        WaitWindowsShown() { qApp->installEventFilter(this); }
        ~WaitWindowsShown() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show)
                if (auto* box = qobject_cast<Tdlgbox*>(o))
                    texts << box->text();
            return false;
        }
    };

    // Keys typed on the focused amount cell, then Enter.
    static void typeAmount(DBGrid* grid, int row, const QString& field, const QString& keys)
    {
        // editors closed before are gone
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int column = grid->datasetModel()->columnOf(field);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, column));
        QTest::keyClicks(grid, keys.left(1));
        QWidget* editor = grid->findChild<QLineEdit*>(QStringLiteral("sncDBCurrencyInplaceEdit"));
        QVERIFY2(editor, "the amount editor did not open");
        QTest::keyClicks(editor, keys.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        // the editor hands its value over once the events of the key are through
        QCoreApplication::processEvents();
    }
};

QTEST_MAIN(TestBooks)
#include "tst_books.moc"
