/*
 * Shows the employee list with its editors and photo in one window, all driven by a single query
 * over EMPLOY. The constructor creates the queries first, then the tab pages, whose editors are
 * bound to the query and recorded so that they can be enabled and disabled together. Showing the
 * window opens the two choice lists, and searching reloads the main list through a filter. Photo
 * changes pass through a right check and then one shared routine that edits and posts the row,
 * while signals from the query redraw the picture as rows move or change.
 */
#include "masterdata/EmployeeWindows.h"

#include "billengine/TDBOperation.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/DatasetRows.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/ToolButtons.h"
#include "foundation/MessageRoutines.h"
#include "foundation/PublicRoutines.h"
#include "foundation/LookupCache.h"
#include "masterdata/FilterDialogs.h"
#include "masterdata/ListReports.h"
#include "platform/ReportPrinter.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

// Both the first list and a filtered search start from this text, so they return the same columns,
// including the photo.
const QString kSelect = QStringLiteral("select * from EMPLOY");
const QString kImage = QStringLiteral("EmployIMAGE");

GridColumn col(const char* field, const char* title, int width = 12)
{
    return {QString::fromLatin1(field), QString::fromUtf8(title), width};
}

// Qt date editors cannot be empty, so the lowest allowed date plays that part.
QDateEdit* datePicker(QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // the minimum stands for "no date"
    d->setMinimumDate(QDate(1900, 1, 1));
    // Qt shows this text in place of the minimum date, so 1900-01-01 looks blank while 1900-01-02
    // appears as a normal date. It is a space because Qt takes an empty text to mean that there is
    // no special value.
    d->setSpecialValueText(QStringLiteral(" "));
    return d;
}
} // namespace

// The order matters: addEditor binds to the queries, so they must exist before the first editor is
// added, and PageControl1 must exist before addTab.
TFormEMPLOY::TFormEMPLOY(const WindowArgs& args, QWidget* parent) : TFormSingleTable(args, parent)
{
    setObjectName(QStringLiteral("FormEMPLOY"));
    setWindowTitle(QStringLiteral("员工资料"));
    fcLabel7->setText(QStringLiteral("员工资料"));
    fcLabel1->setText(QStringLiteral("员工编码"));
    fcLabel2->setText(QStringLiteral("员工名称"));
    fcLabel3->setText(QStringLiteral("备注"));

    AQryEMPLOY = new Dataset(this);
    AQryEMPLOY->setObjectName(QStringLiteral("AQryEMPLOY"));
    AQryEMPLOY->setSql(kSelect);
    AQryEMPLOY->setUpdateTable(QStringLiteral("employ"));
    AQryEMPLOY->setKeyFields({QStringLiteral("EMPID")});
    AQryEMPLOY->setImmediateUpdates(true);
    // The type name is not a column of the table. It is worked out for each row from EMPTYPEID,
    // which lets the list show a name instead of a code.
    AQryEMPLOY->addCalcField(QStringLiteral("EMPTYPEName"), Field::String);
    // Without a lookup cache the name is simply not set, and the rest of the row is unaffected.
    AQryEMPLOY->onCalcFields = [this](Dataset& ds) {
        if (lookups())
            ds.setValue(QStringLiteral("EMPTYPEName"),
                        lookups()->GetEmpTypeName(ds.value(QStringLiteral("EMPTYPEID")).toString()));
    };
    // A single key fills both EMPID and CODE, so a new employee's code starts out equal to the
    // key.
    AQryEMPLOY->afterInsert = [](Dataset& ds) {
        const QString key = GetKeyValue(QStringLiteral("EMPLOY"));
        ds.setValue(QStringLiteral("EMPID"), key);
        ds.setValue(QStringLiteral("CODE"), key);
    };
    setSingleDataset(AQryEMPLOY, QStringLiteral("NAME"));
    wwDBEdit1->setMaxLength(15);
    wwDBEdit8->setMaxLength(10);
    wwDBEdit2->setMaxLength(2000);

    // The two choice lists are only prepared here; FormShow opens them, so building the window
    // does not run their queries.
    AQryEMPTYPE = new Dataset(this);
    AQryEMPTYPE->setObjectName(QStringLiteral("AQryEMPTYPE"));
    AQryEMPTYPE->setReadOnly(true);
    AQryEMPTYPE->setSql(QStringLiteral("SELECT * FROM EMPtype ORDER BY CODE"));
    AQrySEX = new Dataset(this);
    AQrySEX->setObjectName(QStringLiteral("AQrySEX"));
    AQrySEX->setReadOnly(true);
    AQrySEX->setSql(QStringLiteral("SELECT * FROM SEX "));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    addField(nullptr, PageControl1);

    QWidget* basic = addTab(QStringLiteral("基本信息"));
    // The member must be assigned before addEditor is called, since addEditor recognizes the combo
    // box by comparing pointers. A local variable would get the plain binding instead of the
    // lookup.
    ComboEMPTYPE = new QComboBox(basic);
    ComboEMPTYPE->setObjectName(QStringLiteral("ComboEMPTYPE"));
    ComboEMPTYPE->setToolTip(QStringLiteral("类别名称"));
    addEditor(basic, QStringLiteral("EMPTYPEID"), QStringLiteral("员工类别"), ComboEMPTYPE);
    addEditor(basic, QStringLiteral("BIRTHDAY"), QStringLiteral("出生日期"), datePicker(basic));
    ComboSEX = new QComboBox(basic);
    ComboSEX->setObjectName(QStringLiteral("ComboSEX"));
    addEditor(basic, QStringLiteral("SEX"), QStringLiteral("性别"), ComboSEX);
    addEditor(basic, QStringLiteral("rootADDRESS"), QStringLiteral("籍贯"), new QLineEdit(basic))->setMaxLength(40);
    addEditor(basic, QStringLiteral("CULTURE"), QStringLiteral("学历"), new QLineEdit(basic))->setMaxLength(12);
    addEditor(basic, QStringLiteral("joIndate"), QStringLiteral("入职日期"), datePicker(basic));
    addEditor(basic, QStringLiteral("IDCARD"), QStringLiteral("身份证号码"), new QLineEdit(basic))->setMaxLength(20);
    DBImage1 = new QLabel(basic);
    DBImage1->setObjectName(QStringLiteral("DBImage1"));
    DBImage1->setFixedSize(120, 150);
    DBImage1->setFrameShape(QFrame::Box);
    // The picture is stretched to fill the label without keeping its proportions: a square photo
    // of 600 by 600 is drawn taller than wide in the 120 by 150 frame.
    DBImage1->setScaledContents(true);
    auto* photoButtons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("导入"), basic);
    // Import and delete change the row and are passed to guardedBy; export, which only reads the
    // photo, is not.
    guardedBy(Button1, "E")->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("删除"), basic);
    guardedBy(Button2, "E")->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("导出"), basic);
    Button3->setObjectName(QStringLiteral("Button3"));
    photoButtons->addWidget(Button1);
    photoButtons->addWidget(Button2);
    photoButtons->addWidget(Button3);
    static_cast<QFormLayout*>(basic->layout())->addRow(DBImage1);
    static_cast<QFormLayout*>(basic->layout())->addRow(photoButtons);

    QWidget* detail = addTab(QStringLiteral("详细信息"));
    addEditor(detail, QStringLiteral("duty"), QStringLiteral("职务"), new QLineEdit(detail))->setMaxLength(20);
    addEditor(detail, QStringLiteral("HOMEPHONE"), QStringLiteral("家庭电话"), new QLineEdit(detail))->setMaxLength(15);
    addEditor(detail, QStringLiteral("tel1"), QStringLiteral("常用电话"), new QLineEdit(detail))->setMaxLength(15);
    addEditor(detail, QStringLiteral("tel2"), QStringLiteral("备用电话"), new QLineEdit(detail))->setMaxLength(15);
    addEditor(detail, QStringLiteral("zip"), QStringLiteral("邮编"), new QLineEdit(detail))->setMaxLength(8);
    addEditor(detail, QStringLiteral("ADDRESS"), QStringLiteral("住址"), new QLineEdit(detail))->setMaxLength(50);
    addEditor(detail, QStringLiteral("EMAIL"), QStringLiteral("E-MAIL"), new QLineEdit(detail))->setMaxLength(30);

    // One list serves the screen and the export grid, so a column added here appears in both. The
    // type column uses the calculated EMPTYPEName, not the stored EMPTYPEID.
    const QList<GridColumn> columns{
        col("CODE", "员工编码", 10), col("NAME", "员工名称", 10), col("BIRTHDAY", "出生日期", 10), col("SEX", "性别", 4),
        col("rootADDRESS", "籍贯"), col("CULTURE", "学历", 8), col("EMPTYPEName", "员工类别", 10),
        col("joIndate", "入职日期", 10), col("IDCARD", "身份证号码", 18), col("duty", "职务"),
        col("HOMEPHONE", "家庭电话"), col("tel1", "常用电话"), col("tel2", "备用电话"), col("zip", "邮编", 8),
        col("ADDRESS", "住址", 24), col("EMAIL", "EMAIL"), col("REMARK", "备注", 20)};
    cxDBTreeList->setColumns(columns);
    wwDBGrid1->setColumns(columns);

    // LoadPhoto and SavePhotoToFile ask for a path through these callables and do not open a
    // dialog themselves. A cancelled dialog gives an empty name, which both take as a reason to
    // stop.
    chooseImageToLoad = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("JPEG (*.jpg *.jpeg)"));
    };
    chooseImageToSave = [this] {
        return QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("JPEG (*.jpg *.jpeg)"));
    };
    connect(ToolButtonSearch, &QToolButton::clicked, this, [this] { runGuarded([this] { SearchRecords(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { runGuarded([this] { LoadPhoto(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { runGuarded([this] { DeletePhoto(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { runGuarded([this] { SavePhotoToFile(); }); });
    // The loop needs both signals to have the same pointer type. Together with rowsReset below,
    // they redraw the photo when the current row moves, its data changes or the whole list is
    // reloaded.
    for (auto signal : {&Dataset::currentRowChanged, &Dataset::rowChanged})
        connect(AQryEMPLOY, signal, this, [this] { showImage(); });
    connect(AQryEMPLOY, &Dataset::rowsReset, this, [this] { showImage(); });
}

// Giving the page to the QFormLayout constructor installs the layout on it. The static casts to
// QFormLayout elsewhere depend on this, so a page with another layout type would break them.
QWidget* TFormEMPLOY::addTab(const QString& caption)
{
    auto* tab = new QWidget(PageControl1);
    new QFormLayout(tab);
    PageControl1->addTab(tab, caption);
    return tab;
}

// Names, places, binds and records an editor, then returns it with its own type so that callers
// can chain setMaxLength. For rootADDRESS the object name becomes EditROOTADDRESS and the key in
// m_editors rootaddress; an editor that already has a name keeps it.
template<class E>
E* TFormEMPLOY::addEditor(QWidget* tab, const QString& field, const QString& caption, E* editor)
{
    if (editor->objectName().isEmpty())
        editor->setObjectName(QStringLiteral("Edit") + field.toUpper());
    static_cast<QFormLayout*>(tab->layout())->addRow(caption, editor);
    // The employee type binding matches CODE in the type list and shows NAME. For SEX the name is
    // both the stored value and the text shown.
    if (static_cast<QWidget*>(editor) == ComboEMPTYPE)
        FieldLink::bindLookup(ComboEMPTYPE, AQryEMPLOY, field, AQryEMPTYPE, QStringLiteral("CODE"),
                              QStringLiteral("NAME"));
    else if (static_cast<QWidget*>(editor) == ComboSEX)
        FieldLink::bindLookup(ComboSEX, AQryEMPLOY, field, AQrySEX, QStringLiteral("NAME"), QStringLiteral("NAME"));
    else
        FieldLink::bind(editor, AQryEMPLOY, field);
    m_editors.insert(field.toLower(), editor);
    return editor;
}

// Each choice list opens in a guarded call of its own, separate from the base window's work. The
// first page is selected at every show, whichever page was used last.
void TFormEMPLOY::FormShow()
{
    runGuarded([this] { AQrySEX->open(); });
    TFormSingleTable::FormShow();
    PageControl1->setCurrentIndex(0);
    runGuarded([this] { AQryEMPTYPE->open(); });
}

// Employees also feed the shared lookup Look_YEWUYUAN, which is reopened after the base save so
// that it can pick up the change.
void TFormEMPLOY::SaveRecord()
{
    TFormSingleTable::SaveRecord();
    reopenLookups({QStringLiteral("Look_YEWUYUAN")});
}

void TFormEMPLOY::RefreshList()
{
    TFormSingleTable::RefreshList();
    reopenLookups({QStringLiteral("Look_YEWUYUAN")});
}

// wwDBEdit8 is named separately because it comes from the base window and is not in m_editors. The
// photo buttons are not in it either, since storeImage can start an edit itself. as_const keeps
// the loop from detaching the Qt container.
void TFormEMPLOY::OnRecordStateChanged()
{
    TFormSingleTable::OnRecordStateChanged();
    const bool editing = AQryEMPLOY->isEditing();
    wwDBEdit8->setEnabled(editing);
    for (QWidget* e : std::as_const(m_editors))
        e->setEnabled(editing);
}

void TFormEMPLOY::ExportRows()
{
    exportList(QStringLiteral("员工资料"));
}

namespace {
// A closed query gives a report without rows instead of being read. The second dataset is always
// empty, because a plain employee list has no detail rows, but its name is still supplied.
ReportPrinter employeeReport(Dataset* ds)
{
    ReportPrinter printer(QStringLiteral("FormEMPLOY"));
    printer.setDataset(QStringLiteral("单据主表"), ds->isOpen() ? datasetRows(*ds) : QList<QVariantMap>{});
    printer.setDataset(QStringLiteral("单据从表"), {});
    return printer;
}
} // namespace

void TFormEMPLOY::PrintList()
{
    DBOperation1->CheckRight(TDBOperation::rtPrint);
    PreviewListReport(this, employeeReport(AQryEMPLOY));
}

// Uses the same report as PrintList, so the layout is designed against the dataset names and
// fields that printing supplies.
void TFormEMPLOY::DesignPrintLayout()
{
    DesignListReport(this, employeeReport(AQryEMPLOY));
}

// Does nothing during an edit, because reloading the list would pull the row from under it. The
// filter is asked for only after this test.
void TFormEMPLOY::SearchRecords()
{
    if (!AQryEMPLOY->isEditing())
        OpenFilteredList(*AQryEMPLOY, kSelect, GetEmployFilter());
}

// The pixmap starts out null and stays so when the query is closed, there is no current row, or
// the bytes are missing or unreadable. Setting it anyway clears the label, so the previous
// employee's photo does not linger.
void TFormEMPLOY::showImage()
{
    QPixmap picture;
    if (AQryEMPLOY->isOpen() && AQryEMPLOY->recNo() >= 0)
        picture.loadFromData(AQryEMPLOY->value(kImage).toByteArray());
    DBImage1->setPixmap(picture);
}

// Starts an edit only when none is running and gives up if that is refused. The post writes the
// whole row, so when the user was already editing, the other fields changed so far are saved along
// with the photo.
void TFormEMPLOY::storeImage(const QVariant& bytes)
{
    if (!AQryEMPLOY->isEditing() && !DBOperation1->DataSetEdit(AQryEMPLOY))
        return;
    AQryEMPLOY->setValue(kImage, bytes);
    DBOperation1->DataSetPost(AQryEMPLOY);
    showImage();
}

void TFormEMPLOY::LoadPhoto()
{
    if (!AQryEMPLOY->isOpen() || AQryEMPLOY->recNo() < 0)
        return;
    // the photo is an edit of the row, and a right of its own
    requireRight({QStringLiteral("ToolButtonEDIT"), QStringLiteral("ActionEdit"), QStringLiteral("Button1")});
    // Asked after the row and right checks, so a file is not picked in vain.
    const QString fileName = chooseImageToLoad();
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    QPixmap check;
    if (!file.open(QIODevice::ReadOnly)) {
        TAccessDialog::ErrorBox(QStringLiteral("不能打开文件：%1\n%2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    // The format is recognized from the content, not the file extension, so another image type
    // that Qt can read passes too. The decoded picture serves only as a test; the original bytes
    // are stored, and exporting later returns them unchanged.
    if (!check.loadFromData(bytes)) {
        TAccessDialog::WarningBox(fileName + QStringLiteral("\n不是图像文件"));
        return;
    }
    storeImage(bytes);
}

void TFormEMPLOY::DeletePhoto()
{
    if (!AQryEMPLOY->isOpen() || AQryEMPLOY->recNo() < 0)
        return;
    requireRight({QStringLiteral("ToolButtonEDIT"), QStringLiteral("ActionEdit"), QStringLiteral("Button2")});
    if (!TAccessDialog::AskYesNo(QStringLiteral("确定要删除图象？")))
        return;
    // This null still carries the byte array type, unlike a plain QVariant(), so the field is
    // cleared with a binary value. Read back it gives no bytes, and showImage then empties the
    // label.
    storeImage(QVariant(QMetaType::fromType<QByteArray>()));
}

// Returns before any dialog when the row has no photo, so no empty file is created.
void TFormEMPLOY::SavePhotoToFile()
{
    if (!AQryEMPLOY->isOpen() || AQryEMPLOY->recNo() < 0)
        return;
    const QByteArray bytes = AQryEMPLOY->value(kImage).toByteArray();
    if (bytes.isEmpty())
        return;
    const QString fileName = chooseImageToSave();
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // Opening for writing empties an existing file. A short count is treated as a failure as well:
    // 30000 bytes accepted out of 40000 brings up the error box.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        TAccessDialog::ErrorBox(QStringLiteral("不能写入文件：%1\n%2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
}
