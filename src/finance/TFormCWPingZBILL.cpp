/*
 * Edits accounting vouchers on the two-dataset template: qryMaster holds the heads, qryDetail the
 * lines of the current one. FormCreate names the tables and fields for the base class, then binds
 * the editors and opens the data. Line changes keep debit and credit exclusive and refresh the
 * totals, and SaveBill cleans the lines and checks date, balance and numbers before the template
 * stores them. Audit and un-audit go to the server through setAudit, and an audited voucher can be
 * neither edited nor deleted. The checks stop by calling Refuse, and the steps after them count on
 * it not returning.
 */
#include "finance/TFormCWPingZBILL.h"

#include "billengine/TDBOperation.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/TGlobal.h"
#include "finance/FinanceRoutines.h"
#include "foundation/ServerPeriods.h"
#include "foundation/LookupCache.h"
#include "foundation/TSystemInfo.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace {
const QString kDebit = QStringLiteral("debit");
const QString kCredit = QStringLiteral("credit");

Decimal amount(Dataset& lines, const QString& field)
{
    return lines.fieldByName(field).asDecimal();
}
} // namespace

TFormCWPingZBILL::TFormCWPingZBILL(const WindowArgs& args, QWidget* parent) : TFormDoublePing(args, parent), m_openBillId(args.billId)
{
    setObjectName(QStringLiteral("FormCWPingZBILL"));
    setWindowTitle(QStringLiteral("记 账 凭 证"));
    Label3->setText(QStringLiteral("记 账 凭 证"));
    struct Handler
    {
        const char* button;
        void (TFormCWPingZBILL::*run)();
    };
    for (const Handler& h : {Handler{.button = "ToolButton1", .run = &TFormCWPingZBILL::AuditVoucher},
                             Handler{.button = "ToolButtonJieDai", .run = &TFormCWPingZBILL::SwapDebitAndCredit},
                             Handler{.button = "ToolButtonZhaoPing", .run = &TFormCWPingZBILL::BalanceOnLine}}) {
        // The member pointer is copied because h ends with the loop, while the connected lambda
        // lives on with the button.
        auto run = h.run;
        connect(toolButton(QString::fromLatin1(h.button)), &QToolButton::clicked, this, guarded([this, run] { (this->*run)(); }));
    }
    // Vouchers are booked to the ledger by 凭证登帐, never one by one as bills are posted:
    // the template's 记帐 (Ctrl+J) is not offered here.
    QAction* post = action(QStringLiteral("ActionAccount"));
    post->setShortcut({});
    post->setEnabled(false);
    // ToolButton2 (反审核) runs the un-audit through the action that carries Ctrl+Q
    QToolButton* unaudit = toolButton(QStringLiteral("ToolButton2"));
    // setDefaultAction gives the button the action's text, so the caption has to be set after it.
    unaudit->setDefaultAction(action(QStringLiteral("ActionAccountCANCEL")));
    unaudit->setText(QStringLiteral("反审核"));
    // the subject and the summary of a line through the chart and the phrase list
    QPushButton* subject = AddLineButton(QStringLiteral("AABBDBLookupCombo1"), QStringLiteral("会计科目"));
    connect(subject, &QPushButton::clicked, this, guarded([this] { PickSubject(); }));
    QPushButton* summary = AddLineButton(QStringLiteral("wwDBComboDlg1"), QStringLiteral("凭证摘要"));
    connect(summary, &QPushButton::clicked, this, guarded([this] { PickSummary(); }));
    connect(wwDBGrid1, &DBGrid::cellDoubleClicked, this, guarded([this](const QString& field) {
        if (!MasterEditing())
            return;
        if (field.compare(QLatin1String("ItemBM"), Qt::CaseInsensitive) == 0)
            PickSubject();
        else if (field.compare(QLatin1String("brief"), Qt::CaseInsensitive) == 0)
            PickSummary();
    }));
}

void TFormCWPingZBILL::FormCreate()
{
    DBOperation1->MasterTableName = QStringLiteral("CW_PingZhengM");
    DBOperation1->DetailTableName = QStringLiteral("CW_PingZhengD");
    DBOperation1->StrFlagDH = QStringLiteral("XK");
    DBOperation1->GetMaxKeyVSql.clear();
    defineBillFields(*qryMaster, {
        {.name = "CredTypeName", .label = "凭证字", .type = Field::String, .flags = BillField::Calc},
    });
    defineBillFields(*qryDetail, {{.name = "brief", .label = "摘要"}, {.name = "moneyid"}});
    TFormDoublePing::FormCreate();
    DBOperation1->INOUTFLAG = -1;
    // the bill number and date of the root become the voucher's date; the number is CredCode
    wwDBEdit1->hide();
    // The labels of the base are found by their caption, so a changed wording there would no
    // longer match and would leave the label as it is, without an error.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("单据号："))
            label->hide();
        else if (label->text() == QStringLiteral("单据日期："))
            label->setText(QStringLiteral("编制日期："));
    }
    const QList<QWidget*> editors = AddHeadEditors({
        {.name = "wwDBLookupCredtype", .caption = "凭证字：", .field = "CredTypeID", .kind = HeadEditor::Choice},
        {.name = "wwDBSpinEdit2", .caption = "凭证号：", .field = "CredCode"},
        {.name = "wwDBSpinEdit1", .caption = "凭证序号：", .field = "CredNO"},
        {.name = "wwDBSpinEdit3", .caption = "附件张数：", .field = "BillNumber"},
        {.name = "LabelBillMaker", .caption = "制单：", .field = "BillMaker", .kind = HeadEditor::Label},
        {.name = "LabelBillCheck", .caption = "审核：", .field = "BillCheck", .kind = HeadEditor::Label},
        {.name = "LabelBillPost", .caption = "登帐：", .field = "BillPost", .kind = HeadEditor::Label},
    });
    // The cast holds only while the word's Choice row is first in the list above.
    wwDBLookupCredtype = static_cast<QComboBox*>(editors.first());
    if (lookups())
        FieldLink::bindLookup(wwDBLookupCredtype, qryMaster, QStringLiteral("CredTypeID"), lookups()->LOOK_Credtype,
                              QStringLiteral("CredTypeID"), QStringLiteral("NAME"));
    // activated fires on a user's choice, not when the box follows the current voucher, so
    // browsing does not renumber.
    connect(wwDBLookupCredtype, &QComboBox::activated, this, guarded([this] { OnVoucherWordChosen(); }));
    if (lookups())
        wwDBGrid1->setLookupColumn(QStringLiteral("ItemBM"), lookups()->LooK_ItemInfo_New, QStringLiteral("itembm"),
                                   {QStringLiteral("itembm"), QStringLiteral("itemmc")}, QStringLiteral("AABBDBLookupCombo1List"));

    // Opened for one voucher, the window loads just that one. Otherwise it loads the current
    // finance period and later: with 202403 as the period, 202402 is left out and 202404 is in.
    // The six-digit text sorts in time order.
    if (!m_openBillId.isEmpty()) {
        qryMaster->setSql(QStringLiteral("select * from CW_PingZhengM where BILLID = :openbillid"));
        qryMaster->setParam(QStringLiteral("openbillid"), m_openBillId);
    } else {
        qryMaster->setSql(QStringLiteral("select * from CW_PingZhengM where YYYYMM >= :period ORDER BY YYYYMM, CredNO"));
        qryMaster->setParam(QStringLiteral("period"), FinancePeriodNow());
    }
    qryDetail->setSql(QStringLiteral("select * from CW_PingZhengD where BILLID=:BILLID ORDER BY ITEMNO"));
    qryMaster->setUpdateTable(QStringLiteral("CW_PingZhengM"));
    qryDetail->setUpdateTable(QStringLiteral("CW_PingZhengD"));
    qryMaster->open();
    qryDetail->open();
    // Heads are ordered by period and number, so the last row is the newest voucher; for a single
    // voucher it is that one.
    qryMaster->last();
    DBOperation1->SetControlsState();
}

void TFormCWPingZBILL::FormShow()
{
    TFormDoublePing::FormShow();
    // A "." typed as summary must not bring back a phrase from an earlier showing.
    m_lastSummary.clear();
}

void TFormCWPingZBILL::CalcHeadFields(Dataset& head)
{
    TFormDoublePing::CalcHeadFields(head);
    if (lookups())
        head.setValue(QStringLiteral("CredTypeName"), lookups()->GetCredTypeName(head.value(QStringLiteral("CredTypeID")).toString()));
}

void TFormCWPingZBILL::OnNewBill(Dataset& head)
{
    TFormDoublePing::OnNewBill(head);
    // The first word of the list is preselected, and it must be set before the number is filled,
    // because the next number is worked out for a word. With no list, or an empty one, the head
    // gets neither.
    if (lookups() && lookups()->LOOK_Credtype && lookups()->LOOK_Credtype->isOpen() && !lookups()->LOOK_Credtype->isEmpty()) {
        head.setValue(QStringLiteral("CredTypeID"), lookups()->LOOK_Credtype->valueAt(0, QStringLiteral("CredTypeID")));
        FillVoucherNumber(head, DBOperation1->connection());
    }
}

// Keeps a line on one side: typing credit 40 on a line with debit 100 sets debit to 0. The zero
// tests matter, since the 0 written to the other side must not clear the side just typed.
void TFormCWPingZBILL::OnLineFieldChanged(const QString& field)
{
    if (!qryDetail->isEditing())
        return;
    if (field.compare(kDebit, Qt::CaseInsensitive) == 0 && !amount(*qryDetail, kDebit).isZero()) {
        qryDetail->setValue(kCredit, 0);
    } else if (field.compare(kCredit, Qt::CaseInsensitive) == 0 && !amount(*qryDetail, kCredit).isZero()) {
        qryDetail->setValue(kDebit, 0);
    } else if (field.compare(QLatin1String("brief"), Qt::CaseInsensitive) == 0) {
        const QString text = qryDetail->value(QStringLiteral("brief")).toString();
        // A single dot repeats the last summary, which is empty if none was entered since the
        // window was shown; other text becomes the one to repeat.
        if (text == QLatin1String("."))
            qryDetail->setValue(QStringLiteral("brief"), m_lastSummary);
        else
            m_lastSummary = text;
    } else if (field.compare(QLatin1String("ItemBM"), Qt::CaseInsensitive) == 0
               && !qryDetail->value(QStringLiteral("ItemBM")).toString().isEmpty()) {
        wwDBGrid1->setFocus();
    }
    WriteFooters();
}

void TFormCWPingZBILL::OnVoucherWordChosen()
{
    if (MasterEditing())
        FillVoucherNumber(*qryMaster, DBOperation1->connection());
}

void TFormCWPingZBILL::PickSubject()
{
    const ChosenSubject chosen = ShowChartOfAccounts(services(), 3, this);
    if (!chosen.code.isEmpty()) {
        if (qryDetail->isEmpty())
            DBOperation1->AppendDetailLine();
        if (!qryDetail->isEditing())
            qryDetail->edit();
        qryDetail->setValue(QStringLiteral("ItemBM"), chosen.code);
    }
    if (!LookupSubject(chosen.code.trimmed(), DBOperation1->connection()))
        TAccessDialog::show({.caption = QStringLiteral("提示信息"), .text = QStringLiteral("必须是明细科目   "),
                             .icon = QMessageBox::Information});
}

void TFormCWPingZBILL::PickSummary()
{
    if (qryDetail->isEmpty())
        DBOperation1->AppendDetailLine();
    if (!qryDetail->isEditing())
        qryDetail->edit();
    SelectVoucherSummary(services(), *qryDetail, QStringLiteral("brief"), this);
    if (qryDetail->isEditing())
        m_lastSummary = qryDetail->value(QStringLiteral("brief")).toString();
}

void TFormCWPingZBILL::SaveBill()
{
    CommitEditors();
    // An unchanged voucher ends here, without the checks below and without a refusal.
    if (!DBOperation1->NeedSaveFlag)
        return;
    // 1. lines without a subject go
    qryDetail->checkBrowseMode();
    for (int r = qryDetail->recordCount() - 1; r >= 0; --r) {
        if (qryDetail->valueAt(r, QStringLiteral("ItemBM")).toString().trimmed().isEmpty()) {
            qryDetail->moveTo(r);
            qryDetail->remove();
        }
    }
    // the date lies in the voucher's period (the server keeps the same rule)
    const QString period = qryMaster->value(QStringLiteral("YYYYMM")).toString().trimmed();
    const QDate date = qryMaster->value(QStringLiteral("BILLDATE")).toDate();
    if (!DaysOfPeriod(period).contains(date))
        Refuse(VoucherDateRefusal(date, period));
    // 2. debit equals credit to the cent
    const Decimal debit = LineSum(kDebit);
    const Decimal credit = LineSum(kCredit);
    if (debit.rounded(2) != credit.rounded(2)) {
        WriteFooters();
        Refuse(QStringLiteral("借方与贷方金额不等，不能保存！"));
    }
    // 3.-6. numbers without gaps and not taken by another voucher
    const QSqlDatabase db = DBOperation1->connection();
    const VoucherNumbers next = NextVoucherNumbers(qryMaster->value(QStringLiteral("CredTypeID")).toInt(), db);
    // without them nothing can be compared: the numbers typed stay as they are
    if (next.credNo <= 0 || next.credCode <= 0) {
        // The reason loses its final 。 because it is put inside a sentence: X。 gives
        // 没有正常取得凭证号：X，凭证没有保存。 Without a reason the colon goes too.
        QString reason = next.reason;
        if (reason.endsWith(u'。'))
            reason.chop(1);
        Refuse(QStringLiteral("没有正常取得凭证号%1，凭证没有保存。").arg(reason.isEmpty() ? QString() : QStringLiteral("：") + reason));
    }
    if (!qryMaster->isEditing())
        qryMaster->edit();
    // The next number is the ceiling. With 8 next, a typed 10 is set to 8 and refused, so the user
    // can save again with the corrected number; a typed 5 passes here and is left to the test for
    // taken numbers.
    if (qryMaster->value(QStringLiteral("CredNO")).toLongLong() > next.credNo) {
        qryMaster->setValue(QStringLiteral("CredNO"), next.credNo);
        Refuse(QStringLiteral("为了凭证序号连续，最大凭证序号应为:") + QString::number(next.credNo));
    }
    if (qryMaster->value(QStringLiteral("CredCode")).toLongLong() > next.credCode) {
        qryMaster->setValue(QStringLiteral("CredCode"), next.credCode);
        Refuse(QStringLiteral("为了凭证号连续，最大凭证号应为:") + QString::number(next.credCode));
    }
    const VoucherNumberCheck taken = CheckVoucherNumber(*qryMaster, db);
    if (taken.credNoTaken) {
        qryMaster->setValue(QStringLiteral("CredNO"), next.credNo);
        Refuse(QStringLiteral("凭证序号已经存在"));
    }
    if (taken.credCodeTaken) {
        qryMaster->setValue(QStringLiteral("CredCode"), next.credCode);
        Refuse(QStringLiteral("凭证号已经存在"));
    }
    // 7. the template's save: head and lines in one transaction
    TFormDoublePing::SaveBill();
}

void TFormCWPingZBILL::PostBill()
{
    // The template's action is disabled in the constructor; the refusal covers calls that come
    // another way.
    Refuse(QStringLiteral("凭证请通过【凭证登帐】登帐"));
}

void TFormCWPingZBILL::SwapDebitAndCredit()
{
    if (MasterEditing() && !qryDetail->isEmpty()) {
        if (!qryDetail->isEditing())
            qryDetail->edit();
        // The old debit is kept aside before it is overwritten: 100 and 0 become 0 and 100.
        const QVariant d = qryDetail->value(kDebit);
        qryDetail->setValue(kDebit, qryDetail->value(kCredit));
        qryDetail->setValue(kCredit, d);
    }
    WriteFooters();
    wwDBGrid1->setFocus();
}

void TFormCWPingZBILL::BalanceOnLine()
{
    if (qryDetail->isEmpty())
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    // The line's own amounts are cleared first so they do not count in the sums. If the other
    // lines have debit 500 and credit 300, the difference of 200 goes to credit here; with 300 and
    // 500 it goes to debit. If they already balance, the line stays at zero on both sides.
    qryDetail->setValue(kDebit, 0);
    qryDetail->setValue(kCredit, 0);
    Decimal debit, credit;
    for (int r = 0; r < qryDetail->recordCount(); ++r) {
        debit += Decimal::fromVariant(qryDetail->valueAt(r, kDebit));
        credit += Decimal::fromVariant(qryDetail->valueAt(r, kCredit));
    }
    const Decimal difference = debit - credit;
    if (!difference.isZero())
        qryDetail->setValue(difference.isNegative() ? kDebit : kCredit, difference.abs().toVariant());
    WriteFooters();
    wwDBGrid1->viewport()->update();
}

void TFormCWPingZBILL::setAudit(bool audited)
{
    // the server writes the audit state and the auditor (the session's operator); the head is
    // then shown as it keeps it
    const QStringList ids{qryMaster->value(QStringLiteral("BILLID")).toString()};
    const VoucherAuditOutcome done = audited ? AuditVouchers(ids, DBOperation1->connection())
                                             : UnauditVouchers(ids, DBOperation1->connection());
    // The head is read again even after a refusal, as long as the server answered, since its state
    // may have changed elsewhere.
    if (done.reachable)
        qryMaster->refreshRow();
    DBOperation1->SetControlsState();
    // The user has already been told, so a second message is not raised.
    if (done.told)
        return;
    if (const QString why = done.oneRefusal(audited); !why.isEmpty())
        Refuse(why);
}

void TFormCWPingZBILL::AuditVoucher()
{
    if (MasterEmpty())
        Refuse(QStringLiteral("没有凭证可以审核"));
    if (qryMaster->fieldByName(QStringLiteral("FLAGCheck")).asInteger() == 1)
        Refuse(QStringLiteral("此凭证已经审核，不能重复审核"));
    setAudit(true);
}

void TFormCWPingZBILL::UnpostBill()
{
    if (MasterEmpty())
        Refuse(QStringLiteral("没有凭证可以反审核"));
    // In this class the un-post command withdraws the audit, and a voucher already in the ledger
    // keeps its audit.
    if (qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger() == 1)
        Refuse(QStringLiteral("此凭证已经登帐，不能反审核"));
    setAudit(false);
}

void TFormCWPingZBILL::EditBill()
{
    if (!MasterEmpty() && qryMaster->fieldByName(QStringLiteral("FLAGCheck")).asInteger() == 1)
        Refuse(QStringLiteral("此凭证已经审核，不能修改！"));
    TFormDoublePing::EditBill();
}

void TFormCWPingZBILL::DeleteBill()
{
    if (!MasterEmpty() && qryMaster->fieldByName(QStringLiteral("FLAGCheck")).asInteger() == 1)
        Refuse(QStringLiteral("此凭证已经审核，不能删除！"));
    TFormDoublePing::DeleteBill();
}

// The totals are read from the grid footers, not summed again, so they are the figures last
// written there. The voucher's word and number are joined without a space: 记 and 12 print as 记12.
void TFormCWPingZBILL::PrintCurrentBill()
{
    // the voucher's template takes no variables beyond the shared ones
    PrintBill({{QStringLiteral("借方合计"), FooterText(wwDBGrid1, kDebit)},
               {QStringLiteral("贷方合计"), FooterText(wwDBGrid1, kCredit)},
               {QStringLiteral("凭证字号"), qryMaster->value(QStringLiteral("CredTypeName")).toString()
                                             + QString::number(qryMaster->value(QStringLiteral("CredCode")).toLongLong())}},
              qryDetail, false);
}
