/*
 * Collects the values for reaching the database server and can try them out. fill() puts stored
 * settings into the edits and chosenSettings() reads the choice back. The login buttons steer
 * both: loginKindChanged() opens or locks the user and password edits, and chosenSettings() leaves
 * these two values out for an operating-system login. testConnection() works on the result of
 * chosenSettings(), so it tries exactly what a caller would be given.
 */
#include "foundation/TFrmServerName.h"

#include "foundation/ConnectionLink.h"
#include "foundation/HelpFiles.h"
#include "foundation/NamedButton.h"
#include "foundation/TZentakADOSecurity.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int kTestConnectTimeout = 10;
constexpr int kTestCommandTimeout = 6000;

} // namespace

TFrmServerName::TFrmServerName(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmServerName"));
    setWindowTitle(QStringLiteral("岚舟软件服务器设置"));
    auto* l = new QVBoxLayout(this);
    for (const QString& line : {QStringLiteral("特别说明：当您的计算机安装的SQL Server版本为SQL Server2005或"),
                                QStringLiteral("者是SQL Server2008，必须选择“使用SQL Server超级用户Sa和它的密码”"),
                                QStringLiteral("选项，并正确输入密码，然后点“测试连接”按钮。")})
        l->addWidget(new QLabel(line, this));
    auto* service1 = new QLabel(QStringLiteral("客户服务：请与本公司系统管理员联系"), this);
    service1->setObjectName(QStringLiteral("LabelService1"));
    auto* service2 = new QLabel(QStringLiteral("服务时间：工作日 8:30-17:30"), this);
    service2->setObjectName(QStringLiteral("LabelService2"));
    l->addWidget(service1);
    l->addWidget(service2);

    m_integrated = new QRadioButton(QStringLiteral("使用Window NT 集成安全设置"), this);
    m_integrated->setObjectName(QStringLiteral("RadioButton1"));
    m_sqlLogin = new QRadioButton(QStringLiteral("使用SQL Server超级用户Sa和它的密码"), this);
    m_sqlLogin->setObjectName(QStringLiteral("RadioButton2"));
    l->addWidget(m_integrated);
    l->addWidget(m_sqlLogin);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    m_server = new QLineEdit(group);
    m_server->setObjectName(QStringLiteral("EditServerName"));
    m_user = new QLineEdit(QStringLiteral("Sa"), group);
    m_user->setObjectName(QStringLiteral("EditUserID"));
    m_password = new QLineEdit(group);
    m_password->setObjectName(QStringLiteral("EditPsWord"));
    m_password->setEchoMode(QLineEdit::Password);
    grid->addWidget(new QLabel(QStringLiteral("服务器名"), group), 0, 0);
    grid->addWidget(m_server, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("用 户 名"), group), 1, 0);
    grid->addWidget(m_user, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("密    码"), group), 2, 0);
    grid->addWidget(m_password, 2, 1);
    l->addWidget(group);

    auto* ver = new QGroupBox(this);
    ver->setObjectName(QStringLiteral("RadioGroupVER"));
    auto* verRow = new QHBoxLayout(ver);
    // Qt makes radio buttons exclusive among those with the same parent. The version buttons
    // belong to this group box and the login buttons to the dialog, so a choice in one pair does
    // not clear the other.
    m_single = new QRadioButton(QStringLiteral("单机版"), ver);
    m_single->setObjectName(QStringLiteral("RadioGroupVER0"));
    m_network = new QRadioButton(QStringLiteral("网络版"), ver);
    m_network->setObjectName(QStringLiteral("RadioGroupVER1"));
    m_single->setChecked(true);
    verRow->addWidget(m_single);
    verRow->addWidget(m_network);
    l->addWidget(ver);

    auto* buttons = new QHBoxLayout;
    QPushButton* ok = namedButton(QStringLiteral("BtnOK"), QStringLiteral("确认"), this);
    ok->setDefault(true);
    QPushButton* cancel = namedButton(QStringLiteral("BtnCancel"), QStringLiteral("取消"), this);
    QPushButton* test = namedButton(QStringLiteral("BtnTest"), QStringLiteral("测试连接"), this);
    QPushButton* help = namedButton(QStringLiteral("BtnHelp"), QStringLiteral("设置连接帮助"), this);
    for (QPushButton* b : {ok, cancel, test, help})
        buttons->addWidget(b);
    l->addLayout(buttons);

    // OK accepts at once; a successful test is not required.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(test, &QPushButton::clicked, this, &TFrmServerName::testConnection);
    connect(help, &QPushButton::clicked, this, [] { OpenHelpFile(QStringLiteral("TESTLINKHELP.chm")); });
    connect(m_integrated, &QRadioButton::toggled, this, &TFrmServerName::loginKindChanged);
    connect(m_sqlLogin, &QRadioButton::toggled, this, &TFrmServerName::loginKindChanged);
    // Must follow the connects: the toggled signal it sends runs loginKindChanged(), which locks
    // the user and password edits to match the starting choice.
    m_integrated->setChecked(true);
}

TFrmServerName::~TFrmServerName()
{
    // The connection name is the same for each dialog of this class, so a connection left by a
    // test must not outlast this one.
    dropConnection(connectionName());
}

// A change of kind calls this twice, once for the button going off and once for the one going on.
// It therefore reads the state of m_sqlLogin, and the test on sender() lets only that button's own
// signal reset the user name.
void TFrmServerName::loginKindChanged()
{
    const bool sql = m_sqlLogin->isChecked();
    if (sql && sender() == m_sqlLogin)
        m_user->setText(QStringLiteral("Sa"));
    m_user->setEnabled(sql);
    m_password->setEnabled(sql);
}

// A user of blanks counts as none and selects the operating-system login. With a stored user
// "report", checking m_sqlLogin first writes "Sa", and the later setText() replaces it with
// "report"; in the other order "Sa" would remain.
void TFrmServerName::fill(const ServerSettings& settings)
{
    // The kind first: choosing a database login puts "Sa" into the user edit.
    if (settings.user.trimmed().isEmpty())
        m_integrated->setChecked(true);
    else
        m_sqlLogin->setChecked(true);
    m_server->setText(settings.server);
    if (!settings.user.trimmed().isEmpty())
        m_user->setText(settings.user);
    m_password->setText(settings.password);
    // The version is not taken from the settings, so versionIndex() answers 0 after a fill until
    // the user picks the other button.
    m_single->setChecked(true);
}

ServerSettings TFrmServerName::chosenSettings() const
{
    // An empty user marks the operating-system login, the same mark fill() goes by, so text still
    // standing in the locked edits must not be passed on.
    ServerSettings s;
    s.server = m_server->text().trimmed();
    if (m_sqlLogin->isChecked()) {
        s.user = m_user->text().trimmed();
        s.password = m_password->text().trimmed();
    }
    return s;
}

int TFrmServerName::versionIndex() const { return m_network->isChecked() ? 1 : 0; }

bool TFrmServerName::testConnection()
{
    const ServerSettings s = chosenSettings();
    // A PostgreSQL server normally has a database named postgres, so the test does not depend on
    // an account set.
    const ConnectionLink link{s.server, s.user, s.password, QStringLiteral("postgres")};
    const bool ok = link.open(connectionName(), kTestConnectTimeout, kTestCommandTimeout);
    if (ok)
        TZentakADOSecurity::ShowInfo(this, QStringLiteral("服务器连接成功"));
    else
        TZentakADOSecurity::ShowWarning(this, QStringLiteral("服务器连接失败，请重新设置！"));
    return ok;
}
