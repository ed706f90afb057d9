/*
 * Registers invoices for either sales or purchases, with one window class serving both through an
 * InvoiceSide value that chooses between clients and vendors. Choosing the partner loads that
 * partner's invoiceable bills as lines, and the invoice amount is then spread over them by hand or
 * by the engine's allocation. The unallocated amount in WFPAMT ties head and lines together: it is
 * recalculated when the amount editor is left and again on saving. A bill is saved only with a
 * date, a number and nothing left unallocated.
 */
#include "documents/TFormInvoiceRegister.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "documents/BillOpening.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The side number is also handed to the engine and the source amounts, so 1 must stay the client
// side and 0 the vendor side. With focusMissing the cursor goes to the field that stopped a save;
// the purchase window shows only the message.
constexpr InvoiceSide kSalesInvoice{.side = 1, .partnerLabel = "客户名称：", .partnerTitle = "客户名称", .focusMissing = true};
constexpr InvoiceSide kPurchaseInvoice{.side = 0, .partnerLabel = "供应商：", .partnerTitle = "供应商", .focusMissing = false};
} // namespace

TFormXSFPBILL::TFormXSFPBILL(const WindowArgs& args, QWidget* parent)
    : TFormInvoiceRegister(BillKindOf<TFormXSFPBILL>(), kSalesInvoice, args, parent)
{
}

TFormCGFPBILL::TFormCGFPBILL(const WindowArgs& args, QWidget* parent)
    : TFormInvoiceRegister(BillKindOf<TFormCGFPBILL>(), kPurchaseInvoice, args, parent)
{
}

TFormInvoiceRegister::TFormInvoiceRegister(const BillKind& kind, const InvoiceSide& side, const WindowArgs& args,
                                           QWidget* parent)
    : TFormDoubleTableSFK(args, parent), m_kind(kind), m_side(side), m_openBillId(args.billId)
{
    setObjectName(QString::fromLatin1(kind.window));
    setWindowTitle(QString::fromUtf8(kind.caption));
    PrintTemplateName = QString::fromLatin1(kind.print);
    // The template's button gets a new text because UseTemplate allocates the invoice amount here
    // instead of applying a template.
    ButtonSelectMB->setText(QStringLiteral("自动开票"));
}

void TFormInvoiceRegister::FormCreate()
{
    SetEngineFromKind(*DBOperation1, m_kind);
    // Held back until the fields, editors and grid columns are in place, and released after
    // OpenBillDatasets below.
    qryMaster->disableControls();
    qryDetail->disableControls();
    // Defined before the datasets open. INVOICENAME is a calculated field, filled by
    // CalcHeadFields from the INVOICEFLAG number.
    defineBillFields(*qryMaster, {
        {.name = "INVOICEDATE", .label = "发票日期"},
        {.name = "INVOICECODE", .label = "发票号"},
        {.name = "INVOICEFLAG"},
        {.name = "INVOICENAME", .label = "发票类型", .type = Field::String, .flags = BillField::Calc},
    });
    TFormDoubleTableSFK::FormCreate();
    Label3->setText(QString::fromUtf8(m_kind.caption));

    // The window owns this dataset and deletes it with itself, so the combo bound to it below has
    // its list for as long as the window lives.
    auto* kinds = new Dataset(this);
    kinds->setObjectName(QStringLiteral("LookINVOICETYPE"));
    kinds->setSql(QStringLiteral("select * from INVOICETYPE"));
    kinds->setReadOnly(true);
    kinds->open();
    // The returned list follows the order given here and is used by position below: 0 partner, 1
    // department, 3 amount, 5 date, 6 invoice type. The static casts check nothing, so an editor
    // inserted at the front or in the middle means moving these numbers; one added at the end does
    // not.
    const QList<QWidget*> e = AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = m_side.partnerLabel, .field = "VENDOR_CLIENT_NAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBComboDlgBUMEN", .caption = "部  门：", .field = "BUMENNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditINVOICECODE", .caption = "发票号：", .field = "INVOICECODE"},
        {.name = "wwDBEditAMT", .caption = "发票金额：", .field = "AMT"},
        {.name = "wwDBEditWFPAMT", .caption = "未分配金额：", .field = "WFPAMT", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBDateTimePickerINVOICEDATE", .caption = "发票日期：", .field = "INVOICEDATE", .kind = HeadEditor::Date},
        {.name = "wwDBLookupComboINVOICEFLAG", .caption = "发票类型：", .field = "INVOICEFLAG", .kind = HeadEditor::Choice},
    });
    wwDBDateTimePickerINVOICEDATE = static_cast<QDateEdit*>(e[5]);
    FieldLink::bindLookup(static_cast<QComboBox*>(e[6]), qryMaster, QStringLiteral("INVOICEFLAG"), kinds,
                          QStringLiteral("INVOICEFLAG"), QStringLiteral("NAME"));
    connect(static_cast<DBComboDlg*>(e[0]), &DBComboDlg::customDlg, this, guarded([this] { PickPartner(); }));
    connect(static_cast<DBComboDlg*>(e[1]), &DBComboDlg::customDlg, this, guarded([this] { PickDepartment(); }));
    // Qt sends editingFinished on Enter or when the editor loses focus, so the remainder is not
    // recalculated at each keystroke.
    connect(static_cast<QLineEdit*>(e[3]), &QLineEdit::editingFinished, this, guarded([this] { OnAmountLeft(); }));

    AddCommonHeadEditors();
    SetLineColumns("已开票金额", "未开票金额", "本次开票金额");
    DetailGrid->setColumns({{.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期")}, {.field = QStringLiteral("CODE"), .title = QStringLiteral("单据号")},
                            {QStringLiteral("VENDOR_CLIENT_NAME"), QString::fromUtf8(m_side.partnerTitle)},
                            {.field = QStringLiteral("INVOICENAME"), .title = QStringLiteral("发票类型")},
                            {.field = QStringLiteral("INVOICEDATE"), .title = QStringLiteral("发票日期")},
                            {.field = QStringLiteral("INVOICECODE"), .title = QStringLiteral("发票号")}, {.field = QStringLiteral("AMT"), .title = QStringLiteral("发票金额")},
                            {.field = QStringLiteral("BUMENNAME"), .title = QStringLiteral("部门")}, {.field = QStringLiteral("EMPNAME"), .title = QStringLiteral("经手人")},
                            {.field = QStringLiteral("FLAGPOSTNAME"), .title = QStringLiteral("单据状态")},
                            {.field = QStringLiteral("MAKEMAN"), .title = QStringLiteral("制单人")}, {.field = QStringLiteral("POSTMAN"), .title = QStringLiteral("记帐人")}});

    OpenBillDatasets(m_kind, m_openBillId, qryMaster, qryDetail, nullptr, UseSourceAmounts(m_side.side, QStringLiteral("fapiaoamt")));
    qryDetail->enableControls();
    qryMaster->enableControls();
    // The window starts on the last bill of the list, and the toolbar is set afterwards so that it
    // fits that row.
    qryMaster->last();
    DBOperation1->SetControlsState();
    OnHeadStateChanged();
}

void TFormInvoiceRegister::OnNewBill(Dataset& head)
{
    TFormDoubleTableSFK::OnNewBill(head);
    // Written after the template's defaults, so the kind's bill type wins over one set there.
    head.setValue(QStringLiteral("BILLTYPE"), m_kind.billType);
}

void TFormInvoiceRegister::CalcHeadFields(Dataset& head)
{
    TFormDoubleTableSFK::CalcHeadFields(head);
    const Field& flag = head.fieldByName(QStringLiteral("INVOICEFLAG"));
    // A missing type is tested before the number is read, so that it shows as blank and is not
    // looked up as a type number.
    head.setValue(QStringLiteral("INVOICENAME"), flag.isNull() ? QString() : LookupCache::GetInvoiceKindName(flag.asInteger()));
    if (lookups()) {
        const QString id = QStringLiteral("VENDOR_CLIENT_ID");
        // One column holds a client id or a vendor id, and only the side tells which. Reading it
        // with the wrong lookup could show an unrelated partner that has the same id.
        head.setValue(QStringLiteral("VENDOR_CLIENT_NAME"), m_side.side == 1 ? lookups()->GetClientNameOfRow(head, id) : lookups()->GetVendorNameOfRow(head, id));
    }
}

// Works only while the head is edited. A cancelled pick returns before the load, which leaves the
// present lines alone; a completed one loads the lines for the id just written into the head, then
// refreshes the footers.
void TFormInvoiceRegister::PickPartner()
{
    if (!MasterEditing())
        return;
    const bool picked = m_side.side == 1 ? SelectClientForReport(services(), qryMaster, QStringLiteral("VENDOR_CLIENT_ID"))
                                         : SelectVendor(services(), qryMaster, QStringLiteral("VENDOR_CLIENT_ID"));
    if (!picked)
        return;
    DBOperation1->LoadInvoiceableBills(qryMaster, qryDetail, qryMaster->value(QStringLiteral("VENDOR_CLIENT_ID")).toString(),
                                       m_side.side);
    WriteFooters();
}

void TFormInvoiceRegister::PickDepartment()
{
    // Unlike the partner, the department does not decide which bills are listed, so no lines are
    // reloaded.
    if (MasterEditing())
        SelectDepartment(services(), qryMaster, QStringLiteral("BUMENID"));
}

void TFormInvoiceRegister::OnAmountLeft()
{
    RecalcUnallocated();
}

void TFormInvoiceRegister::UseTemplate()
{
    DBOperation1->AllocateInvoice(qryMaster, qryDetail);
    // The allocation changes line amounts, so the footers are written again after it.
    WriteFooters();
}

void TFormInvoiceRegister::SaveBill()
{
    // Pending editor text must reach the fields before they are checked. Moving the focus also
    // makes an editor that still had it finish its input.
    CommitEditors();
    wwDBEdit1->setFocus();
    // The checks count on Refuse not returning: no return follows a refused check, so the first
    // one that fails must end the save.
    auto refuseAt = [this](const char* field, const QString& text) {
        if (m_side.focusMissing)
            if (QWidget* w = headEditor(QString::fromLatin1(field)))
                w->setFocus();
        Refuse(text);
    };
    if (qryMaster->fieldByName(QStringLiteral("INVOICEDATE")).isNull())
        refuseAt("wwDBDateTimePickerINVOICEDATE", QStringLiteral("发票日期不能为空。"));
    // Trimmed first, so a number made only of spaces counts as empty.
    if (qryMaster->fieldByName(QStringLiteral("INVOICECODE")).asString().trimmed().isEmpty())
        refuseAt("wwDBEditINVOICECODE", QStringLiteral("发票号不能为空。"));
    // Recalculated here because line amounts may have changed since the amount editor was last
    // left. The test is for exactly zero: a remainder of 100 and one of -100 both refuse the save,
    // so the lines can neither fall short of the invoice nor exceed it.
    RecalcUnallocated();
    if (!qryMaster->fieldByName(QStringLiteral("WFPAMT")).asDecimal().isZero())
        Refuse(QStringLiteral("发票金额和发票明细项总金额不相等。"));
    TFormDoubleTableSFK::SaveBill();
}
