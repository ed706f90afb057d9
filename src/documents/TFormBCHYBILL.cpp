/*
 * Builds the contract window for rented slots or floor area on top of the storage-contract base.
 * The rental kinds live in a small dataset of constant rows: the constructor writes its query,
 * SetUpWindow opens it and binds it to the drop-down, and CalcHeadFields looks up the name for a
 * head row in it.
 */
#include "documents/TFormBCHYBILL.h"

#include "data/FieldLink.h"

#include <QComboBox>
#include <QLineEdit>

// The rental-kind dataset is a child of the window, so Qt deletes it together with the window.
TFormBCHYBILL::TFormBCHYBILL(const WindowArgs& args, QWidget* parent) : TFormStorageContract(BillKindOf<TFormBCHYBILL>(), args, parent), m_rentalKinds(new Dataset(this))
{
    defineBillFields(*qryMaster, {
        {.name = "ZuCangTypeName", .label = "租仓方式", .type = Field::String, .flags = BillField::Calc},
    });
    m_rentalKinds->setObjectName(QStringLiteral("qryZuCangType"));
    // Constant rows, no table is read: 1 is 包货位 and 2 is 包面积. The drop-down and the name lookup
    // share these numbers.
    m_rentalKinds->setSql(QStringLiteral("SELECT 1 AS zucangtype, '包货位' AS name UNION ALL SELECT 2, '包面积' ORDER BY 1"));
}

void TFormBCHYBILL::SetUpWindow()
{
    DefineStorageFields();
    AddHeadEditors({
        {.name = "wwDBComboDlg1", .caption = "客户名称：", .field = "CLIENTNAME", .kind = HeadEditor::ComboDlg},
        {.name = "wwDBComboBox3", .caption = "租仓方式：", .field = "ZuCangType", .kind = HeadEditor::Choice},
        {.name = "wwDBEdit9", .caption = "合同编号：", .field = "HeTongBH"},
        {.name = "wwDBDateTimeBegin", .caption = "租仓开始日期：", .field = "BeginDate", .kind = HeadEditor::Date},
        {.name = "wwDBDateTimeEND", .caption = "租仓结束日期：", .field = "EndDate", .kind = HeadEditor::Date},
        {.name = "wwDBEdit8", .caption = "单价(每月)：", .field = "ZuCangPrice"},
        {.name = "wwDBEdit4", .caption = "数量(平方/货位)：", .field = "ZuCangQTY"},
        {.name = "wwDBEdit6", .caption = "月租金额：", .field = "YueZuAMT", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit7", .caption = "总金额：", .field = "ZongAMT", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit5", .caption = "备注：", .field = "MEMO", .kind = HeadEditor::Memo},
        {.name = "wwDBEdit2", .caption = "制单人：", .field = "MAKEMAN", .kind = HeadEditor::ReadOnly},
        {.name = "wwDBEdit3", .caption = "审核：", .field = "POSTMAN", .kind = HeadEditor::ReadOnly},
    });
    // The names must match the two amount editors in the list above, since findChild searches by
    // object name. Disabling goes further than read-only: the editors cannot take the focus
    // either.
    for (const char* shown : {"wwDBEdit6", "wwDBEdit7"})
        findChild<QLineEdit*>(QString::fromLatin1(shown))->setEnabled(false);
    m_rentalKinds->open();
    FieldLink::bindLookup(findChild<QComboBox*>(QStringLiteral("wwDBComboBox3")), qryMaster, QStringLiteral("ZuCangType"),
                          m_rentalKinds, QStringLiteral("zucangtype"), QStringLiteral("name"));
    SetUpClientAndFees();
    PlaceShelfEditor();
    wwDBGrid1->setColumns({{.field = QStringLiteral("XuHao"), .title = QStringLiteral("序号"), .width = 4}, {.field = QStringLiteral("STORENAME"), .title = QStringLiteral("包仓的仓库名称与货架号"), .width = 40}});
}

QStringList TFormBCHYBILL::EditOnlyControls() const
{
    return TFormStorageContract::EditOnlyControls() << QStringLiteral("wwDBEdit8");
}

// The qualified calls run exactly these two base versions, in this order, so a field set by both
// keeps the cold-storage value.
void TFormBCHYBILL::CalcLineFields(Dataset& lines)
{
    TFormThreeTableMB::CalcLineFields(lines);
    TFormColdStorageBill::CalcLineFields(lines);
}

// A head without a rental kind gets a null name and no lookup is made; kind 2 gives 包面积.
void TFormBCHYBILL::CalcHeadFields(Dataset& head)
{
    TFormStorageContract::CalcHeadFields(head);
    const QVariant kind = head.value(QStringLiteral("ZuCangType"));
    head.setValue(QStringLiteral("ZuCangTypeName"),
                  kind.isNull() ? QVariant() : m_rentalKinds->lookupValue({QStringLiteral("zucangtype")}, {kind}, QStringLiteral("name")));
}
