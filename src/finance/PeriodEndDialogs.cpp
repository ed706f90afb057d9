/*
 * Runs the period-end steps of the books as small modal dialogs: booking vouchers and undoing it,
 * un-auditing, carrying profit and loss forward, closing the period and reopening it. A shared
 * base dialog builds the notes, the year and month edits and the buttons, and its OK button calls
 * the derived Confirm(). Five of the dialogs hand one server procedure to run(), which returns
 * only when the action went through; the success message and accept() follow it. Un-auditing
 * instead selects voucher ids itself and passes them to UnauditVouchers. The opener sets the year
 * and month before showing a dialog, since its period edits are read-only.
 */
#include "finance/PeriodEndDialogs.h"

#include "data/Reconnect.h"
#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "finance/FinanceRoutines.h"
#include "foundation/WindowFactory.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QVBoxLayout>
#include <functional>

namespace {
// The server's answer row. A refused call ends the action with the server's reason (a withdrawn
// right among them) in the error box; a lost answer has been told, and the action ends (the
// dialog closes when the server did it). A run that answers its refusal as a row (refusedBy its
// column being 0) is rolled back, never committed, so that a lost answer cannot pass for it
// being done: told by toldRefused with that row, and the dialog closes.
ProcResult run(QDialog* dialog, const QString& what, const QString& proc, const QVariantList& args,
               const QString& refusedBy = {}, const std::function<void(const ProcResult&)>& toldRefused = {})
{
    // An empty refusalIn means no answer row is read as a refusal. With refusedBy set, a 0 in that
    // column makes the outcome Refused, with "what没有完成" as its text.
    const ServerActionResult r =
        runServerAction({.what = what,
                         .proc = proc,
                         .args = args,
                         .refusalIn = refusedBy.isEmpty() ? std::function<QString(const ProcResult&)>{}
                                                          : refusedOnZero(refusedBy, QStringLiteral("%1没有完成").arg(what))});
    // toldRefused reads columns of the answer, so it is called only when a row came back. A
    // refusal without a row, such as a failed call, goes on to answerOrEnd below.
    if (r.outcome == ServerActionResult::Refused && r.answer.hasRow() && toldRefused) {
        toldRefused(r.answer);
        dialog->accept();
        // Ends the action here, so that the success message after run() in the caller is not
        // reached.
        Abort();
    }
    // The callback lets answerOrEnd close the dialog when the answer was lost but the server did
    // the work, so the user is not left in front of a step already done.
    return r.answerOrEnd(what, [dialog] { dialog->accept(); });
}
} // namespace

// Lays out the notes, the period edits, an empty body and the buttons, top to bottom. Derived
// constructors run afterwards and put their own controls in body(), which keeps them above the
// buttons.
TFinancePeriodDialog::TFinancePeriodDialog(const Setup& setup, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(setup.name));
    setWindowTitle(QString::fromUtf8(setup.caption));
    // CustomizeWindowHint with the title hint alone gives a title bar without a system menu or
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto* v = new QVBoxLayout(this);
    for (const QString& note : setup.notes)
        v->addWidget(new QLabel(note, this));
    // Both edits are created even when periodEdits is false, because year(), month() and period()
    // read their text. They are then only hidden and still carry the opener's period.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(4);
    Edit1->setEnabled(false);
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(2);
    Edit2->setEnabled(false);
    if (setup.periodEdits) {
        auto* form = new QFormLayout;
        form->addRow(QString::fromUtf8(setup.yearCaption), Edit1);
        form->addRow(QString::fromUtf8(setup.monthCaption), Edit2);
        v->addLayout(form);
    } else {
        Edit1->hide();
        Edit2->hide();
    }
    m_body = new QVBoxLayout;
    v->addLayout(m_body);
    Button3 = new QPushButton(QStringLiteral("确定"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4 = new QPushButton(QStringLiteral("取消"), this);
    Button4->setObjectName(QStringLiteral("Button4"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Button3);
    row->addWidget(Button4);
    v->addLayout(row);
    // Confirm() can leave by an exception, SqlError for one, so the click goes through guarded()
    // and is not connected directly.
    connect(Button3, &QPushButton::clicked, this, guarded([this] { Confirm(); }));
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFinancePeriodDialog::year() const { return Edit1->text(); }
void TFinancePeriodDialog::setYear(const QString& y) { Edit1->setText(y); }
QString TFinancePeriodDialog::month() const { return Edit2->text(); }
void TFinancePeriodDialog::setMonth(const QString& m) { Edit2->setText(m); }

// Pads the month to two digits: year "2024" and month "3" give "202403". The year is taken as
// typed, and an empty or non-numeric month becomes "00", so the opener must have set both.
QString TFinancePeriodDialog::period() const
{
    return year() + QString::number(month().toInt()).rightJustified(2, QLatin1Char('0'));
}

// ---- 凭证登帐

TDLGFormCW_DengZhang::TDLGFormCW_DengZhang(QWidget* parent)
    : TFinancePeriodDialog({.name = "DLGFormCW_DengZhang", .caption = "凭证登帐",
                            .notes = {QStringLiteral("提示：本次登帐将把当前会计期间所有未登帐的凭证一次性"),
                                      QStringLiteral("登入总分类账户，以便于查询账薄及输出报表。")}},
                           parent)
{
}

void TDLGFormCW_DengZhang::Confirm()
{
    // The server books the audited vouchers of the period shown; one left unaudited stays out.
    const ProcResult r = run(this, QStringLiteral("凭证登帐"), QStringLiteral("CW_DengZhang"), {m_userName, period()});
    TAccessDialog::InfoBox(QStringLiteral("登帐完毕"));
    // The count comes from the same answer row. With 3 left the user sees the success message
    // first and then the warning naming 3 vouchers; at 0 no warning appears.
    if (const int left = r.toInt(QStringLiteral("unaudited")); left > 0)
        TAccessDialog::WarningBox(QStringLiteral("尚有%1张凭证未审核，未登帐").arg(left));
    accept();
}

// ---- 反登帐

TDLGFormCW_FanDengZhang::TDLGFormCW_FanDengZhang(QWidget* parent)
    : TFinancePeriodDialog({.name = "DLGFormCW_FanDengZhang", .caption = "反登帐",
                            .notes = {QStringLiteral("你可以利用‘反登帐’工具将本期输入的所有记"),
                                      QStringLiteral("账凭证都恢复成登帐前的状态。")},
                            .yearCaption = "会计年度", .monthCaption = "会计月份"},
                           parent)
{
}

void TDLGFormCW_FanDengZhang::Confirm()
{
    // No refusal column is named here, so a returned row is never taken as a refusal; only the
    // outcome of the call itself can stop the success message.
    run(this, QStringLiteral("反登帐"), QStringLiteral("CW_DengZhang_DEL"), {period()});
    TAccessDialog::InfoBox(QStringLiteral("反登帐完毕"));
    accept();
}

// ---- 反审核

TDLGFormCW_FanShenHe::TDLGFormCW_FanShenHe(QWidget* parent)
    : TFinancePeriodDialog({.name = "DLGFormCW_FanShenHe", .caption = "反审核", .periodEdits = false}, parent)
{
    wwDBSpinEditBeginYYYY = new QSpinBox(this);
    wwDBSpinEditBeginYYYY->setObjectName(QStringLiteral("wwDBSpinEditBeginYYYY"));
    // The spin box clamps what showEvent sets: a missing year reads as 0 and shows as 2000.
    wwDBSpinEditBeginYYYY->setRange(2000, 3000);
    wwDBSpinBeginMM = new QSpinBox(this);
    wwDBSpinBeginMM->setObjectName(QStringLiteral("wwDBSpinBeginMM"));
    wwDBSpinBeginMM->setRange(1, 12);
    DateTimePicker21 = new QDateEdit(this);
    DateTimePicker21->setObjectName(QStringLiteral("DateTimePicker21"));
    DateTimePicker21->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker21->setCalendarPopup(true);
    wwDBSpinEdit1 = new QSpinBox(this);
    wwDBSpinEdit1->setObjectName(QStringLiteral("wwDBSpinEdit1"));
    wwDBSpinEdit1->setRange(1, 30000);
    wwDBSpinEdit1->setValue(1);
    wwDBSpinEdit2 = new QSpinBox(this);
    wwDBSpinEdit2->setObjectName(QStringLiteral("wwDBSpinEdit2"));
    wwDBSpinEdit2->setRange(1, 999999);
    // The number range starts as 1 to 9999, though the box accepts up to 999999. Vouchers numbered
    // above 9999 are left out unless the user raises this end.
    wwDBSpinEdit2->setValue(9999);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("会计年度"), wwDBSpinEditBeginYYYY);
    form->addRow(QStringLiteral("会计月份"), wwDBSpinBeginMM);
    form->addRow(QStringLiteral("起始日期"), DateTimePicker21);
    form->addRow(QStringLiteral("起始凭证号"), wwDBSpinEdit1);
    form->addRow(QStringLiteral("结束凭证号"), wwDBSpinEdit2);
    body()->addLayout(form);
}

// Presetting happens here and not in the constructor, because the opener can call setYear() and
// setMonth() only once the dialog exists. It runs at every show event and overwrites earlier
// choices.
void TDLGFormCW_FanShenHe::showEvent(QShowEvent* e)
{
    // Preset to the period the opener gave.
    wwDBSpinEditBeginYYYY->setValue(year().toInt());
    wwDBSpinBeginMM->setValue(qMax(1, month().toInt()));
    // Built from the clamped spin values, not from the texts, so the date is always valid: "2024"
    // and "3" give 2024-03-01. Changing the spin boxes later does not move this date.
    DateTimePicker21->setDate(QDate(wwDBSpinEditBeginYYYY->value(), wwDBSpinBeginMM->value(), 1));
    TFinancePeriodDialog::showEvent(e);
}

void TDLGFormCW_FanShenHe::Confirm()
{
    // Takes the period from the visible spin boxes, since period() would return the opener's
    // hidden one. 2024 and 3 give "202403".
    const QString p = QString::number(wwDBSpinEditBeginYYYY->value())
                      + QString::number(wwDBSpinBeginMM->value()).rightJustified(2, QLatin1Char('0'));
    // the unbooked vouchers of the range, un-audited by the server (which alone writes the
    // audit state)
    QSqlQuery q(Reconnect::connection());
    // A null FlagPost counts as unbooked. The period, the start date and the number range must
    // hold together, and both number ends are included; a start above the end finds nothing.
    q.prepare(QStringLiteral("select BILLID from CW_PingZhengM where COALESCE(FlagPost,0) = 0 "
                             "AND BILLDate >= :d and YYYYMM = :p and CredNO >= :from and CredNO <= :to order by BILLID"));
    q.bindValue(QStringLiteral(":d"), DateTimePicker21->date());
    q.bindValue(QStringLiteral(":p"), p);
    q.bindValue(QStringLiteral(":from"), wwDBSpinEdit1->value());
    q.bindValue(QStringLiteral(":to"), wwDBSpinEdit2->value());
    // Thrown before any voucher is touched and before accept(), so a failed select changes
    // nothing.
    if (!q.exec())
        throw SqlError(q.lastError());
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    const VoucherAuditOutcome done = UnauditVouchers(ids);
    // The user has already been told the result, so a further message would repeat or contradict
    // it.
    if (done.told) {
        accept();
        return;
    }
    // Some vouchers were not un-audited, so the summary replaces the plain completion message.
    if (done.skipped() > 0) {
        TAccessDialog::InfoBox(done.summary(false));
        accept();
        return;
    }
    TAccessDialog::InfoBox(QStringLiteral("反审核完毕"));
    accept();
}

// ---- 结转本期损益

TDLGFormCW_JieZhuanSY::TDLGFormCW_JieZhuanSY(QWidget* parent)
    : TFinancePeriodDialog({.name = "DLGFormCW_JieZhuanSY", .caption = "结转本期损益",
                            .notes = {QStringLiteral("提示：该功能帮助你损益类科目余额转入《本年利润》科目，并生成相"),
                                      QStringLiteral("应的记账凭证。结转本期损益以前，要求你将本期凭证全部登帐。")},
                            .periodEdits = false},
                           parent)
{
    auto* box = new QGroupBox(QStringLiteral("损益科目结转方向选择"), this);
    box->setObjectName(QStringLiteral("RadioGroup1"));
    // The two buttons share the group box as parent, which makes them exclude each other; a choice
    // therefore always exists and Confirm() needs to test only this one.
    RadioPositive = new QRadioButton(QStringLiteral("损益科目结转金额始终以正数表示"), box);
    RadioPositive->setObjectName(QStringLiteral("RadioPositive"));
    RadioPositive->setChecked(true);
    RadioOpposite = new QRadioButton(QStringLiteral("损益科目结转方向与会计科目中定义的余额方向相反"), box);
    RadioOpposite->setObjectName(QStringLiteral("RadioOpposite"));
    auto* bv = new QVBoxLayout(box);
    bv->addWidget(RadioPositive);
    bv->addWidget(RadioOpposite);
    body()->addWidget(box);
    CheckBox1 = new QCheckBox(QStringLiteral("将本期结转损益产生的记账凭证立即登帐"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    body()->addWidget(CheckBox1);
}

void TDLGFormCW_JieZhuanSY::Confirm()
{
    // flagreturn 0: refused; 1: nothing to carry forward (done, with its reason)
    const auto tellWhy = [](const ProcResult& r) {
        // Without a reason from the server no box is shown at all.
        if (const QString why = r.text(QStringLiteral("returnstring")); !why.isEmpty())
            TAccessDialog::WarningBox(why);
    };
    // The arguments are the direction (1 for always positive, 2 for opposite to the subject's own
    // side), then 1 or 0 for booking the new voucher at once, then the user name. With flagreturn
    // 0, run() calls tellWhy, closes the dialog and ends the action.
    const ProcResult r = run(this, QStringLiteral("结转本期损益"), QStringLiteral("CW_JieZhuanSY"),
                             {RadioPositive->isChecked() ? 1 : 2, CheckBox1->isChecked() ? 1 : 0, m_userName},
                             QStringLiteral("flagreturn"), tellWhy);
    // Only a nonzero flagreturn gets this far. 2 reports success; any other value, such as 1,
    // shows the server's reason as a warning, and the dialog closes either way.
    if (r.toInt(QStringLiteral("flagreturn")) == 2)
        TAccessDialog::InfoBox(QStringLiteral("成功结转完毕"));
    else
        tellWhy(r);
    accept();
}

// ---- 期末结账

TDLGFormCW_QiMoJieZhang::TDLGFormCW_QiMoJieZhang(QWidget* parent)
    : TFinancePeriodDialog({.name = "DLGFormCW_QiMoJieZhang", .caption = "期末结账",
                            .notes = {QStringLiteral("    "), QStringLiteral("   结帐后不能再输入新的记帐凭证，因此在"),
                                      QStringLiteral("结帐前，应首先检查本期发生的经济业务是否"),
                                      QStringLiteral("都已经编制记帐凭证，并登记入帐，对各种成"),
                                      QStringLiteral("本费用类帐户，也应当在结帐前进行必要的结"), QStringLiteral("转，并登记入帐。")}},
                           parent)
{
}

void TDLGFormCW_QiMoJieZhang::Confirm()
{
    // The procedure gets no arguments, so the period shown in the dialog is not sent. An issuccess
    // of 0 is the refusal, told by the lambda.
    run(this, QStringLiteral("期末结账"), QStringLiteral("CW_DataToNext"), {}, QStringLiteral("issuccess"), [](const ProcResult& r) {
        // Trimmed so that a reason made up of blanks counts as none and the default hint about
        // unbooked vouchers is shown.
        const QString why = r.text(QStringLiteral("returnstring")).trimmed();
        TAccessDialog::InfoBox(why.isEmpty() ? QStringLiteral("期末结账失败！可能有未登帐的凭证") : QStringLiteral("期末结账失败！") + why);
    });
    TAccessDialog::InfoBox(QStringLiteral("成功结账！"));
    accept();
}

// ---- 反结账

TDLGFormCW_FanQiMoJieZhang::TDLGFormCW_FanQiMoJieZhang(QWidget* parent)
    : TFinancePeriodDialog({.name = "DLGFormCW_FanQiMoJieZhang", .caption = "反结账",
                            .notes = {QStringLiteral("   你可以利用‘反结账’工具将当前会计期间返"), QStringLiteral("回到已结账的期间。"),
                                      QString(), QStringLiteral("   按'确定'按钮开始反结账。")}},
                           parent)
{
    CheckBox1 = new QCheckBox(QStringLiteral("同时将本期结转损益产生的记账凭证删除"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    body()->addWidget(CheckBox1);
}

void TDLGFormCW_FanQiMoJieZhang::Confirm()
{
    // Sends 1 to delete the carry-forward vouchers as well, 0 to keep them. On issuccess 0 the
    // lambda adds the server's reason, if there is one, to the failure text.
    run(this, QStringLiteral("反结账"), QStringLiteral("CW_DataToNextDel"), {CheckBox1->isChecked() ? 1 : 0}, QStringLiteral("issuccess"),
        [](const ProcResult& r) {
            const QString why = r.text(QStringLiteral("returnstring"));
            TAccessDialog::InfoBox(why.isEmpty() ? QStringLiteral("反结账失败！") : QStringLiteral("反结账失败！") + why);
        });
    TAccessDialog::InfoBox(QStringLiteral("反结账成功！"));
    accept();
}

// Has to run before one of these dialogs is opened by name through the factory. The keys are the
// same strings the constructors pass as Setup name, which become the object names.
void RegisterPeriodEndDialogs()
{
    WindowFactory::registerWindow<TDLGFormCW_DengZhang>(QStringLiteral("DLGFormCW_DengZhang"));
    WindowFactory::registerWindow<TDLGFormCW_FanDengZhang>(QStringLiteral("DLGFormCW_FanDengZhang"));
    WindowFactory::registerWindow<TDLGFormCW_FanShenHe>(QStringLiteral("DLGFormCW_FanShenHe"));
    WindowFactory::registerWindow<TDLGFormCW_JieZhuanSY>(QStringLiteral("DLGFormCW_JieZhuanSY"));
    WindowFactory::registerWindow<TDLGFormCW_QiMoJieZhang>(QStringLiteral("DLGFormCW_QiMoJieZhang"));
    WindowFactory::registerWindow<TDLGFormCW_FanQiMoJieZhang>(QStringLiteral("DLGFormCW_FanQiMoJieZhang"));
}
