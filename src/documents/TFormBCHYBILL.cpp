#include "documents/TFormBCHYBILL.h"

#include "data/FieldLink.h"

#include <QComboBox>
#include <QLineEdit>

TFormBCHYBILL::TFormBCHYBILL(const WindowArgs& args, QWidget* parent) : TFormStorageContract(BillKindOf<TFormBCHYBILL>(), args, parent), m_rentalKinds(new Dataset(this))
{
    defineBillFields(*qryMaster, {{"ZuCangTypeName", "租仓方式", Field::String, BillField::Calc}});
    m_rentalKinds->setObjectName(QStringLiteral("qryZuCangType"));
    m_rentalKinds->setSql(QStringLiteral("SELECT 1 AS zucangtype, '包货位' AS name UNION ALL SELECT 2, '包面积' ORDER BY 1"));
}

void TFormBCHYBILL::SetUpWindow()
{
    DefineStorageFields();
    AddHeadEditors({{"wwDBComboDlg1", "客户名称：", "CLIENTNAME", HeadEditor::ComboDlg},
                    {"wwDBComboBox3", "租仓方式：", "ZuCangType", HeadEditor::Choice},
                    {"wwDBEdit9", "合同编号：", "HeTongBH"},
                    {"wwDBDateTimeBegin", "租仓开始日期：", "BeginDate", HeadEditor::Date},
                    {"wwDBDateTimeEND", "租仓结束日期：", "EndDate", HeadEditor::Date},
                    {"wwDBEdit8", "单价(每月)：", "ZuCangPrice"},
                    {"wwDBEdit4", "数量(平方/货位)：", "ZuCangQTY"},
                    {"wwDBEdit6", "月租金额：", "YueZuAMT", HeadEditor::ReadOnly},
                    {"wwDBEdit7", "总金额：", "ZongAMT", HeadEditor::ReadOnly},
                    {"wwDBEdit5", "备注：", "MEMO", HeadEditor::Memo},
                    {"wwDBEdit2", "制单人：", "MAKEMAN", HeadEditor::ReadOnly},
                    {"wwDBEdit3", "审核：", "POSTMAN", HeadEditor::ReadOnly}});
    for (const char* shown : {"wwDBEdit6", "wwDBEdit7"})
        findChild<QLineEdit*>(QString::fromLatin1(shown))->setEnabled(false);
    m_rentalKinds->open();
    FieldLink::bindLookup(findChild<QComboBox*>(QStringLiteral("wwDBComboBox3")), qryMaster, QStringLiteral("ZuCangType"),
                          m_rentalKinds, QStringLiteral("zucangtype"), QStringLiteral("name"));
    SetUpClientAndFees();
    PlaceShelfEditor();
    wwDBGrid1->setColumns({{QStringLiteral("XuHao"), QStringLiteral("序号"), 4}, {QStringLiteral("STORENAME"), QStringLiteral("包仓的仓库名称与货架号"), 40}});
}

QStringList TFormBCHYBILL::EditOnlyControls() const
{
    return TFormStorageContract::EditOnlyControls() << QStringLiteral("wwDBEdit8");
}

void TFormBCHYBILL::CalcLineFields(Dataset& lines)
{
    TFormThreeTableMB::CalcLineFields(lines);
    TFormColdStorageBill::CalcLineFields(lines);
}

void TFormBCHYBILL::CalcHeadFields(Dataset& head)
{
    TFormStorageContract::CalcHeadFields(head);
    const QVariant kind = head.value(QStringLiteral("ZuCangType"));
    head.setValue(QStringLiteral("ZuCangTypeName"),
                  kind.isNull() ? QVariant() : m_rentalKinds->lookupValue({QStringLiteral("zucangtype")}, {kind}, QStringLiteral("name")));
}
