/*
 * Runs two modal editors on lists shared with other windows. The Show functions build a dialog,
 * set Mode and call exec, which puts the shared list into insert or edit before the window
 * appears. The goods dialog commits its editors, checks required fields, posts the row locally,
 * writes the pending changes to the server and then reloads the bills' goods list, in that order.
 * The goods-type dialog stops after committing its editors and reports acceptance, leaving the
 * change to its caller.
 */
#include "masterdata/GoodsDialogs.h"

#include "data/Dataset.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "data/TGlobal.h"
#include "data/ToolButtons.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A null value and one made only of spaces both come out as an empty string here, so both count as
// blank.
bool blank(Dataset* ds, const char* field)
{
    return ds->value(QString::fromLatin1(field)).toString().trimmed().isEmpty();
}

// Warns and ends the action when the check fails; the row stays in edit.
void require(bool ok, const char* warning)
{
    if (!ok) {
        TAccessDialog::WarningBox(QString::fromUtf8(warning));
        Abort();
    }
}

// Takes the list as a pointer to member so that a null LookupCache is caught before anything is
// read from it; passing lookups->AQryGOODS would already dereference it at the call. Throws when
// the cache or the list is missing, so callers need no null check.
Dataset* sharedList(LookupCache* lookups, Dataset* LookupCache::*member)
{
    if (!lookups || !(lookups->*member))
        throw std::runtime_error("the shared data module is not there");
    return lookups->Ready(lookups->*member);
}
} // namespace

// ---------------------------------------------------------------- goods

TDLGFormGOODSEDIT::TDLGFormGOODSEDIT(const WindowServices& services, QWidget* parent)
    : QDialog(parent), m_lookups(services.lookups)
{
    setObjectName(QStringLiteral("DLGFormGOODSEDIT"));
    setWindowTitle(QStringLiteral("货品档案资料"));
    // no border icons: the buttons are the only way out
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* main = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = newToolButton(this, QString::fromLatin1(name), QString::fromUtf8(text));
        bar->addWidget(b);
        return b;
    };
    ToolButtonDataTo = button("ToolButtonDataTo", "前一记录");
    ToolButtonNEW = button("ToolButtonNEW", "后一记录");
    ToolButtonPOST = button("ToolButtonPOST", "保存");
    ToolButtonCANCEL = button("ToolButtonCANCEL", "取消");
    ToolButtonEDIT = button("ToolButtonEDIT", "保存并新增");
    CheckBox1 = named(new QCheckBox(QStringLiteral("复制到下一货品"), this), "CheckBox1");
    bar->addWidget(CheckBox1);
    bar->addStretch();
    main->addLayout(bar);

    Dataset* ds = sharedList(m_lookups, &LookupCache::AQryGOODS);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    auto* basic = named(new QWidget(PageControl1), "TabSheet1");
    auto* form = new QFormLayout(basic);
    auto edit = [&](const char* name, const char* field, const char* caption) {
        auto* e = named(new QLineEdit(basic), name);
        form->addRow(QString::fromUtf8(caption), e);
        FieldLink::bind(e, ds, QString::fromLatin1(field));
        return e;
    };
    auto combo = [&](const char* name, const char* caption) {
        auto* c = named(new QComboBox(basic), name);
        form->addRow(QString::fromUtf8(caption), c);
        return c;
    };
    EditCODE = edit("EditCODE", "CODE", "货品编号");
    EditNAME = edit("EditNAME", "NAME", "货品名称");
    EditSPECNAME = edit("EditSPECNAME", "SPECname", "规格");
    ComboGoodsTypeDJID = combo("ComboGoodsTypeDJID", "货品类别");
    FieldLink::bindLookup(ComboGoodsTypeDJID, ds, QStringLiteral("GoodsTypeDJID"), lookups()->LOOK_GoodsTypeDJ,
                          QStringLiteral("GOODSTYPEDJID"), QStringLiteral("NAME"));
    ComboUNIT = combo("ComboUNIT", "单位");
    FieldLink::bindLookup(ComboUNIT, ds, QStringLiteral("UNIT"), lookups()->AQryUNIT, QStringLiteral("UNITNAME"),
                          QStringLiteral("UNITNAME"));
    EditDanZhong = edit("EditDanZhong", "DanZhong", "单件重量");
    EditMEMO = edit("EditMEMO", "MEMO", "备注");
    EditXianEQTY = edit("EditXianEQTY", "XianEQTY", "货架存放上限");
    auto* note = named(new QLabel(QStringLiteral("说明：货品类别为必选项目，货品类别决定了货品的冷藏收费算法与定价。"), basic), "Label1");
    note->setWordWrap(true);
    form->addRow(note);
    PageControl1->addTab(basic, QStringLiteral("基本信息"));
    main->addWidget(PageControl1);

    connect(ToolButtonDataTo, &QToolButton::clicked, this, guarded([this] { moveBy(-1); }));
    connect(ToolButtonNEW, &QToolButton::clicked, this, guarded([this] { moveBy(1); }));
    connect(ToolButtonPOST, &QToolButton::clicked, this, guarded([this] { save(); }));
    connect(ToolButtonCANCEL, &QToolButton::clicked, this, guarded([this] { cancel(); }));
    connect(ToolButtonEDIT, &QToolButton::clicked, this, guarded([this] { saveAndNew(); }));
}

Dataset* TDLGFormGOODSEDIT::goods() const
{
    return sharedList(m_lookups, &LookupCache::AQryGOODS);
}

// Mode 1 starts a new row; mode 2 edits the current one unless it is already in edit. If the start
// fails, the dialog is not shown and the answer is Rejected. Mode is read here, not in the
// constructor, so it has to be set in between.
int TDLGFormGOODSEDIT::exec()
{
    bool started = runGuarded([this] {
        Dataset* ds = goods();
        if (Mode == 1)
            ds->insert();
        else if (Mode == 2 && !ds->isEditing())
            ds->edit();
    });
    if (!started)
        return Rejected;
    PageControl1->setCurrentIndex(0);
    EditCODE->setFocus();
    return QDialog::exec();
}

void TDLGFormGOODSEDIT::commitEdits()
{
    // a refused editor keeps the row where it is: its box tells why
    if (!FieldLink::commitEditors(this, true))
        Abort();
}

// Goes one row back for a negative step and one forward otherwise. The editors are committed and
// the row posted before the cursor moves, since the bound editors follow the current row and typed
// text would be lost. The new row goes into edit at once so that typing can continue; an empty
// list has none to edit.
void TDLGFormGOODSEDIT::moveBy(int step)
{
    Dataset* ds = goods();
    commitEdits();
    // the row's edit joins the list's pending changes
    if (ds->isEditing())
        ds->post();
    step < 0 ? ds->prior() : ds->next();
    if (!ds->isEmpty())
        ds->edit();
}

// Sends the pending changes of the whole goods list, rows posted earlier by moveBy included, not
// just the row on screen.
bool TDLGFormGOODSEDIT::apply()
{
    return Global().FAccessDB.ApplySingleDataSet(goods(), TDmData::cntRemote());
}

void TDLGFormGOODSEDIT::reopenGoodsLookups()
{
    lookups()->Reload(lookups()->LOOK_GOODSDanJu);   // the goods list of the bills, also named Look_goods
}

// Committing comes first because the checks read the dataset, not the editors. A failed check
// aborts before the post, so the row stays in edit and the dialog open.
void TDLGFormGOODSEDIT::save()
{
    Dataset* ds = goods();
    commitEdits();
    if (ds->isEditing()) {
        require(!blank(ds, "CODE"), "货品编码不能为空");
        require(!blank(ds, "NAME"), "货品名称不能为空");
        require(!blank(ds, "GoodsTypeDJID"), "货品类别不能为空");
        ds->post();
    }
    if (!apply())
        return;
    reopenGoodsLookups();
    done(Accepted);
}

void TDLGFormGOODSEDIT::cancel()
{
    Dataset* ds = goods();
    if (ds->isEditing()) {
        ds->cancel();
        // also the rows changed before moving on with the navigation buttons
        ds->cancelUpdates();
    }
    // Closes through done because reject is overridden to do nothing, which also keeps Esc from
    // closing the dialog.
    done(Rejected);
}

// Stays open on a new row after saving. If no row was in edit, nothing is checked or written and
// only the new row is started. With 复制到下一货品 ticked, values of the saved row prefill the new one.
void TDLGFormGOODSEDIT::saveAndNew()
{
    // remembered runs parallel to this array: its entry i holds the value of field i, and the loop
    // that fills the new row relies on that.
    static const char* const kCopied[] = {"CODE", "NAME", "SPECname", "UNIT", "LCODE", "INF_COSTINGTYPEID",
                                          "STOREID", "TOPQTY", "DOWNQty"};
    Dataset* ds = goods();
    commitEdits();
    QVariantList remembered;
    if (ds->isEditing()) {
        // Equal limits pass: 10 and 10 is accepted, while a minimum of 20 with a maximum of 10 is
        // refused.
        const bool limitsOk = ds->fieldByName(QStringLiteral("DOWNQty")).asDecimal()
                              <= ds->fieldByName(QStringLiteral("TOPQTY")).asDecimal();
        require(limitsOk, "最高库存不能小于最低库存");
        require(!blank(ds, "CODE"), "钢材编码不能为空");
        require(!blank(ds, "NAME"), "钢材名称不能为空");
        require(!blank(ds, "LCODE"), "钢材类别不能为空");
        ds->post();
        if (!apply())
            return;
        // The values are read before the insert below, because insert makes the new row current
        // and value would then read from that one.
        if (CheckBox1->isChecked())
            for (const char* f : kCopied)
                remembered << ds->value(QString::fromLatin1(f));
        reopenGoodsLookups();
    }
    ds->insert();
    // with nothing saved just now the new row keeps its own defaults
    if (!remembered.isEmpty())
        for (int i = 0; i < remembered.size(); ++i)
            ds->setValue(QString::fromLatin1(kCopied[i]), remembered.at(i));
    EditCODE->setFocus();
}

void ShowGoodsEdit(const WindowServices& services, int mode, QWidget* parent)
{
    TDLGFormGOODSEDIT d(services, parent);
    d.Mode = mode;
    d.exec();
}

// ---------------------------------------------------------------- goods types

TDLGFormGOODSTYPEEDIT::TDLGFormGOODSTYPEEDIT(const WindowServices& services, QWidget* parent)
    : QDialog(parent), m_lookups(services.lookups)
{
    setObjectName(QStringLiteral("DLGFormGOODSTYPEEDIT"));
    Dataset* ds = sharedList(m_lookups, &LookupCache::Look_GoodsType);
    auto* form = new QFormLayout(this);
    EditLCODE = named(new QLineEdit(this), "EditLCODE");
    EditNAME = named(new QLineEdit(this), "EditNAME");
    form->addRow(QStringLiteral("类别编码 *:"), EditLCODE);
    form->addRow(QStringLiteral("类别名称 *:"), EditNAME);
    FieldLink::bind(EditLCODE, ds, QStringLiteral("LCODE"));
    FieldLink::bind(EditNAME, ds, QStringLiteral("NAME"));
    auto* buttons = new QHBoxLayout;
    Button3 = named(new QPushButton(QStringLiteral("新增"), this), "Button3");
    Button4 = named(new QPushButton(QStringLiteral("取消"), this), "Button4");
    buttons->addStretch();
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    form->addRow(buttons);

    // Neither posts nor writes anything: the row is handed over as committed. A refused editor
    // returns without closing the dialog.
    connect(Button3, &QPushButton::clicked, this, guarded([this] {
                if (!FieldLink::commitEditors(this, true))
                    return;
                done(Accepted);
            }));
    connect(Button4, &QPushButton::clicked, this, guarded([this] {
                Dataset* types = sharedList(m_lookups, &LookupCache::Look_GoodsType);
                // The open row is cancelled before the pending changes are dropped, so nothing of
                // it is left to be posted afterwards.
                if (types->isEditing())
                    types->cancel();
                types->cancelUpdates();
                done(Rejected);
            }));
}

int TDLGFormGOODSTYPEEDIT::exec()
{
    setWindowTitle(Mode == 1 ? QStringLiteral("货品类别--新增") : QStringLiteral("货品类别--修改"));
    const bool started = runGuarded([this] {
        Dataset* ds = sharedList(m_lookups, &LookupCache::Look_GoodsType);
        if (Mode == 1) {
            // The current code is read before insert, which makes the new row current. Standing on
            // 01.02, the new code starts as "01.02." for the user to complete; on 00 or in an
            // empty list it starts empty.
            const QString current = ds->isEmpty() ? QString() : ds->value(QStringLiteral("LCODE")).toString();
            // under the top type a new code starts empty, else with its parent's code and a dot
            const QString start = current == QLatin1String("00") || current.isEmpty() ? QString() : current + QStringLiteral(".");
            ds->insert();
            ds->setValue(QStringLiteral("LCODE"), start);
        } else {
            ds->edit();
            m_lcode = ds->value(QStringLiteral("LCODE")).toString();
            Button3->setText(QStringLiteral("确定"));
        }
    });
    if (!started)
        return Rejected;
    return QDialog::exec();
}

// True means only that the editors were committed; the caller still has the change to write or to
// drop.
bool ShowGoodsTypeEdit(const WindowServices& services, int mode, QWidget* parent)
{
    TDLGFormGOODSTYPEEDIT d(services, parent);
    d.Mode = mode;
    return d.exec() == QDialog::Accepted;
}
