#pragma once
// The server-settings dialog: server, login kind (operating-system user or a database login
// with its password) and a connection test.
#include "foundation/ServerSettings.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;

class TFrmServerName : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmServerName(QWidget* parent);
    ~TFrmServerName() override;

    // Shows the stored settings: a database login when a user is stored, the operating-system
    // user otherwise.
    void fill(const ServerSettings& settings);
    // What the user chose (no company code).
    ServerSettings chosenSettings() const;
    // Tries the chosen server and reports the outcome in a box; answers whether it answered.
    bool testConnection();
    // 0 单机版, 1 网络版.
    int versionIndex() const;

    static QString connectionName() { return QStringLiteral("FrmServerName_cntRemote"); }

private:
    void loginKindChanged();

    QRadioButton* m_integrated = nullptr;
    QRadioButton* m_sqlLogin = nullptr;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QRadioButton* m_single = nullptr;
    QRadioButton* m_network = nullptr;
};
