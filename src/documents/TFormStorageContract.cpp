#include "documents/TFormStorageContract.h"

#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/Pickers.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <cmath>

TFormStorageContract::TFormStorageContract(const BillKind& kind, const WindowArgs& args, QWidget* parent) : TFormColdStorageBill(kind, args, parent)
{
    defineBillFields(*qryMaster, {{"YueZuAMT", "月租金额", Field::Float, BillField::Calc, 2},
                                  {"ZongAMT", "总金额", Field::Float, BillField::Calc, 2}});
}

void TFormStorageContract::SetUpClientAndFees()
{
    auto* picker = findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlg1"));
    QGridLayout* grid = nullptr;
    for (QGridLayout* g : picker->parentWidget()->findChildren<QGridLayout*>())
        if (g->indexOf(picker) >= 0)
            grid = g;
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(picker), &row, &column, &rows, &columns);
    auto* box = new QWidget(picker->parentWidget());
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    wwDBLookupClient = new QComboBox(box);
    wwDBLookupClient->setObjectName(QStringLiteral("wwDBLookupClient"));
    wwDBLookupClient->setMinimumWidth(180);
    line->addWidget(wwDBLookupClient, 1);
    // the picker shows only its button at the combo's right end
    picker->setFixedWidth(picker->button()->sizeHint().width() + 4);
    line->addWidget(picker);
    grid->addWidget(box, row, column, rows, columns);
    if (DmData) {
        FieldLink::bindLookup(wwDBLookupClient, qryMaster, QStringLiteral("CLIENTID"), DmData->Ready(DmData->LOOK_VIEWCLIENT),
                              QStringLiteral("CLIENTID"), QStringLiteral("NAME"));
        connect(wwDBLookupClient, &QComboBox::activated, this, guarded([this](int row) { copyClientFlag(row); }));
        // the list holds the vendors too, under keys that clients may carry as well
        for (auto signal : {&Dataset::rowChanged, &Dataset::currentRowChanged})
            connect(qryMaster, signal, this, guarded([this] { showClientRow(); }));
        for (auto signal : {&Dataset::rowsReset, &Dataset::valuesChanged})
            connect(qryMaster, signal, this, guarded([this] { showClientRow(); }));
    }

    SetFeeAndListColumns("单价", "计费数量");
    wwDBGrid2->setColumns({{QStringLiteral("XuHao"), QStringLiteral("序号"), 4},
                           {QStringLiteral("ZaFeiDJID"), QStringLiteral("杂费编码"), 16},
                           {QStringLiteral("ZaFeiDJName"), QStringLiteral("杂费名称"), 16},
                           {QStringLiteral("UNITPRICE"), QStringLiteral("单价"), 10},
                           {QStringLiteral("UNIT"), QStringLiteral("单位"), 6},
                           {QStringLiteral("MEMO"), QStringLiteral("备注"), 30}});
}

void TFormStorageContract::copyClientFlag(int row)
{
    if (!MasterEditing() || !DmData || row < 0)
        return;
    qryMaster->setValue(QStringLiteral("ClientFlag"), DmData->LOOK_VIEWCLIENT->valueAt(row, QStringLiteral("ClientFlag")));
    // a vendor may carry the same key: the combo stays on the row chosen
    wwDBLookupClient->setCurrentIndex(row);
}

void TFormStorageContract::showClientRow()
{
    if (!DmData || !qryMaster->isOpen() || qryMaster->recNo() < 0)
        return;
    const QString id = headText("CLIENTID");
    const QVariant flag = qryMaster->value(QStringLiteral("ClientFlag"));
    Dataset* list = DmData->LOOK_VIEWCLIENT;
    for (int r = 0; r < list->recordCount(); ++r)
        if (list->valueAt(r, QStringLiteral("CLIENTID")).toString() == id
            && list->valueAt(r, QStringLiteral("ClientFlag")).toInt() == (flag.isNull() ? 1 : flag.toInt())) {
            if (wwDBLookupClient->currentIndex() != r) {
                const QSignalBlocker quiet(wwDBLookupClient);
                wwDBLookupClient->setCurrentIndex(r);
            }
            return;
        }
}

void TFormStorageContract::PickParty()
{
    if (!SelectClient(qryMaster, QStringLiteral("CLIENTID")) || !DmData)
        return;
    // the picker lists the clients
    const QString id = headText("CLIENTID");
    Dataset* list = DmData->LOOK_VIEWCLIENT;
    for (int r = 0; r < list->recordCount(); ++r)
        if (list->valueAt(r, QStringLiteral("CLIENTID")).toString() == id
            && list->valueAt(r, QStringLiteral("ClientFlag")).toInt() == 1)
            copyClientFlag(r);
}

void TFormStorageContract::OnLineFieldChanged(const QString& field)
{
    TFormThreeTableMB::OnLineFieldChanged(field);
    if (field.compare(QLatin1String("GoodsTypeDJID"), Qt::CaseInsensitive) == 0 && MasterEditing() && DmData)
        DmData->FillTariffPrices(*qryDetail);
}

void TFormStorageContract::OnFeeLineFieldChanged(const QString& field)
{
    if (field.compare(QLatin1String("ZaFeiDJID"), Qt::CaseInsensitive) == 0 && MasterEditing() && DmData)
        DmData->FillExtraFeePrice(*qrySDetail);
}

void TFormStorageContract::NewBillOwnDefaults(Dataset& head)
{
    head.setValue(QStringLiteral("BeginDate"), SysInfo.SysDate);
    head.setValue(QStringLiteral("EndDate"), SysInfo.SysDate);
}

void TFormStorageContract::OnNewBill(Dataset& head)
{
    TFormColdStorageBill::OnNewBill(head);
    head.setValue(QStringLiteral("HeTongBH"), head.value(QStringLiteral("CODE")));
}

void TFormStorageContract::OnNewLine(Dataset& lines)
{
    TFormColdStorageBill::OnNewLine(lines);
    // the engine's save keeps only lines with goods
    lines.setValue(QStringLiteral("GOODSID"), QStringLiteral("00000001"));
}

double TFormStorageContract::MonthlyRent(Dataset& head)
{
    return head.fieldByName(QStringLiteral("ZuCangQTY")).asFloat() * head.fieldByName(QStringLiteral("ZuCangPrice")).asFloat();
}

double TFormStorageContract::ContractTotal(Dataset& head)
{
    const QDate begin = head.fieldByName(QStringLiteral("BeginDate")).asDate();
    const QDate end = head.fieldByName(QStringLiteral("EndDate")).asDate();
    const qint64 days = begin.isValid() && end.isValid() ? std::llabs(begin.daysTo(end)) : 0;
    return MonthlyRent(head) * (double(days) / 30.0);
}

void TFormStorageContract::CalcHeadFields(Dataset& head)
{
    TFormColdStorageBill::CalcHeadFields(head);
    head.setValue(QStringLiteral("YueZuAMT"), MonthlyRent(head));
    head.setValue(QStringLiteral("ZongAMT"), ContractTotal(head));
}

void TFormStorageContract::CalcFeeLineFields(Dataset& feeLines)
{
    TFormThreeTableMB::CalcFeeLineFields(feeLines);
    TFormColdStorageBill::CalcFeeLineFields(feeLines);
}

void TFormStorageContract::WriteTotals()
{
    TFormColdStorageBill::WriteTotals();
    qryMaster->setValue(QStringLiteral("SUMAMT"), ContractTotal(*qryMaster));
}
