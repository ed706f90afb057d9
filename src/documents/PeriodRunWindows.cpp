#include "documents/PeriodRunWindows.h"

#include "foundation/WindowFactory.h"
#include "data/BackgroundProc.h"
#include "data/DBGrid.h"
#include "data/Reconnect.h"
#include "data/Dataset.h"
#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "foundation/ServerPeriods.h"
#include "foundation/SettingsReaders.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString periodCaption(const QString& yyyymm)
{
    return yyyymm.mid(0, 4) + QStringLiteral("年") + yyyymm.mid(4, 2) + QStringLiteral("月");
}

// Reads the server's periods into the login values (FollowServerPeriods). A read that fails
// leaves them stale, to be read before they are used next; the connection lost with it is
// regained, and when the server stays out of reach the warning ends with whenUnreachable: a
// run window holds no edits to keep, and a run that was done is not to be tried again.
bool followPeriods(const QString& whenUnreachable)
{
    QString failure;
    try {
        FollowServerPeriods();
        return true;
    } catch (const SqlError& e) {
        failure = e.text();
    }
    const QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (!Reconnect::isLost(db)) {
        TAccessDialog::ErrorBox(failure);
        return false;
    }
    if (!Reconnect::regain(db, whenUnreachable))
        return false;   // told
    return runGuarded([] { FollowServerPeriods(); });
}

QLabel* noteLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

// ---------------------------------------------------------------- common frame

TFrmPeriodRun::TFrmPeriodRun(const QString& name, const QString& caption, const QString& runCaption,
                             const QStringList& notes, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(name);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* top = new QVBoxLayout(this);
    auto* title = new QLabel(caption, this);
    title->setObjectName(QStringLiteral("LabelTitle"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    top->addWidget(title);

    m_body = new QVBoxLayout;
    for (const QString& n : notes)
        m_body->addWidget(noteLabel(n, this));
    top->addLayout(m_body);

    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    QFont bold = Label5->font();
    bold.setBold(true);
    Label5->setFont(bold);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(runCaption, this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("关闭"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    top->addStretch();
    top->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, guarded([this] { ButtonRunClick(); }));
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
    resize(520, 360);
}

void TFrmPeriodRun::ButtonRunClick()
{
    // A run whose answer was lost is settled before anything else is asked of the server.
    // Found done, the click that asked for it again ends with that answer: it is not run once
    // more, nor for the period the settling moved on to.
    if (HasUnsettledServerAction()) {
        QStringList foundDone;
        const bool settled = SettleServerActions({}, &foundDone);
        if (foundDone.contains(m_what)) {
            close();
            return;
        }
        if (!settled)
            return;
    }
    // the period as the server has it now: a read after an earlier run may have failed, and
    // another workstation may have run meanwhile
    if (!followPeriods(QStringLiteral("%1没有执行。请在服务器恢复后再试。").arg(m_what)))
        return;
    if (m_onShownPeriod && SysInfo.StockPeriod != m_shownPeriod) {
        // the period moved on under the window (a run found done meanwhile): the user sees
        // the new one before anything runs for it
        ShowPeriod();
        TAccessDialog::WarningBox(QStringLiteral("当前进销存期间已经是%1，%2没有执行。请核对后再执行。")
                                      .arg(periodCaption(SysInfo.StockPeriod), m_what));
        return;
    }
    Run();
}

void TFrmPeriodRun::ShowPeriod()
{
    m_shownPeriod = SysInfo.StockPeriod;
    Label5->setText(periodCaption(m_shownPeriod));
}

void TFrmPeriodRun::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // a run whose answer was lost earlier is settled first: the period shown is the server's
    if (HasUnsettledServerAction() && !m_backFromAside)
        runGuarded([] { SettleServerActions(); });
    if (PeriodsStale() && !m_backFromAside)
        followPeriods(QStringLiteral("显示的期间可能不是服务器上的当前期间；执行前会重新读取。"));
    TFrmPeriodRun::ShowPeriod();
    // over the middle of the main window, not at the screen's corner over its menu
    if (!e->spontaneous() && FrmMain) {
        const QRect main = FrmMain->frameGeometry();
        move(main.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}

void TFrmPeriodRun::ClosingMessage(const QString& message, int kind)
{
    // The window stays on top: a box opened over it could stay hidden behind it. It goes first.
    hide();
    TAccessDialog::MessageByKind(message, kind);
    close();
}

void TFrmPeriodRun::PeriodRunDone(const QString& message)
{
    const QString what = m_what;   // the window goes with the message
    ClosingMessage(message);
    // The new periods go into the login values and under their labels; the run is done
    // whatever becomes of the read.
    followPeriods(QStringLiteral("%1已经完成；当前期间将在服务器恢复后重新读取。").arg(what));
}

void TFrmPeriodRun::TellAside(const QString& text, int kind)
{
    hide();
    TAccessDialog::MessageByKind(text, kind);
    const QScopedValueRollback back(m_backFromAside, true);
    show();
}

ServerActionResult TFrmPeriodRun::RunOnServer(ServerAction action, const QString& failureText)
{
    action.tell = [this](const QString& text, int kind) { TellAside(text, kind); };
    const ServerActionResult r = runServerAction(action);
    switch (r.outcome) {
    case ServerActionResult::Done:
        if (r.answerLost) {
            // found done from its mark: the user has been told, the program follows the server
            close();
            Abort();
        }
        return r;
    case ServerActionResult::Refused:
        // the server's own reason where it gave one in words (a withdrawn right among them)
        TAccessDialog::WarningBox(r.refusal().isEmpty() ? failureText : r.refusal());
        Abort();
    case ServerActionResult::NotDone:
    case ServerActionResult::Unknown:
        break;
    }
    Abort();   // told
}

// ---------------------------------------------------------------- month-end closing

TFrmYueJie::TFrmYueJie(QWidget* parent)
    : TFrmPeriodRun(QStringLiteral("FrmYueJie"), QStringLiteral("月 末 结 帐"), QStringLiteral("本月结帐"),
                    {QStringLiteral("一、操作须知："), QStringLiteral("月末结帐是确认本会计期间内所数据准确无误、保证所"),
                     QStringLiteral("有单据都记帐。否则不能做月末结帐。")}, parent)
{
    m_what = QStringLiteral("月末结帐");
    m_onShownPeriod = true;
    m_body->addWidget(noteLabel(QStringLiteral("二、当前会计期间："), this));
    m_body->addWidget(Label5);
    m_body->addWidget(noteLabel(QStringLiteral("三、当前会计期间未记帐单据如下："), this));

    qryList = new Dataset(this);
    qryList->setObjectName(QStringLiteral("qryList"));
    qryList->setSql(QStringLiteral("SELECT code, billdate FROM get_curr_yyyymm_flagpost()"));
    qryList->defineField(QStringLiteral("CODE")).setDisplayLabel(QStringLiteral("单据号"));
    qryList->defineField(QStringLiteral("BILLDATE")).setDisplayLabel(QStringLiteral("制单日期"));
    qryList->addCalcField(QStringLiteral("STATE"), Field::String).setDisplayLabel(QStringLiteral("单据状态"));
    qryList->onCalcFields = [](Dataset& ds) { ds.setValue(QStringLiteral("STATE"), QStringLiteral("未记帐")); };

    DetailGrid = new DBGrid(this);
    DetailGrid->setObjectName(QStringLiteral("DetailGrid"));
    DetailGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetailGrid->setDataset(qryList);
    DetailGrid->setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("单据号"), .width = 16},
                            {.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("制单日期"), .width = 12},
                            {.field = QStringLiteral("STATE"), .title = QStringLiteral("单据状态"), .width = 10}});
    m_body->addWidget(DetailGrid, 1);
    resize(560, 480);
}

TFrmYueJie::~TFrmYueJie() = default;

void TFrmYueJie::showEvent(QShowEvent* e)
{
    TFrmPeriodRun::showEvent(e);
    runGuarded([this] { LoadList(); });
}

void TFrmYueJie::ShowPeriod()
{
    TFrmPeriodRun::ShowPeriod();
    runGuarded([this] { LoadList(); });   // the bills of the period now shown
}

void TFrmYueJie::LoadList()
{
    DetailGrid->setEnabled(false);
    qryList->disableControls();
    struct Restore
    {
        TFrmYueJie* w;
        ~Restore()
        {
            w->qryList->enableControls();
            w->DetailGrid->setEnabled(true);
        }
    } restore{this};
    qryList->close();
    qryList->open();
}

void TFrmYueJie::Run()
{
    if (GetAccStatus() == 0) {
        TAccessDialog::WarningBox(QStringLiteral("帐套未启用，不能做月结"));
        Abort();
    }
    if (qryList->isOpen() && qryList->recordCount() > 0) {
        TAccessDialog::InfoBox(QStringLiteral("本会计期间还有未记帐的单据，现在不能结帐"));
        Abort();
    }
    // refused (a bill of the period, a row another workstation holds): rolled back and told
    // with the server's reason
    const QString failed = QStringLiteral("不可知原因导致结转失败，请查明后再来进行结转数据！");
    RunOnServer({.what = m_what,
                 .proc = QStringLiteral("SM_DataToNext"),
                 .args = {ShownPeriod(), 0},
                 .waitText = QStringLiteral("正在进行数据结转工作，请稍候......"),
                 .whenFoundDone = [] { followPeriods(QStringLiteral("月末结帐已经完成；当前期间将在服务器恢复后重新读取。")); },
                 .refusalIn = refusedOnZero(QStringLiteral("issuccess"), failed)},
                failed);
    PeriodRunDone(QStringLiteral("结转数据完毕，将退出！"));
}

// ---------------------------------------------------------------- undoing the closing

TFrmYueJieDel::TFrmYueJieDel(QWidget* parent)
    : TFrmPeriodRun(QStringLiteral("FrmYueJieDel"), QStringLiteral("取 消 月 末 结 帐"), QStringLiteral("取消结帐"),
                    {QStringLiteral("一、操作须知："), QStringLiteral("取消月末结帐是确认上一个会计期间内数据有误，才做取消结帐"),
                     QStringLiteral("二、当前会计期间：")}, parent)
{
    m_what = QStringLiteral("取消月末结帐");
    m_onShownPeriod = true;
    m_body->addWidget(Label5);
}

void TFrmYueJieDel::Run()
{
    const QString failed = QStringLiteral("不可知原因导致取消结转失败，请查明后再来进行取消结转数据！");
    RunOnServer({.what = m_what,
                 .proc = QStringLiteral("SM_DataToNextDel"),
                 .args = {ShownPeriod(), QString(), QStringLiteral("0")},
                 .waitText = QStringLiteral("正在进行取消结帐数据，请稍候......"),
                 .whenFoundDone = [] { followPeriods(QStringLiteral("取消月末结帐已经完成；当前期间将在服务器恢复后重新读取。")); },
                 .refusalIn = refusedOnZero(QStringLiteral("issuccess"), failed)},
                failed);
    PeriodRunDone(QStringLiteral("取消结转数据完毕，将退出！"));
}

// ---------------------------------------------------------------- cost recalculation

TFrmSTORE_Calculate_Aprice::TFrmSTORE_Calculate_Aprice(QWidget* parent)
    : TFrmPeriodRun(QStringLiteral("FrmSTORE_Calculate_Aprice"), QStringLiteral("重算本期成本"), QStringLiteral("执行重算"),
                    {QStringLiteral("一、操作须知："), QStringLiteral("1、重算本期成本是重新回填销售出库单、领料单、报损"),
                     QStringLiteral("单、其它出库单、盘点单、调拨单的成本价。"),
                     QStringLiteral("2、在本会计期间月结前一定执行“重算本期成本”功能"),
                     QStringLiteral("模块，以保证本期所有单据的成本价准确。"),
                     QStringLiteral("3、重算本期成本可能要花上几分钟到几十分钟的时间，"),
                     QStringLiteral("具体的时间要视本期业务量的大小。你确认需要重新计算吗？"), QStringLiteral("二、当前会计期间：")}, parent)
{
    m_what = QStringLiteral("重算本期成本");   // as TDmData::RecalcCurrentCost names it
    m_onShownPeriod = true;
    m_body->addWidget(Label5);
}

void TFrmSTORE_Calculate_Aprice::Run()
{
    if (GetAccStatus() == 0) {
        TAccessDialog::WarningBox(QStringLiteral("帐套未启用，不能做重算本期成本"));
        Abort();
    }
    // The same run the main window offers at closing; it reports its own failures and a lost
    // answer.
    bool told = false;
    if (!TDmData::RecalcCurrentCost([this](const QString& text, int kind) { TellAside(text, kind); }, &told))
        Abort();
    if (told) {
        close();
        return;
    }
    PeriodRunDone(QStringLiteral("重算本期成本完毕，将退出！"));
}

// ---------------------------------------------------------------- cold-storage fee run

TFrmLengCangJiFei::TFrmLengCangJiFei(QWidget* parent)
    : TFrmPeriodRun(QStringLiteral("FrmLengCangJiFei"), QStringLiteral("执行冷藏计费"), QStringLiteral("执行冷藏计费"),
                    {QStringLiteral("有关说明："),
                     QStringLiteral("1、执行冷藏计费功能可以每天执行多次，软件不会重复计费，只计算当日之前入库未计费的条目计费；"),
                     QStringLiteral("2、自动计费在软件启动的时候自动执行；"),
                     QStringLiteral("3、执行手动计费的时候建议在空闲的时候进行，以免影响业务；"),
                     QStringLiteral("4、建议每月做月末结账，可以提高运行效率；"), QStringLiteral("5、执行冷藏计费时间长短与数据量有关；"),
                     QStringLiteral("6、此功能主要解决入库日期与现实日期相差大于1天的时候用；")}, parent)
{
    // the same words as the sign-in's settlement: either found done ends a click for the run
    m_what = QStringLiteral("冷藏计费");
    m_body->addWidget(Label5);
}

void TFrmLengCangJiFei::Run()
{
    // the fee run (LengCangJieSuanRoot), answering the line it logged
    const ServerActionResult r = RunOnServer({.what = m_what,
                                              .proc = QStringLiteral("kv_fee_run_report"),
                                              .waitText = QStringLiteral("正在进行数据计算工作，请稍候......"),
                                              .inBackground = true,
                                              .timeoutSeconds = TimeoutSeconds},
                                             QStringLiteral("不可知原因导致计算失败，请查明后再来进行计算数据！"));
    const QString charged = r.answer.hasRow() ? r.answer.text(QStringLiteral("remark")).trimmed() : QString();
    // what the run charged ("计费1笔，金额225.00"; "没有计费" when the account set is not started)
    ClosingMessage(charged.isEmpty() ? QStringLiteral("数据计算完毕，将退出！")
                                     : QStringLiteral("数据计算完毕：%1。将退出！").arg(charged),
                   TAccessDialog::Information);
}

void RegisterPeriodRunWindows()
{
    WindowFactory::registerWindow<TFrmYueJie>(QStringLiteral("FrmYueJie"));
    WindowFactory::registerWindow<TFrmYueJieDel>(QStringLiteral("FrmYueJieDel"));
    WindowFactory::registerWindow<TFrmSTORE_Calculate_Aprice>(QStringLiteral("FrmSTORE_Calculate_Aprice"));
    WindowFactory::registerWindow<TFrmLengCangJiFei>(QStringLiteral("FrmLengCangJiFei"));
}
