#include "documents/TFormColdStorageBill.h"

#include "billengine/BillEngineTexts.h"
#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/FieldLink.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/TGlobal.h"
#include "foundation/MoneyRoutines.h"
#include "foundation/Pickers.h"
#include "foundation/StoragePickers.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {
QString u(const char* text)
{
    return QString::fromUtf8(text);
}
QString l(const char* text)
{
    return QString::fromLatin1(text);
}
} // namespace

TFormColdStorageBill::TFormColdStorageBill(const Kind& kind, QWidget* parent)
    : TFormThreeTableMB(parent), m_kind(kind), m_openBillId(Global().OpenBillId())
{
    setObjectName(l(kind.name));
    setWindowTitle(u(kind.caption));
    Label3->setText(u(kind.caption));
    if (auto* listTitle = findChild<QLabel*>(QStringLiteral("Label1")))
        listTitle->setText(u(kind.caption) + u("单据列表"));
    toolButton(QStringLiteral("ToolButtonDataTo"))->setText(u("生成材料表"));
    HuoJiaEditorOnHead = false;

    // Written values of the lines reach the handlers whoever writes them: the grid, a picker or
    // a loader; the grids' own notices would call them a second time.
    disconnect(wwDBGrid1, &DBGrid::fieldChanged, this, nullptr);
    disconnect(wwDBGrid2, &DBGrid::fieldChanged, this, nullptr);
    qryDetail->onFieldChange = [this](Field& f) {
        if (MasterEditing())
            wwDBGrid1FieldChanged(f.name());
    };
    qrySDetail->onFieldChange = [this](Field& f) {
        if (MasterEditing())
            wwDBGrid2FieldChanged(f.name());
    };

    struct Bind
    {
        const char* name;
        void (TFormColdStorageBill::*handler)();
    };
    const Bind buttons[] = {{"ToolButton1", &TFormColdStorageBill::ToolButton1Click},
                            {"ToolButton2", &TFormColdStorageBill::ToolButton2Click},
                            {"ToolButtonSearch", &TFormColdStorageBill::ToolButtonSearchClick},
                            {"ButtonFIND", &TFormColdStorageBill::ButtonFINDClick},
                            {"Button4", &TFormColdStorageBill::Button4Click},
                            {"Button5", &TFormColdStorageBill::Button5Click}};
    for (const Bind& b : buttons) {
        auto handler = b.handler;
        auto* button = findChild<QAbstractButton*>(l(b.name));
        connect(button, &QAbstractButton::clicked, this, guarded([this, handler] { (this->*handler)(); }));
    }
    findChild<QPushButton*>(QStringLiteral("Button6"))->setVisible(false);
    connect(DetailGrid, &QAbstractItemView::doubleClicked, this, guarded([this] { DetailGridDblClick(); }));
}

QString TFormColdStorageBill::headText(const char* field) const
{
    return qryMaster->fieldByName(l(field)).asString();
}

// ---------------------------------------------------------------- set-up

void TFormColdStorageBill::FormCreate()
{
    DBOperation1->MasterTableName = l(m_kind.master);
    DBOperation1->DetailTableName = l(m_kind.lines);
    DBOperation1->SDetailTableName = l(m_kind.fees);
    DBOperation1->StrFlagDH = l(m_kind.prefix);
    DBOperation1->INOUTFLAG = m_kind.inOut;
    DBOperation1->GetMaxKeyVSql.clear();
    for (Dataset* ds : {qryMaster, qryDetail, qrySDetail})
        ds->disableControls();
    TFormThreeTableMB::FormCreate();
    SetUpWindow();
    if (auto* client = findChild<DBComboDlg*>(QStringLiteral("wwDBComboDlg1"))) {
        connect(client, &DBComboDlg::customDlg, this, guarded([this] { wwDBComboDlg1CustomDlg(); }));
        if (ClientPickOnClick())
            connect(client, &DBComboDlg::clicked, this, guarded([this] { wwDBComboDlg1CustomDlg(); }));
    }

    // one bill (by its key, bound) or every bill of the table
    const QString master = l(m_kind.master).toLower();
    if (m_openBillId.isEmpty()) {
        qryMaster->setSql(QStringLiteral("SELECT * FROM %1 ORDER BY code").arg(master));
    } else {
        qryMaster->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY code").arg(master));
        qryMaster->setParam(QStringLiteral("billid"), m_openBillId);
    }
    qryMaster->setUpdateTable(master);
    for (auto [ds, table] : {std::pair{qryDetail, m_kind.lines}, std::pair{qrySDetail, m_kind.fees}}) {
        ds->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY itemno").arg(l(table).toLower()));
        ds->setUpdateTable(l(table).toLower());
    }
    qryMaster->open();
    qryDetail->open();
    qrySDetail->open();
    for (Dataset* ds : {qrySDetail, qryDetail, qryMaster})
        ds->enableControls();
    DBOperation1->SetControlsState();
    dsMasterStateChange();
}

void TFormColdStorageBill::DefineStorageFields()
{
    constexpr auto C = BillField::Calc;
    defineBillFields(*qryDetail, {{"JifeiSuanFaName", "计费算法", Field::String, C},
                                  {"ZongZhong", "总重量", Field::Money, C, 3},
                                  {"ZongTiJi", "总体积(或总面积)", Field::Money, C, 4}});
}

void TFormColdStorageBill::SetGoodsColumns(std::initializer_list<const char*> fields)
{
    struct Title
    {
        const char* field;
        const char* title;
        int width;
    };
    static const Title titles[] = {
        {"STORENAME", "仓库名称与货架号", 24}, {"GOODSID", "货品编码", 10}, {"GoodsCode", "货品编码", 10},
        {"GOODSNAME", "货品名称", 14}, {"SPECNAME", "规格", 12}, {"GoodsDate", "存放日期", 16}, {"UNIT", "单位", 4},
        {"JiJiaShuLiang", "计价数量属性", 10}, {"ZhongLiangDanWei", "重量单位", 6}, {"DanZhong", "单重", 8},
        {"UNITQTY", "件数", 8}, {"ZongZhong", "总重量", 10}, {"BanShu", "板数", 6},
        {"JifeiSuanFaName", "计费算法", 24}, {"UNITPRICE", "计费单价", 8}, {"TiJiDanWei", "体积(或面积)单位", 10},
        {"danTiji", "单体积(或单面积)", 10}, {"ZongTiJi", "总体积(或总面积)", 10}};
    QList<GridColumn> columns;
    for (const char* f : fields)
        for (const Title& t : titles)
            if (qstrcmp(t.field, f) == 0)
                columns.append({l(t.field), u(t.title), t.width});
    wwDBGrid1->setColumns(columns);
}

void TFormColdStorageBill::SetFeeAndListColumns(const char* priceTitle, const char* quantityTitle)
{
    wwDBGrid2->setColumns({{QStringLiteral("ZaFeiDJID"), u("杂费编码"), 16},
                           {QStringLiteral("ZaFeiDJName"), u("杂费名称"), 16},
                           {QStringLiteral("UNITPRICE"), u(priceTitle), 10},
                           {QStringLiteral("UNIT"), u("单位"), 6},
                           {QStringLiteral("UNITQTY"), u(quantityTitle), 10},
                           {QStringLiteral("AMT"), u("杂费金额"), 12},
                           {QStringLiteral("MEMO"), u("备注"), 30}});
    DetailGrid->setColumns({{QStringLiteral("BILLDATE"), u("单据日期"), 12}, {QStringLiteral("CODE"), u("单据号"), 20},
                            {QStringLiteral("CLIENTNAME"), u("客户")}, {QStringLiteral("FLAGPOSTNAME"), u("单据状态")},
                            {QStringLiteral("MAKEMAN"), u("制单人")}, {QStringLiteral("POSTMAN"), u("审核人")}});
}

void TFormColdStorageBill::PlaceShelfEditor()
{
    FieldLink::bind(wwDBComboDlgHuoJia, qryDetail, QStringLiteral("STORENAME"));
    wwDBComboDlgHuoJia->setMinimumWidth(220);
    QHBoxLayout* row = LineButtonRow();
    row->insertWidget(0, new QLabel(u("仓库名称与货架号："), this));
    row->insertWidget(1, wwDBComboDlgHuoJia);
    connect(wwDBComboDlgHuoJia, &DBComboDlg::customDlg, this, guarded([this] { wwDBComboDlgHuoJiaCustomDlg(); }));
    connect(wwDBGrid1, &DBGrid::cellDoubleClicked, this, guarded([this](const QString& field) {
                if (field.compare(QLatin1String("STORENAME"), Qt::CaseInsensitive) == 0 && MasterEditing())
                    wwDBComboDlgHuoJiaCustomDlg();
            }));
}

QStringList TFormColdStorageBill::EditOnlyControls() const
{
    return {QStringLiteral("wwDBComboDlg1"), QStringLiteral("wwDBComboDlgHuoJia"), QStringLiteral("Button4"),
            QStringLiteral("Button5"), QStringLiteral("Button6")};
}

// ---------------------------------------------------------------- handlers

void TFormColdStorageBill::wwDBComboDlg1CustomDlg()
{
    // whatever the pick did, the fee lines follow the bill's contract
    if (m_kind.contractKind == 2) {
        SelectBaoCangClient(qryMaster, QStringLiteral("CLIENTID"));
        LoadBCHYFeePrices(*qrySDetail, headText("HeTongBILLID"));
    } else {
        SelectClientContract(qryMaster, QStringLiteral("CLIENTID"));
        LoadZCHYFeePrices(*qrySDetail, headText("HeTongBILLID"));
    }
}

void TFormColdStorageBill::RefuseWithoutClient()
{
    Refuse(u("先选择客户"));
}

void TFormColdStorageBill::OfferMaterialList()
{
    SetToolButtonVisible(QStringLiteral("ToolButtonDataTo"), true);
    connect(toolButton(QStringLiteral("ToolButtonDataTo")), &QToolButton::clicked, this,
            guarded([this] { MakeMaterialList(); }));
}

void TFormColdStorageBill::MakeMaterialList()
{
    if (MasterEmpty())
        Refuse(u("没有单据可以生成"));
    if (qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger() == 1)
        Refuse(u("此单据已经记账，不能生成"));
    if (!TAccessDialog::AskYesNo(u("生成此") + headText("CODE") + u("单据的材料表吗？")))
        return;
    const ProcResult r = callProc(QStringLiteral("CREAT_QGD"), {headText("BILLID")}, DBOperation1->connection());
    if (!r.ok) {
        TAccessDialog::InfoBox(u("生成失败！"));
        return;
    }
    TAccessDialog::InfoBox(u("生成完毕！"));
    qrySDetail->close();
    qrySDetail->open();
}

void TFormColdStorageBill::wwDBComboDlgHuoJiaCustomDlg()
{
    if (headText("CLIENTID").isEmpty())
        RefuseWithoutClient();
    SelectClientShelf(*qryDetail, headText("CLIENTID"));
}

void TFormColdStorageBill::wwDBGrid1FieldChanged(const QString& field)
{
    TFormThreeTableMB::wwDBGrid1FieldChanged(field);
    if (field.compare(QLatin1String("GOODSID"), Qt::CaseInsensitive) == 0 && MasterEditing() && DmData) {
        // the contract prices are those of a rented-storage contract; a package-storage contract's
        // key may be a rented one's too, so package storage asks for the tariff's own prices
        DmData->FillTariffFromGoods(*qryDetail, m_kind.contractKind == 2 ? QString() : headText("HeTongBILLID"));
    }
}

void TFormColdStorageBill::wwDBGrid2FieldChanged(const QString& field)
{
    if (field.compare(QLatin1String("ZaFeiDJID"), Qt::CaseInsensitive) == 0 && MasterEditing() && DmData)
        DmData->FillExtraFeeContractPrice(*qrySDetail, headText("HeTongBILLID"), m_kind.contractKind);
}

void TFormColdStorageBill::ButtonADDClick()
{
    qryDetail->insert();
}

void TFormColdStorageBill::ButtonFINDClick()
{
    SelectGoodsForBill(qryDetail);
    wwDBGrid1->setFocus();
}

void TFormColdStorageBill::Button4Click()
{
    qrySDetail->append();
}

void TFormColdStorageBill::Button5Click()
{
    if (!qrySDetail->isEmpty())
        qrySDetail->remove();
}

void TFormColdStorageBill::dropEmptyFeeLines()
{
    qrySDetail->checkBrowseMode();
    qrySDetail->first();
    while (!qrySDetail->eof()) {
        if (qrySDetail->fieldByName(QStringLiteral("ZaFeiDJID")).asString().trimmed().isEmpty())
            qrySDetail->remove();
        else
            qrySDetail->next();
    }
}

void TFormColdStorageBill::WriteTotals()
{
    // the pieces of the lines that the save keeps (a line without goods is dropped)
    qryDetail->checkBrowseMode();
    Decimal pieces;
    for (int r = 0; r < qryDetail->recordCount(); ++r)
        if (!qryDetail->valueAt(r, QStringLiteral("GOODSID")).toString().trimmed().isEmpty())
            pieces += Decimal::fromVariant(qryDetail->valueAt(r, QStringLiteral("UNITQTY")));
    qryMaster->setValue(QStringLiteral("SUMQTY"), QVariant::fromValue(pieces));
    qryMaster->setValue(QStringLiteral("SUMAMT"), QVariant::fromValue(SumAmt(*qrySDetail)));
}

void TFormColdStorageBill::ToolButtonPOSTClick()
{
    CommitEditors();
    if (DBOperation1->NeedSaveFlag) {
        dropEmptyFeeLines();
        // the totals are part of the head the save writes, in the same transaction
        if (!MasterEditing())
            qryMaster->edit();
        WriteTotals();
    }
    TFormThreeTableMB::ToolButtonPOSTClick();
}

void TFormColdStorageBill::ToolButton1Click()
{
    if (MasterEmpty())
        Refuse(BillTexts::noBillToPost());
    if (qryMaster->fieldByName(QStringLiteral("FLAGPOST")).asInteger() == 1)
        Refuse(BillTexts::postedTwice());
    DBOperation1->PostBill();
}

void TFormColdStorageBill::ToolButton2Click()
{
    if (MasterEmpty())
        Refuse(BillTexts::noBillToUnPost());
    DBOperation1->UnPostBill();
}

void TFormColdStorageBill::ToolButtonSearchClick()
{
    FindBills(true);
}

void TFormColdStorageBill::DetailGridDblClick()
{
    PageControl1->setCurrentIndex(0);
}

void TFormColdStorageBill::dsMasterStateChange()
{
    TFormThreeTableMB::dsMasterStateChange();
    const bool editing = MasterEditing();
    for (const QString& name : EditOnlyControls())
        if (auto* w = findChild<QWidget*>(name))
            w->setEnabled(editing);
}

// ---------------------------------------------------------------- datasets

void TFormColdStorageBill::qryMasterAfterInsert(Dataset& head)
{
    NewBillDefaults(head);
    NewBillOwnDefaults(head);
    head.setValue(QStringLiteral("BILLTYPE"), m_kind.billType);
}

void TFormColdStorageBill::qryDetailAfterInsert(Dataset& lines)
{
    TFormThreeTableMB::qryDetailAfterInsert(lines);
    lines.setValue(QStringLiteral("GoodsDate"), SysInfo.SysDate.startOfDay());
    lines.setValue(QStringLiteral("UNITQTY"), 1);
}

void TFormColdStorageBill::qryMasterCalcFields(Dataset& head)
{
    if (DmData) {
        head.setValue(QStringLiteral("CLIENTNAME"), DmData->GetClientName(head.value(QStringLiteral("CLIENTID")).toString()));
        head.setValue(QStringLiteral("EMPNAME"), DmData->GetEmployeeName(head.value(QStringLiteral("EMPID")).toString()));
        head.setValue(QStringLiteral("BUMENNAME"),
                      DmData->GetDepartmentName(head.value(QStringLiteral("BUMENID")).toString()));
    }
    head.setValue(QStringLiteral("FLAGPOSTNAME"), FlagPostName(head, u("已记账")));
}

void TFormColdStorageBill::qryDetailCalcFields(Dataset& lines)
{
    if (DmData) {
        DmData->FillGoodsBasicFields(lines);
        lines.setValue(QStringLiteral("STORENAME"), DmData->GetShelfName(lines.value(QStringLiteral("STOREID")).toString()));
    }
    TDmData::SetFeeMethodName(lines);
    const Decimal pieces = lines.fieldByName(QStringLiteral("UNITQTY")).asDecimal();
    lines.setValue(QStringLiteral("ZongZhong"),
                   QVariant::fromValue(lines.fieldByName(QStringLiteral("DanZhong")).asDecimal() * pieces));
    lines.setValue(QStringLiteral("ZongTiJi"),
                   QVariant::fromValue(lines.fieldByName(QStringLiteral("danTiji")).asDecimal() * pieces));
}

void TFormColdStorageBill::qrySDetailCalcFields(Dataset& feeLines)
{
    if (DmData)
        DmData->FillExtraFeeFields(feeLines);
    const Decimal amount = feeLines.fieldByName(QStringLiteral("UNITQTY")).asDecimal()
                         * feeLines.fieldByName(QStringLiteral("UNITPRICE")).asDecimal();
    feeLines.setValue(QStringLiteral("AMT"), QVariant::fromValue(RoundMoneyPlaces(amount, 2)));
}
