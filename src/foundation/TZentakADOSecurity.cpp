/*
 * Reads from the database which controls of a form the logged-in user may not use, and disables
 * them in the live window. Login must have filled the user and the account set first;
 * ApplySecurity then fetches the denied names over a connection of its own and walks the window's
 * object tree, matching them against object names. Each match is marked with a property, which
 * keeps handlers from being attached twice and answers isDenied. The rest runs the login and
 * password dialogs and shows simple message boxes.
 */
#include "foundation/TZentakADOSecurity.h"

#include "data/Reconnect.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/TGlobal.h"
#include "foundation/TFrmLogin.h"
#include "foundation/TFrmPassword.h"
#include "platform/AppInfo.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Dynamic property set on each denied widget or action. It is both the answer of isDenied and the
// guard against connecting or installing the filter a second time.
const char* kDeniedProperty = "kv_denied";

QString rightsUnreadable()
{
    return QStringLiteral("无法读取本用户的操作权限，请检查网络和数据库服务器后再试！");
}

// Keeps a denied widget from reacting to the mouse, keys and shortcuts even when other code
// enables it again (toolbar state, bill state).
class DeniedInputFilter : public QObject
{
public:
    using QObject::QObject;
    // Returning true swallows the event before the widget sees it. Other events, such as painting
    // and resizing, pass through so that the widget still draws normally.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return QObject::eventFilter(watched, e);
        }
    }
};

// One filter serves all denied widgets. It is created on first use and owned by the application
// object, so a QApplication must exist by then.
DeniedInputFilter* deniedFilter()
{
    static auto* filter = new DeniedInputFilter(qApp);
    return filter;
}

// A denied action stays disabled: whoever enables it later is overruled at once.
void denyAction(QAction* a, bool hide)
{
    // Null arrives here from a tool button without a default action. An action denied before can
    // still be hidden now, but must not get a second enabledChanged handler.
    if (!a || a->property(kDeniedProperty).toBool()) {
        if (a && hide)
            a->setVisible(false);
        return;
    }
    a->setProperty(kDeniedProperty, true);
    if (hide)
        a->setVisible(false);
    a->setEnabled(false);
    // Disabling inside the handler emits the signal again with false, which the test ignores, so
    // the recursion ends after one step.
    QObject::connect(a, &QAction::enabledChanged, a, [a](bool on) {
        if (on)
            a->setEnabled(false);
    });
}

// Disables the widget whichever option is set; ControlVisible only adds the hiding. The event
// filter is installed once, but the state and the attached actions are handled on every call.
void denyWidget(QWidget* w, TZentakADOSecurity::TSecurityOptions options)
{
    const bool hide = options.testFlag(TZentakADOSecurity::ControlVisible);
    if (hide)
        w->setVisible(false);
    w->setEnabled(false);
    if (!w->property(kDeniedProperty).toBool()) {
        w->setProperty(kDeniedProperty, true);
        w->installEventFilter(deniedFilter());
    }
    // Everything the component would trigger goes with it.
    if (auto* tb = qobject_cast<QToolButton*>(w))
        denyAction(tb->defaultAction(), hide);
    const QList<QAction*> actions = w->actions();
    // Passing false disables these actions without hiding them, since the same action may also be
    // shown in another place. Only a tool button's default action is hidden along with its button.
    for (QAction* a : actions)
        denyAction(a, false);
    // A QShortcut receives its events itself, so the filter on the widget would not stop it. Only
    // shortcuts owned directly by this widget are covered here.
    const QList<QShortcut*> shortcuts = w->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly);
    for (QShortcut* s : shortcuts)
        s->setEnabled(false);
}

// Denies the object if its name is listed, then descends into its children even when it was denied
// itself, so that nested controls get their own mark. Names are compared exactly, including case,
// and unnamed objects are never denied.
void applyTo(QObject* o, const QSet<QString>& denied, TZentakADOSecurity::TSecurityOptions options)
{
    const QString name = o->objectName();
    if (!name.isEmpty() && denied.contains(name)) {
        if (auto* a = qobject_cast<QAction*>(o)) {
            // The order of the casts matters: QMenu is also a QWidget, and a menu has to be denied
            // through its menuAction, the entry that opens it.
            denyAction(a, options.testFlag(TZentakADOSecurity::ControlVisible));
        } else if (auto* m = qobject_cast<QMenu*>(o)) {
            denyAction(m->menuAction(), options.testFlag(TZentakADOSecurity::ControlVisible));
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            denyWidget(w, options);
        }
    }
    for (QObject* child : o->children()) {
        // Other windows (MDI children, dialogs) carry rights of their own; menus belong here.
        if (auto* w = qobject_cast<QWidget*>(child))
            if ((w->isWindow() && !qobject_cast<QMenu*>(w)) || qobject_cast<QMdiSubWindow*>(w))
                continue;
        applyTo(child, denied, options);
    }
}

void showBox(QMessageBox::Icon icon, const QString& text)
{
    TAccessDialog::show(TAccessDialog::Box{AppInfo::title(), text, icon, QMessageBox::Ok, QMessageBox::Ok,
                                           QMessageBox::Ok});
}
} // namespace

TZentakADOSecurity::TZentakADOSecurity(QObject* parent)
    : QObject(parent), ProgName(QString::fromLatin1(AppInfo::ProgName))
{
    setObjectName(QStringLiteral("ZentakADOSecurity1"));
}

TZentakADOSecurity::~TZentakADOSecurity()
{
    dropConnection(rightsConnectionName());
}

bool TZentakADOSecurity::isDenied(const QObject* component)
{
    return component && component->property(kDeniedProperty).toBool();
}

QString TZentakADOSecurity::rightsConnectionName()
{
    return QStringLiteral("ZentakADOSecurity_rights");
}

bool TZentakADOSecurity::Login()
{
    bool ok = false;
    {
        TFrmLogin login(this);
        login.prepare();
        ok = login.exec() == QDialog::Accepted;
    }
    // The login window is already destroyed here, so nothing it does to DatabaseConnection while
    // closing can overwrite this value. After a cancelled login the field is left alone.
    if (ok)
        DatabaseConnection = QString::fromLatin1(QSqlDatabase::defaultConnection);
    return ok;
}

// Without a user, account set, connection name or any security option the result is empty and
// nothing gets denied, so these must be set before rights are applied.
QSet<QString> TZentakADOSecurity::DeniedComponents(const QString& formName)
{
    QSet<QString> denied;
    if (DatabaseConnection.isEmpty() || UserID.isEmpty() || ProgName.isEmpty() || !SecurityOptions
        || LinkStr.database.isEmpty())
        return denied;
    const QString conn = rightsConnectionName();
    // a connection the server dropped (a restart) shows only when it is used: opened again once
    for (int attempt = 0;; ++attempt) {
        if (readDenied(conn, formName, denied))
            return denied;
        // Only a failed query gets here, as readDenied throws when it cannot open or sign in.
        // Attempt 0 drops the connection and attempt 1 opens a new one; if that query fails too,
        // the loop ends with SqlError.
        m_rightsOpen = false;
        dropConnection(conn);
        if (attempt > 0)
            throw SqlError(rightsUnreadable());
    }
}

bool TZentakADOSecurity::readDenied(const QString& conn, const QString& formName, QSet<QString>& denied)
{
    QString error;
    // m_rightsOpen tells that this object has opened and signed in the connection, and isOpen
    // catches one closed elsewhere. The false argument keeps database() from opening it by itself,
    // which would skip the sign-in.
    if (!m_rightsOpen || !QSqlDatabase::database(conn, false).isOpen()) {
        if (!LinkStr.open(conn, 600, 6000, &error))
            throw SqlError(rightsUnreadable());
        // signed in like the shared connection, as every connection of the program is; one
        // that cannot be is not used
        if (!Reconnect::signInLike(QLatin1String(QSqlDatabase::defaultConnection), QSqlDatabase::database(conn, false))) {
            dropConnection(conn);
            throw SqlError(QStringLiteral("无法以当前操作员的身份登录数据库服务器，不能读取操作权限。"));
        }
        // Set only after the sign-in succeeded, so a connection that was merely opened is never
        // reused.
        m_rightsOpen = true;
    }
    // The query is local, so it is gone before the caller drops the connection; Qt warns when a
    // connection is removed while queries still use it.
    QSqlQuery q(QSqlDatabase::database(conn, false));
    q.setForwardOnly(true);
    // Returns the controls of this form whose function has a row with canaccess = 0 for the user
    // in this program. A function without such a row denies nothing.
    q.prepare(QStringLiteral(
        "SELECT control_name FROM functionm WHERE control_owner = :p1 AND function_id IN "
        "(SELECT s.function_id FROM security s, functionm fm WHERE fm.function_id = s.function_id "
        "AND s.userid = :p2 AND s.canaccess = 0 AND fm.program_name = :p3)"));
    q.bindValue(QStringLiteral(":p1"), formName);
    q.bindValue(QStringLiteral(":p2"), UserID);
    q.bindValue(QStringLiteral(":p3"), ProgName);
    if (!q.exec())
        return false;
    while (q.next())
        denied.insert(q.value(0).toString());
    return true;
}

// The form's object name selects its rows, and the form itself is never denied, only what lies
// below it. Actions parented to the form are met in the first loop; the second takes those merely
// added to it.
void TZentakADOSecurity::ApplySecurity(QWidget* form)
{
    if (!form)
        return;
    const QSet<QString> denied = DeniedComponents(form->objectName());
    if (denied.isEmpty())
        return;
    for (QObject* child : form->children()) {
        if (auto* w = qobject_cast<QWidget*>(child))
            if ((w->isWindow() && !qobject_cast<QMenu*>(w)) || qobject_cast<QMdiSubWindow*>(w))
                continue;
        applyTo(child, denied, SecurityOptions);
    }
    // Actions added to the form itself (window-wide shortcuts).
    for (QAction* a : form->actions())
        if (denied.contains(a->objectName()) && a->parent() != form)
            applyTo(a, denied, SecurityOptions);
}

void TZentakADOSecurity::ChangePassword()
{
    if (DatabaseConnection.isEmpty() || UserID.isEmpty()) {
        ShowInfo(this, QStringLiteral("请先给控件设置正确的属性"));
        return;
    }
    TFrmPassword dlg(this);
    // A false result means the dialog could not be set up, and it is not shown.
    if (!dlg.prepare())
        return;
    dlg.exec();
}

void TZentakADOSecurity::ShowError(QObject*, const QString& text) { showBox(QMessageBox::Critical, text); }
void TZentakADOSecurity::ShowInfo(QObject*, const QString& text) { showBox(QMessageBox::Information, text); }
void TZentakADOSecurity::ShowWarning(QObject*, const QString& text) { showBox(QMessageBox::Warning, text); }

QString TZentakADOSecurity::GetLocalComputerName(QObject*)
{
    return TGlobal::ComputerName();
}

bool TZentakADOSecurity::PasswordInputQuery(QObject*, const QString& caption, const QString& prompt, QString& value)
{
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("PasswordInputQuery"));
    dlg.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dlg);
    auto* label = new QLabel(prompt, &dlg);
    label->setWordWrap(true);
    // The edit starts with the caller's value fully selected, so typing replaces it.
    auto* edit = new QLineEdit(value, &dlg);
    edit->setObjectName(QStringLiteral("Edit"));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(255);
    edit->selectAll();
    auto* buttons = new QDialogButtonBox(&dlg);
    QPushButton* ok = buttons->addButton(QStringLiteral("确认"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    // On cancel the caller's value stays unchanged.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = edit->text();
    return true;
}
