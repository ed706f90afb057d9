#include "masterdata/CodeTableWindows.h"

#include "billengine/TDBOperation.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/PublicRoutines.h"
#include "foundation/SettingsReaders.h"
#include "foundation/TDmData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

const CodeTableDef kEmpType{"FormEMPTYPE", "员工类型", "emptype", "SELECT * FROM EMPtype ORDER BY CODE", "EMPTYPEID",
                             CodeTableDef::TwoCharacterKey, "EMPTYPE", "NAME", "类型编码", "类型名称",
                             {QStringLiteral("Look_EMPTYPE")}, "员工类型"};
const CodeTableDef kBumen{"FormBUMEN", "部门资料", "bumen", "SELECT * FROM BUMEN ORDER BY CODE", "BUMENID",
                           CodeTableDef::TwoCharacterKey, "BUMEN", "BUMENNAME", "部门编码", "部门名称",
                           {QStringLiteral("Look_BUMEN")}, "部门资料"};
const CodeTableDef kUnit{"FormUNIT", "计量单位", "unit", "SELECT * FROM UNIT ORDER BY CODE", "UNITID",
                          CodeTableDef::TwoCharacterKey, "UNIT", "UNITNAME", "单位编码", "单位名称", {}, "计量单位"};
const CodeTableDef kChukuType{"FormCHUKUTYPE", "出库类别资料", "chukutype", "SELECT * FROM chuKUTYPE ORDER BY CODE",
                               "CHUKUTYPEID", CodeTableDef::TwoCharacterKey, "chuKUTYPE", "NAME", "类别编码",
                               "类别名称", {QStringLiteral("Look_chUKUTYPE")}, "出库类别资料"};
const CodeTableDef kYunShuDW{"FormYunShuDW", "运输单位资料", "yunshudw", "SELECT * FROM YunShuDW ORDER BY CODE",
                              "YunShuDWID", CodeTableDef::TwoCharacterKey, "YunShuDW", "YunShuDWNAME", "单位编码",
                              "单位名称", {QStringLiteral("LOOK_YunShuDW")}, "运输单位资料", true, true};
const CodeTableDef kPayType{"FormPAYTYPE", "收付款方式", "paytype", "SELECT * FROM PAYTYPE ORDER BY CODE",
                             "PAYTYPEID", CodeTableDef::TwoCharacterKey, "PAYTYPE", "PAYTYPENAME", "方式编码",
                             "方式名称", {QStringLiteral("LOOK_PAYTYPE")}, nullptr, true, true};
const CodeTableDef kBank{"FormBANK", "现金银行资料", "bank", "SELECT * FROM bank ORDER BY CODE", "BANKID",
                          CodeTableDef::TwoCharacterKey, "BANK", "BANKNAME", "帐户编码", "帐户名称",
                          {QStringLiteral("LOOK_BANK")}, nullptr, true, true};
} // namespace

TFormCodeTable::TFormCodeTable(const CodeTableDef& def, QWidget* parent) : TFormSingleTable(parent), m_def(def)
{
    setObjectName(QString::fromLatin1(def.formName));
    setWindowTitle(QString::fromUtf8(def.title));
    fcLabel7->setText(QString::fromUtf8(def.title));
    fcLabel1->setText(QString::fromUtf8(def.codeLabel));
    fcLabel2->setText(QString::fromUtf8(def.nameLabel));
    DBCheckBox1->show();
    DBCheckBox2->show();
    ToolButtonDataTo->setVisible(def.exportWord != nullptr);
    ToolButtonPRINT->setVisible(!def.hidePrint);
    ToolButtonPrintStyle->setVisible(!def.hidePrint);
    ToolButtonSearch->setVisible(!def.hideSearch);

    ADQrySingle = new Dataset(this);
    ADQrySingle->setObjectName(QStringLiteral("ADQrySingle"));
    ADQrySingle->setSql(QString::fromLatin1(def.sql));
    ADQrySingle->setUpdateTable(QString::fromLatin1(def.table));
    ADQrySingle->setKeyFields({QString::fromLatin1(def.keyField)});
    ADQrySingle->setImmediateUpdates(true);
    ADQrySingle->afterInsert = [this](Dataset& ds) { AfterInsert(ds); };
    setSingleDataset(ADQrySingle, QString::fromLatin1(def.nameField));
    const QString code = QStringLiteral("CODE");
    const QString name = QString::fromLatin1(def.nameField);
    setListColumns({{code, QString::fromUtf8(def.codeLabel), 10}, {name, QString::fromUtf8(def.nameLabel), 20}},
                   {{code, QString::fromUtf8(def.codeLabel), 10}, {name, QString::fromUtf8(def.nameLabel), 20}, {QStringLiteral("REMARK"), QStringLiteral("备注"), 20}});
}

void TFormCodeTable::setListColumns(const QList<GridColumn>& list, const QList<GridColumn>& exported)
{
    cxDBTreeList->setColumns(list);
    wwDBGrid1->setColumns(exported);
}

void TFormCodeTable::AfterInsert(Dataset& ds)
{
    const QString key = m_def.keySource == CodeTableDef::TwoCharacterKey
                            ? GetKeyValue00(QString::fromLatin1(m_def.keyTable))
                            : GetKeyValue(QString::fromLatin1(m_def.keyTable));
    ds.setValue(QString::fromLatin1(m_def.keyField), key);
    ds.setValue(QStringLiteral("CODE"), key);
}

void TFormCodeTable::ReopenLookups()
{
    reopenLookups(m_def.lookups);
}

void TFormCodeTable::AfterSave()
{
    ReopenLookups();
}

void TFormCodeTable::SaveRecord()
{
    TFormSingleTable::SaveRecord();
    AfterSave();
}

void TFormCodeTable::RefreshList()
{
    TFormSingleTable::RefreshList();
    ReopenLookups();
}

void TFormCodeTable::ExportRows()
{
    if (m_def.exportWord)
        exportList(QString::fromUtf8(m_def.exportWord));
}

// ---- members

TFormEMPTYPE::TFormEMPTYPE(QWidget* parent) : TFormCodeTable(kEmpType, parent) {}
TFormBUMEN::TFormBUMEN(QWidget* parent) : TFormCodeTable(kBumen, parent) {}
TFormUNIT::TFormUNIT(QWidget* parent) : TFormCodeTable(kUnit, parent) {}
TFormCHUKUTYPE::TFormCHUKUTYPE(QWidget* parent) : TFormCodeTable(kChukuType, parent) {}

TFormYunShuDW::TFormYunShuDW(QWidget* parent) : TFormCodeTable(kYunShuDW, parent)
{
    EditCarNO = new QLineEdit(this);
    EditCarNO->setObjectName(QStringLiteral("EditCarNO"));
    addField(new QLabel(QStringLiteral("默认车号"), this), EditCarNO);
    FieldLink::bind(EditCarNO, ADQrySingle, QStringLiteral("CarNO"));
}

void TFormYunShuDW::OnRecordStateChanged()
{
    TFormCodeTable::OnRecordStateChanged();
    EditCarNO->setEnabled(ADQrySingle->isEditing());
}

TFormPAYTYPE::TFormPAYTYPE(QWidget* parent) : TFormCodeTable(kPayType, parent)
{
    ADQryBANK = new Dataset(this);
    ADQryBANK->setObjectName(QStringLiteral("ADQryBANK"));
    ADQryBANK->setReadOnly(true);
    ADQryBANK->setSql(QStringLiteral("select *  from   BANK order by Code"));
    ComboBANK = new QComboBox(this);
    ComboBANK->setObjectName(QStringLiteral("ComboBANK"));
    ComboBANK->setToolTip(QStringLiteral("现金银行帐户"));
    addField(new QLabel(QStringLiteral("缺省收付帐户"), this), ComboBANK);
    // the window's own account list, opened with the window
    runGuarded([this] { ADQryBANK->open(); });
    FieldLink::bindLookup(ComboBANK, ADQrySingle, QStringLiteral("BANKID"), ADQryBANK, QStringLiteral("BANKID"),
                          QStringLiteral("BANKNAME"));
}

TFormBANK::TFormBANK(QWidget* parent) : TFormCodeTable(kBank, parent)
{
    fcLabel3->setText(QStringLiteral("银行帐号"));
    EditBEGINAMOUNT = new QLineEdit(this);
    EditBEGINAMOUNT->setObjectName(QStringLiteral("EditBEGINAMOUNT"));
    addField(new QLabel(QStringLiteral("帐号期初余额"), this), EditBEGINAMOUNT);
    FieldLink::bind(EditBEGINAMOUNT, ADQrySingle, QStringLiteral("BEGINAMOUNT"));
}

void TFormBANK::OnRecordStateChanged()
{
    TFormCodeTable::OnRecordStateChanged();
    // once the stock account set is enabled the opening balances are fixed
    EditBEGINAMOUNT->setEnabled(ADQrySingle->isEditing() && GetAccStatus() == 0);
}
