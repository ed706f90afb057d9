// The chart of accounts through its named widgets: subjects added beside and below others with
// the level lengths respected, changed, and a subject in use kept from deletion.
#include "BooksDriver.h"
#include "finance/ChartOfAccounts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QtTest>

using namespace BooksDriver;
using namespace TemplateFixture;

namespace {
// Runs the steps on the subject edit dialog once it is shown, then confirms it.
void inEditDialog(std::function<void(TDLGFormZw_kmEDIT&)> steps)
{
    whenModal([steps](QWidget* d) {
        auto* edit = qobject_cast<TDLGFormZw_kmEDIT*>(d);
        QVERIFY(edit);
        steps(*edit);
        if (edit->isVisible())
            edit->reject();
    });
}
} // namespace

class TestChart : public QObject
{
    Q_OBJECT

private slots:
    // 增加下级 / 增加同级 propose the next free code part of the level; a part of another
    // length, a code in use and an empty name are refused and nothing is stored.
    void addSubjects_data()
    {
        QTest::addColumn<QString>("current");     // the chart's current subject
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("parentShown");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("typed");       // own part typed over the proposal (empty: kept)
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("stored");      // code stored, empty when refused
        QTest::newRow("below a detail subject") << "1122" << "Button2" << "1122" << "01" << "" << "上海海鲜批发" << "" << "112201";
        QTest::newRow("below, third level") << "222101" << "Button2" << "222101" << "04" << "" << "进项税额转出" << "" << "22210104";
        QTest::newRow("beside a second-level one") << "100201" << "Button1" << "1002" << "03" << "" << "农业银行" << "" << "100203";
        QTest::newRow("beside a first-level one") << "1001" << "Button1" << "" << "" << "1013" << "备用金" << "" << "1013";
        QTest::newRow("part too long") << "1122" << "Button2" << "1122" << "01" << "001" << "x" << "科目编码的长度有错误" << "";
        QTest::newRow("first level too short") << "1001" << "Button1" << "" << "" << "101" << "x" << "科目编码的长度有错误" << "";
        QTest::newRow("code in use") << "100201" << "Button1" << "1002" << "03" << "02" << "x" << "科目已经被使用" << "";
        QTest::newRow("no name") << "1122" << "Button2" << "1122" << "01" << "" << " " << "请输入科目名称" << "";
    }
    void addSubjects()
    {
        QFETCH(QString, current);
        QFETCH(QString, button);
        QFETCH(QString, parentShown);
        QFETCH(QString, proposed);
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        Books books;
        MessageRecorder boxes;
        const int before = books.db->scalar(QStringLiteral("SELECT count(*) FROM iteminfo")).toInt();
        TDLGFormZw_km chart({.services = books.dm->services()});
        chart.Mode = 1;
        chart.show();
        chart.TabControl1->setCurrentIndex(current.left(1).toInt() - 1);
        QVERIFY(chart.SelectSubject(current));
        inEditDialog([&](TDLGFormZw_kmEDIT& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("新增科目"));
            QCOMPARE(d.Edit1->text(), parentShown);
            QCOMPARE(d.Edit2->text(), proposed);
            if (!typed.isEmpty())
                d.Edit2->setText(typed);
            d.DBEdit1->setText(name);
            click(&d, QStringLiteral("BitBtn1"));
        });
        click(&chart, button);
        if (refusal.isEmpty()) {
            QVERIFY2(boxes.count() == 0, qPrintable(boxes.texts().join(QLatin1Char('\n'))));
            QCOMPARE(sql(*books.db, QStringLiteral("SELECT itemmc || ' ' || kmjc || ' ' || detailflag FROM iteminfo WHERE itembm = ?"), {stored}),
                     name + QStringLiteral(" %1 1").arg(stored.size() == 4 ? 1 : (stored.size() - 4) / 2 + 1));
            QVERIFY(chart.SelectSubject(stored));   // the tree shows it
        } else {
            QCOMPARE(boxes.last(), refusal);
            QCOMPARE(books.db->scalar(QStringLiteral("SELECT count(*) FROM iteminfo")).toInt(), before);
        }
    }

    // A subject voucher lines use: no sub-subjects, no deletion, its code cannot change but its
    // name can; a summary subject is not deleted; an unused detail subject is, after the question.
    void subjectsInUse()
    {
        Books books(TestDatabase::Demo);
        MessageRecorder boxes;
        TDLGFormZw_km chart({.services = books.dm->services()});
        chart.show();
        chart.TabControl1->setCurrentIndex(0);
        struct Case
        {
            const char* subject;
            const char* button;
            const char* refusal;
        };
        for (const Case& c : {Case{"1001", "Button2", "科目已使用不能增加下级科目。"}, Case{"1001", "Button4", "科目已使用不能删除。"},
                              Case{"1002", "Button4", "非明细科目科目不能删除。"}}) {
            QVERIFY(chart.SelectSubject(QString::fromLatin1(c.subject)));
            click(&chart, QString::fromLatin1(c.button));
            QCOMPARE(boxes.last(), QString::fromUtf8(c.refusal));
        }
        // renamed, its code edit locked
        QVERIFY(chart.SelectSubject(QStringLiteral("1001")));
        inEditDialog([](TDLGFormZw_kmEDIT& d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("修改科目"));
            QVERIFY(!d.Edit2->isEnabled());
            QCOMPARE(d.Edit2->text(), QStringLiteral("1001"));
            d.DBEdit1->setText(QStringLiteral("现金"));
            click(&d, QStringLiteral("BitBtn1"));
        });
        click(&chart, QStringLiteral("Button3"));
        QCOMPARE(sql(*books.db, QStringLiteral("SELECT fullname FROM iteminfo WHERE itembm = '1001'")), QStringLiteral("现金"));
        // an unused detail subject goes after OK
        QVERIFY(chart.SelectSubject(QStringLiteral("100202")));
        boxes.answer(QMessageBox::Ok);
        click(&chart, QStringLiteral("Button4"));
        QCOMPARE(boxes.last(), QStringLiteral("科目删除后不可恢复，确认要删除？"));
        QCOMPARE(sql(*books.db, QStringLiteral("SELECT count(*) FROM iteminfo WHERE itembm = '100202'")), QStringLiteral("0"));
        QVERIFY(!chart.SelectSubject(QStringLiteral("100202")));
        screenshot(&chart, QStringLiteral("chart"));
    }

    // Picking in mode 3: a double click on a subject with sub-subjects does nothing, on a detail
    // subject it picks; 确定 picks whatever is current.
    void pickInModeThree()
    {
        Books books;
        TDLGFormZw_km chart({.services = books.dm->services()});
        chart.Mode = 3;
        chart.show();
        QVERIFY(chart.SelectSubject(QStringLiteral("1002")));
        emit chart.cxDBTreeList1->itemDoubleClicked(chart.cxDBTreeList1->currentItem(), 0);
        QVERIFY(chart.isVisible());
        QVERIFY(chart.SelectSubject(QStringLiteral("100201")));
        emit chart.cxDBTreeList1->itemDoubleClicked(chart.cxDBTreeList1->currentItem(), 0);
        QVERIFY(!chart.isVisible());
        QCOMPARE(chart.ChosenSubjectCode, QStringLiteral("100201"));
        QCOMPARE(chart.ChosenSubjectName, QStringLiteral("工商银行"));
    }
};

QTEST_MAIN(TestChart)
#include "tst_chart.moc"
