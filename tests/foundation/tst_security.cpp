// Rights applied to a window's components, and the change-password dialog, against an account
// set of the test cluster.
#include "data/Reconnect.h"
#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmPassword.h"
#include "foundation/TZentakADOSecurity.h"
#include "support/CuttingRelay.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

// A window with a toolbar button and its shortcut, a menu item and a plain button.
struct RightsForm
{
    // The form owns the actions and widgets below through their Qt parents, so the plain pointers
    // need no deletion and are valid as long as the struct lives.
    QWidget form;
    QToolButton* newButton = nullptr;
    QAction* newAction = nullptr;
    QAction* menuItem = nullptr;
    QPushButton* other = nullptr;
    int triggered = 0;

    // The object names matter here: the rights rows inserted in initTestCase refer to the window
    // as FormRightsTest and to its parts by these names, so a renamed part would no longer be
    // matched.
    RightsForm()
    {
        form.setObjectName(QStringLiteral("FormRightsTest"));
        auto* l = new QVBoxLayout(&form);
        auto* bar = new QMenuBar(&form);
        QMenu* menu = bar->addMenu(QStringLiteral("系统"));
        menuItem = menu->addAction(QStringLiteral("操作员"));
        menuItem->setObjectName(QStringLiteral("N5"));
        l->setMenuBar(bar);
        newAction = new QAction(QStringLiteral("新增"), &form);
        newAction->setObjectName(QStringLiteral("ActionNew"));
        newAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
        // A window shortcut fires just while its window is active, which is why the cases that
        // press the key wait for activation first.
        newAction->setShortcutContext(Qt::WindowShortcut);
        // The action is added to the form as well as to the button, so its shortcut does not
        // depend on the button being visible. Hiding the button alone would leave Ctrl+N working.
        form.addAction(newAction);
        QObject::connect(newAction, &QAction::triggered, [this] { ++triggered; });
        newButton = new QToolButton(&form);
        newButton->setObjectName(QStringLiteral("ToolButtonNEW"));
        newButton->setDefaultAction(newAction);
        other = new QPushButton(QStringLiteral("打印"), &form);
        other->setObjectName(QStringLiteral("ToolButtonPRINT"));
        l->addWidget(newButton);
        l->addWidget(other);
    }
};
} // namespace

class TestSecurity : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    // Sets by hand what the rights check and the password dialog read, without signing in on the
    // server. The link goes to the test database, and the shared connection is the default one. A
    // case that needs a gap or a different server changes a single field afterwards.
    void loggedIn(TZentakADOSecurity& sec, const QString& user, const QString& password)
    {
        sec.UserID = user;
        sec.PassWordOption.DecryptPassWord = password;
        sec.LinkStr = ConnectionLink{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), db->name()};
        sec.DatabaseConnection = QString::fromLatin1(QSqlDatabase::defaultConnection);
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
        // Just F1 and F2 concern this program and this window. F3 belongs to another program, F5
        // to another window, and F4 names a component that the form does not have, so the print
        // button must stay untouched and F4 must do no harm.
        db->exec(QStringLiteral(
            "INSERT INTO functionm (function_id, program_name, control_owner, control_name, control_type) VALUES "
            "('F1', 'KELVORA', 'FormRightsTest', 'ToolButtonNEW', 'E'),"
            "('F2', 'KELVORA', 'FormRightsTest', 'N5', 'H'),"
            "('F3', 'OTHER',   'FormRightsTest', 'ToolButtonPRINT', 'P'),"
            "('F4', 'KELVORA', 'FormRightsTest', 'NoSuchControl', 'E'),"
            "('F5', 'KELVORA', 'OtherForm', 'ToolButtonPRINT', 'P')"));
        // User 0002 is denied all five functions. User 0001 has one row, which allows F1, and none
        // for the menu item N5; that item still shows for this user, so a function without a row
        // is not denied.
        db->exec(QStringLiteral("INSERT INTO security (userid, function_id, canaccess) VALUES "
                                "('0002', 'F1', 0), ('0002', 'F2', 0), ('0002', 'F3', 0), ('0002', 'F4', 0),"
                                "('0002', 'F5', 0), ('0001', 'F1', 1)"));
    }
    void cleanupTestCase() { db.reset(); }

    void deniedComponentsAreHiddenAndTheirShortcutsDead()
    {
        RightsForm f;
        f.form.show();
        // Without an active window the key press would trigger nothing in any case, and the check
        // for a dead shortcut would prove nothing. allowedUserSeesEverything sends the same key
        // and gets one trigger.
        QVERIFY(QTest::qWaitForWindowActive(&f.form, kvtest::kNoTimeLimitMs));
        TZentakADOSecurity sec;
        loggedIn(sec, QStringLiteral("0002"), QString());
        sec.ApplySecurity(&f.form);

        QVERIFY(f.newButton->isHidden());
        // The rights row names the button, but the action behind it has to be disabled too,
        // because the shortcut belongs to the action.
        QVERIFY(!f.newAction->isEnabled());
        QVERIFY(!f.menuItem->isVisible());
        // Another program key and another window deny nothing here.
        QVERIFY(!f.other->isHidden());
        QVERIFY(f.other->isEnabled());

        QTest::keyClick(&f.form, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.triggered, 0);
        // Enabling it again elsewhere (toolbar state) does not bring the right back.
        f.newAction->setEnabled(true);
        // The denial has to hold against later setEnabled calls, since toolbar code switches
        // actions on and off as the state of the data changes.
        QVERIFY(!f.newAction->isEnabled());
        QTest::keyClick(&f.form, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.triggered, 0);
    }

    void allowedUserSeesEverything()
    {
        RightsForm f;
        f.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&f.form, kvtest::kNoTimeLimitMs));
        TZentakADOSecurity sec;
        loggedIn(sec, QStringLiteral("0001"), QString());
        sec.ApplySecurity(&f.form);
        QVERIFY(!f.newButton->isHidden());
        QVERIFY(f.newAction->isEnabled());
        QVERIFY(f.menuItem->isVisible());
        QTest::keyClick(&f.form, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(f.triggered, 1);
    }

    void enabledOptionGreysInsteadOfHiding()
    {
        RightsForm f;
        // The form is never shown here. isHidden is still usable, as a child of an unshown window
        // counts as hidden just when it was hidden explicitly, whereas isVisible would be false
        // for every widget.
        TZentakADOSecurity sec;
        loggedIn(sec, QStringLiteral("0002"), QString());
        sec.SecurityOptions = TZentakADOSecurity::ControlEnabled;
        sec.ApplySecurity(&f.form);
        QVERIFY(!f.newButton->isHidden());
        QVERIFY(!f.newButton->isEnabled());
        // The row for N5 has type H and the one for the button type E, yet both are greyed here
        // and both are hidden in the default mode. The option decides the effect, not the type in
        // the row.
        QVERIFY(f.menuItem->isVisible());
        QVERIFY(!f.menuItem->isEnabled());
    }

    // A server restart ends the rights connection's server process; the program learns it
    // only on the next read, which opens the connection again, signed in, and answers.
    void rightsReadAfterTheServerDroppedTheConnection()
    {
        TZentakADOSecurity sec;
        loggedIn(sec, QStringLiteral("0002"), QString());
        // NoSuchControl is in the set because the names come straight from the rights tables;
        // whether the window has such a component plays no part in this read.
        const QSet<QString> denied{QStringLiteral("ToolButtonNEW"), QStringLiteral("N5"), QStringLiteral("NoSuchControl")};
        QCOMPARE(sec.DeniedComponents(QStringLiteral("FormRightsTest")), denied);
        // The second argument keeps database() from opening the connection, so the query runs on
        // the session that DeniedComponents left and cannot hide a missing reconnect.
        QSqlQuery pid(QSqlDatabase::database(TZentakADOSecurity::rightsConnectionName(), false));
        QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
        // Ending the process from an administrator's session leaves the client side unaware: its
        // connection still looks open until the next statement fails.
        db->execAsServerAdmin(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid.value(0).toInt()));
        QCOMPARE(sec.DeniedComponents(QStringLiteral("FormRightsTest")), denied);
        QSqlQuery again(QSqlDatabase::database(TZentakADOSecurity::rightsConnectionName(), false));
        QVERIFY(again.exec(QStringLiteral("SELECT pg_backend_pid()")) && again.next());
        QSqlQuery who(db->owner());
        // The new process number is looked up in the session table through a separate connection.
        // The user found there is 0001 although sec.UserID is 0002, so the sign-in does not come
        // from the user whose rights are being read.
        QVERIFY(who.prepare(QStringLiteral("SELECT userid FROM kv_session WHERE pid = ?")));
        who.addBindValue(again.value(0));
        QVERIFY(who.exec() && who.next());
        QCOMPARE(who.value(0).toString(), QStringLiteral("0001"));   // signed in like the shared connection
    }

    void missingPreconditionsChangeNothingAndReadErrorsRaise()
    {
        RightsForm f;
        TZentakADOSecurity sec;
        loggedIn(sec, QStringLiteral("0002"), QString());
        // Without the name of the shared connection ApplySecurity returns quietly and leaves the
        // form as it is. A failed read, tried below with a database that does not exist, must
        // raise instead, so that missing rights data is not mistaken for full rights.
        sec.DatabaseConnection.clear();
        sec.ApplySecurity(&f.form);
        QVERIFY(!f.newButton->isHidden());

        TZentakADOSecurity broken;
        loggedIn(broken, QStringLiteral("0002"), QString());
        broken.LinkStr.database = QStringLiteral("no_such_database");
        try {
            broken.ApplySecurity(&f.form);
            QFAIL("no exception");
        } catch (const SqlError& e) {
            // The exception carries a sentence meant for the user and not the text of the database
            // driver.
            QCOMPARE(e.text(), QStringLiteral("无法读取本用户的操作权限，请检查网络和数据库服务器后再试！"));
        }
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        // The limit is tested on both sides: 20 characters are accepted, and the same text with
        // one more letter, 21, is refused. An empty new password is accepted as well.
        const QString twenty(20, QLatin1Char('a'));
        QTest::newRow("wrong old") << "x" << "new" << "new" << "旧密码输错了.请重新输入.";
        QTest::newRow("21 characters") << "old" << twenty + "b" << twenty + "b"
                                       << "你笨不笨？设这么长密码，记得住吗？（密码设置不能多于20个字符，请重新设置。）";
        QTest::newRow("not confirmed") << "old" << "new" << "neu" << "新密码与确认密码不一样.请重新输入.";
        QTest::newRow("20 characters") << "old" << twenty << twenty << "密码更改成功.";
        QTest::newRow("cleared") << "old" << "" << "" << "密码更改成功.";
    }

    void changePassword()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        // The rows run one after another on the same account and some of them change its password,
        // so each starts by setting it back to old.
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0002', 'old')"));
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        loggedIn(sec, QStringLiteral("0002"), QStringLiteral("old"));
        const QString shared = sec.DatabaseConnection;
        {
            TFrmPassword dlg(&sec);
            QVERIFY(dlg.prepare());
            dlg.findChild<QLineEdit*>(QStringLiteral("edtOldPassWord"))->setText(oldPassword);
            dlg.findChild<QLineEdit*>(QStringLiteral("edtNewPassWord"))->setText(newPassword);
            dlg.findChild<QLineEdit*>(QStringLiteral("edtConfirmPassWord"))->setText(confirmation);
            dlg.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
            QCOMPARE(boxes.texts(), QStringList{message});
            QCOMPARE(boxes.boxes().first().icon, QMessageBox::Information);
            // Success is read from the expected message. Then the dialog ends as accepted, and
            // both the server and the copy in PassWordOption hold the new password; in the refused
            // rows the result stays 0 and both keep old.
            const bool changed = message == QStringLiteral("密码更改成功.");
            QCOMPARE(dlg.result(), changed ? int(QDialog::Accepted) : 0);
            QCOMPARE(db->passwordMatches(QStringLiteral("0002"), changed ? newPassword : QStringLiteral("old")), true);
            QCOMPARE(sec.PassWordOption.DecryptPassWord, changed ? newPassword : QStringLiteral("old"));
        }
        QCOMPARE(sec.DatabaseConnection, shared);
        QVERIFY(!QSqlDatabase::contains(TFrmPassword::connectionName()));
    }

    void secondChangeNamesTheFirstAsOld()
    {
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0002', 'old')"));
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        loggedIn(sec, QStringLiteral("0002"), QStringLiteral("old"));
        // Both passes use the same security object with a fresh dialog each. The second one types
        // an empty old password, which is right just if the first change updated the stored copy
        // from old to empty.
        for (const auto& [from, to] : {std::pair{"old", ""}, std::pair{"", "again"}}) {
            TFrmPassword dlg(&sec);
            dlg.prepare();
            dlg.findChild<QLineEdit*>(QStringLiteral("edtOldPassWord"))->setText(QString::fromLatin1(from));
            dlg.findChild<QLineEdit*>(QStringLiteral("edtNewPassWord"))->setText(QString::fromLatin1(to));
            dlg.findChild<QLineEdit*>(QStringLiteral("edtConfirmPassWord"))->setText(QString::fromLatin1(to));
            dlg.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        }
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("密码更改成功."), QStringLiteral("密码更改成功.")}));
        QVERIFY(db->passwordMatches(QStringLiteral("0002"), QStringLiteral("again")));
    }

    // A refusal the server gives before it looks at the old password (a pause after wrong
    // guesses elsewhere) is shown as the server words it; nothing changes and the dialog stays.
    void serverRefusalIsShown()
    {
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0002', 'old')"));
        QSqlDatabase guesser = db->open(QStringLiteral("guesser"));
        // Five wrong logins over a connection of their own bring the account into the pause. The
        // dialog's user then types the correct old password, so the refusal cannot come from a
        // wrong entry.
        for (int i = 0; i < 5; ++i)
            QVERIFY(!callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0002"), QStringLiteral("wrong")}, guesser)
                         .value(QStringLiteral("ok")).toBool());
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        loggedIn(sec, QStringLiteral("0002"), QStringLiteral("old"));
        {
            TFrmPassword dlg(&sec);
            QVERIFY(dlg.prepare());
            dlg.findChild<QLineEdit*>(QStringLiteral("edtOldPassWord"))->setText(QStringLiteral("old"));
            dlg.findChild<QLineEdit*>(QStringLiteral("edtNewPassWord"))->setText(QStringLiteral("new"));
            dlg.findChild<QLineEdit*>(QStringLiteral("edtConfirmPassWord"))->setText(QStringLiteral("new"));
            dlg.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
            QCOMPARE(boxes.texts().size(), 1);
            // Just the beginning is compared, up to the count of five; the rest of the sentence is
            // left open and printed if the check fails. The icon is a warning here, while the
            // dialog's own checks use the information icon.
            QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("操作员0002的密码已连续输错5次，请")), qPrintable(boxes.texts().first()));
            QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
            QCOMPARE(dlg.result(), 0);
        }
        QVERIFY(db->passwordMatches(QStringLiteral("0002"), QStringLiteral("old")));
        QCOMPARE(sec.PassWordOption.DecryptPassWord, QStringLiteral("old"));
        // Sets the sequence that counts wrong logins for 0002 back to 0, so that the pause does
        // not reach the later cases that sign in with the same account.
        db->exec(QStringLiteral("SELECT setval(('dbo.' || kv_login_seq('0002'))::regclass, 0)"));
    }

    void unknownUserEndsAfterThreeTries()
    {
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        // 0099 is not among the users set up here. The typed old password equals the one in
        // PassWordOption, so the refusal is about the user and not about the entry.
        loggedIn(sec, QStringLiteral("0099"), QStringLiteral("pw"));
        TFrmPassword dlg(&sec);
        dlg.prepare();
        dlg.findChild<QLineEdit*>(QStringLiteral("edtOldPassWord"))->setText(QStringLiteral("pw"));
        for (int i = 0; i < 3; ++i)
            dlg.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
        // Three clicks produce a single box: the first two end without a message, and the third
        // reports and closes the dialog as rejected.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("非法用户;系统将停止设置密码!")});
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // The answer to a password change is lost while the server is out of reach, and the
    // program's shared session goes with the server (ended on it). With the server back, the
    // session signs in again without a word typed: it first asks how the change ended, tells
    // the user, and signs in with the password that holds (the new one when the change went
    // through). Read back by signing in with each password.
    void aPasswordChangeWhoseAnswerIsLost_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("holds");
        // When the answer to the commit is cut, the server has already committed, so new holds.
        // When the commit itself is cut, it never arrives and the transaction is not carried out,
        // so old holds. The program cannot tell the two apart until it asks the server.
        QTest::newRow("changed") << int(CuttingRelay::AnswerToCommit)
                                 << QStringLiteral("上次执行修改密码时与数据库服务器的连接中断，现已向服务器确认：修改密码当时已经完成，没有重复执行。")
                                 << QStringLiteral("new");
        QTest::newRow("not changed") << int(CuttingRelay::Commit)
                                     << QStringLiteral("上次执行修改密码时与数据库服务器的连接中断，现已向服务器确认：修改密码当时没有执行，"
                                                       "服务器上的数据没有改变。需要时请再执行一次。")
                                     << QStringLiteral("old");
    }
    void aPasswordChangeWhoseAnswerIsLost()
    {
        QFETCH(int, cut);
        QFETCH(QString, told);
        QFETCH(QString, holds);
        db->exec(QStringLiteral("SELECT * FROM set_user_password('0002', 'old')"));
        // The relay is declared before TDmData and so outlives the connections that run through
        // it.
        CuttingRelay relay;
        MessageRecorder boxes;
        {
            TDmData dm;
            TZentakADOSecurity& sec = *dm.ZentakADOSecurity1;
            loggedIn(sec, QStringLiteral("0002"), QStringLiteral("old"));
            // The server name has to be replaced before ConnectDatabase, so that the shared
            // session also passes through the relay.
            sec.LinkStr.server = relay.hostName();
            dm.ConnectDatabase();
            const QSqlDatabase shared = TDmData::cntRemote();
            {
                TFrmPassword dlg(&sec);
                QVERIFY(dlg.prepare());
                dlg.findChild<QLineEdit*>(QStringLiteral("edtOldPassWord"))->setText(QStringLiteral("old"));
                dlg.findChild<QLineEdit*>(QStringLiteral("edtNewPassWord"))->setText(QStringLiteral("new"));
                dlg.findChild<QLineEdit*>(QStringLiteral("edtConfirmPassWord"))->setText(QStringLiteral("new"));
                // Both are armed just before the click: the cut hits the commit of the password
                // change, and the relay being out of reach stops the program from asking at once
                // how it ended. The outcome is thus still open when the box appears.
                relay.cutAtNextCommit(CuttingRelay::Cut(cut));
                relay.setOutOfReach(true);
                dlg.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
                QVERIFY(relay.hasCut());
                QCOMPARE(boxes.count(), 1);
                QVERIFY2(boxes.last().contains(QStringLiteral("无法确定修改密码是否已经完成")), qPrintable(boxes.last()));
                // The message describes the action without revealing either password.
                QVERIFY(!boxes.last().contains(QLatin1String("new")) && !boxes.last().contains(QLatin1String("old")));
                QVERIFY(HasUnsettledServerAction());
                // The stored copy stays at old in both rows, even where the server already has the
                // new password, because the outcome is not known yet.
                QCOMPARE(sec.PassWordOption.DecryptPassWord, QStringLiteral("old"));
            }
            QCOMPARE(db->passwordMatches(QStringLiteral("0002"), holds), true);

            // the server comes back, the shared session ended on it
            QSqlQuery pid(shared);
            QVERIFY(pid.exec(QStringLiteral("SELECT pg_backend_pid()")) && pid.next());
            // The second argument makes the server wait up to 10000 ms for the process to end, so
            // the session is really gone before the relay lets connections through again.
            TestDatabase::execAsServerAdmin(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid.value(0).toInt()));
            relay.setOutOfReach(false);
            // Clears the box from the failed change, so that the comparison below sees just what
            // settling the action reports.
            boxes.clear();
            QVERIFY(SettleServerActions());   // as the next action does first
            QCOMPARE(boxes.texts(), QStringList{told});
            QVERIFY(!HasUnsettledServerAction());
            // By now the stored copy has followed the server: new in the first row, old in the
            // second. The query below runs on the same connection handle as before and finds user
            // 0002 signed in again.
            QCOMPARE(sec.PassWordOption.DecryptPassWord, holds);
            QSqlQuery who(shared);
            QVERIFY(who.exec(QStringLiteral("SELECT kv_session_user()")) && who.next());
            QCOMPARE(who.value(0).toString(), QStringLiteral("0002"));
        }
        // each password through the login
        QSqlDatabase probe = db->open(QStringLiteral("probe ") + QString::fromLatin1(QTest::currentDataTag()));
        for (const QString& password : {QStringLiteral("old"), QStringLiteral("new")})
            QCOMPARE(callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0002"), password}, probe)
                         .value(QStringLiteral("ok"))
                         .toBool(),
                     password == holds);
        // One of the two logins above was wrong on purpose; the count goes back to 0 so that it
        // does not add up over the rows.
        db->exec(QStringLiteral("SELECT setval(('dbo.' || kv_login_seq('0002'))::regclass, 0)"));
        // Opens the shared connection directly on the server's socket again, since the relay it
        // ran through ends with this function.
        QVERIFY(db->reopenShared(TestDatabase::socketDir()));
    }

    void changePasswordNeedsALoggedInUser()
    {
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        // No property has been set, not even a user, so the request ends with the one message
        // checked below.
        sec.ChangePassword();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请先给控件设置正确的属性")});
    }
};

// Supplies main with an application object, which the widgets need, and runs the slots in the
// order of their declaration. The moc output is included below because the Q_OBJECT class is
// declared in a source file.
QTEST_MAIN(TestSecurity)
#include "tst_security.moc"
