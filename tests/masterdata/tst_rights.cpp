// The rights editor: the chosen operator's rights as a tree of the function catalogue, ticks
// stored at once, and the buttons and kind boxes acting on that operator's rows only.
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/TFormUSERSSecurity.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "WindowDriver.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

class TestRights : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

    // The operator's rights as "function:canaccess", in function order.
    QStringList rights(const QString& user)
    {
        Dataset ds;
        ds.setSql(QStringLiteral("SELECT function_id || ':' || canaccess FROM security WHERE userid = :u ORDER BY function_id"));
        ds.setParam(QStringLiteral("u"), user);
        ds.open();
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, 0).toString();
        return out;
    }

    static int rowOf(Dataset& ds, const QString& field, const QString& value)
    {
        for (int r = 0; r < ds.recordCount(); ++r)
            if (ds.valueAt(r, field).toString() == value)
                return r;
        return -1;
    }

    std::unique_ptr<TFormUSERSSecurity> openFor(const QString& user)
    {
        auto w = openWindow<TFormUSERSSecurity>(QStringLiteral("FormUSERSSecurity"));
        // the operator is chosen in the operator grid
        const int row = rowOf(*w->dsSingle(), QStringLiteral("USERID"), user);
        w->cxDBTreeList->setCurrentIndex(w->cxDBTreeList->model()->index(row, 0));
        return w;
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        dm = std::make_unique<TDmData>();
        RegisterMasterDataWindows();
        // a small catalogue of the test's own in place of the shipped one
        db->exec(QStringLiteral("DELETE FROM functionm"));
        db->exec(QStringLiteral(
            "INSERT INTO functionm (function_id, parent_function_id, program_name, function_desc, control_type) VALUES "
            "('F1', NULL, 'KELVORA', '部门资料', 'H'), ('F2', 'F1', 'KELVORA', '新增', 'E'), "
            "('F3', 'F1', 'KELVORA', '记帐', 'J'), ('F4', 'F1', 'KELVORA', '打印', 'P'), "
            "('G1', NULL, 'TORVANEX', '价格', 'E')"));
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员'), ('0003', '会计'), "
                                "('0004', '新人')"));
        for (const char* u : {"0002", "0003"})
            db->exec(QStringLiteral("SELECT inserttosecurity(?)"), {QString::fromLatin1(u)});
    }

    void init() { SysInfo.UserID = QStringLiteral("0001"); }

    void theTreeShowsTheOperatorsRights()
    {
        auto w = openFor(QStringLiteral("0002"));
        QTreeWidget* tree = w->cxDBTreeListRights;
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* top = tree->topLevelItem(0);
        QCOMPARE(top->text(0), QStringLiteral("F1"));
        QCOMPARE(top->text(1), QStringLiteral("部门资料"));
        QCOMPARE(top->childCount(), 3);
        // the tree takes the height of the record panel below the operator's fields
        w->resize(1200, 800);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QVERIFY2(tree->height() > w->height() / 2, qPrintable(QString::number(tree->height())));
        const QWidget* buttons = w->ButtonSelectAll->parentWidget();
        QVERIFY(buttons->geometry().top() >= tree->geometry().bottom());
        // another program's rights are not shown
        QVERIFY(tree->findItems(QStringLiteral("G1"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

        // a tick is stored at once, for this operator only
        top->child(0)->setCheckState(2, Qt::Unchecked);
        QCOMPARE(rights(QStringLiteral("0002")), (QStringList{"F1:1", "F2:0", "F3:1", "F4:1", "G1:1"}));
        QCOMPARE(rights(QStringLiteral("0003")), (QStringList{"F1:1", "F2:1", "F3:1", "F4:1", "G1:1"}));

        // an operator without rights rows: an empty tree, and the buttons change nothing
        auto empty = openFor(QStringLiteral("0004"));
        QCOMPARE(empty->cxDBTreeListRights->topLevelItemCount(), 0);
        QTest::mouseClick(empty->ButtonClearAll, Qt::LeftButton);
        QVERIFY(rights(QStringLiteral("0004")).isEmpty());
        QCOMPARE(rights(QStringLiteral("0002")).size(), 5);
    }

    void buttonsAndKindBoxesActOnTheChosenOperator()
    {
        auto w = openFor(QStringLiteral("0002"));
        QTest::mouseClick(w->ButtonClearAll, Qt::LeftButton);
        // every program key's rows of the operator
        QCOMPARE(rights(QStringLiteral("0002")), (QStringList{"F1:0", "F2:0", "F3:0", "F4:0", "G1:0"}));
        QCOMPARE(w->cxDBTreeListRights->topLevelItem(0)->checkState(2), Qt::Unchecked);

        // a kind given brings the main-menu rights with it
        QCheckBox* edit = child<QCheckBox>(w.get(), "CheckBoxE");
        QVERIFY(!edit->isChecked());
        edit->click();
        QCOMPARE(rights(QStringLiteral("0002")), (QStringList{"F1:1", "F2:1", "F3:0", "F4:0", "G1:1"}));
        // a kind taken away leaves the main-menu rights
        edit->click();
        QCOMPARE(rights(QStringLiteral("0002")), (QStringList{"F1:1", "F2:0", "F3:0", "F4:0", "G1:0"}));
        QTest::mouseClick(w->ButtonSelectAll, Qt::LeftButton);
        QCOMPARE(rights(QStringLiteral("0002")), (QStringList{"F1:1", "F2:1", "F3:1", "F4:1", "G1:1"}));
        QCOMPARE(rights(QStringLiteral("0003")), (QStringList{"F1:1", "F2:1", "F3:1", "F4:1", "G1:1"}));
    }

    // The operators are only listed: a click or double click on a code or name cell chooses
    // the operator whose rights the tree shows, and never tries to edit the read-only list.
    void clickingAnOperatorChoosesIt()
    {
        MessageRecorder boxes;
        auto w = openFor(QStringLiteral("0002"));
        DBGrid* grid = w->cxDBTreeList;
        Dataset* users = w->dsSingle();
        w->resize(900, 600);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        for (const QString& user : {QStringLiteral("0003"), QStringLiteral("0004"), QStringLiteral("0002")}) {
            const int row = rowOf(*users, QStringLiteral("USERID"), user);
            for (const QString& field : {QStringLiteral("USERID"), QStringLiteral("User_name")}) {
                const QModelIndex cell = grid->model()->index(row, grid->datasetModel()->columnOf(field));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
                QCOMPARE(users->value(QStringLiteral("USERID")).toString(), user);
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
                QCOMPARE(users->state(), Dataset::Browse);
            }
            QCOMPARE(w->wwDBEdit1->text(), user);
            QCOMPARE(w->cxDBTreeListRights->topLevelItemCount(), user == QLatin1String("0004") ? 0 : 1);
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    }

    void onlyTheAdministratorChangesRights()
    {
        MessageRecorder boxes;
        SysInfo.UserID = QStringLiteral("0002");
        auto w = openFor(QStringLiteral("0003"));
        QTest::mouseClick(w->ButtonClearAll, Qt::LeftButton);
        w->cxDBTreeListRights->topLevelItem(0)->setCheckState(2, Qt::Unchecked);
        QCOMPARE(boxes.texts(), QStringList(2, QStringLiteral("此用户无此操作权限，请修改权限设置或切换别的用户")));
        QCOMPARE(rights(QStringLiteral("0003")), (QStringList{"F1:1", "F2:1", "F3:1", "F4:1", "G1:1"}));
        QCOMPARE(w->cxDBTreeListRights->topLevelItem(0)->checkState(2), Qt::Checked);
    }
};

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
