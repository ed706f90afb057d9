#include "documents/TFormCashBill.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "documents/BillOpening.h"
#include "foundation/Pickers.h"
#include "foundation/TDmData.h"

#include <QComboBox>
#include <QLabel>

namespace {
constexpr auto C = BillField::Calc;
constexpr auto S = Field::String;

GridColumn col(const char* field, const char* title)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title)};
}
} // namespace

TFormCashBill::TFormCashBill(const BillKind& kind, const WindowArgs& args, QWidget* parent)
    : TFormSingleBILL(parent), m_kind(kind), m_openBillId(args.billId)
{
    setObjectName(QString::fromLatin1(kind.window));
    setWindowTitle(QString::fromUtf8(kind.caption));
    PrintTemplateName = QString::fromLatin1(kind.print);
}

void TFormCashBill::FormCreate()
{
    SetEngineFromKind(*DBOperation1, m_kind);
    qryMaster->disableControls();
    defineBillFields(*qryMaster, {{"PAYTYPENAME", nullptr, S, C}, {"CLIENTCONTATOR", nullptr, S, C}, {"CLIENTPHONE", nullptr, S, C}});
    TFormSingleBILL::FormCreate();
    Label3->setText(QString::fromUtf8(m_kind.caption));
    SetUpWindow();
    AddHeadEditors({{"wwDBEdit3", "票    号：", "OLDBILLCODE"}, {"wwDBEdit4", "制单：", "MAKEMAN", HeadEditor::ReadOnly},
                    {"wwDBEdit6", "记帐：", "POSTMAN", HeadEditor::ReadOnly}, {"wwDBEdit7", "备注：", "MEMO", HeadEditor::Memo}});
    OpenBillDatasets(m_kind, m_openBillId, qryMaster, nullptr);
    qryMaster->enableControls();
    qryMaster->last();
    DBOperation1->SetControlsState();
    OnHeadStateChanged();
}

void TFormCashBill::BindAccounts(const char* editor, const char* field)
{
    FieldLink::bindLookup(static_cast<QComboBox*>(headEditor(QString::fromLatin1(editor))), qryMaster, QString::fromLatin1(field),
                          LookStoreADQry, QStringLiteral("BANKID"), QStringLiteral("BANKNAME"));
}

void TFormCashBill::BindPayTypes(const char* editor, const char* field)
{
    FieldLink::bindLookup(static_cast<QComboBox*>(headEditor(QString::fromLatin1(editor))), qryMaster, QString::fromLatin1(field),
                          LookGoodsADQry, QStringLiteral("PAYTYPEID"), QStringLiteral("PAYTYPENAME"));
}

// ---------------------------------------------------------------- 收款单

TFormSKDBILL::TFormSKDBILL(const WindowArgs& args, QWidget* parent) : TFormCashBill(BillKindOf<TFormSKDBILL>(), args, parent) {}

void TFormSKDBILL::SetUpWindow()
{
    const QList<QWidget*> e = AddHeadEditors({{"wwDBComboDlg1", "客户：", "CLIENTNAME", HeadEditor::ComboDlg},
                                              {"wwDBEditSUMAMT", "收款金额：", "SUMAMT"},
                                              {"wwDBLookupComboBANK", "收款帐户：", "BANKID", HeadEditor::Choice},
                                              {"wwDBLookupComboPAYTYPE", "收款方式：", "PAYTYPEID", HeadEditor::Choice}});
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
    if (MasterEditing())
        SelectClient(qryMaster, QStringLiteral("CLIENTID"));
}

void TFormSKDBILL::CalcHeadFields(Dataset& head)
{
    TFormCashBill::CalcHeadFields(head);
    if (!DmData)
        return;
    DmData->FillClientFields(head);
    head.setValue(QStringLiteral("BUMENNAME"), DmData->GetBankName(head.value(QStringLiteral("BUMENID")).toString()));
    head.setValue(QStringLiteral("PAYTYPENAME"), DmData->GetPayTypeName(head.value(QStringLiteral("PAYTYPEID")).toString()));
}

// ---------------------------------------------------------------- 银行存取款单

TFormMOVEBILL::TFormMOVEBILL(const WindowArgs& args, QWidget* parent) : TFormCashBill(BillKindOf<TFormMOVEBILL>(), args, parent) {}

void TFormMOVEBILL::SetUpWindow()
{
    AddHeadEditors({{"wwDBEditDISCAMT", "金    额：", "DISCAMT"},
                    {"wwDBLookupComboVENDOR", "转出帐户：", "VENDORID", HeadEditor::Choice},
                    {"wwDBLookupComboBUMEN", "转入帐户：", "BUMENID", HeadEditor::Choice}});
    BindAccounts("wwDBLookupComboVENDOR", "VENDORID");
    BindAccounts("wwDBLookupComboBUMEN", "BUMENID");
    DetailGrid->setColumns({col("BILLDATE", "单据日期"), col("CODE", "单据号"), col("DISCAMT", "金额"), col("VENDORName", "转出帐户"),
                            col("OLDBILLCODE", "票号"), col("BUMENNAME", "转入帐户"), col("FLAGPOSTNAME", "单据状态"),
                            col("EMPNAME", "经手人"), col("MAKEMAN", "制单人"), col("POSTMAN", "记帐人")});
}

void TFormMOVEBILL::CalcHeadFields(Dataset& head)
{
    TFormCashBill::CalcHeadFields(head);
    if (!DmData)
        return;
    head.setValue(QStringLiteral("BUMENNAME"), DmData->GetBankName(head.value(QStringLiteral("BUMENID")).toString()));
    head.setValue(QStringLiteral("VENDORNAME"), DmData->GetBankName(head.value(QStringLiteral("VENDORID")).toString()));
}

// ---------------------------------------------------------------- 运费付款单

TFormYunFeiFKBILL::TFormYunFeiFKBILL(const WindowArgs& args, QWidget* parent)
    : TFormCashBill(BillKindOf<TFormYunFeiFKBILL>(), args, parent)
{
}

void TFormYunFeiFKBILL::SetUpWindow()
{
    const QList<QWidget*> e = AddHeadEditors({{"wwDBComboDlg1", "运输单位：", "VENDORName", HeadEditor::ComboDlg},
                                              {"wwDBEditDISCAMT", "付款金额：", "DISCAMT"},
                                              {"wwDBLookupComboBANK", "付款来源：", "BANKID", HeadEditor::Choice},
                                              {"wwDBLookupComboPAYTYPE", "付款方式：", "CLIENTID", HeadEditor::Choice},
                                              {"wwDBEditSUMAMT", "调平金额：", "SUMAMT"}});
    auto* carrier = static_cast<DBComboDlg*>(e[0]);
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
    if (MasterEditing())
        SelectTransportUnit(qryMaster, QStringLiteral("VENDORID"), QStringLiteral("BUMENID"));
}

void TFormYunFeiFKBILL::CalcHeadFields(Dataset& head)
{
    TFormCashBill::CalcHeadFields(head);
    if (!DmData)
        return;
    head.setValue(QStringLiteral("VENDORNAME"), DmData->GetTransportUnitName(head.value(QStringLiteral("VENDORID")).toString()));
    head.setValue(QStringLiteral("CLIENTNAME"), DmData->GetPayTypeName(head.value(QStringLiteral("CLIENTID")).toString()));
}
