/*
 * Prompts for the owner password and holds the database sign-in made with it. ask runs the dialog,
 * takes server and database from an existing connection and opens a new one under a fixed name, so
 * only one sign-in should live at a time. The other methods work from the stored link, and the
 * destructor drops the connections and overwrites the stored password.
 */
#include "foundation/OwnerSignIn.h"

#include "data/TAccessDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDlgOwnerPassword::TDlgOwnerPassword(const QString& role, QWidget* parent) : QDialog(parent), EditPassword(new QLineEdit(this))
{
    setObjectName(QStringLiteral("DlgOwnerPassword"));
    setWindowTitle(QStringLiteral("帐套所有者密码"));
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("此操作需要帐套所有者（%1）的权限，请输入其密码：").arg(role), this));
    v->addWidget(EditPassword);
    v->addWidget(buttons);
}

QString TDlgOwnerPassword::password() const
{
    return EditPassword->text();
}

QString OwnerSignIn::serverOf(const QSqlDatabase& db)
{
    QString server = db.hostName();
    // A socket folder such as /tmp gets no port, nor does an unset port, which Qt reports as -1;
    // host db1 with port 5433 gives db1:5433.
    if (db.port() > 0 && !server.startsWith(QLatin1Char('/')))
        server += QLatin1Char(':') + QString::number(db.port());
    return server;
}

std::unique_ptr<OwnerSignIn> OwnerSignIn::ask(const QSqlDatabase& from)
{
    TDlgOwnerPassword dlg(ownerRole());
    if (dlg.exec() != QDialog::Accepted)
        return nullptr;
    std::unique_ptr<OwnerSignIn> s(new OwnerSignIn);
    s->m_link = ConnectionLink{serverOf(from), ownerRole(), dlg.password(), from.databaseName()};
    dlg.EditPassword->clear();
    s->m_connection = QStringLiteral("kv_owner_signin");
    QString error;
    // On failure the return destroys s, whose destructor drops the connection name and blanks the
    // password.
    if (!s->m_link.open(s->m_connection, 15, 0, &error)) {
        TAccessDialog::ErrorBox(QStringLiteral("无法以帐套所有者身份连接数据库：\n") + error);
        return nullptr;
    }
    return s;
}

OwnerSignIn::~OwnerSignIn()
{
    for (const QString& c : std::as_const(m_others))
        dropConnection(c);
    dropConnection(m_connection);
    m_link.password.fill(QLatin1Char(' '));
    m_link.password.clear();
}

QSqlDatabase OwnerSignIn::db() const
{
    // The false argument keeps Qt from reopening a closed connection when the handle is fetched.
    return QSqlDatabase::database(m_connection, false);
}

bool OwnerSignIn::openOther(const QString& connectionName, const QString& database, QString* error) const
{
    ConnectionLink other = m_link;
    other.database = database;
    auto* self = const_cast<OwnerSignIn*>(this);
    // The name is noted before the open, so the destructor drops it even after a failed attempt; a
    // repeated name is kept once.
    if (!self->m_others.contains(connectionName))
        self->m_others << connectionName;
    return other.open(connectionName, 15, 0, error);
}

void OwnerSignIn::closeAccountSet()
{
    // m_link stays filled, so openOther still works after this.
    dropConnection(m_connection);
}
