/*
 * Runs the vendor and the client window on one base class, with the differences held in a table of
 * texts, queries and lookups. The base constructor creates the record list, the area list and the
 * empty tab control; the derived constructors then add the tabs and the columns, which need those
 * objects. Editors are bound straight to the current record, so a save only has to commit the
 * focused edit and check the required fields before the template stores it. The column list is
 * kept as well, because the export uses it after the grids have been set up.
 */
#include "masterdata/PartyWindows.h"

#include "billengine/TDBOperation.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/DatasetRows.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/ExportRoutines.h"
#include "foundation/MessageRoutines.h"
#include "foundation/PublicRoutines.h"
#include "foundation/SettingsReaders.h"
#include "foundation/LookupCache.h"
#include "masterdata/FilterDialogs.h"
#include "masterdata/ListReports.h"
#include "platform/ReportPrinter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The window keeps a reference to this row and not a copy, so the row has to outlive it; namespace
// scope gives it that. The word is put in front of other texts, for example 供应商 and 编码 give the
// label 供应商编码.
const TFormClientGong::Texts kVendor{.formName = "FormVENDOR", .title = "供应商资料", .table = "vendor",
                                     .keyField = "VENDORID", .word = "供应商", .exportPrefix = "供应商资料",
                                     .reportName = "FormVENDOR", .reportDataset = "供应商表",
                                     .select = "select * from VENDOR", .filter = GetVendorFilter,
                                     .openingCaption = "应付帐款期初",
                                     .lookups = {QStringLiteral("Look_VENDOR"), QStringLiteral("Look_AREAVENDOR00"), QStringLiteral("Look_VIEWVENDOR")}};
// Form name, table, key field, report name and select are read as Latin-1 and have to stay plain
// ASCII. The title, the word, the export prefix, the data set name and the opening caption are
// read as UTF-8 and may be Chinese.
const TFormClientGong::Texts kClient{.formName = "FormClient", .title = "客户资料(货主)", .table = "client",
                                     .keyField = "CLIENTID", .word = "客户", .exportPrefix = "客户资料",
                                     .reportName = "FormClient", .reportDataset = "客户表",
                                     .select = "select * from Client", .filter = GetClientFilter,
                                     .openingCaption = "应收帐款期初",
                                     .lookups = {QStringLiteral("Look_CLIENT"), QStringLiteral("Look_AREACLIENT00"), QStringLiteral("LOOK_VIEWCLIENT")}};

GridColumn col(const char* field, const char* title, int width = 12)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title), width};
}
} // namespace

// A derived constructor may call addTab, addEdit and setColumns only after this one, since they
// use PageControl1 and AQrySingle.
TFormClientGong::TFormClientGong(const Texts& texts, const WindowArgs& args, QWidget* parent) : TFormSingleTable(args, parent), m_texts(texts)
{
    setObjectName(QString::fromLatin1(texts.formName));
    setWindowTitle(QString::fromUtf8(texts.title));
    fcLabel7->setText(QString::fromUtf8(texts.title));
    fcLabel1->setText(QString::fromUtf8(texts.word) + QStringLiteral("编码"));
    fcLabel2->setText(QString::fromUtf8(texts.word) + QStringLiteral("名称"));
    // the remark is MEMO, on the second tab
    fcLabel3->hide();
    wwDBEdit2->hide();

    AQrySingle = new Dataset(this);
    AQrySingle->setObjectName(QStringLiteral("AQrySingle"));
    // The order is appended here, so the select in the texts must not bring an ORDER BY of its
    // own; two of them would be invalid SQL.
    AQrySingle->setSql(QString::fromLatin1(texts.select) + QStringLiteral("  ORDER BY CODE"));
    AQrySingle->setUpdateTable(QString::fromLatin1(texts.table));
    AQrySingle->setKeyFields({QString::fromLatin1(texts.keyField)});
    AQrySingle->setImmediateUpdates(true);
    // AREAName and EMPNAME are calculated for each row from AREAID and EMPID through the shared
    // lookups. Without a lookup cache they are left unset.
    AQrySingle->addCalcField(QStringLiteral("AREAName"), Field::String);
    AQrySingle->addCalcField(QStringLiteral("EMPNAME"), Field::String);
    AQrySingle->onCalcFields = [this](Dataset& ds) {
        if (!lookups())
            return;
        ds.setValue(QStringLiteral("AREAName"), lookups()->GetAreaName(ds.value(QStringLiteral("AREAID")).toString()));
        ds.setValue(QStringLiteral("EMPNAME"), lookups()->GetEmployeeName(ds.value(QStringLiteral("EMPID")).toString()));
    };
    AQrySingle->afterInsert = [this](Dataset& ds) { AfterInsert(ds); };
    setSingleDataset(AQrySingle, QStringLiteral("NAME"));
    wwDBEdit1->setMaxLength(15);
    wwDBEdit8->setMaxLength(48);

    AQryTREE = new Dataset(this);
    AQryTREE->setObjectName(QStringLiteral("AQryTREE"));
    // Opened in FormShow and not here. The query has no ORDER BY, so the server decides which area
    // comes first and becomes the default of new records.
    AQryTREE->setReadOnly(true);
    AQryTREE->setSql(QStringLiteral("select * from Area"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    addField(nullptr, PageControl1);
    // wwDBEdit8 comes from the template and does not pass through addEdit, so it joins the editors
    // that follow the editing state by hand.
    followState(wwDBEdit8);

    // "导出" drops down the three formats of the tree-list export
    MenuExport = new QMenu(this);
    MenuExport->setObjectName(QStringLiteral("MenuExport"));
    const char* const formats[] = {"导出EXCEL格式", "导出文本格式", "导出HTML格式"};
    for (int kind = 0; kind < 3; ++kind) {
        QAction* a = MenuExport->addAction(QString::fromUtf8(formats[kind]));
        a->setObjectName(QStringLiteral("ActionExport%1").arg(kind));
        // The number is captured by value, because the loop variable is gone when the menu entry
        // is chosen. exportList casts it to TreeListExportKind, so the captions must stay in the
        // order of that enum: the third entry sends 2 for HTML.
        connect(a, &QAction::triggered, this, [this, kind] { runGuarded([&] { exportList(kind); }); });
    }
    ToolButtonDataTo->setMenu(MenuExport);
    // With InstantPopup a press opens the menu at once and the button's own action is not
    // triggered, so an export starts from a menu entry.
    ToolButtonDataTo->setPopupMode(QToolButton::InstantPopup);
    connect(ToolButtonSearch, &QToolButton::clicked, this, [this] { runGuarded([this] { SearchRecords(); }); });
}

QWidget* TFormClientGong::addTab(const QString& caption)
{
    auto* tab = new QWidget(PageControl1);
    // addEdit and TFormClient cast the tab's layout to QFormLayout without a check, so a tab they
    // are given has to be created with this layout.
    new QFormLayout(tab);
    PageControl1->addTab(tab, caption);
    return tab;
}

// Creates the edit, binds it to the column of the current record and files it under the lower-case
// name. The column tel2 gives the object name EditTEL2 and the key tel2, and editor("TEL2") finds
// it too.
QLineEdit* TFormClientGong::addEdit(QWidget* tab, const QString& field, const QString& caption, bool followsState)
{
    auto* e = new QLineEdit(tab);
    e->setObjectName(QStringLiteral("Edit") + field.toUpper());
    static_cast<QFormLayout*>(tab->layout())->addRow(caption, e);
    FieldLink::bind(e, AQrySingle, field);
    m_editors.insert(field.toLower(), e);
    if (followsState)
        followState(e);
    return e;
}

void TFormClientGong::setColumns(const QList<GridColumn>& columns)
{
    // The copy serves exportList, so an export has the same columns as the two grids.
    m_columns = columns;
    cxDBTreeList->setColumns(columns);
    wwDBGrid1->setColumns(columns);
}

void TFormClientGong::FormShow()
{
    // AfterInsert takes the area from this list. A record inserted while the list is closed or
    // empty gets no area, and SaveRecord then refuses it until one is entered.
    runGuarded([this] { openShown(AQryTREE); });
    TFormSingleTable::FormShow();
    PageControl1->setCurrentIndex(0);
}

void TFormClientGong::AfterInsert(Dataset& ds)
{
    // The key is drawn under the table name in capitals, so vendor asks for VENDOR. The same value
    // is the first content of CODE.
    const QString key = GetKeyValue(QString::fromLatin1(m_texts.table).toUpper());
    ds.setValue(QString::fromLatin1(m_texts.keyField), key);
    ds.setValue(QStringLiteral("CODE"), key);
    // a new record belongs to the area list's current row, the first the server gave
    if (AQryTREE->isOpen() && !AQryTREE->isEmpty())
        ds.setValue(QStringLiteral("AREAID"), AQryTREE->value(QStringLiteral("LCODE")));
}

void TFormClientGong::AddRecord()
{
    // The first tab is brought forward only when a new record can start. During an edit the user
    // stays on the tab being filled in.
    if (AQrySingle->isOpen() && !AQrySingle->isEditing())
        PageControl1->setCurrentIndex(0);
    TFormSingleTable::AddRecord();
}

void TFormClientGong::EditRecord()
{
    // Unlike in AddRecord the list must also have a row, as there is nothing to edit in an empty
    // one.
    if (AQrySingle->isOpen() && !AQrySingle->isEmpty() && !AQrySingle->isEditing())
        PageControl1->setCurrentIndex(0);
    TFormSingleTable::EditRecord();
}

void TFormClientGong::SaveRecord()
{
    if (AQrySingle->isEditing()) {
        // what is typed in an edit that still has the focus belongs to the checks
        if (!FieldLink::commitEditors(this, true))
            return;
        const QString word = QString::fromUtf8(m_texts.word);
        // The value is trimmed before the test, so a field of blanks counts as empty. The message
        // is the window's word and the text given here: 客户 and 名称不能为空 give 客户名称不能为空.
        const auto required = [&](const char* field, const char* what) {
            if (AQrySingle->value(QString::fromLatin1(field)).toString().trimmed().isEmpty()) {
                TAccessDialog::WarningBox(word + QString::fromUtf8(what));
                return false;
            }
            return true;
        };
        // The checks stop at the first missing field, so one warning is shown at a time. The
        // return leaves the record in its editing state and skips both the save and the reopening
        // of the lookups.
        if (!required("CODE", "编号不能为空") || !required("NAME", "名称不能为空") || !required("AREAID", "所属区域不能为空"))
            return;
    }
    TFormSingleTable::SaveRecord();
    // The shared lookups hold names read earlier; reopening them lets other users of the lookups
    // see the saved record.
    reopenLookups(m_texts.lookups);
}

void TFormClientGong::RefreshList()
{
    TFormSingleTable::RefreshList();
    reopenLookups(m_texts.lookups);
}

// The opening balance is handled apart from the other editors because it needs a second condition
// besides editing. Its pointer is null until addContactTabs has run, hence the test.
void TFormClientGong::OnRecordStateChanged()
{
    TFormSingleTable::OnRecordStateChanged();
    const bool editing = AQrySingle->isEditing();
    // Editors added with followsState false are not in this list, so their enabled state is not
    // changed by the loop.
    for (QWidget* e : m_stateEditors)
        e->setEnabled(editing);
    // once the stock account set is enabled the opening balances are fixed
    if (EditBEGINAMOUNT)
        EditBEGINAMOUNT->setEnabled(editing && GetAccStatus() == 0);
}

void TFormClientGong::SearchRecords()
{
    // Nothing happens during an edit, since a new query would replace the list under the open
    // record. The filter dialog runs while the arguments are evaluated, so the list is still
    // untouched when the conditions are chosen.
    if (!AQrySingle->isEditing())
        OpenFilteredList(*AQrySingle, QString::fromLatin1(m_texts.select), m_texts.filter());
}

void TFormClientGong::exportList(int kind)
{
    DBOperation1->CheckRight(TDBOperation::rtExport);
    if (AQrySingle->isOpen())
        ExportTreeList(*AQrySingle, m_columns, static_cast<TreeListExportKind>(kind), QString::fromUtf8(m_texts.exportPrefix), this);
}

namespace {
ReportPrinter listReport(const TFormClientGong::Texts& t, Dataset* ds)
{
    ReportPrinter printer(QString::fromLatin1(t.reportName));
    // The rows are read into the report at this moment. A closed list gives a report without rows,
    // so the template can still be designed.
    printer.setDataset(QString::fromUtf8(t.reportDataset), ds->isOpen() ? datasetRows(*ds) : QList<QVariantMap>{});
    printer.setVariable(QStringLiteral("edit1"), QString());
    printer.setVariable(QStringLiteral("edit2"), QString());
    return printer;
}
} // namespace

void TFormClientGong::PrintList()
{
    DBOperation1->CheckRight(TDBOperation::rtPrint);
    PreviewListReport(this, listReport(m_texts, AQrySingle));
}

void TFormClientGong::DesignPrintLayout()
{
    // No print right is asked for here; DesignListReport checks the right of the layout button
    // itself.
    DesignListReport(this, listReport(m_texts, AQrySingle));
}

// ---- the two windows

void TFormClientGong::addContactTabs()
{
    // Kept in a member because TFormClient appends its own rows to this tab after the shared ones.
    TabBasic = addTab(QStringLiteral("基本联系信息"));
    addEdit(TabBasic, QStringLiteral("PHONE"), QStringLiteral("联系电话"));
    addEdit(TabBasic, QStringLiteral("CONTATOR"), QStringLiteral("联系人"));
    addEdit(TabBasic, QStringLiteral("MOBILEPHONE"), QStringLiteral("手机号码"));
    addEdit(TabBasic, QStringLiteral("legalrep"), QStringLiteral("法人代表"), false);
    addEdit(TabBasic, QStringLiteral("FAX"), QStringLiteral("传真"));
    addEdit(TabBasic, QStringLiteral("ADDRESS"), QStringLiteral("地址"));
    addEdit(TabBasic, QStringLiteral("tel2"), QStringLiteral("备用电话"), false);
    QWidget* other = addTab(QStringLiteral("其他联系信息"));
    addEdit(other, QStringLiteral("EMAIL"), QStringLiteral("E-mail"));
    addEdit(other, QStringLiteral("URL"), QStringLiteral("网址"));
    addEdit(other, QStringLiteral("BANK"), QStringLiteral("开户银行"));
    addEdit(other, QStringLiteral("TAXID"), QStringLiteral("纳税号"));
    addEdit(other, QStringLiteral("BANKID"), QStringLiteral("银行帐号"));
    addEdit(other, QStringLiteral("shipto"), QStringLiteral("送货地点"), false);
    addEdit(other, QStringLiteral("shiptype"), QStringLiteral("运输方式"), false);
    addEdit(other, QStringLiteral("MEMO"), QStringLiteral("备注"), false);
    QWidget* opening = addTab(QString::fromUtf8(m_texts.word) + QStringLiteral("期初"));
    // followsState is false here, as OnRecordStateChanged decides about this edit through the
    // member.
    EditBEGINAMOUNT = addEdit(opening, QStringLiteral("BEGINAMOUNT"), QString::fromUtf8(m_texts.openingCaption), false);
}

TFormVENDOR::TFormVENDOR(const WindowArgs& args, QWidget* parent) : TFormClientGong(kVendor, args, parent)
{
    addContactTabs();
    // EMPNAME is the calculated field of the base class and not a column of the table.
    setColumns({col("CODE", "供应商编码", 10), col("NAME", "供应商名称", 24), col("CONTATOR", "联系人", 8),
                col("PHONE", "联系电话"), col("MOBILEPHONE", "手机号码"), col("FAX", "传真"), col("ZIP", "邮政编码", 8),
                col("ADDRESS", "地址", 24), col("EMAIL", "E-mail"), col("URL", "网址"), col("BANK", "开户银行"),
                col("BANKID", "银行帐号"), col("TAXID", "纳税号"), col("BEGINAMOUNT", "期初应付款"),
                col("EMPNAME", "业务员"), col("tel2", "备用电话"), col("MEMO", "备注", 20)});
}

TFormClient::TFormClient(const WindowArgs& args, QWidget* parent) : TFormClientGong(kClient, args, parent)
{
    AQryLEV = new Dataset(this);
    AQryLEV->setObjectName(QStringLiteral("AQryLEV"));
    AQryLEV->setReadOnly(true);
    AQryLEV->setSql(QStringLiteral("select * from LEV"));
    AQryBUMEN = new Dataset(this);
    AQryBUMEN->setObjectName(QStringLiteral("AQryBUMEN"));
    AQryBUMEN->setReadOnly(true);
    AQryBUMEN->setSql(QStringLiteral("select * from bumen"));
    // Both tables are opened before ComboLEV is bound to AQryLEV below.
    runGuarded([this] {
        AQryLEV->open();
        AQryBUMEN->open();
    });

    addContactTabs();
    auto* form = static_cast<QFormLayout*>(TabBasic->layout());
    ComboLEV = new QComboBox(TabBasic);
    ComboLEV->setObjectName(QStringLiteral("ComboLEV"));
    ComboLEV->setToolTip(QStringLiteral("等级"));
    form->addRow(QStringLiteral("客户等级"), ComboLEV);
    FieldLink::bindLookup(ComboLEV, AQrySingle, QStringLiteral("LEV"), AQryLEV, QStringLiteral("LEV"),
                          QStringLiteral("LEVNAME"));
    // The combo box is not created by addEdit, so it has to be registered for the editing state
    // here, and editor("LEV") does not return it.
    followState(ComboLEV);
    addEdit(TabBasic, QStringLiteral("HeTongBH"), QStringLiteral("最近一次签订合同的合同编号"));
    // filled by the storage contracts, shown only
    for (const auto& [field, caption] : {std::pair{"HeTongDate", "最近一次签订合同的日期"},
                                         std::pair{"ZuCangTypeName", "最近一次签订合同的租仓类型"}}) {
        // Labels bound to the record follow it from row to row but accept no typing.
        auto* shown = new QLabel(TabBasic);
        shown->setObjectName(QStringLiteral("Label") + QString::fromLatin1(field).toUpper());
        form->addRow(QString::fromUtf8(caption), shown);
        FieldLink::bind(shown, AQrySingle, QString::fromLatin1(field));
    }
    addEdit(TabBasic, QStringLiteral("CREDIT"), QStringLiteral("信誉额度"), false);
    addEdit(TabBasic, QStringLiteral("QiXianDays"), QStringLiteral("欠款提醒天数"), false);

    setColumns({col("CODE", "客户编码", 10), col("NAME", "客户名称", 24), col("CONTATOR", "联系人", 8),
                col("PHONE", "联系电话"), col("MOBILEPHONE", "手机号码"), col("FAX", "传真"),
                col("HeTongDate", "签订合同时间"), col("HeTongBH", "合同编号"), col("ZuCangTypeName", "租仓类型"),
                col("ADDRESS", "地址", 24), col("EMAIL", "E-mail"), col("URL", "网址"), col("BANK", "开户银行"),
                col("BANKID", "银行帐号"), col("TAXID", "纳税号"), col("BEGINAMOUNT", "应收账款期初"),
                col("tel2", "备用电话"), col("MEMO", "备注", 20), col("CREDIT", "信誉额度"),
                col("QiXianDays", "欠款提醒天数")});
}
