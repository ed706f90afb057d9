/*
 * Shows the chart of accounts as a tree, one subject class per tab, and edits single subjects in a
 * second dialog. The two dialogs share one dataset: the tree's selection is first turned into the
 * dataset's current row by current(), and the edit dialog then reads that row in its constructor.
 * After an add, edit or delete the tree is rebuilt from iteminfo. Changes to subjects go through
 * runServerChange, and a check that fails shows its message and ends the action with Abort(). The
 * openers at the end run the dialogs modally.
 */
#include "finance/ChartOfAccounts.h"

#include "data/Dataset.h"
#include "data/Reconnect.h"
#include "data/ServerChange.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "data/TAccessDialog.h"
#include "finance/FinanceRoutines.h"
#include "foundation/LookupCache.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
// Message box captioned "提示" with one OK button.
void hint(const QString& text)
{
    TAccessDialog::show({.caption = QStringLiteral("提示"), .text = text, .icon = QMessageBox::Information});
}

// Being noreturn, it lets callers write each check as a plain if, with no else or return after it.
[[noreturn]] void refuseWith(const QString& text)
{
    hint(text);
    Abort();
}

// Binds the arguments in order to the question marks. The query comes back before its first row,
// so a caller that reads must call next() first.
QSqlQuery run(const QString& sql, const QVariantList& args)
{
    QSqlQuery q(Reconnect::connection());
    q.prepare(sql);
    for (const QVariant& a : args)
        q.addBindValue(a);
    // A failed statement becomes an exception, so callers never test for errors and must run where
    // one is caught, as under runGuarded or guarded.
    if (!q.exec())
        throw SqlError(q.lastError());
    return q;
}

// Only the presence of a first row counts; the columns selected make no difference.
bool exists(const QString& sql, const QVariantList& args)
{
    QSqlQuery q = run(sql, args);
    return q.next();
}

// The subject lists of the data module follow the chart.
void reopenSubjectLookups(LookupCache* lookups)
{
    if (!lookups)
        return;
    // A list that is null or not open is passed over; only open ones are read again.
    for (Dataset* ds : {lookups->LooK_ItemInfo_New, lookups->LooK_ItemInfo_ALL})
        if (ds && ds->isOpen())
            ds->refresh();
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, so Enter could press one of them. Turned off,
    // Enter in the tree is left to keyPressEvent.
    b->setAutoDefault(false);
    return b;
}
} // namespace

// ---------------------------------------------------------------- chart

TDLGFormZw_km::TDLGFormZw_km(const WindowArgs& args, QWidget* parent)
    : QDialog(parent), TabControl1(new QTabBar(this)), cxDBTreeList1(new QTreeWidget(this)), LooK_ItemInfo(new Dataset(this)),
      m_services(args.services)
{
    setObjectName(QStringLiteral("DLGFormZw_km"));
    setWindowTitle(QStringLiteral("会计科目"));
    resize(620, 560);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    for (const char* tab : {"资产", "负债", "权益", "成本", "损益"})
        TabControl1->addTab(QString::fromUtf8(tab));
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    cxDBTreeList1->setHeaderLabels({QStringLiteral("科目编码"), QStringLiteral("科目名称")});
    cxDBTreeList1->header()->resizeSection(0, 200);
    LooK_ItemInfo->setObjectName(QStringLiteral("LooK_ItemInfo"));
    // The order by code matters to ReloadSubjects: a child's code begins with its parent's, so
    // 1001 comes before 100101 and the parent's node exists when the child is placed.
    LooK_ItemInfo->setSql(QStringLiteral("select * from iteminfo where zl=:param1 order by itembm"));
    LooK_ItemInfo->setReadOnly(true);

    auto* buttons = new QHBoxLayout;
    struct Def
    {
        const char* name;
        const char* caption;
        void (TDLGFormZw_km::*run)();
    };
    using Z = TDLGFormZw_km;
    for (const Def& d : {Def{.name = "Button1", .caption = "增加同级", .run = &Z::AddSiblingSubject},
                         Def{.name = "Button2", .caption = "增加下级", .run = &Z::AddChildSubject},
                         Def{.name = "Button3", .caption = "修 改", .run = &Z::EditSubject},
                         Def{.name = "Button4", .caption = "删 除", .run = &Z::DeleteSubject},
                         Def{.name = "BitBtn1", .caption = "确定", .run = &Z::ChooseSubject}}) {
        QPushButton* b = button(this, d.name, QString::fromUtf8(d.caption));
        // The member pointer is copied because d refers to an element of a temporary list that is
        // gone after the loop, while the click handler lives as long as the button.
        auto run = d.run;
        connect(b, &QPushButton::clicked, this, guarded([this, run] { (this->*run)(); }));
        buttons->addWidget(b);
    }
    QPushButton* cancel = button(this, "Button6", QStringLiteral("取消"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    QPushButton* list = button(this, "Button5", QStringLiteral("列表查询"));
    list->hide();

    auto* v = new QVBoxLayout(this);
    v->addWidget(TabControl1);
    v->addWidget(cxDBTreeList1, 1);
    v->addLayout(buttons);

    // Connected only after the tabs are added, since adding the first tab changes the current
    // index and would already start a load. The first load is left to showEvent.
    connect(TabControl1, &QTabBar::currentChanged, this, guarded([this] { ReloadSubjects(); }));
    connect(cxDBTreeList1, &QTreeWidget::itemDoubleClicked, this, guarded([this] { treeActivated(); }));
}

// Tab positions 0 to 4 stand for the zl values 1 to 5, so the second tab gives 2. Reordering the
// tabs would show and create subjects under the wrong class.
int TDLGFormZw_km::subjectClass() const
{
    return TabControl1->currentIndex() + 1;
}

void TDLGFormZw_km::showEvent(QShowEvent* e)
{
    // Cleared on showing, so a dialog that is cancelled hands back an empty code and name.
    ChosenSubjectCode.clear();
    ChosenSubjectName.clear();
    runGuarded([this] { ReloadSubjects(); });
    cxDBTreeList1->setFocus();
    QDialog::showEvent(e);
}

// Escape does not cancel here as it does in a plain QDialog: it takes the current subject and
// accepts. Enter is caught only while the tree has the focus; other keys go to the base class.
void TDLGFormZw_km::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        runGuarded([this] { ChooseSubject(); });
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && cxDBTreeList1->hasFocus()) {
        runGuarded([this] { treeActivated(); });
        return;
    }
    QDialog::keyPressEvent(e);
}

void TDLGFormZw_km::ReloadSubjects(const QString& currentCode)
{
    // Read before the tree is cleared, because clear() deletes the item that holds the code.
    const QString keep = currentCode.isEmpty() && cxDBTreeList1->currentItem()
                             ? cxDBTreeList1->currentItem()->text(0) : currentCode;
    // Closed and reopened so that the query runs again with the class of the current tab.
    LooK_ItemInfo->close();
    LooK_ItemInfo->setParam(QStringLiteral("param1"), subjectClass());
    LooK_ItemInfo->open();
    cxDBTreeList1->clear();
    QHash<QString, QTreeWidgetItem*> items;
    for (int r = 0; r < LooK_ItemInfo->recordCount(); ++r) {
        const QString code = LooK_ItemInfo->valueAt(r, QStringLiteral("itembm")).toString();
        const QString parentCode = LooK_ItemInfo->valueAt(r, QStringLiteral("prevno")).toString();
        // A parent code not met so far, such as the 0000 of a top-level subject, yields null and
        // the item goes to the root. With prevno 1001, subject 100101 goes under the node of 1001.
        QTreeWidgetItem* parent = items.value(parentCode);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(cxDBTreeList1);
        item->setText(0, code);
        item->setText(1, LooK_ItemInfo->valueAt(r, QStringLiteral("itemmc")).toString());
        items.insert(code, item);
    }
    cxDBTreeList1->expandAll();
    // After a change of tab the kept code may not be in the new class; the first top-level subject
    // is then selected, or nothing if the class is empty.
    if (!SelectSubject(keep) && cxDBTreeList1->topLevelItemCount() > 0)
        cxDBTreeList1->setCurrentItem(cxDBTreeList1->topLevelItem(0));
    // Called for its side effect: it puts the dataset on the row of the selected item.
    current();
}

bool TDLGFormZw_km::SelectSubject(const QString& code)
{
    if (code.isEmpty())
        return false;
    // Exact matching keeps 1001 from finding 100101, and the recursive flag is needed to look
    // below the top level.
    const QList<QTreeWidgetItem*> found = cxDBTreeList1->findItems(code, Qt::MatchExactly | Qt::MatchRecursive, 0);
    if (found.isEmpty())
        return false;
    cxDBTreeList1->setCurrentItem(found.first());
    return true;
}

// Although const, it moves the dataset's cursor to the selected subject. It must succeed before
// value() is read for that subject; it returns false with no selection or no matching row.
bool TDLGFormZw_km::current() const
{
    QTreeWidgetItem* item = cxDBTreeList1->currentItem();
    return item && LooK_ItemInfo->locate(QStringLiteral("itembm"), item->text(0));
}

bool TDLGFormZw_km::usedInVouchers(const QString& code) const
{
    return exists(QStringLiteral("select distinct itembm from CW_PingZhengD where itembm=?"), {code});
}

void TDLGFormZw_km::ChooseSubject()
{
    // With no current subject the dialog still closes as accepted, and the code and name stay
    // empty as showEvent left them.
    if (current()) {
        ChosenSubjectCode = LooK_ItemInfo->value(QStringLiteral("itembm")).toString();
        ChosenSubjectName = LooK_ItemInfo->value(QStringLiteral("itemmc")).toString();
    }
    accept();
}

void TDLGFormZw_km::treeActivated()
{
    QTreeWidgetItem* item = cxDBTreeList1->currentItem();
    if (!item)
        return;
    // For a double click or Enter, mode 2 takes any subject and mode 3 only one without children;
    // in other modes nothing happens.
    if (Mode == 2 || (Mode == 3 && item->childCount() == 0))
        ChooseSubject();
}

void TDLGFormZw_km::AddSiblingSubject()
{
    // The result is ignored on purpose of an empty class: with no row to stand on, the edit dialog
    // falls back to a top-level subject, so the first one can still be added.
    current();
    ShowSubjectEdit(m_services, 1, subjectClass(), *LooK_ItemInfo, this);
    ReloadSubjects();
}

void TDLGFormZw_km::AddChildSubject()
{
    if (!current())
        return;
    const QString code = LooK_ItemInfo->value(QStringLiteral("itembm")).toString();
    // A subject at level 5 may still get a child at level 6; one at level 6 may not.
    if (LooK_ItemInfo->value(QStringLiteral("kmjc")).toInt() >= 6)
        refuseWith(QStringLiteral("科目最多6级。"));
    // the first sub-subject of a subject that voucher lines use or that carries an opening or
    // a ledger amount would leave the parent unequal to the sum of its children
    if (LooK_ItemInfo->value(QStringLiteral("Detailflag")).toInt() == 1) {
        // The server function answers null when a child is allowed, otherwise the text to show.
        // Subjects that already have children are not asked about, as their Detailflag is not 1.
        QSqlQuery q = run(QStringLiteral("SELECT kv_subject_child_refusal(?)"), {code});
        if (q.next() && !q.value(0).isNull())
            refuseWith(q.value(0).toString());
    }
    ShowSubjectEdit(m_services, 2, subjectClass(), *LooK_ItemInfo, this);
    ReloadSubjects();
}

void TDLGFormZw_km::EditSubject()
{
    if (!current())
        return;
    ShowSubjectEdit(m_services, 3, subjectClass(), *LooK_ItemInfo, this);
    ReloadSubjects();
}

// Each refusal ends the action, so the question to the user comes last and is asked only when all
// the checks have passed.
void TDLGFormZw_km::DeleteSubject()
{
    if (!current())
        return;
    const QString code = LooK_ItemInfo->value(QStringLiteral("itembm")).toString();
    if (usedInVouchers(code))
        refuseWith(QStringLiteral("科目已使用不能删除。"));
    // Removing a subject that has children would leave their prevno pointing at no row, and the
    // tree would then show them at the top level.
    if (LooK_ItemInfo->value(QStringLiteral("Detailflag")).toInt() == 0)
        refuseWith(QStringLiteral("非明细科目科目不能删除。"));
    if (exists(QStringLiteral("select itembm from bmqc where itembm = ?"), {code}))
        refuseWith(QStringLiteral("部门核算中已使用不能删除。"));
    if (exists(QStringLiteral("select itembm from xmqc where itembm = ?"), {code}))
        refuseWith(QStringLiteral("项目核算中已使用不能删除。"));
    if (!TAccessDialog::AskOkCancel(QStringLiteral("科目删除后不可恢复，确认要删除？"), QStringLiteral("提示")))
        return;
    // under a mark: a lost answer is settled from the server and told; a refusal says why
    runGuarded([&] {
        runServerChange(QStringLiteral("删除科目"),
                        [&](const QSqlDatabase& db) {
                            deleteRows(QStringLiteral("iteminfo"), {QStringLiteral("itembm")}, {code}, db);
                        });
    });
    if (Reconnect::isLost(Reconnect::connection()))
        return;   // out of reach: told so
    // Refreshed here because no edit dialog is involved; for adding and editing, the edit dialog
    // does this in done(). A refused deletion also gets here, and the reload then shows the
    // subject again.
    reopenSubjectLookups(m_services.lookups);
    ReloadSubjects();
}

// ---------------------------------------------------------------- subject edit

TDLGFormZw_kmEDIT::TDLGFormZw_kmEDIT(int mode, int subjectClass, Dataset& subjects, const WindowServices& services,
                                     QWidget* parent)
    : QDialog(parent), m_lookups(services.lookups), m_mode(mode), m_class(subjectClass)
{
    setObjectName(QStringLiteral("DLGFormZw_kmEDIT"));
    setWindowTitle(mode == 3 ? QStringLiteral("修改科目") : QStringLiteral("新增科目"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    Edit1 = edit("Edit1");
    Edit1->setReadOnly(true);
    Label3 = new QLabel(QStringLiteral("---"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Edit2 = edit("Edit2");
    DBEdit1 = edit("DBEdit1");
    DBEdit1->setMaxLength(60);
    // Radio buttons exclude each other within one parent, so two group boxes keep the balance
    // direction and the currency choice independent.
    auto* direction = new QGroupBox(QStringLiteral("余额方向"), this);
    direction->setObjectName(QStringLiteral("wwRadioGroup1"));
    RadioDebit = new QRadioButton(QStringLiteral(" 借方"), direction);
    RadioDebit->setObjectName(QStringLiteral("wwRadioGroup1Debit"));
    RadioCredit = new QRadioButton(QStringLiteral(" 贷方"), direction);
    RadioCredit->setObjectName(QStringLiteral("wwRadioGroup1Credit"));
    auto* dl = new QHBoxLayout(direction);
    dl->addWidget(RadioDebit);
    dl->addWidget(RadioCredit);
    auto* currency = new QGroupBox(QStringLiteral("核算外币"), this);
    RadioButton1 = new QRadioButton(QStringLiteral("不核算外币"), currency);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("核算所有币种"), currency);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton3 = new QRadioButton(QStringLiteral("核算单一外币----"), currency);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    DBLookupComboBox1 = new QComboBox(currency);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    auto* cl = new QGridLayout(currency);
    cl->addWidget(RadioButton1, 0, 0);
    cl->addWidget(RadioButton2, 1, 0);
    cl->addWidget(RadioButton3, 2, 0);
    cl->addWidget(DBLookupComboBox1, 2, 1);
    wwCheckBox1 = new QCheckBox(QStringLiteral("核算现金流量"), this);
    wwCheckBox1->setObjectName(QStringLiteral("wwCheckBox1"));
    wwCheckBox1->hide();
    BitBtn1 = new QPushButton(QStringLiteral("确认"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("取消"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    auto* code = new QHBoxLayout;
    code->addWidget(Edit1);
    code->addWidget(Label3);
    code->addWidget(Edit2);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("科目编码"), code);
    form->addRow(QStringLiteral("科目名称"), DBEdit1);
    auto* bl = new QHBoxLayout;
    bl->addStretch(1);
    bl->addWidget(BitBtn1);
    bl->addWidget(BitBtn2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(direction);
    v->addWidget(currency);
    v->addWidget(wwCheckBox1);
    v->addLayout(bl);
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { SaveSubject(); }));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the code field moves on to the name; as neither button is auto-default, it does not
    // save.
    connect(Edit2, &QLineEdit::editingFinished, DBEdit1, qOverload<>(&QWidget::setFocus));

    QSqlQuery currencies = run(QStringLiteral("select name from moneyhl order by moneyid"), {});
    while (currencies.next())
        DBLookupComboBox1->addItem(currencies.value(0).toString());
    // Adding the first item to an empty combo box selects it; this takes the selection back so
    // that no currency is preset.
    DBLookupComboBox1->setCurrentIndex(-1);

    // In an empty class there is no current row to read, and the codes below stay empty.
    const bool listed = subjects.isOpen() && !subjects.isEmpty() && subjects.recNo() >= 0;
    const QString curCode = listed ? subjects.value(QStringLiteral("itembm")).toString() : QString();
    const QString curParent = listed ? subjects.value(QStringLiteral("PrevNO")).toString() : QString();
    // New subjects of classes 2 and 3 start on the credit side, those of other classes on the
    // debit side.
    const int direction0 = (m_class == 2 || m_class == 3) ? -1 : 1;
    RadioButton1->setChecked(true);
    if (mode == 1) {
        // A sibling shares the parent of the current subject: standing on 100101, the parent is
        // 1001. With parent 0000 both code fields start empty and the user types the whole code.
        m_parent = listed && curParent != QLatin1String("0000") ? curParent : QStringLiteral("0000");
        if (m_parent != QLatin1String("0000")) {
            Edit1->setText(m_parent);
            Edit2->setText(GetNextSubjectCode(m_parent));
        }
        m_levelLength = GetNextSubjectCodeLength(m_parent);
        (direction0 == 1 ? RadioDebit : RadioCredit)->setChecked(true);
        DBLookupComboBox1->setEnabled(false);
    } else if (mode == 2) {
        // The current subject becomes the parent, so the caller must have placed the dataset on
        // it.
        m_parent = curCode;
        m_levelLength = GetNextSubjectCodeLength(m_parent);
        Edit1->setText(m_parent);
        Edit2->setText(GetNextSubjectCode(m_parent));
        // a sub-subject leans the way its parent does
        (subjects.value(QStringLiteral("jhd")).toInt() == -1 ? RadioCredit : RadioDebit)->setChecked(true);
        DBLookupComboBox1->setEnabled(false);
    } else {
        m_oldCode = curCode;
        m_parent = curParent;
        m_levelLength = GetNextSubjectCodeLength(m_parent);
        m_loadedPart = curCode.right(m_levelLength);
        if (m_parent != QLatin1String("0000")) {
            Edit1->setText(m_parent);
            // Only the subject's own part can be typed: 100102 under 1001 is split into 1001,
            // read-only, and 02.
            Edit2->setText(curCode.mid(m_parent.size()));
        } else {
            Edit2->setText(curCode);
        }
        DBEdit1->setText(subjects.value(QStringLiteral("itemmc")).toString());
        (subjects.value(QStringLiteral("jhd")).toInt() == -1 ? RadioCredit : RadioDebit)->setChecked(true);
        const bool used = exists(QStringLiteral("select distinct itembm from CW_PingZhengD where itembm=?"), {curCode});
        // The code is locked once a voucher line uses the subject, or when LookupSubject returns
        // false; the name stays editable.
        Edit2->setEnabled(!used && LookupSubject(curCode));
        // Values other than 2 and 3 are shown as no foreign currency.
        const int wbhs = subjects.value(QStringLiteral("wbhs")).toInt();
        (wbhs == 2 ? RadioButton2 : wbhs == 3 ? RadioButton3 : RadioButton1)->setChecked(true);
        DBLookupComboBox1->setEnabled(wbhs == 1 || wbhs == 3);
        DBLookupComboBox1->setCurrentIndex(DBLookupComboBox1->findText(subjects.value(QStringLiteral("wbmc")).toString()));
        wwCheckBox1->setChecked(subjects.value(QStringLiteral("xjll")).toInt() == 1);
        // The first four digits are compared as text: 100201 gives 1002, which is below 1102, so
        // the box shows; 1122 keeps it hidden. A hidden box still holds the loaded xjll, so saving
        // does not clear it.
        wwCheckBox1->setVisible(curCode.left(4) < QLatin1String("1102"));
    }
}

void TDLGFormZw_kmEDIT::SaveSubject()
{
    const int wbhs = RadioButton2->isChecked() ? 2 : RadioButton3->isChecked() ? 3 : 1;
    // A name left in the list counts only for the single-currency choice; otherwise it is dropped
    // and wbmc is written as null.
    const QString currencyName = wbhs == 3 ? DBLookupComboBox1->currentText() : QString();
    const QString part = Edit2->text().trimmed();
    const QString fullCode = m_parent != QLatin1String("0000") ? Edit1->text() + part : part;
    // Abort() ends the save at the first failed check, with the dialog open and the focus on the
    // field to correct.
    auto warn = [](const QString& text, QWidget* focus) {
        TAccessDialog::WarningBox(text);
        focus->setFocus();
        Abort();
    };
    // The part must fill its level exactly: where the length is 2, 5 is refused and 05 passes.
    if (part.size() != m_levelLength)
        warn(QStringLiteral("科目编码的长度有错误"), Edit2);
    if (DBEdit1->text().trimmed().isEmpty())
        warn(QStringLiteral("请输入科目名称"), DBEdit1);
    if (!part.contains(QRegularExpression(QStringLiteral("^[0-9]+$"))))
        warn(QStringLiteral("科目编码只能由数字组成"), Edit2);
    if (m_mode != 3 && exists(QStringLiteral("select * from iteminfo  where itembm=?"), {fullCode}))
        warn(QStringLiteral("科目已经被使用"), Edit2);
    // Excluding the old code lets a subject be saved with its code unchanged, while a code that
    // belongs to another subject is still refused.
    if (m_mode == 3 && exists(QStringLiteral("select * from iteminfo where itembm=? and itembm <> ?"), {fullCode, m_oldCode}))
        warn(QStringLiteral("科目已经被使用"), Edit2);
    const int jhd = RadioCredit->isChecked() ? -1 : 1;
    bool done = false;
    // The update finds its row by m_oldCode, since the code itself may be among the values
    // changed. The insert takes the class from the tab the dialog was opened on.
    const auto write = [&](const QSqlDatabase&) {
        if (m_mode == 3)
            run(QStringLiteral("update iteminfo set itembm = ?, itemmc = ?, jhd = ?, wbhs = ?, wbmc = ?, xjll = ? where itembm = ?"),
                {fullCode, DBEdit1->text().trimmed(), jhd, wbhs, currencyName.isEmpty() ? QVariant() : currencyName,
                 wwCheckBox1->isChecked() ? 1 : 0, m_oldCode});
        else
            run(QStringLiteral("insert into iteminfo (itembm, itemmc, zl, jhd, bmhs, xmhs, wbhs, wbmc, xjyh, xjll, gdzc, ljzj) "
                               "values (?, ?, ?, ?, 0, 0, ?, ?, 0, 0, 0, 0)"),
                {fullCode, DBEdit1->text().trimmed(), m_class, jhd, wbhs, currencyName.isEmpty() ? QVariant() : currencyName});
    };
    // under a mark: a lost answer is settled from the server and told; not done or refused,
    // the edits stay in the dialog
    if (!runGuarded([&] { done = runServerChange(QStringLiteral("保存科目"), write).done(); }) || !done)
        return;
    m_saved = fullCode;
    accept();
}

// Both accept() and reject() end here, so the server's update and the refresh of the lists also
// run after a cancel. The update comes first so that the lists read its result. A failure is
// caught inside runGuarded and the dialog still closes.
void TDLGFormZw_kmEDIT::done(int r)
{
    runGuarded([this] {
        run(QStringLiteral("select update_iteminfo_fullname_all()"), {});
        reopenSubjectLookups(m_lookups);
    });
    QDialog::done(r);
}

// ---------------------------------------------------------------- openers

ChosenSubject ShowChartOfAccounts(const WindowServices& services, int mode, QWidget* parent)
{
    // The outcome of exec() is not looked at: callers recognise a cancel by the empty code.
    TDLGFormZw_km dialog({.services = services}, parent);
    dialog.Mode = mode;
    dialog.exec();
    return {.code = dialog.ChosenSubjectCode, .name = dialog.ChosenSubjectName};
}

// Subjects must already stand on the row to edit or to add beside or below. Nothing is returned,
// so the caller reloads its tree whether or not the user saved.
void ShowSubjectEdit(const WindowServices& services, int mode, int subjectClass, Dataset& subjects, QWidget* parent)
{
    TDLGFormZw_kmEDIT dialog(mode, subjectClass, subjects, services, parent);
    dialog.exec();
}
