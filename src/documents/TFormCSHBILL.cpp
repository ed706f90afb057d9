#include "documents/TFormCSHBILL.h"

#include "billengine/TDBOperation.h"
#include "data/SilentAbort.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/SettingsReaders.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/TDLGFormGOODSDR.h"

#include <QDateEdit>
#include <QPushButton>

namespace {
const TFormGoodsLineBill::Kind kKind{"FormCSHBILL", "库存初始化", "STORECSHM", "STORECSHD", "CS", 1, false, true};
const QDate kOpeningDate(1999, 12, 12);

QString u(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TFormCSHBILL::TFormCSHBILL(const WindowArgs& args, QWidget* parent) : TFormGoodsLineBill(kKind, args, parent), ADOGOODSDR(new Dataset(this))
{
    ADOGOODSDR->setObjectName(QStringLiteral("ADOGOODSDR"));
    ADOGOODSDR->setReadOnly(true);
    if (auto* find = findChild<QPushButton*>(QStringLiteral("ButtonFIND")))
        find->setText(u("从货品资料导入单据"));
}

void TFormCSHBILL::DefineWindowFields()
{
    wwDBGrid1->setColumns({{QStringLiteral("STOREID"), u("仓库编码")}, {QStringLiteral("STORENAME"), u("仓库名称")},
                           {QStringLiteral("GOODSID"), u("钢材编号")}, {QStringLiteral("GOODSNAME"), u("钢材名称")},
                           {QStringLiteral("SPECNAME"), u("规格")}, {QStringLiteral("UNITQTY"), u("数量")},
                           {QStringLiteral("UNIT"), u("单位")}, {QStringLiteral("QUANTITY"), u("重量(吨)")},
                           {QStringLiteral("PRICETYPENAME"), u("计价类别")}, {QStringLiteral("UNITPRICE"), u("单价")},
                           {QStringLiteral("AMT"), u("金额")}, {QStringLiteral("MEMO"), u("备注")}});
}

void TFormCSHBILL::SetUpWindow()
{
    wwDBDateTimePicker1->setEnabled(false);
    DetailGrid->setColumns({{QStringLiteral("BILLDATE"), u("单据日期")}, {QStringLiteral("CODE"), u("单据号")},
                            {QStringLiteral("FLAGPOSTNAME"), u("单据状态")}, {QStringLiteral("MEMO"), u("备注")},
                            {QStringLiteral("MAKEMAN"), u("制单人")}, {QStringLiteral("POSTMAN"), u("记帐人")},
                            {QStringLiteral("EMPNAME"), u("经手人")}});
    // the pricing kind's cell editor toggles between weight and pieces
    connect(wwDBGrid1, &DBGrid::cellDoubleClicked, this, guarded([this](const QString& field) {
        if (MasterEditing() && field.compare(QLatin1String("PRICETYPENAME"), Qt::CaseInsensitive) == 0)
            wwDBComboDlgGOODSUNITCustomDlg();
    }));
}

void TFormCSHBILL::RefuseWhenStarted()
{
    if (GetAccStatus(DBOperation1->connection()) == 1)
        Refuse(u("帐套已经启用，不能再输入仓库库存初始化单据"));
}

void TFormCSHBILL::ActionNewExecute()
{
    RefuseWhenStarted();
    TFormGoodsLineBill::ActionNewExecute();
}

void TFormCSHBILL::ActionAccountExecute()
{
    RefuseWhenStarted();
    TFormGoodsLineBill::ActionAccountExecute();
}

void TFormCSHBILL::ToolButton2Click()
{
    RefuseWhenStarted();
    TFormGoodsLineBill::ToolButton2Click();
}

void TFormCSHBILL::qryMasterAfterInsert(Dataset& head)
{
    // the number is drawn with the business date; the bill itself carries the opening date
    NewBillDefaults(head);
    head.setValue(QStringLiteral("BILLDATE"), kOpeningDate);
}

void TFormCSHBILL::qryDetailCalcFields(Dataset& lines)
{
    TFormGoodsLineBill::qryDetailCalcFields(lines);
    const QVariant type = lines.value(QStringLiteral("PRICETYPE"));
    if (type.isNull() || (type.toInt() != 0 && type.toInt() != 1))
        return;
    const Decimal qty = lines.fieldByName(type.toInt() == 1 ? QStringLiteral("QUANTITY") : QStringLiteral("UNITQTY")).asDecimal();
    lines.setValue(QStringLiteral("AMT"),
                   RoundMoneyPlaces(qty * lines.fieldByName(QStringLiteral("UNITPRICE")).asDecimal(), 2).toVariant());
}

void TFormCSHBILL::wwDBGrid1FieldChanged(const QString& field)
{
    TFormGoodsLineBill::wwDBGrid1FieldChanged(field);
    DBOperation1->SetComboDlgState();
}

void TFormCSHBILL::dsMasterStateChange()
{
    TFormGoodsLineBill::dsMasterStateChange();
    wwDBDateTimePicker1->setEnabled(false);
}

void TFormCSHBILL::ButtonFINDClick()
{
    const GoodsFilterChoice choice = GetGoodsFilterWhere();
    if (choice.storeId.isEmpty())
        return;
    ADOGOODSDR->close();
    ADOGOODSDR->setSql(QStringLiteral("SELECT goodsid FROM goods ") + choice.where);
    for (auto it = choice.params.cbegin(); it != choice.params.cend(); ++it)
        ADOGOODSDR->setParam(it.key(), it.value());
    ADOGOODSDR->open();
    for (ADOGOODSDR->first(); !ADOGOODSDR->eof(); ADOGOODSDR->next()) {
        qryDetail->append();
        qryDetail->setValue(QStringLiteral("GOODSID"), ADOGOODSDR->value(QStringLiteral("GOODSID")).toString());
        qryDetail->setValue(QStringLiteral("STOREID"), choice.storeId);
    }
}
