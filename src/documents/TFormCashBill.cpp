/*
 * Runs the money bills that have a head and no lines. FormCreate does the common work in a fixed
 * order: engine settings, calculated fields, base window, the window's own editors, shared
 * editors, then the data. Each derived window adds its head fields in SetUpWindow and turns stored
 * keys into names in CalcHeadFields. The head columns are shared between the bills, so a column
 * such as VENDORID or CLIENTID means something different from one window to the next.
 */
#include "documents/TFormCashBill.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "documents/BillOpening.h"
#include "foundation/Pickers.h"
#include "foundation/LookupCache.h"
#include "foundation/LineFills.h"

#include <QComboBox>
#include <QLabel>

namespace {
constexpr auto C = BillField::Calc;
constexpr auto S = Field::String;

GridColumn col(const char* field, const char* title)
{
    // Field names are plain ASCII, but the titles are Chinese and must be decoded as UTF-8.
    return {QString::fromLatin1(field), QString::fromUtf8(title)};
}
} // namespace

// The kind is held by reference, so its row must outlive the window. The bill to open is only
// remembered here; FormCreate uses it once the window is built.
TFormCashBill::TFormCashBill(const BillKind& kind, const WindowArgs& args, QWidget* parent)
    : TFormSingleBILL(args, parent), m_kind(kind), m_openBillId(args.billId)
{
    setObjectName(QString::fromLatin1(kind.window));
    setWindowTitle(QString::fromUtf8(kind.caption));
    PrintTemplateName = QString::fromLatin1(kind.print);
}

void TFormCashBill::FormCreate()
{
    // SetUpWindow is virtual and cannot reach the derived window from a constructor, so the set-up
    // waits for this method. The engine gets its settings before the base's own creation runs.
    SetEngineFromKind(*DBOperation1, m_kind);
    // The controls stay detached from the head until the data is open, so they do not follow each
    // step of the set-up.
    qryMaster->disableControls();
    // These names are calculated, not stored, and are defined before the dataset is opened.
    defineBillFields(*qryMaster, {
        {.name = "PAYTYPENAME", .label = nullptr, .type = S, .flags = C},
        {.name = "CLIENTCONTATOR", .label = nullptr, .type = S, .flags = C},
        {.name = "CLIENTPHONE", .label = nullptr, .type = S, .flags = C},
    });
    TFormSingleBILL::FormCreate();
    Label3->setText(QString::fromUtf8(m_kind.caption));
    // The window's own editors are added ahead of the shared ones below.
    SetUpWindow();
    AddHeadEditors({
        {.name = "wwDBEdit3", .caption = "票    号：", .field = "OLDBILLCODE"},
        {.name = "wwDBEdit4", .caption = "制单：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit6", .caption = "记帐：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit7", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
    });
    // The null dataset stands for the lines, which these bills do not have.
    OpenBillDatasets(m_kind, m_openBillId, qryMaster, nullptr);
    qryMaster->enableControls();
    // When several bills are opened, the last one becomes the current one.
    qryMaster->last();
    // Buttons and editors are set only now, because their state depends on the bill that has just
    // become current.
    DBOperation1->SetControlsState();
    OnHeadStateChanged();
}

void TFormCashBill::BindAccounts(const char* editor, const char* field)
{
    // The head stores BANKID and the drop-down shows BANKNAME. The cast expects an editor of the
    // Choice kind with this name, so AddHeadEditors must have run before.
    FieldLink::bindLookup(static_cast<QComboBox*>(headEditor(QString::fromLatin1(editor))), qryMaster, QString::fromLatin1(field),
                          LookStoreADQry, QStringLiteral("BANKID"), QStringLiteral("BANKNAME"));
}

void TFormCashBill::BindPayTypes(const char* editor, const char* field)
{
    // Works like BindAccounts, with the pay types read through LookGoodsADQry. The head field is a
    // parameter because not every window keeps the pay type in PAYTYPEID.
    FieldLink::bindLookup(static_cast<QComboBox*>(headEditor(QString::fromLatin1(editor))), qryMaster, QString::fromLatin1(field),
                          LookGoodsADQry, QStringLiteral("PAYTYPEID"), QStringLiteral("PAYTYPENAME"));
}

// ---------------------------------------------------------------- 收款单

TFormSKDBILL::TFormSKDBILL(const WindowArgs& args, QWidget* parent) : TFormCashBill(BillKindOf<TFormSKDBILL>(), args, parent) {}

void TFormSKDBILL::SetUpWindow()
{
    const QList<QWidget*> e = AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "客户：", .field = "CLIENTNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditSUMAMT", .caption = "收款金额：", .field = "SUMAMT"},
        {.name = "wwDBLookupComboBANK", .caption = "收款帐户：", .field = "BANKID", .kind = HeadEditor::Choice},
        {.name = "wwDBLookupComboPAYTYPE", .caption = "收款方式：", .field = "PAYTYPEID", .kind = HeadEditor::Choice},
    });
    // The returned list follows the order of the entries above, so the client editor has to stay
    // first for e[0] to be a DBComboDlg.
    connect(static_cast<DBComboDlg*>(e[0]), &DBComboDlg::customDlg, this, guarded([this] { PickClient(); }));
    BindAccounts("wwDBLookupComboBANK", "BANKID");
    BindPayTypes("wwDBLookupComboPAYTYPE", "PAYTYPEID");
    DetailGrid->setColumns({col("BILLDATE", "单据日期"), col("CODE", "单据号"), col("CLIENTNAME", "客户名称"),
                            col("PAYTYPENAME", "收款方式"), col("bankname", "收款账户"), col("SUMAMT", "收款金额"),
                            col("OLDBILLCODE", "票号"), col("FLAGPOSTNAME", "单据状态"), col("EMPNAME", "经手人"),
                            col("MAKEMAN", "制单人"), col("POSTMAN", "记帐人")});
}

void TFormSKDBILL::PickClient()
{
    // While the bill is only being viewed, the button does nothing.
    if (MasterEditing())
        SelectClient(services(), qryMaster, QStringLiteral("CLIENTID"));
}

void TFormSKDBILL::CalcHeadFields(Dataset& head)
{
    TFormCashBill::CalcHeadFields(head);
    // Without the lookups the names stay as the base left them.
    if (!lookups())
        return;
    fills()->FillClientFields(head);
    head.setValue(QStringLiteral("BUMENNAME"), lookups()->GetBankName(head.value(QStringLiteral("BUMENID")).toString()));
    head.setValue(QStringLiteral("PAYTYPENAME"), lookups()->GetPayTypeName(head.value(QStringLiteral("PAYTYPEID")).toString()));
}

// ---------------------------------------------------------------- 银行存取款单

TFormMOVEBILL::TFormMOVEBILL(const WindowArgs& args, QWidget* parent) : TFormCashBill(BillKindOf<TFormMOVEBILL>(), args, parent) {}

void TFormMOVEBILL::SetUpWindow()
{
    AddHeadEditors({
        {.name = "wwDBEditDISCAMT", .caption = "金    额：", .field = "DISCAMT"},
        {.name = "wwDBLookupComboVENDOR", .caption = "转出帐户：", .field = "VENDORID", .kind = HeadEditor::Choice},
        {.name = "wwDBLookupComboBUMEN", .caption = "转入帐户：", .field = "BUMENID", .kind = HeadEditor::Choice},
    });
    // Both editors offer the same account list: VENDORID holds the account the money leaves,
    // BUMENID the one it enters.
    BindAccounts("wwDBLookupComboVENDOR", "VENDORID");
    BindAccounts("wwDBLookupComboBUMEN", "BUMENID");
    DetailGrid->setColumns({col("BILLDATE", "单据日期"), col("CODE", "单据号"), col("DISCAMT", "金额"), col("VENDORName", "转出帐户"),
                            col("OLDBILLCODE", "票号"), col("BUMENNAME", "转入帐户"), col("FLAGPOSTNAME", "单据状态"),
                            col("EMPNAME", "经手人"), col("MAKEMAN", "制单人"), col("POSTMAN", "记帐人")});
}

void TFormMOVEBILL::CalcHeadFields(Dataset& head)
{
    TFormCashBill::CalcHeadFields(head);
    if (!lookups())
        return;
    // Both keys are accounts here, so both names come from GetBankName in spite of the field
    // names.
    head.setValue(QStringLiteral("BUMENNAME"), lookups()->GetBankName(head.value(QStringLiteral("BUMENID")).toString()));
    head.setValue(QStringLiteral("VENDORNAME"), lookups()->GetBankName(head.value(QStringLiteral("VENDORID")).toString()));
}

// ---------------------------------------------------------------- 运费付款单

TFormYunFeiFKBILL::TFormYunFeiFKBILL(const WindowArgs& args, QWidget* parent)
    : TFormCashBill(BillKindOf<TFormYunFeiFKBILL>(), args, parent)
{
}

void TFormYunFeiFKBILL::SetUpWindow()
{
    // In this bill the pay type is kept in CLIENTID, and CLIENTNAME shows its name in the list;
    // neither refers to a client.
    const QList<QWidget*> e = AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "运输单位：", .field = "VENDORName", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBEditDISCAMT", .caption = "付款金额：", .field = "DISCAMT"},
        {.name = "wwDBLookupComboBANK", .caption = "付款来源：", .field = "BANKID", .kind = HeadEditor::Choice},
        {.name = "wwDBLookupComboPAYTYPE", .caption = "付款方式：", .field = "CLIENTID", .kind = HeadEditor::Choice},
        {.name = "wwDBEditSUMAMT", .caption = "调平金额：", .field = "SUMAMT"},
    });
    auto* carrier = static_cast<DBComboDlg*>(e[0]);
    // Either the editor's dialog button or a click on the editor opens the carrier list; both lead
    // to the same picker.
    connect(carrier, &DBComboDlg::customDlg, this, guarded([this] { PickCarrier(); }));
    connect(carrier, &DBComboDlg::clicked, this, guarded([this] { PickCarrier(); }));
    BindAccounts("wwDBLookupComboBANK", "BANKID");
    BindPayTypes("wwDBLookupComboPAYTYPE", "CLIENTID");
    DetailGrid->setColumns({col("BILLDATE", "单据日期"), col("CODE", "单据号"), col("VENDORName", "运输单位"), col("DISCAMT", "付款金额"),
                            col("CLIENTNAME", "付款方式"), col("OLDBILLCODE", "票号"), col("bankname", "付款来源"),
                            col("FLAGPOSTNAME", "单据状态"), col("EMPNAME", "经手人"), col("MAKEMAN", "制单人"),
                            col("POSTMAN", "记帐人")});
}

void TFormYunFeiFKBILL::PickCarrier()
{
    // The picker writes two head fields, so it is opened only while the head is being edited.
    if (MasterEditing())
        SelectTransportUnit(services(), qryMaster, QStringLiteral("VENDORID"), QStringLiteral("BUMENID"));
}

void TFormYunFeiFKBILL::CalcHeadFields(Dataset& head)
{
    TFormCashBill::CalcHeadFields(head);
    if (!lookups())
        return;
    // Written after the base, so these are the values that stay. CLIENTNAME has to come from the
    // pay types, since a client lookup would read the key in CLIENTID as something else.
    head.setValue(QStringLiteral("VENDORNAME"), lookups()->GetTransportUnitName(head.value(QStringLiteral("VENDORID")).toString()));
    head.setValue(QStringLiteral("CLIENTNAME"), lookups()->GetPayTypeName(head.value(QStringLiteral("CLIENTID")).toString()));
}
