/*
 * Signs a user in through three pages of one frameless dialog: server, account set, user.
 * prepare() must run first, because it fills m_settings and m_link. serverConfirm() then opens the
 * working connection and lists the account sets, chooseAccountSet() reopens that connection on the
 * chosen set and reads its users, and userConfirm() has the server check the password. What the
 * later program needs goes into the shared security object, filled partly when the set is chosen
 * and partly when the user passes. The new-account-set wizard adds its own pages and comes back
 * through hooks.
 */
#include "foundation/TFrmLogin.h"

#include "data/SilentAbort.h"

#include "data/Reconnect.h"
#include "data/ServerProc.h"
#include "data/WindowPlacement.h"
#include "data/SqlError.h"
#include "foundation/HelpFiles.h"
#include "foundation/NamedButton.h"
#include "foundation/NewAccountSetWizard.h"
#include "foundation/TFrmServerName.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/Registry.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The user code is selected whenever its field takes the focus, by click or by key, so that
// typing another code replaces the remembered one instead of appending to it.
class SelectOnFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    // The selection is queued on the event loop with the field as its context object, so it is
    // dropped if the field is destroyed first.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* edit = qobject_cast<QLineEdit*>(watched))
                // after the click that gave the focus has placed the cursor
                QTimer::singleShot(0, edit, &QLineEdit::selectAll);
        // The event is not consumed: the field still does its own focus handling, such as showing
        // the cursor.
        return false;
    }
};
} // namespace

namespace {
// Time-outs of the window's connections, in seconds.
constexpr int kConnectTimeout = 600;
// Passed for the test connection as well as for the working one; only their connect times differ.
constexpr int kCommandTimeout = 600;
// Short, so that a wrong or unreachable server shows after about 10 seconds instead of the 600 the
// working connection may take.
constexpr int kTestConnectTimeout = 10;

// The first date userConfirm() accepts: 2002-07-01 passes, 2002-06-30 is refused.
const QDate kEarliestBusinessDate(2002, 7, 1);

QPixmap bannerPicture(const QString& progName)
{
    // As wide as the window inside its frame: 482 pixels less a margin of 1 on each side. A change
    // of either width needs the other changed too.
    QPixmap pm(480, 96);
    QPainter p(&pm);
    QLinearGradient g(0, 0, pm.width(), pm.height());
    g.setColorAt(0, QColor(16, 72, 128));
    g.setColorAt(1, QColor(80, 160, 210));
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(255, 255, 255, 60));
    // Six slanted lines starting at x = 300, 330 and so on to 450, each ending 60 pixels further
    // right at the bottom. The last would end at 510 and is clipped at the picture's edge.
    for (int i = 0; i < 6; ++i) // frost lines
        p.drawLine(300 + i * 30, 0, 360 + i * 30, pm.height());
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(24, 10, 440, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("岚舟冷库管理系统"));
    f.setPointSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(26, 58, 440, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("欢迎使用岚舟系列软件  ·  %1").arg(progName));
    return pm;
}
} // namespace

// Qt keeps connections by name for the whole program. The methods here look the session up by this
// name instead of holding a handle, so a reopened connection is found by all of them.
QString TFrmLogin::connectionName() { return QStringLiteral("FrmLogin_cntRemote"); }
QString TFrmLogin::testConnectionName() { return QStringLiteral("FrmLogin_cntRemoteTEST"); }

// Builds all pages once and shows none of their data yet; that is prepare()'s work. The security
// object is borrowed, must not be null, needs its ProgName set beforehand, and must outlive the
// window, since the destructor still writes to it.
TFrmLogin::TFrmLogin(TZentakADOSecurity* security, QWidget* parent, const QString& scriptsFolder)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_security(security)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("欢迎使用岚舟系列软件"));
    setModal(true);

    auto* frame = new QVBoxLayout(this);
    // The margin of one pixel leaves room for the border drawn by the style sheet, whose selector
    // matches the object name set above.
    frame->setContentsMargins(1, 1, 1, 1);
    setStyleSheet(QStringLiteral("QDialog#FrmLogin { border: 1px solid #104880; }"));

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("Image") + security->ProgName);
    m_banner->setPixmap(bannerPicture(security->ProgName));
    // Hidden until prepare() shows it.
    m_banner->setVisible(false);
    frame->addWidget(m_banner);

    // Pages are added in the order of the enum Page, because showPage() passes the enum value
    // straight on as the index. A page inserted before the user page would shift the numbers.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    frame->addWidget(m_pages);

    // Server page.
    auto* server = new QWidget(m_pages);
    server->setObjectName(QStringLiteral("TabSheetServer"));
    {
        auto* l = new QVBoxLayout(server);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("服务器名称："), server));
        m_editServer = new QLineEdit(server);
        m_editServer->setObjectName(QStringLiteral("EditServer"));
        // Display only: prepare() puts a fixed text here, while the connection takes its server
        // from m_settings.
        m_editServer->setReadOnly(true);
        row->addWidget(m_editServer, 1);
        l->addStretch();
        l->addLayout(row);
        l->addStretch();
        auto* buttons = new QHBoxLayout;
        m_btnServerOK = namedButton(QStringLiteral("BtnServerOK"), QStringLiteral("确认"), server);
        QPushButton* set = namedButton(QStringLiteral("BtnServerSet"), QStringLiteral("设置"), server);
        QPushButton* help = namedButton(QStringLiteral("BtnServerHelp"), QStringLiteral("帮助"), server);
        QPushButton* cancel = namedButton(QStringLiteral("BtnServerCancel"), QStringLiteral("取消"), server);
        buttons->addStretch();
        for (QPushButton* b : {m_btnServerOK, set, help, cancel})
            buttons->addWidget(b);
        l->addLayout(buttons);
        connect(m_btnServerOK, &QPushButton::clicked, this, &TFrmLogin::serverConfirm);
        connect(set, &QPushButton::clicked, this, &TFrmLogin::runServerSettings);
        connect(help, &QPushButton::clicked, this, [this] { OpenHelpFile(m_security->ProgName + QStringLiteral(".chm")); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    m_pages->addWidget(server);

    // Account-set list page.
    auto* list = new QWidget(m_pages);
    list->setObjectName(QStringLiteral("TabSheetZT"));
    {
        auto* l = new QVBoxLayout(list);
        // Column 0 is the database name and column 1 the company name. chooseAccountSet() reads
        // them by these positions, and the wizard is given the same model.
        m_modelZT = new QStandardItemModel(0, 2, this);
        m_modelZT->setHorizontalHeaderLabels({QStringLiteral("帐套代码"), QStringLiteral("公司名称")});
        m_gridZT = new QTableView(list);
        m_gridZT->setObjectName(QStringLiteral("DBGridZT"));
        m_gridZT->setModel(m_modelZT);
        m_gridZT->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_gridZT->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_gridZT->setSelectionMode(QAbstractItemView::SingleSelection);
        m_gridZT->verticalHeader()->setVisible(false);
        const int cw = m_gridZT->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        // Room for about 16 digits of the code; the company name takes the rest of the width.
        m_gridZT->setColumnWidth(0, 16 * cw);
        m_gridZT->horizontalHeader()->setStretchLastSection(true);
        l->addWidget(m_gridZT);
        auto* buttons = new QHBoxLayout;
        m_btnSelectZT = namedButton(QStringLiteral("BtnSelectZT"), QStringLiteral("选择帐套"), list);
        QPushButton* exit = namedButton(QStringLiteral("BtnExit"), QStringLiteral("退出系统"), list);
        QPushButton* create = namedButton(QStringLiteral("BtnNewZT"), QStringLiteral("新建帐套"), list);
        buttons->addWidget(create);
        buttons->addStretch();
        buttons->addWidget(m_btnSelectZT);
        buttons->addWidget(exit);
        l->addLayout(buttons);
        // a failure (the account set's database refusing the connection) is told; the list
        // page stays
        connect(m_btnSelectZT, &QPushButton::clicked, this, guarded([this] { chooseAccountSet(); }));
        connect(exit, &QPushButton::clicked, this, &QDialog::reject);
        // m_wizard is created only at the end of the constructor. The lambda reads the member at
        // the click, so connecting it here is fine.
        connect(create, &QPushButton::clicked, this, [this] { m_wizard->start(); });
    }
    m_pages->addWidget(list);

    // User page.
    auto* user = new QWidget(m_pages);
    user->setObjectName(QStringLiteral("TabSheetUser"));
    {
        auto* grid = new QGridLayout(user);
        m_modelUsers = new QStandardItemModel(0, 2, this);
        m_modelUsers->setHorizontalHeaderLabels({QStringLiteral("用户代码"), QStringLiteral("用户名称")});
        m_edtUserId = new QComboBox(user);
        m_edtUserId->setObjectName(QStringLiteral("edtUserId"));
        m_edtUserId->setEditable(true);
        // With the default policy, Enter would append a typed code to m_modelUsers. userConfirm()
        // looks users up in that model, so an unknown code would then count as known.
        m_edtUserId->setInsertPolicy(QComboBox::NoInsert);
        // The filter is owned by the combo box and goes with it.
        m_edtUserId->lineEdit()->installEventFilter(new SelectOnFocus(m_edtUserId));
        // The combo box shows column 0 of the model, so its text is the user code; the name
        // appears only in the drop-down table.
        m_edtUserId->setModel(m_modelUsers);
        auto* view = new QTableView(m_edtUserId);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->verticalHeader()->setVisible(false);
        view->setShowGrid(true);
        // Moves the table into the combo box's own pop-up. Only after this does view->window()
        // below mean the drop-down; before it, that would be the login window itself.
        m_edtUserId->setView(view);
        view->setMinimumWidth(260);
        openOver(view->window(), m_edtUserId);   // the drop-down opens under its field
        m_edtPassWord = new QLineEdit(user);
        m_edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
        m_edtPassWord->setEchoMode(QLineEdit::Password);
        m_datePicker = new QDateEdit(user);
        m_datePicker->setObjectName(QStringLiteral("wwDBDateTimePicker1"));
        // Must come before the calls to calendarWidget(), which returns null while the pop-up is
        // off.
        m_datePicker->setCalendarPopup(true);
        // The quoted characters are literal and month and day have no leading zero: 5 March 2024
        // reads 2024年3月5日.
        m_datePicker->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'"));
        // The calendar offers 2003-07-01 to 2050-07-01; a typed date is checked on 确认.
        m_datePicker->calendarWidget()->setDateRange(QDate(2003, 7, 1), QDate(2050, 7, 1));
        // The field itself takes dates from 1900 on, so one before kEarliestBusinessDate can stand
        // in it until userConfirm() refuses it.
        m_datePicker->setMinimumDate(QDate(1900, 1, 1));
        openOver(m_datePicker->calendarWidget()->window(), m_datePicker);
        grid->addWidget(new QLabel(QStringLiteral("用    户"), user), 0, 0);
        grid->addWidget(m_edtUserId, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("密    码"), user), 1, 0);
        grid->addWidget(m_edtPassWord, 1, 1);
        grid->addWidget(new QLabel(QStringLiteral("请选择今天日期"), user), 2, 0);
        grid->addWidget(m_datePicker, 2, 1);
        auto* buttons = new QHBoxLayout;
        m_btnUserOK = namedButton(QStringLiteral("BtnUserOK"), QStringLiteral("确认"), user);
        QPushButton* cancel = namedButton(QStringLiteral("BtnUserCancel"), QStringLiteral("取消"), user);
        QPushButton* help = namedButton(QStringLiteral("BtnUserHelp"), QStringLiteral("帮助"), user);
        buttons->addStretch();
        for (QPushButton* b : {m_btnUserOK, cancel, help})
            buttons->addWidget(b);
        grid->addLayout(buttons, 3, 0, 1, 2);
        connect(m_btnUserOK, &QPushButton::clicked, this, &TFrmLogin::userConfirm);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // the server page's help file; without it the user reads that it is not installed
        connect(help, &QPushButton::clicked, this, [this] { OpenHelpFile(m_security->ProgName + QStringLiteral(".chm")); });
    }
    m_pages->addWidget(user);

    // The new-account-set pages follow the user page.
    NewAccountSetWizard::Hooks hooks{
        .showList = [this] { m_btnSelectZT->setEnabled(m_modelZT->rowCount() > 0); showPage(ListPage); },
        .reloadList = [this] { serverConfirm(); },
        .cancel = [this] { reject(); },
    };
    // An empty scriptsFolder, the default argument, selects the creator's default folder.
    m_wizard = new NewAccountSetWizard(m_pages, m_modelZT, m_settings,
                                       scriptsFolder.isEmpty() ? AccountSetCreator::defaultScriptsFolder() : scriptsFolder,
                                       std::move(hooks), this);

    resize(482, 300);
    // placed by the program, not left to the window manager: boxes and dialogs centre on it
    centreOnScreen(this);
}

// The working connection ends with the window, also after a successful sign-in. Whoever needs the
// account set afterwards connects anew from the link data kept in the security object.
TFrmLogin::~TFrmLogin()
{
    m_modelUsers->removeRows(0, m_modelUsers->rowCount());
    // Cleared only while it still names this window's connection, so a name set by someone else in
    // the meantime survives.
    if (m_security->DatabaseConnection == connectionName())
        m_security->DatabaseConnection.clear();
    dropConnection(connectionName());
    dropConnection(testConnectionName());
}

int TFrmLogin::currentPage() const { return m_pages->currentIndex(); }

// Each page makes its own confirming button the default, so that Enter in the dialog presses the
// button of the visible page.
void TFrmLogin::showPage(Page page)
{
    m_pages->setCurrentIndex(page);
    if (page == ServerPage)
        m_btnServerOK->setDefault(true);
    else if (page == UserPage)
        m_btnUserOK->setDefault(true);
    else
        m_btnSelectZT->setDefault(true);
}

// Can run any number of times: runServerSettings() ends with it, so each visit to the settings
// starts again from the server page with today's date.
void TFrmLogin::prepare()
{
    m_datePicker->setDate(QDate::currentDate());
    m_banner->setVisible(true);
    m_settings = ServerSettings::read();
    // Only a warning: the page is still shown, and the user can reach the settings from there.
    if (!m_settings.undecipherable.isEmpty())
        TZentakADOSecurity::ShowWarning(this, QStringLiteral("服务器设置（%1）无法解密，请重新设置！")
                                                  .arg(m_settings.undecipherable.join(QStringLiteral("、"))));
    m_editServer->setText(QStringLiteral("云服务器"));
    // The link starts on the master list. chooseAccountSet() works on a copy with another
    // database, so this one keeps pointing at zentakdb.
    m_link = ConnectionLink{m_settings.server, m_settings.user, m_settings.password, QStringLiteral("zentakdb")};
    showPage(ServerPage);
}

// Tries the server with the short time-out first and opens the working connection only after that
// succeeds. The endings 11 and 22 of the messages tell which of the two steps failed. Either
// failure leads through the settings dialog back to the server page. The wizard's reloadList hook
// runs this too, to read the list again.
void TFrmLogin::serverConfirm()
{
    if (!m_link.open(testConnectionName(), kTestConnectTimeout, kCommandTimeout)) {
        TZentakADOSecurity::ShowInfo(this, QStringLiteral("连接失败，请重新设置！11"));
        runServerSettings();
        return;
    }
    dropConnection(testConnectionName());
    if (!m_link.open(connectionName(), kConnectTimeout, kCommandTimeout)) {
        TZentakADOSecurity::ShowInfo(this, QStringLiteral("连接失败，请重新设置！22"));
        runServerSettings();
        return;
    }
    // The list may hold rows of an earlier run, which would otherwise appear twice.
    m_modelZT->removeRows(0, m_modelZT->rowCount());
    bool listed = false;
    {
        // The block ends the query's life before the connection can be dropped or reopened; Qt
        // requires that no query still uses a connection that is removed. The false keeps Qt from
        // opening a closed connection on its own.
        QSqlQuery q(QSqlDatabase::database(connectionName(), false));
        q.setForwardOnly(true);
        // The company code is bound as a value, so quotes in it cannot change the statement.
        if (q.prepare(QStringLiteral("SELECT dbname, fullname, softflag FROM zentak "
                                     "WHERE softflag = 'KELVORA' AND companycode = ? ORDER BY dbname"))) {
            q.addBindValue(m_settings.companyCode);
            if (q.exec()) {
                // Set as soon as the query ran, before any row is read: a company without account
                // sets is a valid, empty list and no failure.
                listed = true;
                while (q.next()) {
                    QList<QStandardItem*> row{new QStandardItem(q.value(0).toString()),
                                              new QStandardItem(q.value(1).toString())};
                    m_modelZT->appendRow(row);
                }
            }
        }
    }
    if (!listed) {
        TZentakADOSecurity::ShowInfo(this, QStringLiteral("连接失败，请重新设置！33"));
        runServerSettings();
    }
    m_btnSelectZT->setEnabled(m_modelZT->rowCount() > 0);
    // selectRow() also makes the row current, and the current index is what chooseAccountSet()
    // reads.
    if (m_modelZT->rowCount() > 0)
        m_gridZT->selectRow(0);
    showPage(ListPage);
}

// Runs inside guarded(), so the SqlErrors thrown here end the step with the list page still
// showing. The user page appears only after the users have been read.
void TFrmLogin::chooseAccountSet()
{
    // Without a current row nothing happens, not even a message.
    const int row = m_gridZT->currentIndex().isValid() ? m_gridZT->currentIndex().row() : -1;
    if (row < 0)
        return;
    const QString dbName = m_modelZT->item(row, 0)->text();
    m_security->DbName = dbName;
    m_security->FullName = m_modelZT->item(row, 1)->text();

    ConnectionLink link = m_link;
    link.database = dbName;
    QString error;
    // Opened under the same name as the master list's connection, so from here on that name stands
    // for the account set. The first failure is passed over silently; only the error of the second
    // try reaches the user.
    if (!link.open(connectionName(), kConnectTimeout, kCommandTimeout)
        && !link.open(connectionName(), kConnectTimeout, kCommandTimeout, &error))
        throw SqlError(error);

    m_security->DatabaseConnection = connectionName();
    // Users of a set chosen earlier must go, or userConfirm() would accept their codes for this
    // one.
    m_modelUsers->removeRows(0, m_modelUsers->rowCount());
    {
        QSqlQuery q(QSqlDatabase::database(connectionName(), false));
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("SELECT userid, user_name FROM users ORDER BY userid")))
            throw SqlError(q.lastError());
        while (q.next())
            m_modelUsers->appendRow({new QStandardItem(q.value(0).toString()), new QStandardItem(q.value(1).toString())});
    }
    // Stored only once the set has opened and its users were read.
    m_security->LinkStr = link;

    showPage(UserPage);
    m_edtUserId->setFocus();
    const QString last = Registry::readString(lastUserKeyPath(), QStringLiteral("UserID"));
    const int found = m_edtUserId->findText(last);
    // A code that is not in the list gives -1, which empties the field. The text is therefore set
    // afterwards, so the remembered code shows even when this account set does not know it.
    m_edtUserId->setCurrentIndex(found);
    m_edtUserId->setEditText(last);
    // the remembered user is selected, so typing another code replaces it
    if (QLineEdit* e = m_edtUserId->lineEdit()) {
        e->selectAll();
        QTimer::singleShot(0, e, &QLineEdit::selectAll);
    }
    // Each successful choice of an account set starts the count of three afresh.
    m_attempts = 3;
}

// Checks from cheap to costly: the entered fields, the user list already loaded, then the server.
// An empty code or a too early date returns before the attempt is counted.
void TFrmLogin::userConfirm()
{
    // The result stays at rejected until accept() at the very end.
    setResult(0);
    const QString userId = m_edtUserId->currentText().trimmed();
    if (userId.isEmpty()) {
        TZentakADOSecurity::ShowWarning(this, QStringLiteral("请输入用户代码信息！"));
        return;
    }
    if (m_datePicker->date() < kEarliestBusinessDate) {
        TZentakADOSecurity::ShowWarning(this, QStringLiteral("请重新输入日期！"));
        return;
    }
    // Taken in advance and given back below wherever the user is not to blame. From 3, a wrong
    // password leaves 2, and the message says 2; a lost connection brings it back to 3.
    --m_attempts;

    QString userName;
    bool known = false;
    for (int i = 0; i < m_modelUsers->rowCount() && !known; ++i) {
        // Both sides are trimmed, so codes stored with padding still match; upper and lower case
        // differ. The list dates from the choice of the account set, so a user added on the server
        // since then is unknown here.
        if (m_modelUsers->item(i, 0)->text().trimmed() == userId) {
            known = true;
            userName = m_modelUsers->item(i, 1)->text();
        }
    }
    if (!known) {
        if (m_attempts > 0)
            TZentakADOSecurity::ShowWarning(
                this, QStringLiteral("操作员名错,请重新输入!您还有%1次机会。").arg(m_attempts));
        failedAttempt();
        return;
    }

    // Unlike the user code it is not trimmed: spaces at its ends belong to it.
    const QString password = m_edtPassWord->text();
    const QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
    const QString unreachable = QStringLiteral("请检查网络和服务器后再登录。");
    // A session the server ended while the window waited (a restart, an administrator) is
    // opened again before the user is checked on it.
    if (Reconnect::isLost(db) && !Reconnect::regain(db, unreachable)) {
        ++m_attempts;
        return;
    }
    // The comparison is made on the server. The answer is read in a fixed order: whether the call
    // worked at all, then a refusal text, then the verdict. Reading the verdict before the refusal
    // could charge a refused sign-in as a wrong password.
    const ProcResult check = callProcPrivately(QStringLiteral("login_user"), {userId, password}, db);
    if (!check.ok) {
        // The server could not answer: not the user's fault, so no attempt is spent. The
        // check is not sent again unasked (a wrong password would count twice).
        ++m_attempts;
        if (Reconnect::isLost(db)) {
            if (Reconnect::regain(db, unreachable))
                TZentakADOSecurity::ShowWarning(this, QStringLiteral("与数据库服务器的连接中断，现已重新连接，请再按一次确认。"));
            return;
        }
        TZentakADOSecurity::ShowError(this, QStringLiteral("无法在服务器上核对操作员，请稍后再试。"));
        return;
    }
    if (const QString refusal = check.text(QStringLiteral("refusal")); !refusal.isEmpty()) {
        // Refused before the password was looked at (a pause after wrong passwords, say): the
        // server counted what it had to, the window spends no attempt on it.
        ++m_attempts;
        TZentakADOSecurity::ShowWarning(this, refusal);
        return;
    }
    if (!check.value(QStringLiteral("ok")).toBool()) {
        if (m_attempts > 0)
            TZentakADOSecurity::ShowWarning(this,
                                            QStringLiteral("密码错,请重新输入!您还有%1次机会。").arg(m_attempts));
        failedAttempt();
        return;
    }

    // The security object is complete before accept() closes the window, so the caller can read it
    // as soon as the dialog returns.
    m_security->UserID = userId;
    m_security->UserName = userName;
    m_security->PassWordOption.DecryptPassWord = password;
    m_security->SYSDATE = m_datePicker->date();
    // Reached only after a successful sign-in, so a mistyped code is never remembered.
    // chooseAccountSet() offers it next time.
    Registry::writeString(lastUserKeyPath(), QStringLiteral("UserID"), userId.left(255));
    accept();
}

// Called after every counted failure; it does nothing while attempts remain. At 0 the callers have
// left out their own warning, and this message and the closing take its place.
void TFrmLogin::failedAttempt()
{
    if (m_attempts > 0)
        return;
    TZentakADOSecurity::ShowError(this, QStringLiteral("非法用户！系统将终止运行！"));
    reject();
}

// The chosen settings are not put into m_settings directly: they go to the file, and prepare()
// reads them back. After a cancel or a failed write the window thus continues with what the file
// holds. The inner block destroys the dialog before that.
void TFrmLogin::runServerSettings()
{
    {
        TFrmServerName dlg(this);
        dlg.fill(m_settings);
        centreOver(&dlg, this);
        if (dlg.exec() == QDialog::Accepted) {
            ServerSettings chosen = dlg.chosenSettings();
            // The company code is carried over from the loaded settings, so saving here keeps the
            // value by which serverConfirm() filters the account sets.
            chosen.companyCode = m_settings.companyCode;
            QString error;
            if (!chosen.write(ServerSettings::defaultPath(), &error))
                TZentakADOSecurity::ShowError(this, error);
        }
    }
    prepare();
}
