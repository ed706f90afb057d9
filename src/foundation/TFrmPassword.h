#pragma once
// The change-password dialog: the logged-in user types the old password and the new one
// twice; the server stores the new one as a salted hash.
#include <QDialog>

class QLineEdit;
class TZentakADOSecurity;

class TFrmPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmPassword(TZentakADOSecurity* security, QWidget* parent = nullptr);
    ~TFrmPassword() override;

    // The on-show steps: three attempts, the dialog's own connection to the account set.
    // Throws SqlError when the account set cannot be reached at the second try.
    bool prepare();
    int remainingAttempts() const { return m_attempts; }

    static QString connectionName() { return QStringLiteral("FrmPassword_cntRemote"); }

private:
    void confirm();

    TZentakADOSecurity* m_security;
    QString m_previousConnection;
    quint16 m_attempts = 3;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
};
