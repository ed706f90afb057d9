#pragma once
// The login window: server settings from ini/System.ini, the account sets of this program and
// company from the master list zentakdb, then user, password and business date checked
// against the chosen account set (three attempts shared by user and password errors).
#include "foundation/ConnectionLink.h"
#include "foundation/ServerSettings.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;
class TZentakADOSecurity;
class NewAccountSetWizard;

class TFrmLogin : public QDialog
{
    Q_OBJECT
public:
    // scriptsFolder: the account-set scripts the new-account-set pages create from.
    explicit TFrmLogin(TZentakADOSecurity* security, QWidget* parent = nullptr,
                       const QString& scriptsFolder = QString());
    ~TFrmLogin() override;

    // The on-show steps: today's date, the settings read anew, the server page shown.
    void prepare();

    enum Page { ServerPage = 0, ListPage = 1, UserPage = 2 };
    int currentPage() const;
    int remainingAttempts() const { return m_attempts; }

    // The settings step: the server-settings dialog, new settings written on OK, then the
    // on-show steps again.
    void runServerSettings();

    // Connection names of the window (removed when it goes).
    static QString connectionName();
    static QString testConnectionName();

    static QString lastUserKeyPath() { return QStringLiteral("SoftWare\\ERP\\Security\\LastLoginUser"); }

private:
    void serverConfirm();
    void chooseAccountSet();
    void userConfirm();
    void showPage(Page page);
    void failedAttempt();

    TZentakADOSecurity* m_security;
    ServerSettings m_settings;
    ConnectionLink m_link;
    int m_attempts = 3;

    QLabel* m_banner = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_editServer = nullptr;
    QPushButton* m_btnServerOK = nullptr;
    QTableView* m_gridZT = nullptr;
    QStandardItemModel* m_modelZT = nullptr;
    QPushButton* m_btnSelectZT = nullptr;
    QComboBox* m_edtUserId = nullptr;
    QStandardItemModel* m_modelUsers = nullptr;
    QLineEdit* m_edtPassWord = nullptr;
    QDateEdit* m_datePicker = nullptr;
    QPushButton* m_btnUserOK = nullptr;
    NewAccountSetWizard* m_wizard = nullptr;
};
