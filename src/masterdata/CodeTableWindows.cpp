/*
 * Turns constant definition rows into working code-table windows. The shared constructor reads one
 * row and sets up captions, buttons, a single editable query and the columns of two grids; a
 * member window passes its row up and, where needed, adds one more editor bound to that same
 * query. Inserting, saving and refreshing run through overrides that add a new key or reopen
 * lookups around the base window's own work. The rows are held by reference, so they sit at
 * namespace scope and outlive the windows built on them.
 */
#include "masterdata/CodeTableWindows.h"

#include "billengine/TDBOperation.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/PublicRoutines.h"
#include "foundation/SettingsReaders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Designated initializers must follow the order of the struct's members, so a new member has to go
// into the same place here. Members left out keep their defaults: this window shows the print and
// search buttons because neither hide flag is named.
const CodeTableDef kEmpType{.formName = "FormEMPTYPE", .title = "员工类型", .table = "emptype",
                            .sql = "SELECT * FROM EMPtype ORDER BY CODE", .keyField = "EMPTYPEID",
                            .keySource = CodeTableDef::TwoCharacterKey, .keyTable = "EMPTYPE", .nameField = "NAME",
                            .codeLabel = "类型编码", .nameLabel = "类型名称", .lookups = {QStringLiteral("Look_EMPTYPE")},
                            .exportWord = "员工类型"};
const CodeTableDef kBumen{.formName = "FormBUMEN", .title = "部门资料", .table = "bumen",
                          .sql = "SELECT * FROM BUMEN ORDER BY CODE", .keyField = "BUMENID",
                          .keySource = CodeTableDef::TwoCharacterKey, .keyTable = "BUMEN", .nameField = "BUMENNAME",
                          .codeLabel = "部门编码", .nameLabel = "部门名称", .lookups = {QStringLiteral("Look_BUMEN")},
                          .exportWord = "部门资料"};
// Units name no shared lookup, so a save or refresh hands an empty list to reopenLookups.
const CodeTableDef kUnit{.formName = "FormUNIT", .title = "计量单位", .table = "unit",
                         .sql = "SELECT * FROM UNIT ORDER BY CODE", .keyField = "UNITID",
                         .keySource = CodeTableDef::TwoCharacterKey, .keyTable = "UNIT", .nameField = "UNITNAME",
                         .codeLabel = "单位编码", .nameLabel = "单位名称", .lookups = {}, .exportWord = "计量单位"};
const CodeTableDef kChukuType{.formName = "FormCHUKUTYPE", .title = "出库类别资料", .table = "chukutype",
                              .sql = "SELECT * FROM chuKUTYPE ORDER BY CODE", .keyField = "CHUKUTYPEID",
                              .keySource = CodeTableDef::TwoCharacterKey, .keyTable = "chuKUTYPE", .nameField = "NAME",
                              .codeLabel = "类别编码", .nameLabel = "类别名称", .lookups = {QStringLiteral("Look_chUKUTYPE")},
                              .exportWord = "出库类别资料"};
const CodeTableDef kYunShuDW{.formName = "FormYunShuDW", .title = "运输单位资料", .table = "yunshudw",
                             .sql = "SELECT * FROM YunShuDW ORDER BY CODE", .keyField = "YunShuDWID",
                             .keySource = CodeTableDef::TwoCharacterKey, .keyTable = "YunShuDW",
                             .nameField = "YunShuDWNAME", .codeLabel = "单位编码", .nameLabel = "单位名称",
                             .lookups = {QStringLiteral("LOOK_YunShuDW")}, .exportWord = "运输单位资料", .hidePrint = true,
                             .hideSearch = true};
// A null exportWord works at two places: the constructor hides the export button, and ExportRows
// returns without exporting.
const CodeTableDef kPayType{.formName = "FormPAYTYPE", .title = "收付款方式", .table = "paytype",
                            .sql = "SELECT * FROM PAYTYPE ORDER BY CODE", .keyField = "PAYTYPEID",
                            .keySource = CodeTableDef::TwoCharacterKey, .keyTable = "PAYTYPE",
                            .nameField = "PAYTYPENAME", .codeLabel = "方式编码", .nameLabel = "方式名称",
                            .lookups = {QStringLiteral("LOOK_PAYTYPE")}, .exportWord = nullptr, .hidePrint = true,
                            .hideSearch = true};
const CodeTableDef kBank{.formName = "FormBANK", .title = "现金银行资料", .table = "bank",
                         .sql = "SELECT * FROM bank ORDER BY CODE", .keyField = "BANKID",
                         .keySource = CodeTableDef::TwoCharacterKey, .keyTable = "BANK", .nameField = "BANKNAME",
                         .codeLabel = "帐户编码", .nameLabel = "帐户名称", .lookups = {QStringLiteral("LOOK_BANK")},
                         .exportWord = nullptr, .hidePrint = true, .hideSearch = true};
} // namespace

// Member constructors rely on this one having created ADQrySingle, because they bind their extra
// editors to it straight afterwards. The base class has by then created the labels, buttons and
// grids that are changed here.
TFormCodeTable::TFormCodeTable(const CodeTableDef& def, const WindowArgs& args, QWidget* parent) : TFormSingleTable(args, parent), m_def(def)
{
    setObjectName(QString::fromLatin1(def.formName));
    setWindowTitle(QString::fromUtf8(def.title));
    fcLabel7->setText(QString::fromUtf8(def.title));
    fcLabel1->setText(QString::fromUtf8(def.codeLabel));
    fcLabel2->setText(QString::fromUtf8(def.nameLabel));
    DBCheckBox1->show();
    DBCheckBox2->show();
    // Each button follows the row. With kBank the export, print, print-layout and search buttons
    // are all hidden; with kYunShuDW only export of these four stays visible.
    ToolButtonDataTo->setVisible(def.exportWord != nullptr);
    ToolButtonPRINT->setVisible(!def.hidePrint);
    ToolButtonPrintStyle->setVisible(!def.hidePrint);
    ToolButtonSearch->setVisible(!def.hideSearch);

    // The window is the parent, so Qt frees the query together with it.
    ADQrySingle = new Dataset(this);
    ADQrySingle->setObjectName(QStringLiteral("ADQrySingle"));
    ADQrySingle->setSql(QString::fromLatin1(def.sql));
    ADQrySingle->setUpdateTable(QString::fromLatin1(def.table));
    ADQrySingle->setKeyFields({QString::fromLatin1(def.keyField)});
    ADQrySingle->setImmediateUpdates(true);
    // The handler runs at insert time, after construction, so the virtual call reaches an override
    // in a derived window. Capturing this is sound because the query belongs to the window.
    ADQrySingle->afterInsert = [this](Dataset& ds) { AfterInsert(ds); };
    setSingleDataset(ADQrySingle, QString::fromLatin1(def.nameField));
    const QString code = QStringLiteral("CODE");
    const QString name = QString::fromLatin1(def.nameField);
    // Both grids share the code and name columns; the export grid adds the remark. For kBumen the
    // list shows CODE (width 10) and BUMENNAME (width 20), and the export has REMARK (width 20) as
    // its third column.
    setListColumns({{.field = code, .title = QString::fromUtf8(def.codeLabel), .width = 10}, {.field = name, .title = QString::fromUtf8(def.nameLabel), .width = 20}},
                   {{code, QString::fromUtf8(def.codeLabel), 10}, {name, QString::fromUtf8(def.nameLabel), 20}, {.field = QStringLiteral("REMARK"), .title = QStringLiteral("备注"), .width = 20}});
}

void TFormCodeTable::setListColumns(const QList<GridColumn>& list, const QList<GridColumn>& exported)
{
    cxDBTreeList->setColumns(list);
    wwDBGrid1->setColumns(exported);
}

// One key is requested and written to two fields, so a new row starts with CODE equal to its key.
// For kBumen, if GetKeyValue00("BUMEN") returns 07, both BUMENID and CODE become 07. Asking a
// second time for CODE could make the two differ.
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

// The base save comes first so that the reopened lookups can read the new row. No result is
// tested: AfterSave follows whenever the base call returns normally.
void TFormCodeTable::SaveRecord()
{
    TFormSingleTable::SaveRecord();
    AfterSave();
}

// Calls ReopenLookups directly, not AfterSave, so a step that a member adds to AfterSave does not
// run on a refresh.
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

TFormEMPTYPE::TFormEMPTYPE(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kEmpType, args, parent) {}
TFormBUMEN::TFormBUMEN(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kBumen, args, parent) {}
TFormUNIT::TFormUNIT(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kUnit, args, parent) {}
TFormCHUKUTYPE::TFormCHUKUTYPE(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kChukuType, args, parent) {}

// The base constructor has already built the query from kYunShuDW, whose SELECT * also brings in
// the CarNO column bound here.
TFormYunShuDW::TFormYunShuDW(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kYunShuDW, args, parent)
{
    EditCarNO = new QLineEdit(this);
    EditCarNO->setObjectName(QStringLiteral("EditCarNO"));
    addField(new QLabel(QStringLiteral("默认车号"), this), EditCarNO);
    FieldLink::bind(EditCarNO, ADQrySingle, QStringLiteral("CarNO"));
}

// Until the base constructor has finished, a virtual call from it reaches the base version, so
// EditCarNO is not touched before it exists.
void TFormYunShuDW::OnRecordStateChanged()
{
    TFormCodeTable::OnRecordStateChanged();
    EditCarNO->setEnabled(ADQrySingle->isEditing());
}

// The account list is a separate read-only query, independent of the shared LOOK_BANK lookup, so
// the combo box has choices even when no lookup cache was given.
TFormPAYTYPE::TFormPAYTYPE(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kPayType, args, parent)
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
    // The pay type row stores the account's BANKID while the combo box shows its BANKNAME: picking
    // an account with BANKID 03 puts 03 into the row.
    FieldLink::bindLookup(ComboBANK, ADQrySingle, QStringLiteral("BANKID"), ADQryBANK, QStringLiteral("BANKID"),
                          QStringLiteral("BANKNAME"));
}

TFormBANK::TFormBANK(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kBank, args, parent)
{
    // Only the caption changes here; the base window's third field keeps its binding.
    fcLabel3->setText(QStringLiteral("银行帐号"));
    EditBEGINAMOUNT = new QLineEdit(this);
    EditBEGINAMOUNT->setObjectName(QStringLiteral("EditBEGINAMOUNT"));
    addField(new QLabel(QStringLiteral("帐号期初余额"), this), EditBEGINAMOUNT);
    FieldLink::bind(EditBEGINAMOUNT, ADQrySingle, QStringLiteral("BEGINAMOUNT"));
}

// Both conditions must hold: a row being edited with status 0 enables the balance, while browsing
// or another status disables it. The status is asked for only during editing, because the && stops
// at the first false operand.
void TFormBANK::OnRecordStateChanged()
{
    TFormCodeTable::OnRecordStateChanged();
    // once the stock account set is enabled the opening balances are fixed
    EditBEGINAMOUNT->setEnabled(ADQrySingle->isEditing() && GetAccStatus() == 0);
}
