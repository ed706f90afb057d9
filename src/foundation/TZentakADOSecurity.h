#pragma once
// The login and rights component: carries the logged-in user and account set, runs the login
// window and the change-password dialog, and applies the user's rights to a window's
// components. One instance lives on the shared data module.
#include "foundation/ConnectionLink.h"

#include <QDate>
#include <QObject>
#include <QSet>
#include <QString>

class QWidget;

// The login password as typed. Passwords are checked and stored by the server as salted
// hashes; the client keeps no scrambled form.
struct TPassWordOption
{
    QString DecryptPassWord;
};

class TZentakADOSecurity : public QObject
{
    Q_OBJECT
public:
    enum TSecurityOption { ControlVisible = 0x1, ControlEnabled = 0x2 };
    Q_DECLARE_FLAGS(TSecurityOptions, TSecurityOption)

    explicit TZentakADOSecurity(QObject* parent = nullptr);
    ~TZentakADOSecurity() override;

    // Name of the connection the component works through; the login window and the password
    // dialog point it to their own while they run and back when they close.
    QString DatabaseConnection;
    QString LoginDeptID;
    QString UserID;
    QString DbName;
    QString FullName;
    ConnectionLink LinkStr;     // the chosen account set
    QString UserName;
    QDate SYSDATE;
    TPassWordOption PassWordOption;
    QString ProgName;
    TSecurityOptions SecurityOptions = ControlVisible;

    // Runs the login window modally; true when a user logged in.
    virtual bool Login();
    // Hides (ControlVisible) and/or disables (ControlEnabled) the components of the form that
    // are denied to the user. A hidden component is also disabled, and so are the actions it
    // would trigger, so that no shortcut reaches it (isDenied tells other code, such as a
    // toolbar's state, to leave it so). Throws SqlError with a Chinese message when the rights
    // cannot be read.
    virtual void ApplySecurity(QWidget* form);
    // Whether ApplySecurity denied the component (a control or an action).
    static bool isDenied(const QObject* component);
    // Names of the components of the form denied to the user (empty on missing preconditions).
    QSet<QString> DeniedComponents(const QString& formName);
    // Runs the change-password dialog modally.
    virtual void ChangePassword();

    // The three boxes of the login, server-settings and password windows: application title,
    // OK button, error / information / warning icon.
    static void ShowError(QObject* component, const QString& text);
    static void ShowInfo(QObject* component, const QString& text);
    static void ShowWarning(QObject* component, const QString& text);
    // The name of this workstation, or "Unkown" when it cannot be had.
    static QString GetLocalComputerName(QObject* component = nullptr);
    // A modal prompt with a masked edit; true and the typed text in value on OK.
    static bool PasswordInputQuery(QObject* component, const QString& caption, const QString& prompt, QString& value);

    // Connection name of the rights reads.
    static QString rightsConnectionName();

private:
    // Reads the form's denied components on the rights connection, opening and signing it in
    // first; false when the query failed on a connection thought open.
    bool readDenied(const QString& conn, const QString& formName, QSet<QString>& denied);
    bool m_rightsOpen = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TZentakADOSecurity::TSecurityOptions)
