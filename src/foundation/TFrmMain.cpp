#include "foundation/TFrmMain.h"

#include "foundation/BillTexts.h"

#include "data/BackgroundProc.h"
#include "data/ServerChange.h"
#include "data/ServerProc.h"
#include "data/Tdlgbox.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/TGlobal.h"
#include "data/WindowPlacement.h"
#include "foundation/SettingsReaders.h"
#include "foundation/StartUp.h"
#include "foundation/TDmData.h"
#include "foundation/TFormRoot.h"
#include "foundation/TFrmJieMian.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TWindowBar.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/AppInfo.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVBoxLayout>

TFrmMain* FrmMain = nullptr;

namespace {
// Every Enter pressed in a control of the program is followed by a Tab, so Enter moves on to
// the next control; the control itself still gets the Enter first. Message boxes and file
// dialogs keep their own Enter.
class EnterAsTab : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        QWidget* focus = QApplication::focusWidget();
        // Key events travel up from the focus widget; act once, on the first delivery.
        if (!focus || watched != focus)
            return false;
        const QWidget* top = focus->window();
        if (qobject_cast<const QMessageBox*>(top) || qobject_cast<const QFileDialog*>(top))
            return false;
        QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier));
        return false;
    }
};

// The small status-bar pictures, drawn here: a hint bubble, a person, a server, a house, a
// calendar.
QPixmap glyph(int kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 90, 160);
    p.setPen(QPen(blue, 1.2));
    switch (kind) {
    case 0:  // hint
        p.setBrush(QColor(255, 240, 160));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("i"));
        break;
    case 1:  // operator
        p.setBrush(QColor(120, 170, 230));
        p.drawEllipse(QRectF(5, 1.5, 6, 6));
        p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
        break;
    case 2:  // server
        p.setBrush(QColor(200, 210, 225));
        p.drawRect(QRectF(3.5, 1.5, 9, 13));
        p.drawLine(QPointF(5, 5), QPointF(11, 5));
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        break;
    case 3:  // department
        p.setBrush(QColor(150, 200, 150));
        p.drawPolygon(QPolygonF({QPointF(1.5, 7), QPointF(8, 1.5), QPointF(14.5, 7)}));
        p.drawRect(QRectF(3.5, 7, 9, 7.5));
        break;
    default:  // date
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.fillRect(QRectF(2, 3, 12, 3), QColor(210, 60, 60));
        p.drawText(QRectF(1, 6, 14, 9), Qt::AlignCenter, QStringLiteral("1"));
        break;
    }
    return pm;
}

// The program's icon: a snow crystal on a blue tile.
QPixmap programIcon()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(12, 60, 112));
    p.drawRoundedRect(QRectF(0, 0, 32, 32), 6, 6);
    p.setPen(QPen(Qt::white, 2));
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(16, 16);
        p.rotate(i * 60);
        p.drawLine(QPointF(0, -11), QPointF(0, 11));
        p.restore();
    }
    return pm;
}

QString businessDateText(const QDate& d)
{
    const QString s = d.toString(QStringLiteral("yyyyMMdd"));
    return QStringLiteral("业务日期：") + s.mid(0, 4) + QStringLiteral("年") + s.mid(4, 2) + QStringLiteral("月")
         + s.mid(6, 2) + QStringLiteral("日");
}
} // namespace

TFrmMain::TFrmMain()
{
    FrmMain = this;
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(AppInfo::title());
    setAttribute(Qt::WA_DeleteOnClose);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new TWindowBar(central);
    m_mdi = new QMdiArea(central);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    layout->addWidget(m_bar);
    layout->addWidget(m_mdi, 1);
    setCentralWidget(central);

    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (!sub || !sub->widget())
            return;
        if (auto* root = qobject_cast<TFormRoot*>(sub->widget()))
            root->FormActivate();
        else
            m_bar->SelectItem(sub->widget());
    });
    // Putting a window-bar button down shows its window.
    connect(m_bar, &TWindowBar::ItemSelected, this, [this](QWidget* w) {
        if (QMdiSubWindow* sub = subWindowOf(w))
            m_mdi->setActiveSubWindow(sub);
        else {
            w->raise();
            w->activateWindow();
        }
    });

    buildMenu();
    buildStatusBar();
    // Maximized also where no window manager maximizes.
    if (QScreen* s = screen())
        resize(s->availableGeometry().size());
    if (qApp->windowIcon().isNull())
        qApp->setWindowIcon(QIcon(programIcon()));

    m_enterAsTab = new EnterAsTab(this);
    qApp->installEventFilter(m_enterAsTab);
    // what the menu asks opens in front of the run dialogs it left open
    keepModalsInFront();
}

TFrmMain::~TFrmMain()
{
    qApp->removeEventFilter(m_enterAsTab);
    // The children go with the frame; their buttons need no bar any more.
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    for (QMdiSubWindow* sub : subs)
        delete sub;
    if (FrmMain == this)
        FrmMain = nullptr;
}

// ---------------------------------------------------------------- status bar

void TFrmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("fcStatusBar1"));
    bar->setSizeGripEnabled(false);
    struct PanelDef
    {
        const char* name;
        int glyph;      // -1: a text panel
        int width;
        const char* hint;
    };
    static const PanelDef defs[] = {
        {.name = "Panel0", .glyph = 0, .width = 20, .hint = "提示区域："},
        {.name = "Panel1", .glyph = -1, .width = 120, .hint = nullptr},
        {.name = "Panel2", .glyph = 1, .width = 20, .hint = "操作员："},
        {.name = "Panel3", .glyph = -1, .width = 80, .hint = nullptr},
        {.name = "Panel6", .glyph = 2, .width = 23, .hint = "服务器"},
        {.name = "Panel7", .glyph = -1, .width = 100, .hint = nullptr},
        {.name = "Panel8", .glyph = 3, .width = 22, .hint = "登陆部门"},
        {.name = "Panel9", .glyph = -1, .width = 150, .hint = nullptr},
        {.name = "Panel10", .glyph = 3, .width = 22, .hint = nullptr},
        {.name = "Panel11", .glyph = -1, .width = 150, .hint = nullptr},
        {.name = "Panel4", .glyph = 4, .width = 25, .hint = "日期/时间："},
        {.name = "Panel5", .glyph = -1, .width = 150, .hint = nullptr},
    };
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    for (const PanelDef& d : defs) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(d.name));
        l->setFont(f);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setMinimumWidth(d.width);
        if (d.glyph >= 0) {
            l->setPixmap(glyph(d.glyph));
            l->setFixedWidth(d.width);
        }
        if (d.hint)
            l->setToolTip(QString::fromUtf8(d.hint));
        bar->addWidget(l, d.glyph >= 0 ? 0 : 1);
        m_panels << l;
    }
    m_panels[1]->setWordWrap(true);
    // The status bar fills in the workstation's name itself.
    m_panels[5]->setText(TZentakADOSecurity::GetLocalComputerName());
}

QLabel* TFrmMain::Panel(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index] : nullptr;
}

void TFrmMain::ShowFinancePeriod(const QString& yyyymm)
{
    m_panels[FinancePeriodPanel]->setText(FinancePeriodText(yyyymm));
}

void TFrmMain::ShowStockPeriod(const QString& yyyymm)
{
    m_panels[StockPeriodPanel]->setText(StockPeriodText(yyyymm));
}

bool TFrmMain::event(QEvent* e)
{
    // The hint of the control under the mouse goes to panel 1.
    if (e->type() == QEvent::StatusTip) {
        m_panels[1]->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

// ---------------------------------------------------------------- first showing

void TFrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrmMain::FormShow()
{
    // Rights and the administrator gate are in force before the user can reach the menu.
    runGuarded([this] {
        if (DmData && DmData->ZentakADOSecurity1) {
            TZentakADOSecurity* security = DmData->ZentakADOSecurity1;
            security->ApplySecurity(this);
            for (const QString& name : security->DeniedComponents(objectName()))
                m_denied.insert(name.toLower());
        }
    });
    const bool admin = IsAdministrator();
    for (const char* item : {"N7", "N97", "N94", "N93", "N19", "N12", "N89", "N88", "N70", "N6", "N92"})
        if (QAction* a = MenuItem(QString::fromLatin1(item)))
            a->setEnabled(admin);
    // The server calls run once the window has painted.
    QMetaObject::invokeMethod(this, [this] { startOfDay(); }, Qt::QueuedConnection);
}

void TFrmMain::startOfDay()
{
    // The day's server work; whatever it answers (a data error, a refusal, a lost answer) has
    // been told, and the sign-in finishes: the status bar, the map and the administrator's
    // warning follow all the same.
    runGuarded([] {
        rebuildOnServer(QStringLiteral("启动数据准备"), QStringLiteral("UPDATE_DATA"));
        // The cold-storage fee settlement through yesterday, the server's own daily work: run
        // at every sign-in whatever the operator's rights (执行冷藏计费 gates only the manual
        // run), on its own connection, the window painting meanwhile behind the wait window.
        // A lost answer is settled from the run's mark and told; a run that could not charge
        // names the bill. One that gave up for rows others hold answers so and is rolled back,
        // so that its mark never stands for a run done.
        const QString what = QStringLiteral("冷藏计费");
        const ServerActionResult run = runServerAction(
            {.what = what,
             .proc = QStringLiteral("LengCangJieSuanRoot"),
             .waitText = QStringLiteral("正在进行数据计算工作，请稍候......"),
             .inBackground = true,
             .refusalIn = refusedOnZero(QStringLiteral("issuccess"), QStringLiteral("%1没有完成，请稍后再试。").arg(what))});
        if (run.outcome == ServerActionResult::Refused)
            run.answerOrEnd(what);
    });
    m_panels[UserPanel]->setText(SysInfo.UserName);
    ShowFinancePeriod(SysInfo.FinancePeriod);
    ShowStockPeriod(SysInfo.StockPeriod);
    m_panels[BusinessDatePanel]->setText(businessDateText(SysInfo.SysDate));
    runGuarded([this] { ShowNavigationMap(); });
    if (IsAdministrator())
        runGuarded([this] { warnOfLoginSettings(); });
    emit FormShowDone();
}

void TFrmMain::warnOfLoginSettings()
{
    // Any holder of the shared workstation login can give it settings of its own; the
    // program's connections override what it relies on, the administrator learns of the rest.
    const QString settings = GetWorkstationLoginSettings();
    if (!settings.isEmpty())
        TAccessDialog::WarningBox(
            QStringLiteral("工作站登录“kv_workstation”带有不是本系统设置的会话设置：%1。\n"
                           "本程序的连接已改用自己的时限、只读和搜索路径等设置，其余设置仍然生效；"
                           "请服务器管理员清除这些设置，并检查该登录的密码是否被改动（见 db/README.md）。")
                .arg(settings));
}

bool TFrmMain::IsAdministrator()
{
    return SysInfo.UserID == QLatin1String(AppInfo::AdminUserId);
}

// ---------------------------------------------------------------- closing

void TFrmMain::closeEvent(QCloseEvent* e)
{
    if (m_endWithoutAsking) {
        // the restored database is not the one this session read: nothing to ask or save
        e->accept();
        return;
    }
    e->ignore();
    runGuarded([this, e] {
        // the recalculation is month-end work: not offered to an operator denied it
        bool recalc = false;
        try {
            recalc = !m_denied.contains(QStringLiteral("n135")) && GetAccJisuanAprice();
        } catch (const SqlError&) {
            // Without the server there is nothing to recalculate; the program can still end.
        }
        if (recalc
            && TAccessDialog::AskYesNo(QStringLiteral("重算本期成本可能要花上几分钟到几十分钟的时间，具体的时间要视本期"
                                                      "业务量的大小。你确认需要重新计算吗？")))
            TDmData::RecalcCurrentCost();
        if (!TAccessDialog::AskYesNo(QStringLiteral("确定要退出系统吗？")))
            return;
        // Child windows with unsaved edits ask; one that stays open keeps the program open.
        m_mdi->closeAllSubWindows();
        if (!m_mdi->subWindowList().isEmpty())
            return;
        e->accept();
    });
}

// ---------------------------------------------------------------- child windows

QMdiSubWindow* TFrmMain::subWindowOf(const QWidget* w) const
{
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    for (QMdiSubWindow* sub : subs)
        if (sub->widget() == w)
            return sub;
    return nullptr;
}

QWidget* TFrmMain::findChild(const QString& name) const
{
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    for (QMdiSubWindow* sub : subs)
        if (QWidget* w = sub->widget())
            if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return w;
    return nullptr;
}

bool TFrmMain::closeChild(QWidget* window)
{
    if (QMdiSubWindow* sub = subWindowOf(window)) {
        if (!sub->close())
            return false;
        // The window goes now, so a new one of the same name can take its place at once.
        delete sub;
        return true;
    }
    return window->close();
}

void TFrmMain::showChild(QWidget* window)
{
    QMdiSubWindow* sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    m_bar->AddItem(window);
    // A window that closes itself takes its frame with it.
    connect(window, &QObject::destroyed, sub, [sub] { sub->close(); });
    sub->showMaximized();
    window->show();
    m_mdi->setActiveSubWindow(sub);
}

void TFrmMain::SetMDIChildCaption(QWidget* form, const QString& caption)
{
    form->setWindowTitle(caption);
    m_bar->SetCaption(form, caption);
}

void TFrmMain::OpenFormByName(const QString& name, const QString& billId)
{
    if (!WindowFactory::open(this, name, {.billId = billId}))
        Abort();
}

void TFrmMain::ShowNavigationMap()
{
    if (findChild(QStringLiteral("FrmJieMian")))
        return;
    auto* map = new TFrmJieMian({.services = WindowFactory::services()});
    showChild(map);
    SetMDIChildCaption(map, QStringLiteral("系统功能导航图"));
    if (QAction* a = MenuItem(QStringLiteral("N110")))
        a->setEnabled(false);
    connect(map, &QObject::destroyed, this, [this] {
        if (QAction* a = MenuItem(QStringLiteral("N110")))
            a->setEnabled(true);
    });
}

void TFrmMain::notAvailable()
{
    TAccessDialog::WarningBox(BillTexts::notAvailable());
    Abort();
}
