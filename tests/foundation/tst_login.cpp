// The login window driven by its named controls against an account set of the test cluster:
// success, the three shared attempts, the refusals that cost no attempt, the remembered last
// user, the account-set list, and the server-settings step when the server cannot be reached.
#include "LoginFixture.h"

#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "foundation/ConnectionLink.h"
#include "foundation/TFrmLogin.h"
#include "foundation/TFrmServerName.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/AppInfo.h"
#include "platform/IniCipher.h"
#include "platform/Registry.h"
#include "support/CuttingRelay.h"
#include "support/MessageRecorder.h"
#include "support/WaitFor.h"

#include <QComboBox>
#include <QFile>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

namespace {
// Finds a control by its object name below w. A missing or renamed control ends the whole run with
// qFatal, so callers use the pointer without a null check.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// QPushButton::click() works on a hidden button but does nothing on a disabled one. It returns
// after the connected slots have run, so a test can check the outcome on the next line. When a
// slot opens a modal dialog, the call returns after that dialog has closed.
void click(QWidget* w, const char* name) { child<QPushButton>(w, name)->click(); }

// Runs fn on the next modal dialog as soon as it is shown.
void onNextModal(std::function<void(QWidget*)> fn)
{
    // The zero timer fires when an event loop next runs, which is the loop of the modal dialog
    // itself. onNextModal must therefore be called before the click or Login() that opens the
    // dialog, because that call blocks until the dialog is closed. fn has to close the dialog, or
    // lead to its closing, or the test waits on.
    QTimer::singleShot(0, [fn] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            qFatal("no modal dialog came up");
        fn(modal);
    });
}
} // namespace

class TestLogin : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginFixture> fx;

    // A login window on the user page of the fixture's account set.
    std::unique_ptr<TFrmLogin> userPage(TZentakADOSecurity& sec)
    {
        // The window is built on the caller's security component, which has to outlive it. The
        // tests declare sec before the window, so the window is destroyed first.
        auto w = std::make_unique<TFrmLogin>(&sec);
        w->prepare();
        w->show();
        click(w.get(), "BtnServerOK");
        // QVERIFY cannot be used here because it returns without a value. A server page that did
        // not lead to the account-set list gives null instead, and the caller's QVERIFY(w) reports
        // it.
        if (w->currentPage() != TFrmLogin::ListPage)
            return nullptr;
        click(w.get(), "BtnSelectZT");
        return w;
    }

    // Fills in the whole user page and presses its button, so one call is one try. The default
    // date is worked out at each call, which keeps a run across midnight consistent with the day.
    void typeLogin(QWidget* w, const QString& user, const QString& password, QDate date = QDate::currentDate())
    {
        // setEditText puts free text into the field without choosing a list entry. That lets the
        // tests enter codes such as 9999 that are no known user.
        child<QComboBox>(w, "edtUserId")->setEditText(user);
        child<QLineEdit>(w, "edtPassWord")->setText(password);
        child<QDateEdit>(w, "wwDBDateTimePicker1")->setDate(date);
        click(w, "BtnUserOK");
    }

private slots:
    // One fixture serves all the tests of the class, so a test that changes the database or the
    // server must put it back itself. Only the settings file is renewed between tests, by init().
    void initTestCase() { fx = std::make_unique<LoginFixture>(); }
    void cleanupTestCase() { fx.reset(); }

    // Runs before each test and before each data row. Tests here write another server, another
    // company or an undecipherable value into the settings, and without this rewrite the next one
    // would start from them.
    void init()
    {
        fx->writeIni(TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), fx->company);
    }

    void loginSucceedsAndRemembersTheUser()
    {
        // Clears the remembered user, so the empty user field expected below does not depend on
        // who signed in during an earlier test or run.
        Registry::writeString(TFrmLogin::lastUserKeyPath(), QStringLiteral("UserID"), QString());
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        auto w = userPage(sec);
        QVERIFY(w);
        QCOMPARE(w->currentPage(), int(TFrmLogin::UserPage));
        QCOMPARE(child<QLineEdit>(w.get(), "EditServer")->text(), QStringLiteral("云服务器"));
        QCOMPARE(child<QComboBox>(w.get(), "edtUserId")->currentText(), QString());
        // The database and the full name are already known once the account set is chosen, before
        // anybody has signed in.
        QCOMPARE(sec.DbName, fx->db.name());
        QCOMPARE(sec.FullName, QStringLiteral("测试冷库公司"));

        // A day other than today shows that SYSDATE is taken from the date field and not from the
        // clock.
        const QDate date(2024, 7, 15);
        typeLogin(w.get(), QStringLiteral("0002"), QStringLiteral("demo"), date);
        // The boxes are compared before the result, so a refused login fails with the text the
        // user would have seen.
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(sec.UserID, QStringLiteral("0002"));
        QCOMPARE(sec.UserName, QStringLiteral("演示用户"));
        QCOMPARE(sec.SYSDATE, date);
        QCOMPARE(sec.PassWordOption.DecryptPassWord, QStringLiteral("demo"));
        QCOMPARE(sec.LinkStr.database, fx->db.name());
        QCOMPARE(sec.LinkStr.server, TestDatabase::socketDir());
        // Closes the first window before the second is made, since connectionName() is static and
        // would give both windows the same connection.
        w.reset();

        // The next login starts with the last user.
        TZentakADOSecurity again;
        auto w2 = userPage(again);
        QVERIFY(w2);
        auto* user = child<QComboBox>(w2.get(), "edtUserId");
        QCOMPARE(user->currentText(), QStringLiteral("0002"));
        // selected whenever the field takes the focus, so another code replaces it
        for (const Qt::FocusReason reason : {Qt::OtherFocusReason, Qt::MouseFocusReason, Qt::TabFocusReason}) {
            // Takes the focus elsewhere and clears the selection, so a selection found afterwards
            // can only come from the FocusIn event sent below.
            child<QLineEdit>(w2.get(), "edtPassWord")->setFocus();
            user->lineEdit()->deselect();
            // The event is made by hand so that its reason can be chosen. QLineEdit selects its
            // text by itself when reached by Tab, but not for a mouse click or the other reason,
            // so those two passes test what the window adds.
            QFocusEvent in(QEvent::FocusIn, reason);
            QApplication::sendEvent(user->lineEdit(), &in);
            KV_TRY_COMPARE(user->lineEdit()->selectedText(), QStringLiteral("0002"));
        }
        // The selected 0002 is replaced by the first key and the rest follows, giving 0001.
        // Without the selection the new digits would be joined to the old code.
        QTest::keyClicks(user->lineEdit(), QStringLiteral("0001"));
        QCOMPARE(user->currentText(), QStringLiteral("0001"));
    }

    void attemptsAreSharedByUserAndPasswordErrors_data()
    {
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("accepted");
        // The digit in pw2, pw1, user2 and user1 is the number of tries left that the message
        // names: 2 after the first error and 1 after the second, whichever kind the error is.
        const QString pw2 = QStringLiteral("密码错,请重新输入!您还有2次机会。");
        const QString pw1 = QStringLiteral("密码错,请重新输入!您还有1次机会。");
        const QString user2 = QStringLiteral("操作员名错,请重新输入!您还有2次机会。");
        const QString user1 = QStringLiteral("操作员名错,请重新输入!您还有1次机会。");
        const QString fatal = QStringLiteral("非法用户！系统将终止运行！");
        // Here demo is a wrong password although it is the right one for 0002, so a password
        // counts only with its own user. The empty one at the third try uses up the last attempt
        // and brings the final message in place of a count.
        QTest::newRow("three wrong passwords")
            << QStringList{"0001", "0001", "0001"} << QStringList{"x", "demo", ""} << QStringList{pw2, pw1, fatal}
            << false;
        // 00011 begins with the existing code 0001 and must still be unknown, so a code is matched
        // as a whole. The two user errors leave one attempt, and the wrong password then ends it:
        // 3, 2, 1, 0.
        QTest::newRow("two unknown users, then a wrong password")
            << QStringList{"9999", "00011", "0001"} << QStringList{"admin", "admin", "y"}
            << QStringList{user2, user1, fatal} << false;
        // A wrong password leaves 2 and an unknown user leaves 1. The third try is right and is
        // accepted on the last attempt, so there are two messages for three tries.
        QTest::newRow("right at the third try")
            << QStringList{"0002", "9999", "0001"} << QStringList{"admin", "demo", "admin"} << QStringList{pw2, user1}
            << true;
    }

    void attemptsAreSharedByUserAndPasswordErrors()
    {
        QFETCH(QStringList, users);
        QFETCH(QStringList, passwords);
        QFETCH(QStringList, messages);
        QFETCH(bool, accepted);
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        auto w = userPage(sec);
        QVERIFY(w);
        // The tries run in one window without a new one between them, because the count belongs to
        // the window.
        for (int i = 0; i < users.size(); ++i)
            typeLogin(w.get(), users[i], passwords[i]);
        QCOMPARE(boxes.texts(), messages);
        // Rejected is also the result of a dialog that has not finished yet. The critical icon and
        // the empty UserID checked next are what tell the final refusal apart from an open window.
        QCOMPARE(w->result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (!accepted) {
            QCOMPARE(boxes.boxes().last().icon, QMessageBox::Critical);
            QVERIFY(sec.UserID.isEmpty());
        }
    }

    void refusalsCostNoAttempt_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("message");
        // Two blanks count as no user at all. In this table an empty message means that the login
        // is accepted.
        QTest::newRow("empty user") << QStringLiteral("  ") << QDate::currentDate() << QStringLiteral("请输入用户代码信息！");
        QTest::newRow("before July 2002") << QStringLiteral("0001") << QDate(2002, 6, 30) << QStringLiteral("请重新输入日期！");
        // Together with the row before, this fixes the limit on both sides: 30 June 2002 is
        // refused and 1 July 2002 goes through.
        QTest::newRow("first day allowed") << QStringLiteral("0001") << QDate(2002, 7, 1) << QString();
    }

    void refusalsCostNoAttempt()
    {
        QFETCH(QString, user);
        QFETCH(QDate, date);
        QFETCH(QString, message);
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        auto w = userPage(sec);
        QVERIFY(w);
        // The password is the right one for 0001, so a refusal in these rows can only be due to
        // the user field or the date.
        typeLogin(w.get(), user, QStringLiteral("admin"), date);
        if (message.isEmpty()) {
            QCOMPARE(boxes.texts(), QStringList());
            QCOMPARE(w->result(), int(QDialog::Accepted));
            QCOMPARE(sec.SYSDATE, date);
        } else {
            QCOMPARE(boxes.texts(), QStringList{message});
            QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
            // All 3 attempts are left and the window stays open, so the user can correct the entry
            // and go on.
            QCOMPARE(w->remainingAttempts(), 3);
            QVERIFY(w->isVisible());
        }
    }

    // The server's refusals before the password is looked at are shown as it words them and cost
    // no attempt: a pause after another workstation's wrong guesses. The window's own connection
    // outranks the log setting the shared login gave itself, so that setting refuses nothing.
    void serverRefusalsAreToldAndCostNoAttempt()
    {
        // The guesses come over a connection of their own and not through the window, so the
        // window's count is untouched while the server's count for 0002 rises to 5.
        QSqlDatabase guesser = fx->db.open(QStringLiteral("guesser"));
        for (int i = 0; i < 5; ++i) {
            QSqlQuery q(guesser);
            q.prepare(QStringLiteral("SELECT ok FROM login_user('0002', ?)"));
            q.addBindValue(QStringLiteral("wrong"));
            // A wrong password is answered with a row whose ok is false and not with an SQL error,
            // so the query itself has to succeed each time.
            QVERIFY(q.exec() && q.next() && !q.value(0).toBool());
        }
        const QString db = fx->db.name();
        // Settings of a role are read when a session starts. The change must therefore be made
        // before userPage() connects, or the window's session would not meet it.
        TestDatabase::execAsServerAdmin(
            QStringLiteral("ALTER ROLE kv_workstation IN DATABASE %1 SET log_parameter_max_length_on_error = -1").arg(db));
        // A failing QVERIFY leaves the function at once, so the clean-up hangs on a guard. Without
        // it the five wrong guesses would still count against 0002 in the tests that follow. The
        // guard is declared before the window and therefore runs after the window is gone.
        const auto reset = qScopeGuard([this, db] {
            TestDatabase::execAsServerAdmin(
                QStringLiteral("ALTER ROLE kv_workstation IN DATABASE %1 RESET log_parameter_max_length_on_error").arg(db));
            fx->db.exec(QStringLiteral("SELECT setval(('dbo.' || kv_login_seq('0002'))::regclass, 0)"));
        });
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        auto w = userPage(sec);
        QVERIFY(w);
        // The password is correct, so the refusal below comes from the earlier guesses and not
        // from this entry.
        typeLogin(w.get(), QStringLiteral("0002"), QStringLiteral("demo"));
        QCOMPARE(boxes.texts().size(), 1);
        // Only the beginning of the sentence is compared, up to the count of 5. What follows 请 is
        // left open here.
        QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("操作员0002的密码已连续输错5次，请")), qPrintable(boxes.texts().first()));
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Warning);
        QCOMPARE(w->remainingAttempts(), 3);
        QVERIFY(w->isVisible());
        QVERIFY(sec.UserID.isEmpty());
    }

    // The window's session ends while the user page is shown (a server restart, an
    // administrator), or the answer to the check is lost on its way: 确认 opens the session again
    // and goes on, or tells in Chinese what to do; no attempt is spent on it and no driver text is
    // shown. rows: how the session goes; whether the server is out of reach meanwhile; the box
    // told (a piece of it; none: the login goes through at once).
    void aLostSessionIsOpenedAgain_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("outOfReach");
        QTest::addColumn<QString>("told");
        QTest::newRow("backend ended") << "terminate" << false << QString();
        QTest::newRow("backend ended, server out of reach")
            << "terminate" << true << QStringLiteral("请检查网络和服务器后再登录。");
        QTest::newRow("answer to the check lost")
            << "answer" << false << QStringLiteral("与数据库服务器的连接中断，现已重新连接，请再按一次确认。");
    }
    void aLostSessionIsOpenedAgain()
    {
        QFETCH(QString, how);
        QFETCH(bool, outOfReach);
        QFETCH(QString, told);
        // The relay is declared before the window so that it outlives it. The settings name the
        // relay as the server, which puts it between the window and the database.
        CuttingRelay relay;
        fx->writeIni(relay.hostName(), TestDatabase::workstationUser(), QString(), fx->company);
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        auto w = userPage(sec);
        QVERIFY(w);
        if (how == QLatin1String("terminate")) {
            // Asks over the window's own connection, so the process number is that of the session
            // to be ended. The false keeps database() from opening the connection itself.
            QSqlQuery q(QSqlDatabase::database(TFrmLogin::connectionName(), false));
            QVERIFY(q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next());
            // The second argument lets the server wait up to 10000 ms for the session to end.
            // Without waiting, the login could still reach a session that is about to go.
            TestDatabase::execAsServerAdmin(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(q.value(0).toInt()));
        } else {
            relay.cutAnswerTo("login_user");
        }
        // Set after the user page is up, because reaching that page needs the server.
        relay.setOutOfReach(outOfReach);
        typeLogin(w.get(), QStringLiteral("0002"), QStringLiteral("demo"));
        // Rows with a text need two presses: the first brings the box and leaves 3 attempts, the
        // second signs in once the server can be reached again. The row without a text has to
        // succeed at the first press, without a box.
        if (!told.isEmpty()) {
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(boxes.last().contains(told), qPrintable(boxes.last()));
            QCOMPARE(w->remainingAttempts(), 3);
            QVERIFY(w->isVisible());
            QVERIFY(sec.UserID.isEmpty());
            relay.setOutOfReach(false);
            // Empties the recorder so that the check after the block covers the second press
            // alone, in the same way as for the row without a box.
            boxes.clear();
            typeLogin(w.get(), QStringLiteral("0002"), QStringLiteral("demo"));
        }
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(sec.UserID, QStringLiteral("0002"));
        // the window's session is the signed-in one the program goes on with
        QSqlQuery who(QSqlDatabase::database(TFrmLogin::connectionName(), false));
        // Asks the session itself who is signed in. A session opened again without repeating the
        // sign-in would pass the checks on sec but not this one.
        QVERIFY(who.exec(QStringLiteral("SELECT kv_session_user()")) && who.next());
        QCOMPARE(who.value(0).toString(), QStringLiteral("0002"));
        w.reset();
    }

    void anotherCompanyListsNoAccountSet()
    {
        fx->writeIni(TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), QStringLiteral("nobody"));
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        TFrmLogin w(&sec);
        w.prepare();
        click(&w, "BtnServerOK");
        // An empty list is not an error: the page is reached and no box comes up. The disabled
        // button is what keeps the user from going on without an account set.
        QCOMPARE(w.currentPage(), int(TFrmLogin::ListPage));
        QCOMPARE(child<QTableView>(&w, "DBGridZT")->model()->rowCount(), 0);
        QVERIFY(!child<QPushButton>(&w, "BtnSelectZT")->isEnabled());
        click(&w, "BtnExit");
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(boxes.count(), 0);
    }

    // An unreachable server leads to the settings dialog; what is confirmed there is written to
    // System.ini enciphered and used at once.
    void unreachableServerThenNewSettings()
    {
        // The password is written along with the user, so the dialog has a stored login to show
        // and must start on RadioButton2.
        fx->writeIni(QStringLiteral("/nonexistent/socket/dir"), TestDatabase::workstationUser(), QStringLiteral("pw"),
                     fx->company);
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        TFrmLogin w(&sec);
        w.prepare();
        QString shownServer, shownUser;
        bool sqlLogin = false;
        // The values are copied into locals and compared after the dialog has closed. A failing
        // QCOMPARE inside the lambda would leave only the lambda, with the dialog still open and
        // the click below still waiting.
        onNextModal([&](QWidget* dlg) {
            shownServer = child<QLineEdit>(dlg, "EditServerName")->text();
            shownUser = child<QLineEdit>(dlg, "EditUserID")->text();
            sqlLogin = child<QRadioButton>(dlg, "RadioButton2")->isChecked();
            child<QLineEdit>(dlg, "EditServerName")->setText(TestDatabase::socketDir());
            // The workstation user signs in without a password, as init() writes it, so the stored
            // pw has to go before the new settings are confirmed.
            child<QLineEdit>(dlg, "EditPsWord")->clear();
            click(dlg, "BtnOK");
        });
        click(&w, "BtnServerOK");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("连接失败，请重新设置！11")});
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Information);
        QCOMPARE(shownServer, QStringLiteral("/nonexistent/socket/dir"));
        QCOMPARE(shownUser, TestDatabase::workstationUser());
        QVERIFY(sqlLogin);
        // Confirming the dialog leads back to the server page and not on to the list. The user
        // presses the button once more, as done at the end of this test.
        QCOMPARE(w.currentPage(), int(TFrmLogin::ServerPage));

        // Reads the file anew instead of asking the window, so this shows what was stored. The
        // company code is not touched in the dialog and must survive the rewrite.
        const ServerSettings stored = ServerSettings::read();
        QCOMPARE(stored.server, TestDatabase::socketDir());
        QCOMPARE(stored.user, TestDatabase::workstationUser());
        QCOMPARE(stored.companyCode, fx->company);
        // Plain QSettings shows the value as it lies in the file, while ServerSettings::read()
        // would give it back deciphered.
        const QSettings raw(ServerSettings::defaultPath(), QSettings::IniFormat);
        QVERIFY(!raw.value(QStringLiteral("Net/SqlServerName")).toString().contains(QStringLiteral("kvpg")));
        // the login inside is for its owner's eyes only, also after a rewrite of a file that
        // an earlier version left readable to all
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(ServerSettings::defaultPath()) & others, QFileDevice::Permissions());
        // Opens the file to others on purpose. The write() that follows must take that right away
        // again, not just create new files with narrow rights.
        QVERIFY(QFile::setPermissions(ServerSettings::defaultPath(), QFile::permissions(ServerSettings::defaultPath()) | QFileDevice::ReadOther));
        QVERIFY(stored.write());
        QCOMPARE(QFile::permissions(ServerSettings::defaultPath()) & others, QFileDevice::Permissions());
        // The comparison above masks out the owner's bits, so the owner's right to read is checked
        // by itself.
        QVERIFY(QFile::permissions(ServerSettings::defaultPath()) & QFileDevice::ReadOwner);

        // The same window now connects with the stored settings, with no restart, and finds the
        // fixture's one account set.
        click(&w, "BtnServerOK");
        QCOMPARE(w.currentPage(), int(TFrmLogin::ListPage));
        QCOMPARE(child<QTableView>(&w, "DBGridZT")->model()->rowCount(), 1);
    }

    void undecipherableSettingsAreReported()
    {
        QSettings raw(ServerSettings::defaultPath(), QSettings::IniFormat);
        // Written past ServerSettings, so the value is not enciphered. The asterisk does not
        // belong to the base64 alphabet, so it cannot even be decoded.
        raw.setValue(QStringLiteral("Net/SqlServerName"), QStringLiteral("not*base64"));
        // QSettings may hold changes back, and prepare() reads the file itself, so the value has
        // to be on disk first.
        raw.sync();
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        TFrmLogin w(&sec);
        w.prepare();
        // The report comes from prepare(), before any button is pressed, and names the key that
        // could not be read.
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().contains(QStringLiteral("SqlServerName")));
        QVERIFY(boxes.last().contains(QStringLiteral("无法解密")));
    }

    void serverDialogLoginKindAndTest()
    {
        MessageRecorder boxes;
        QWidget owner;
        TFrmServerName dlg(&owner);
        auto* user = child<QLineEdit>(&dlg, "EditUserID");
        QVERIFY(child<QRadioButton>(&dlg, "RadioButton1")->isChecked());
        QVERIFY(!user->isEnabled());
        child<QRadioButton>(&dlg, "RadioButton2")->setChecked(true);
        QVERIFY(user->isEnabled());
        user->setText(TestDatabase::workstationUser());
        // Going to RadioButton1 and back replaces the typed user by the preset Sa. A name must
        // therefore be entered after the kind of login is chosen, and this test enters it again
        // further down for the same reason.
        child<QRadioButton>(&dlg, "RadioButton1")->setChecked(true);
        child<QRadioButton>(&dlg, "RadioButton2")->setChecked(true);
        QCOMPARE(user->text(), QStringLiteral("Sa"));

        // The operating-system user: no login or password goes along.
        child<QLineEdit>(&dlg, "EditPsWord")->setText(QStringLiteral("secret"));
        child<QRadioButton>(&dlg, "RadioButton1")->setChecked(true);
        child<QLineEdit>(&dlg, "EditServerName")->setText(TestDatabase::socketDir());
        // Although a password was typed, the settings are taken from the chosen kind of login and
        // not from whatever the fields still hold.
        const ServerSettings chosen = dlg.chosenSettings();
        QVERIFY(chosen.user.isEmpty());
        QVERIFY(chosen.password.isEmpty());

        child<QRadioButton>(&dlg, "RadioButton2")->setChecked(true);
        user->setText(TestDatabase::workstationUser());
        click(&dlg, "BtnTest");
        child<QLineEdit>(&dlg, "EditServerName")->setText(QStringLiteral("/nonexistent/socket/dir"));
        click(&dlg, "BtnTest");
        // One box per press, in order: the first server answers, the second does not exist. The
        // outer parentheses keep the commas of the list from splitting the macro's arguments.
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("服务器连接成功"), QStringLiteral("服务器连接失败，请重新设置！")}));
        QCOMPARE(boxes.boxes().last().icon, QMessageBox::Warning);
    }

    // The help file is not shipped: 帮助 on the server page and on the user page says so.
    void helpWithoutItsFile()
    {
        // A precondition: with the file beside the program the help buttons would have something
        // to open and the boxes below would not come.
        QVERIFY(!QFile::exists(QDir(AppInfo::programDir()).filePath(QStringLiteral("KELVORA.chm"))));
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        auto w = std::make_unique<TFrmLogin>(&sec);
        w->prepare();
        w->show();
        click(w.get(), "BtnServerHelp");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("帮助文件没有安装。")});
        click(w.get(), "BtnServerOK");
        click(w.get(), "BtnSelectZT");
        QCOMPARE(w->currentPage(), int(TFrmLogin::UserPage));
        click(w.get(), "BtnUserHelp");
        // The recorder was not cleared, so the box of the server page is still in it and the
        // second one makes two.
        QCOMPARE(boxes.texts(), QStringList(2, QStringLiteral("帮助文件没有安装。")));
        QCOMPARE(w->currentPage(), int(TFrmLogin::UserPage));
    }

    // The account set refusing a new connection is told in Chinese by each window that opens
    // one of its own: the login's 选择帐套 (the list page stays) and 修改密码. The driver's and
    // the server's English ("connection to server … failed: FATAL: too many connections …")
    // never reach a box.
    void refusedConnectionsAreToldInChinese_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("told");
        // The first column is the tail of an ALTER DATABASE statement, which the test completes
        // with the name of the account set.
        QTest::newRow("too many connections")
            << "CONNECTION LIMIT 0"
            << "数据库服务器的连接数已经达到上限，暂时不能再建立新的连接。请稍后再试；如果经常这样，请服务器管理员检查允许的连接数。";
        QTest::newRow("not accepting connections")
            << "ALLOW_CONNECTIONS false" << "帐套数据库“%1”现在不允许连接，请与服务器管理员联系。";
    }
    void refusedConnectionsAreToldInChinese()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, told);
        const QString db = fx->db.name();
        // Puts the database name where a row has %1. The row without a marker keeps its text.
        told = told.arg(db);
        // Both refusals concern new connections, so the connection the fixture already holds goes
        // on working. The list page still comes up below, so choosing an account set is the step
        // that meets the refusal.
        TestDatabase::execAsServerAdmin(QStringLiteral("ALTER DATABASE %1 WITH %2").arg(db, refusal));
        // Restores both settings whichever row ran. Left in place, they would shut the later tests
        // out of the account set.
        const auto reset = qScopeGuard([db] {
            TestDatabase::execAsServerAdmin(QStringLiteral("ALTER DATABASE %1 WITH CONNECTION LIMIT -1 ALLOW_CONNECTIONS true").arg(db));
        });
        MessageRecorder boxes;
        {
            TZentakADOSecurity sec;
            TFrmLogin w(&sec);
            w.prepare();
            click(&w, "BtnServerOK");
            QCOMPARE(w.currentPage(), int(TFrmLogin::ListPage));
            click(&w, "BtnSelectZT");
            QCOMPARE(boxes.texts(), QStringList{told});
            QCOMPARE(w.currentPage(), int(TFrmLogin::ListPage));
        }

        boxes.clear();
        // The signed-in state is filled in by hand, because a real login would be refused by the
        // very setting under test.
        TZentakADOSecurity signedIn;
        signedIn.UserID = QStringLiteral("0002");
        signedIn.PassWordOption.DecryptPassWord = QStringLiteral("demo");
        signedIn.LinkStr = ConnectionLink{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), db};
        signedIn.DatabaseConnection = QString::fromLatin1(QSqlDatabase::defaultConnection);
        runGuarded([&] { signedIn.ChangePassword(); });   // as the menu runs it
        QCOMPARE(boxes.texts(), QStringList{told});
        // The refused change must leave the old password in force.
        QVERIFY(fx->db.passwordMatches(QStringLiteral("0002"), QStringLiteral("demo")));
    }

    // Every refusal of a connection as the program's connections hear it, in the user's words.
    void connectionRefusalsInTheUsersWords_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("told");
        const QString socket = TestDatabase::socketDir(), ws = TestDatabase::workstationUser();
        QTest::newRow("no such account set") << socket << ws << "kv_no_such_set" << "数据库服务器上没有帐套数据库“kv_no_such_set”。";
        QTest::newRow("unknown login") << socket << "kv_no_such_login" << "zentakdb"
                                       << "数据库服务器拒绝了登录：用户名或密码不正确，或这台计算机没有获准连接。";
        QTest::newRow("no server there") << "/nonexistent/socket/dir" << ws << "zentakdb"
                                         << "无法连接数据库服务器：服务器没有启动，或网络不通。请检查网络和服务器设置。";
    }
    void connectionRefusalsInTheUsersWords()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, database);
        QFETCH(QString, told);
        QString error;
        const ConnectionLink link{server, user, QString(), database};
        QVERIFY(!link.open(QStringLiteral("probe"), 5, 0, &error));
        // The name probe is used again by the next row, so the failed connection is removed before
        // it.
        dropConnection(QStringLiteral("probe"));
        QCOMPARE(error, told);
    }

    void cancelledLoginOpensNothing()
    {
        TZentakADOSecurity sec;
        // Arranged before Login(), which does not return until its window is closed.
        onNextModal([](QWidget* w) { click(w, "BtnServerCancel"); });
        QVERIFY(!sec.Login());
        QVERIFY(sec.DatabaseConnection.isEmpty());
        // A cancelled login must leave no connection behind under the window's name, so a later
        // login starts afresh.
        QVERIFY(!QSqlDatabase::contains(TFrmLogin::connectionName()));
    }

    void loginThroughTheComponent()
    {
        TZentakADOSecurity sec;
        onNextModal([this](QWidget* w) {
            click(w, "BtnServerOK");
            click(w, "BtnSelectZT");
            typeLogin(w, QStringLiteral("0001"), QStringLiteral("admin"));
        });
        QVERIFY(sec.Login());
        QCOMPARE(sec.UserID, QStringLiteral("0001"));
        QCOMPARE(sec.UserName, QStringLiteral("系统管理员"));
        // After signing in, the component works on the default connection and the window's own
        // name is gone, so the rest of the program need not know how the login connected.
        QCOMPARE(sec.DatabaseConnection, QString::fromLatin1(QSqlDatabase::defaultConnection));
        QVERIFY(!QSqlDatabase::contains(TFrmLogin::connectionName()));
    }
};

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
