/*
 * Lets the signed-in user replace the login password over a database connection of the dialog's
 * own. prepare() has to run before the user can confirm: it opens that connection, signs it in and
 * points m_security at it. confirm() checks the edits locally, then asks the server for the
 * change, and after a confirmed one puts the new password into m_security. The destructor gives
 * m_security its earlier connection name back before it drops the dialog's own.
 */
#include "foundation/TFrmPassword.h"

#include "data/Reconnect.h"
#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "foundation/TZentakADOSecurity.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kTimeout = 6000;
constexpr int kMaxPasswordLength = 20;
} // namespace

TFrmPassword::TFrmPassword(TZentakADOSecurity* security, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_security(security)
{
    setObjectName(QStringLiteral("FrmPassword"));
    setWindowTitle(QStringLiteral("更改密码"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("更改用户的的登录密码"), this));
    auto* grid = new QGridLayout;
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    m_old = edit("edtOldPassWord");
    m_new = edit("edtNewPassWord");
    m_confirm = edit("edtConfirmPassWord");
    const QList<QPair<QString, QLineEdit*>> rows{{QStringLiteral("旧密码(&O)"), m_old},
                                                 {QStringLiteral("新密码(&N)"), m_new},
                                                 {QStringLiteral("确认新密码(&F)"), m_confirm}};
    for (int i = 0; i < rows.size(); ++i) {
        auto* label = new QLabel(rows[i].first, this);
        label->setBuddy(rows[i].second);
        grid->addWidget(label, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    l->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    // Without auto-default, Enter still goes to the OK button while Cancel has the focus.
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    l->addLayout(buttons);
    // OK runs confirm() instead of accept(), so a failed check leaves the dialog open.
    connect(ok, &QPushButton::clicked, this, &TFrmPassword::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmPassword::~TFrmPassword()
{
    // The component must not keep pointing at a connection that goes with this dialog.
    if (m_security->DatabaseConnection == connectionName())
        m_security->DatabaseConnection = m_previousConnection;
    dropConnection(connectionName());
}

// Ends with an open, signed-in connection or an exception, not with false. Expects one call per
// dialog, because a second would save the dialog's own connection name as the one to restore.
bool TFrmPassword::prepare()
{
    m_attempts = 3;
    m_old->setFocus();
    QString error;
    // A first failure is passed over and the open tried again; the error text comes from the
    // second try alone.
    if (!m_security->LinkStr.open(connectionName(), kTimeout, kTimeout)
        && !m_security->LinkStr.open(connectionName(), kTimeout, kTimeout, &error))
        throw SqlError(error);
    // the server changes nothing for a session nobody logged in on: unsigned, it is not used
    if (!Reconnect::signInLike(QLatin1String(QSqlDatabase::defaultConnection), QSqlDatabase::database(connectionName(), false))) {
        // Dropped while m_security still holds its earlier connection name, so this failure leaves
        // the component as it was.
        dropConnection(connectionName());
        throw SqlError(QStringLiteral("无法以当前操作员的身份登录数据库服务器，请稍后再试。"));
    }
    m_previousConnection = m_security->DatabaseConnection;
    m_security->DatabaseConnection = connectionName();
    return true;
}

void TFrmPassword::confirm()
{
    --m_attempts;
    setResult(0);
    const QString oldPassword = m_old->text();
    const QString newPassword = m_new->text();
    // Compared with the password held in memory, so a mismatch is told without asking the server.
    if (oldPassword != m_security->PassWordOption.DecryptPassWord) {
        TZentakADOSecurity::ShowInfo(this, QStringLiteral("旧密码输错了.请重新输入."));
        m_old->setFocus();
        return;
    }
    // The limit is inclusive: 20 characters pass, 21 are refused. An empty new password passes
    // too.
    if (newPassword.length() > kMaxPasswordLength) {
        TZentakADOSecurity::ShowInfo(
            this, QStringLiteral("你笨不笨？设这么长密码，记得住吗？（密码设置不能多于20个字符，请重新设置。）"));
        m_new->setFocus();
        return;
    }
    if (newPassword != m_confirm->text()) {
        TZentakADOSecurity::ShowInfo(this, QStringLiteral("新密码与确认密码不一样.请重新输入."));
        m_new->setFocus();
        return;
    }
    TZentakADOSecurity* security = m_security;
    // Captures the component pointer and a copy of the password, not the dialog, so it can still
    // run once the dialog is gone; the component itself has to outlive it.
    const auto adopt = [security, newPassword] { security->PassWordOption.DecryptPassWord = newPassword; };
    const ServerActionResult a = runServerAction({.what = QStringLiteral("修改密码"),
                                                  .proc = QStringLiteral("change_user_password"),
                                                  .args = {m_security->UserID, oldPassword, newPassword},
                                                  .privately = true,
                                                  .whenFoundDone = adopt,
                                                  .decidesSignIn = true},
                                                 QSqlDatabase::database(connectionName(), false));
    if (a.answerLost) {
        accept();   // told; the new password is the one to name from now on
        return;
    }
    if (a.outcome == ServerActionResult::NotDone || a.outcome == ServerActionResult::Unknown)
        return;   // told
    const ProcResult& r = a.answer;
    // Two answers must agree: r.ok for the call itself and the field ok for the change. A call
    // that worked but was refused has r.ok true and the field false, and goes on to the refusal
    // text below.
    if (r.ok && r.value(QStringLiteral("ok")).toBool()) {
        // The new password, blank or not, is the one a second change must name as the old.
        adopt();
        TZentakADOSecurity::ShowInfo(this, QStringLiteral("密码更改成功."));
        accept();
        return;
    }
    // a refusal (a pause after wrong passwords, a session that would log the password) says why
    const QString refusal = r.ok ? r.text(QStringLiteral("refusal")) : a.refusal();
    if (m_attempts == 0) {
        TZentakADOSecurity::ShowWarning(this, QStringLiteral("非法用户;系统将停止设置密码!"));
        reject();
    } else if (!refusal.isEmpty()) {
        TZentakADOSecurity::ShowWarning(this, refusal);
    }
}
