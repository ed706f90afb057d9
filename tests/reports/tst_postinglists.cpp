// The posting-order list and the fee-run log: the posted bills of a period in posting order,
// each opening its own bill window, and the fee runs newest first within a date range.
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "documents/TFormQGDBILL.h"
#include "foundation/BillTypes.h"
#include "foundation/LookupCache.h"
#include "reports/ReportFixture.h"
#include "reports/TFormPostingLists.h"
#include "support/MessageRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QtTest>

using namespace kvtest;

namespace {
QStringList column(Dataset* ds, const QString& field)
{
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->valueAt(r, field).toString();
    return out;
}
} // namespace

class TestPostingLists : public QObject, ReportAccountSet
{
    Q_OBJECT

private slots:
    // Posted in this order: IN2, then IN1, then OUT1 taking from IN1; IN3 stays open.
    void initTestCase()
    {
        seed();
        coldIn(*db, QStringLiteral("IN1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 50}});
        coldIn(*db, QStringLiteral("IN2"), {{QStringLiteral("01H2"), QStringLiteral("G2"), 5}}, QStringLiteral("2024-03-05"),
               QStringLiteral("C2"));
        coldIn(*db, QStringLiteral("IN3"), {{QStringLiteral("01H2"), QStringLiteral("G2"), 5}});
        db->exec(QStringLiteral("UPDATE storeqgdm SET oldbillcode = 'OLD-1' WHERE billid = 'IN1'"));
        QCOMPARE(post(QStringLiteral("STOREQGDM"), QStringLiteral("IN2")).code, 2);
        QCOMPARE(post(QStringLiteral("STOREQGDM"), QStringLiteral("IN1")).code, 2);
        coldOut(*db, QStringLiteral("OUT1"), {{QStringLiteral("01H1"), QStringLiteral("G1"), 10, QString()}});
        QCOMPARE(post(QStringLiteral("STOREQTCKM"), QStringLiteral("OUT1")).code, 2);
        db->exec(QStringLiteral("UPDATE storeqgdm SET postman = '管理员' WHERE billid = 'IN1'"));
        open();
    }
    void cleanupTestCase() { close(); }

    // The period list holds the periods with stock movements, newest first; the list shows the
    // period's posted bills in posting order with their parties' names.
    void postedBillsInPostingOrder()
    {
        db->exec(QStringLiteral("INSERT INTO detailbillflow (goodsid, yyyymm, billid, billtable, inoutflag) "
                                "VALUES ('G1', '202402', 'OLD', 'storeqgdm', 1)"));
        MessageRecorder boxes;
        dm->Lookups->RefreshLookups();
        auto w = openWindow<TFormYYYYMMBILLCX>(QStringLiteral("FormYYYYMMBILLCX"));
        QCOMPARE(w->windowTitle(), QStringLiteral("单据记帐顺序表"));
        w->show();
        auto* periods = child<QComboBox>(w.get(), "ComboBox1");
        QCOMPARE(periods->count(), 2);
        QCOMPARE(periods->currentText(), QStringLiteral("202403"));
        QCOMPARE(periods->itemText(1), QStringLiteral("202402"));
        QVERIFY(!w->findChild<QWidget*>(QStringLiteral("ToolButton8")));
        click(w.get(), "ToolButton5");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(column(w->ADOStoredProc1, QStringLiteral("BILLCODE")), (QStringList{"IN2", "IN1", "OUT1"}));
        QCOMPARE(column(w->ADOStoredProc1, QStringLiteral("CLIENTNAME")), (QStringList{"肉联厂", "海鲜公司", "海鲜公司"}));
        // the names of the list's clients, and of them alone, were read
        QCOMPARE(dm->Lookups->Look_CLIENT->recordCount(), 2);
        QCOMPARE(column(w->ADOStoredProc1, QStringLiteral("BILLTYPE")), (QStringList{"201", "201", "202"}));
        QCOMPARE(w->ADOStoredProc1->valueAt(1, QStringLiteral("OLDBILLCODE")).toString(), QStringLiteral("OLD-1"));
        QCOMPARE(w->ADOStoredProc1->valueAt(1, QStringLiteral("POSTMAN")).toString(), QStringLiteral("管理员"));

        periods->setCurrentIndex(1);
        click(w.get(), "ToolButton5");
        QCOMPARE(w->ADOStoredProc1->recordCount(), 0);
        db->exec(QStringLiteral("DELETE FROM detailbillflow WHERE billid = 'OLD'"));
    }

    // 单据 opens the current row's bill in its own window on that bill; a bill type without a
    // window opens nothing, and so does a list not yet queried.
    void openingTheSourceBill()
    {
        std::unique_ptr<TFrmMain> main;
        TFrmMain* m = login(main, QStringLiteral("0001"));
        MessageRecorder boxes;
        TDBOperation engine;
        auto* w = qobject_cast<TFormYYYYMMBILLCX*>(engine.OpenFormByName(QStringLiteral("FormYYYYMMBILLCX")));
        QVERIFY(w);
        click(w, "ToolButton4");
        QCOMPARE(boxes.texts().size(), 1);   // the closed list's error
        click(w, "ToolButton5");
        const int before = m->MdiArea()->subWindowList().size();
        OpenBillByType(999, QStringLiteral("OUT1"));   // a type without a window opens nothing
        QCOMPARE(m->MdiArea()->subWindowList().size(), before);
        w->ADOStoredProc1->moveTo(2);   // OUT1, type 202: the loose-storage outbound bill
        click(w, "ToolButton4");
        QCOMPARE(m->MdiArea()->activeSubWindow()->widget()->objectName(), QStringLiteral("FormQTCKBILL"));
        // IN1 moved to the month before the open one: its window's list leaves it out, the
        // posting-order list still opens it
        db->execAsPosting(QStringLiteral("UPDATE storeqgdm SET yyyymm = to_char(to_date(yyyymm, 'YYYYMM') - 1, 'YYYYMM') "
                                         "WHERE billid = 'IN1'"));
        const auto back = qScopeGuard([this] {
            db->execAsPosting(QStringLiteral("UPDATE storeqgdm SET yyyymm = kv_period() WHERE billid = 'IN1'"));
        });
        QVERIFY(!column(openWindow<TFormQGDBILL>(QStringLiteral("FormQGDBILL"))->qryMaster, QStringLiteral("BILLID"))
                     .contains(QStringLiteral("IN1")));
        w->ADOStoredProc1->moveTo(1);   // IN1
        click(w, "ToolButton4");
        QWidget* opened = m->MdiArea()->activeSubWindow()->widget();
        QCOMPARE(opened->objectName(), QStringLiteral("FormQGDBILL"));
        auto* bill = qobject_cast<TFormQGDBILL*>(opened);
        QVERIFY(bill);
        QCOMPARE(bill->qryMaster->recordCount(), 1);
        QCOMPARE(bill->qryMaster->value(QStringLiteral("BILLID")).toString(), QStringLiteral("IN1"));
        QCOMPARE(boxes.texts().size(), 1);
        main.reset();
        TemplateFixture::settle();
    }

    // The fee runs newest first; the date range ends at the start of its last day.
    void feeRunLog()
    {
        db->exec(QStringLiteral("DELETE FROM lengcangjifeilog"));
        db->exec(QStringLiteral("INSERT INTO lengcangjifeilog (id, jifeidate, enddate, zhuangtai) VALUES "
                                "('R1', '2013-07-01 08:00', '2013-07-01 08:01', '执行成功'), "
                                "('R2', '2013-07-15 00:00', '2013-07-15 00:01', '执行成功'), "
                                "('R3', '2013-07-15 10:00', '2013-07-15 10:01', '执行成功'), "
                                "('R4', '2013-06-30 23:00', '2013-06-30 23:01', '帐套未启用')"));
        MessageRecorder boxes;
        auto w = openWindow<TFormLengCangJiFeiLog>(QStringLiteral("FormLengCangJiFeiLog"));
        QCOMPARE(w->windowTitle(), QStringLiteral("冷藏计费执行状况"));
        QCOMPARE(w->DateTimePicker21->date(), QDate::currentDate());
        click(w.get(), "ToolButton5");
        QCOMPARE(column(w->AQrySum, QStringLiteral("ID")), (QStringList{"R3", "R2", "R1", "R4"}));
        tick(w.get());
        click(w.get(), "ToolButton5");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(column(w->AQrySum, QStringLiteral("ID")), (QStringList{"R2", "R1"}));
        QCOMPARE(w->AcReport1.variable(QStringLiteral("开始日期")), QStringLiteral("2013-07-01"));

        const QString file = dataDir.filePath(QStringLiteral("log.xls"));
        QString proposed;
        GridExportDialog::setPrompt([&](QWidget*, const QString& name, const QString&) {
            proposed = name;
            return file;
        });
        click(w.get(), "ToolButton3");
        GridExportDialog::setPrompt({});
        QVERIFY(proposed.startsWith(QStringLiteral("销售按单毛利计算(不含税价)")));
        QVERIFY(QFileInfo(file).size() > 0);
    }

private:
    static void tick(TFormLengCangJiFeiLog* w)
    {
        child<QCheckBox>(w, "CheckBox20")->setChecked(true);
        child<QDateTimeEdit>(w, "DateTimePicker21")->setDate(QDate(2013, 7, 1));
        child<QDateTimeEdit>(w, "DateTimePicker22")->setDate(QDate(2013, 7, 15));
    }
};

QTEST_MAIN(TestPostingLists)
#include "tst_postinglists.moc"
