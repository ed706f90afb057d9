/*
 * Keeps the opening stock bills, which carry one fixed date and are closed once the account set
 * has started. Creating, posting and un-posting each pass RefuseWhenStarted before the base does
 * the work. The line amount follows the line's pricing kind, by weight or by pieces, and PickGoods
 * can fill the bill with many goods at once.
 */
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
// Given to each new bill by OnNewBill; the date picker stays disabled, so it cannot be changed in
// the head.
const QDate kOpeningDate(1999, 12, 12);

} // namespace

TFormCSHBILL::TFormCSHBILL(const WindowArgs& args, QWidget* parent) : TFormGoodsLineBill(BillKindOf<TFormCSHBILL>(), args, parent), ADOGOODSDR(new Dataset(this))
{
    // The window is the parent of this dataset, so Qt deletes it together with the window.
    ADOGOODSDR->setObjectName(QStringLiteral("ADOGOODSDR"));
    ADOGOODSDR->setReadOnly(true);
    // The base's goods button starts the bulk import here, because PickGoods is overridden, and
    // its text is changed to match.
    if (auto* find = findChild<QPushButton*>(QStringLiteral("ButtonFIND")))
        find->setText(QStringLiteral("从货品资料导入单据"));
}

void TFormCSHBILL::DefineWindowFields()
{
    wwDBGrid1->setColumns({{.field = QStringLiteral("STOREID"), .title = QStringLiteral("仓库编码")}, {.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称")},
                           {.field = QStringLiteral("GOODSID"), .title = QStringLiteral("钢材编号")}, {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("钢材名称")},
                           {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格")}, {.field = QStringLiteral("UNITQTY"), .title = QStringLiteral("数量")},
                           {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位")}, {.field = QStringLiteral("QUANTITY"), .title = QStringLiteral("重量(吨)")},
                           {.field = QStringLiteral("PRICETYPENAME"), .title = QStringLiteral("计价类别")}, {.field = QStringLiteral("UNITPRICE"), .title = QStringLiteral("单价")},
                           {.field = QStringLiteral("AMT"), .title = QStringLiteral("金额")}, {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注")}});
}

void TFormCSHBILL::SetUpWindow()
{
    wwDBDateTimePicker1->setEnabled(false);
    DetailGrid->setColumns({{.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期")}, {.field = QStringLiteral("CODE"), .title = QStringLiteral("单据号")},
                            {.field = QStringLiteral("FLAGPOSTNAME"), .title = QStringLiteral("单据状态")}, {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注")},
                            {.field = QStringLiteral("MAKEMAN"), .title = QStringLiteral("制单人")}, {.field = QStringLiteral("POSTMAN"), .title = QStringLiteral("记帐人")},
                            {.field = QStringLiteral("EMPNAME"), .title = QStringLiteral("经手人")}});
    // the pricing kind's cell editor toggles between weight and pieces
    connect(wwDBGrid1, &DBGrid::cellDoubleClicked, this, guarded([this](const QString& field) {
        // Pricing can be switched only while the head is being edited; double clicks in other
        // columns do nothing here.
        if (MasterEditing() && field.compare(QLatin1String("PRICETYPENAME"), Qt::CaseInsensitive) == 0)
            TogglePricing();
    }));
}

void TFormCSHBILL::RefuseWhenStarted()
{
    // The status is requested on each call and not kept in the window. There is no result for the
    // callers to test, so they rely on Refuse not returning.
    if (GetAccStatus(DBOperation1->connection()) == 1)
        Refuse(QStringLiteral("帐套已经启用，不能再输入仓库库存初始化单据"));
}

void TFormCSHBILL::NewBill()
{
    // Checked before the base runs, so a refusal leaves no half-made head behind.
    RefuseWhenStarted();
    TFormGoodsLineBill::NewBill();
}

void TFormCSHBILL::PostBill()
{
    RefuseWhenStarted();
    TFormGoodsLineBill::PostBill();
}

void TFormCSHBILL::UnpostBill()
{
    RefuseWhenStarted();
    TFormGoodsLineBill::UnpostBill();
}

void TFormCSHBILL::OnNewBill(Dataset& head)
{
    // the number is drawn with the business date; the bill itself carries the opening date
    NewBillDefaults(head);
    // Written after the defaults, so this date is the one that stays in the head.
    head.setValue(QStringLiteral("BILLDATE"), kOpeningDate);
}

void TFormCSHBILL::CalcLineFields(Dataset& lines)
{
    TFormGoodsLineBill::CalcLineFields(lines);
    const QVariant type = lines.value(QStringLiteral("PRICETYPE"));
    // Without a known pricing kind the amount stays as the base left it.
    if (type.isNull() || (type.toInt() != 0 && type.toInt() != 1))
        return;
    // Kind 1 prices the tons, kind 0 the pieces. With 2.5 t, 10 pieces and a price of 100, the
    // amount is 250.00 for kind 1 and 1000.00 for kind 0.
    const Decimal qty = lines.fieldByName(type.toInt() == 1 ? QStringLiteral("QUANTITY") : QStringLiteral("UNITQTY")).asDecimal();
    lines.setValue(QStringLiteral("AMT"),
                   RoundMoneyPlaces(qty * lines.fieldByName(QStringLiteral("UNITPRICE")).asDecimal(), 2).toVariant());
}

void TFormCSHBILL::OnLineFieldChanged(const QString& field)
{
    TFormGoodsLineBill::OnLineFieldChanged(field);
    DBOperation1->SetComboDlgState();
}

void TFormCSHBILL::OnHeadStateChanged()
{
    TFormGoodsLineBill::OnHeadStateChanged();
    // The base sets the controls for the new state first; the picker is disabled after it, so
    // nothing the base does can leave the date open.
    wwDBDateTimePicker1->setEnabled(false);
}

void TFormCSHBILL::PickGoods()
{
    const GoodsFilterChoice choice = GetGoodsFilterWhere(services());
    // No store means that there is nothing to fill; the bill is left untouched.
    if (choice.storeId.isEmpty())
        return;
    ADOGOODSDR->close();
    // The filter text is joined directly to the statement, so it has to bring its own WHERE or be
    // empty. Its values travel separately as parameters.
    ADOGOODSDR->setSql(QStringLiteral("SELECT goodsid FROM goods ") + choice.where);
    for (auto it = choice.params.cbegin(); it != choice.params.cend(); ++it)
        ADOGOODSDR->setParam(it.key(), it.value());
    ADOGOODSDR->open();
    for (ADOGOODSDR->first(); !ADOGOODSDR->eof(); ADOGOODSDR->next()) {
        // One new line per goods item, all at the same store. Goods that are already on the bill
        // are not looked for, so the same filter run twice adds its lines twice.
        qryDetail->append();
        qryDetail->setValue(QStringLiteral("GOODSID"), ADOGOODSDR->value(QStringLiteral("GOODSID")).toString());
        qryDetail->setValue(QStringLiteral("STOREID"), choice.storeId);
    }
}
