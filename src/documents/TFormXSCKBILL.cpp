#include "documents/TFormXSCKBILL.h"

#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
const TFormColdStorageBill::Kind kKind{"FormXSCKBILL", "销售出库单", "STOREXSCKM", "STOREXSCKD", "STOREXSCKS", "XK", -1, 2, 2};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TFormXSCKBILL::TFormXSCKBILL(const WindowArgs& args, QWidget* parent) : TFormQTCKBILL(kKind, args, parent) {}

TFormXSCKBILL::TFormXSCKBILL(const Kind& kind, const WindowArgs& args, QWidget* parent) : TFormQTCKBILL(kind, args, parent) {}

// ---------------------------------------------------------------- set-up

void TFormXSCKBILL::DefineTradeFields()
{
    DefineStorageFields();
    for (const char* f : {"GoodsDate", "ZhongLiangDanWei", "DanZhong"})
        defineBillFields(*qryDetail, {{f, nullptr, Field::Unknown, BillField::ReadOnly}});
}

void TFormXSCKBILL::SetTradeGoodsColumns(std::initializer_list<Column> columns)
{
    QList<GridColumn> list;
    for (const Column& c : columns)
        list.append({QString::fromLatin1(c.field), u(c.title), c.width});
    wwDBGrid1->setColumns(list);
}

void TFormXSCKBILL::PlacePricingEditor()
{
    auto* pricing = new DBComboDlg(this);
    pricing->setObjectName(QStringLiteral("wwDBComboDlgGOODSUNIT"));
    FieldLink::bind(pricing, qryDetail, QStringLiteral("PRICETYPENAME"));
    QHBoxLayout* row = LineButtonRow();
    const int at = row->indexOf(wwDBComboDlgHuoJia) + 1;
    row->insertWidget(at, new QLabel(u("计价类别："), this));
    row->insertWidget(at + 1, pricing);
    connect(pricing, &DBComboDlg::customDlg, this, guarded([this] { wwDBComboDlgGOODSUNITCustomDlg(); }));
    connect(wwDBGrid1, &DBGrid::cellDoubleClicked, this, guarded([this](const QString& field) {
                if (field.compare(QLatin1String("PRICETYPENAME"), Qt::CaseInsensitive) == 0 && MasterEditing())
                    wwDBComboDlgGOODSUNITCustomDlg();
            }));
}

void TFormXSCKBILL::SetListTitle()
{
    if (auto* listTitle = findChild<QLabel*>(QStringLiteral("Label1")))
        listTitle->setText(u(kind().caption) + u("列表"));
}

void TFormXSCKBILL::SetUpWindow()
{
    DefineTradeFields();
    defineBillFields(*qryMaster, {{"NEWCLIENTNAME", "客户名称", Field::String, BillField::Calc}});
    AddHeadEditors({{"wwDBComboDlg1", "客户名称：", "NEWCLIENTNAME", HeadEditor::ComboDlg},
                    {"wwDBDateTimePickerVOICEDATE", "出库日期：", "INVOICEDATE", HeadEditor::Date},
                    {"wwDBEdit4", "出库总件数：", "SUMQTY", HeadEditor::ReadOnly},
                    {"wwDBEdit6", "应收款总金额：", "SUMAMT", HeadEditor::ReadOnly},
                    {"wwDBEdit5", "备注：", "MEMO", HeadEditor::Memo},
                    {"wwDBEdit2", "制单人：", "MAKEMAN", HeadEditor::ReadOnly},
                    {"wwDBEdit3", "审核：", "POSTMAN", HeadEditor::ReadOnly}});
    PlaceShelfEditor();
    PlacePricingEditor();
    SetTradeGoodsColumns({{"STORENAME", "仓库名称与货架号", 24}, {"GoodsCode", "货品编码", 10},
                          {"GOODSNAME", "货品名称", 14}, {"SPECNAME", "规格", 12}, {"GoodsDate", "存放日期", 16},
                          {"UNIT", "单位", 4}, {"ZhongLiangDanWei", "重量单位", 6}, {"DanZhong", "单重", 8},
                          {"UNITQTY", "件数", 8}, {"ZongZhong", "总重量", 10}, {"PRICETYPENAME", "计价类别", 8},
                          {"UNITPRICE", "单价", 10}, {"AMT", "货款金额", 12}});
    SetFeeAndListColumns("杂费单价", "计算数量");
    SetListTitle();
    // the material list belongs to the transfer bill
    SetToolButtonVisible(QStringLiteral("ToolButtonDataTo"), false);
}

QStringList TFormXSCKBILL::EditOnlyControls() const
{
    return TFormColdStorageBill::EditOnlyControls() << QStringLiteral("wwDBComboDlgGOODSUNIT");
}

// ---------------------------------------------------------------- handlers

void TFormXSCKBILL::NewBillOwnDefaults(Dataset& head)
{
    TFormQTCKBILL::NewBillOwnDefaults(head);
    head.setValue(QStringLiteral("CLIENTID"), QStringLiteral("9999"));
}

void TFormXSCKBILL::wwDBComboDlg1CustomDlg()
{
    SelectClient(qryMaster, QStringLiteral("NewCLIENTID"));
}

void TFormXSCKBILL::wwDBComboDlgGOODSUNITCustomDlg()
{
    if (qryDetail->isEmpty())
        return;
    if (!qryDetail->isEditing())
        qryDetail->edit();
    Field& pricing = qryDetail->fieldByName(QStringLiteral("PRICETYPE"));
    const bool perWeight = !pricing.isNull() && pricing.asInteger() == 1;
    pricing.setValue(perWeight ? 0 : 1);
}

void TFormXSCKBILL::WriteTotals()
{
    TFormColdStorageBill::WriteTotals();
    Decimal goods;
    for (int r = 0; r < qryDetail->recordCount(); ++r)
        if (!qryDetail->valueAt(r, QStringLiteral("GOODSID")).toString().trimmed().isEmpty())
            goods += Decimal::fromVariant(qryDetail->valueAt(r, QStringLiteral("AMT")));
    qryMaster->setValue(QStringLiteral("SUMAMT"), QVariant::fromValue(goods + SumAmt(*qrySDetail)));
}

// ---------------------------------------------------------------- datasets

void TFormXSCKBILL::qryMasterCalcFields(Dataset& head)
{
    TFormColdStorageBill::qryMasterCalcFields(head);
    if (!DmData)
        return;
    // the customer is this window's own
    if (head.findField(QStringLiteral("NEWCLIENTNAME")))
        head.setValue(QStringLiteral("NEWCLIENTNAME"),
                      DmData->GetClientName(head.value(QStringLiteral("NEWCLIENTID")).toString()));
    // the head's VENDORID names a store on this bill
    head.setValue(QStringLiteral("VendorNAME"), DmData->GetStoreName(head.value(QStringLiteral("VENDORID")).toString()));
}

void TFormXSCKBILL::qryDetailCalcFields(Dataset& lines)
{
    TFormColdStorageBill::qryDetailCalcFields(lines);
    const Field& pricing = lines.fieldByName(QStringLiteral("PRICETYPE"));
    if (pricing.isNull())
        return;
    const Decimal price = lines.fieldByName(QStringLiteral("UNITPRICE")).asDecimal();
    Decimal base;
    if (pricing.asInteger() == 1) {
        lines.setValue(QStringLiteral("PRICETYPENAME"), u("重量"));
        base = lines.fieldByName(QStringLiteral("ZongZhong")).asDecimal();
    } else if (pricing.asInteger() == 0) {
        lines.setValue(QStringLiteral("PRICETYPENAME"), u("数量"));
        base = lines.fieldByName(QStringLiteral("UNITQTY")).asDecimal();
    } else {
        return;
    }
    lines.setValue(QStringLiteral("AMT"), QVariant::fromValue(RoundMoneyPlaces(base * price, 2)));
}
