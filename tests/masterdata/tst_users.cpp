// The operator window: drawn codes, a password for every new operator, the operator with its
// rights rows and password stored in one transaction, the administrator kept, and changes
// refused to anybody but the administrator.
#include "data/Dataset.h"
#include "data/ServerProc.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/TFormUSERS.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "WindowDriver.h"

#include <QtTest>


// Each test opens the operator window on one shared database and works through its buttons or
// actions, then counts rows on the server. The tests build on each other: the first stores
// operator 0002, whom the last one logs in as and looks up in the list, so their order matters.
class TestUsers : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    // Declared after the database, so that it is destroyed first.
    std::unique_ptr<TDmData> dm;

    // Runs a query that gives one number; the arguments are bound to its question marks.
    int count(const QString& sql, const QVariantList& args = {}) { return db->scalar(sql, args).toInt(); }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        dm = std::make_unique<TDmData>();
        RegisterMasterDataWindows();
        // a small catalogue of the test's own in place of the shipped one
        db->exec(QStringLiteral("DELETE FROM functionm"));
        // Three functions, so a new operator must end up with exactly three rights rows; the count
        // in the first test depends on this number.
        db->exec(QStringLiteral("INSERT INTO functionm (function_id, program_name, function_desc, control_owner, "
                                "control_name, control_type) VALUES ('F1', 'KELVORA', '新增', 'FormBUMEN', 'ToolButtonNEW', 'E'), "
                                "('F2', 'KELVORA', '删除', 'FormBUMEN', 'ToolButtonDELETE', 'E'), "
                                "('F3', 'KELVORA', '部门资料', 'FrmMain', 'N35', 'H')"));
    }

    // Runs before every test. The user id is global and the last test changes it, so each test
    // starts as the administrator whatever ran before.
    void init() { SysInfo.UserID = QStringLiteral("0001"); }

    void aNewOperatorIsStoredWholeOrNotAtAll()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormUSERS>(QStringLiteral("formUsers"));
        Dataset* ds = w->dsSingle();
        click(w.get(), "ToolButtonNEW");
        // the code is drawn and never typed
        QCOMPARE(ds->value(QStringLiteral("USERID")).toString(), QStringLiteral("0002"));
        QVERIFY(!child(w.get(), "wwDBEdit1")->isEnabled());
        type(w.get(), "wwDBEdit8", QStringLiteral("仓管员"));

        // no password, or two that differ: nothing is stored
        click(w.get(), "ToolButtonPOST");
        // A missing password and a mistyped one have messages of their own; the last recorded text
        // tells which check stopped the save.
        QCOMPARE(boxes.last(), QStringLiteral("请为新操作员设置登录密码"));
        type(w.get(), "EditPassword", QStringLiteral("s3cret"));
        type(w.get(), "EditPasswordConfirm", QStringLiteral("secret"));
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(boxes.last(), QStringLiteral("两次输入的密码不一致，请重新输入"));
        // Both refusals came before anything was written, so the row is still a plain insert with
        // its entries kept.
        QCOMPARE(ds->state(), Dataset::Insert);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM users WHERE userid = '0002'")), 0);

        // the rights rows cannot be written: the operator is not stored either, and the row
        // stays for another try
        db->exec(QStringLiteral("CREATE FUNCTION refuse_rights() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'rights refused'; END $$"));
        // The trigger makes the insert of the first rights row fail on the server, in the middle
        // of the save, where no check in the window can catch it.
        db->exec(QStringLiteral("CREATE TRIGGER refuse_rights BEFORE INSERT ON security FOR EACH ROW "
                                "EXECUTE FUNCTION refuse_rights()"));
        // The passwords agree from here on, so only the trigger can stop the save.
        type(w.get(), "EditPasswordConfirm", QStringLiteral("s3cret"));
        boxes.clear();
        click(w.get(), "ToolButtonPOST");
        // the server's English stays out of the box
        QCOMPARE(boxes.last(), QStringLiteral("保存操作员没有完成，请稍后再试。"));
        // With neither the operator nor the password stored, the failed rights row must have
        // undone the whole save.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM users WHERE userid = '0002'")), 0);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM userpasswords WHERE userid = '0002'")), 0);
        // Unlike the earlier refusals, a save that fails on the server leaves the row in Edit. The
        // next POST must still store it as a new operator, which the checks below prove.
        QCOMPARE(ds->state(), Dataset::Edit);

        db->exec(QStringLiteral("DROP TRIGGER refuse_rights ON security"));
        // Nothing is typed again: name and passwords have to survive the failed try.
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(ds->state(), Dataset::Browse);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM users WHERE userid = '0002' AND user_name = '仓管员'")), 1);
        // One rights row for each of the three functions in the catalogue.
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM security WHERE userid = '0002'")), 3);
        QVERIFY(db->passwordMatches(QStringLiteral("0002"), QStringLiteral("s3cret")));
        // The password field is emptied by a successful save; otherwise the edit below would not
        // be one without a password.
        QVERIFY(child<QLineEdit>(w.get(), "EditPassword")->text().isEmpty());

        // an edit without a password keeps the password
        click(w.get(), "ToolButtonEDIT");
        QVERIFY(child(w.get(), "DBCheckBox1")->isEnabled());
        type(w.get(), "wwDBEdit8", QStringLiteral("仓库主管"));
        click(w.get(), "ToolButtonPOST");
        QCOMPARE(db->scalar(QStringLiteral("SELECT user_name FROM users WHERE userid = '0002'")).toString(),
                 QStringLiteral("仓库主管"));
        // An empty password field in an edit means no change, whereas for a new operator it is
        // refused.
        QVERIFY(db->passwordMatches(QStringLiteral("0002"), QStringLiteral("s3cret")));
    }

    void theAdministratorStaysAndOthersGo()
    {
        MessageRecorder boxes;
        // An operator 0009 that is already there is left as it is, so the insert cannot fail on a
        // duplicate key.
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0009', '临时') ON CONFLICT DO NOTHING"));
        auto w = openWindow<TFormUSERS>(QStringLiteral("formUsers"));
        Dataset* ds = w->dsSingle();
        QVERIFY(ds->locate(QStringLiteral("USERID"), QStringLiteral("0001")));
        click(w.get(), "ToolButtonDELETE");
        // refused before any question
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("0001超级用户不能删除")});
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM users WHERE userid = '0001'")), 1);

        QVERIFY(ds->locate(QStringLiteral("USERID"), QStringLiteral("0009")));
        // The answer must be set before the click that brings up the question.
        boxes.answer(QMessageBox::Yes);
        click(w.get(), "ToolButtonDELETE");
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM users WHERE userid = '0009'")), 0);
        // The operator has to leave the window's list too, not just the server's table.
        QVERIFY(!ds->locate(QStringLiteral("USERID"), QStringLiteral("0009")));
    }

    void onlyTheAdministratorChangesOperators()
    {
        MessageRecorder boxes;
        // Set before the window is opened, so that the window knows the restricted user from its
        // first moment.
        SysInfo.UserID = QStringLiteral("0002");
        auto w = openWindow<TFormUSERS>(QStringLiteral("formUsers"));
        const int before = count(QStringLiteral("SELECT count(*) FROM users"));
        // The action is triggered directly and must answer with the message, so the refusal has to
        // come from the window's own handling and not from a greyed-out button.
        w->ActionNew->trigger();
        QCOMPARE(boxes.last(), QStringLiteral("此用户无此操作权限，请修改权限设置或切换别的用户"));
        QCOMPARE(w->dsSingle()->state(), Dataset::Browse);
        // Operator 0002 is the one stored by the first test; without that test there is no row to
        // find here.
        QVERIFY(w->dsSingle()->locate(QStringLiteral("USERID"), QStringLiteral("0002")));
        // Should the window ask after all, the question is answered with Yes and the row would go,
        // so an unchanged count proves the refusal.
        boxes.answer(QMessageBox::Yes);
        w->ActionDelete->trigger();
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM users")), before);
    }
};

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
