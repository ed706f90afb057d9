/*
 * Builds the six pages of the new-account-set flow inside a stacked widget it is given and drives
 * the user through them. The constructor lays out the pages and wires their buttons, and show()
 * moves between them; the entries stay in the widgets until chosen() gathers them into one
 * NewAccountSet. create() asks for the owner's password, builds the set and keeps the connected
 * creator, which importFromChosen() then needs to copy base data. start() must run before each
 * pass, since it clears what the last one left. Leaving the flow goes through the hooks, so the
 * login window decides what happens next.
 */
#include "foundation/NewAccountSetWizard.h"

#include "data/Tdlgbox.h"
#include "foundation/NamedButton.h"
#include "data/WindowPlacement.h"
#include "foundation/OwnerSignIn.h"
#include "foundation/TZentakADOSecurity.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// One radio button: object name, UTF-8 caption, and the id under which the button group reports
// it. chosen() reads these ids back through checkedId(), so changing an id here means changing its
// meaning there too.
struct Choice
{
    const char* name;
    const char* text;
    int id;
};

// A titled group of radio buttons in `columns` columns; the first choice is not preset.
QButtonGroup* radioGroup(QWidget* page, QLayout* into, const char* name, const QString& title,
                         std::initializer_list<Choice> choices, int columns, int chosen)
{
    // The box owns the grid, the buttons and the group, so they all go with the page. `chosen` is
    // the id to check at the start and must be one of the ids in `choices`; otherwise nothing is
    // checked and checkedId() gives -1.
    auto* box = new QGroupBox(title, page);
    box->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    int i = 0;
    for (const Choice& c : choices) {
        auto* r = new QRadioButton(QString::fromUtf8(c.text), box);
        r->setObjectName(QString::fromLatin1(c.name));
        group->addButton(r, c.id);
        // Fills row by row: with 2 columns the third choice (i = 2) lands in row 1, column 0.
        grid->addWidget(r, i / columns, i % columns);
        r->setChecked(c.id == chosen);
        ++i;
    }
    into->addWidget(box);
    return group;
}

const char* const kLevelCaptions[10] = {"一级长度：", "二级长度：", "三级长度：", "四级长度：", "五级长度：",
                                        "六级长度：", "七级长度：", "八级长度：", "九级长度：", "十级长度："};
} // namespace

// `settings` is kept as a reference, so it must outlive the wizard; its server and company code
// are read only when a set is created. The pages belong to `pages`, not to the wizard. On each
// page the content is added first and the button row last, because the vertical layout keeps that
// order.
NewAccountSetWizard::NewAccountSetWizard(QStackedWidget* pages, QStandardItemModel* list,
                                         const ServerSettings& settings, const QString& scriptsFolder, Hooks hooks,
                                         QObject* parent)
    : QObject(parent), m_pages(pages), m_list(list), m_settings(settings), m_scripts(scriptsFolder),
      m_hooks(std::move(hooks))
{
    // Basic data.
    m_basic = page("TabSheetNewBasic");
    {
        // The cast works because page() gives every page a QVBoxLayout.
        auto* l = qobject_cast<QVBoxLayout*>(m_basic->layout());
        l->addWidget(new QLabel(QStringLiteral("请输入新建帐套的基本信息："), m_basic));
        auto* grid = new QGridLayout;
        m_code = new QLineEdit(m_basic);
        m_code->setObjectName(QStringLiteral("EditCode"));
        m_code->setMaxLength(63);
        m_name = new QLineEdit(m_basic);
        m_name->setObjectName(QStringLiteral("EditName"));
        m_name->setMaxLength(40);
        grid->addWidget(new QLabel(QStringLiteral("帐套编码"), m_basic), 0, 0);
        grid->addWidget(m_code, 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("公司名称"), m_basic), 1, 0);
        grid->addWidget(m_name, 1, 1);
        // the administrator logs in first: the set never starts with an empty password
        m_adminPassword = new QLineEdit(m_basic);
        m_adminPassword->setObjectName(QStringLiteral("EditAdminPassword"));
        m_adminAgain = new QLineEdit(m_basic);
        m_adminAgain->setObjectName(QStringLiteral("EditAdminPassword2"));
        for (QLineEdit* e : {m_adminPassword, m_adminAgain}) {
            e->setEchoMode(QLineEdit::Password);
            e->setMaxLength(40);
        }
        grid->addWidget(new QLabel(QStringLiteral("系统管理员密码"), m_basic), 2, 0);
        grid->addWidget(m_adminPassword, 2, 1);
        grid->addWidget(new QLabel(QStringLiteral("确认密码"), m_basic), 3, 0);
        grid->addWidget(m_adminAgain, 3, 1);
        l->addLayout(grid);
        m_storeAccounting = radioGroup(m_basic, l, "RadioGroupHSFS", QStringLiteral("仓库货品核算方式："),
                                       {
                                           {.name = "RadioStoreYes", .text = "使用分仓核算", .id = 1},
                                           {.name = "RadioStoreNo", .text = "不使用分仓核算", .id = 0},
                                       }, 2, 1);
        m_negative = new QCheckBox(QStringLiteral("是否允许负库存时继续出库"), m_basic);
        m_negative->setObjectName(QStringLiteral("CheckBoxNeg"));
        m_negative->setChecked(true);
        l->addWidget(m_negative);
        m_basicNext = stepButtons(m_basic, "Basic", [this] { m_hooks.showList(); });
        // The options page is reached only when the basic data pass the check; the later pages
        // move on without one, as their radio groups and spin boxes offer only valid choices.
        connect(m_basicNext, &QPushButton::clicked, this, [this] {
            if (checkBasicData())
                show(m_options);
        });
    }

    // Options.
    m_options = page("TabSheetNewOptions");
    {
        auto* l = qobject_cast<QVBoxLayout*>(m_options->layout());
        l->addWidget(new QLabel(QStringLiteral("创建帐套选项"), m_options));
        m_jiehe = radioGroup(m_options, l, "RadioGroupJieHe", QStringLiteral("是否结合使用"),
                             {
                                 {.name = "RadioJieHe", .text = "进销存系统与账务系统结合使用", .id = 0},
                                 {.name = "RadioFenKai", .text = "进销存系统与账务系统分开使用", .id = 1},
                             },
                             1, 0);
        m_standard = radioGroup(m_options, l, "RadioGroupZhiDu", QStringLiteral("会计制度"),
                                {
                                    {.name = "Radio2013", .text = "使用2013年小企业会计准则", .id = 2013},
                                    {.name = "Radio2006", .text = "使用2006年会计准则", .id = 2006},
                                    {.name = "Radio2001", .text = "使用2001年会计制度", .id = 2001},
                                    {.name = "RadioXiaoQiYe", .text = "使用小企业会计制度", .id = 0},
                                },
                                2, 2006);
        QPushButton* next = stepButtons(m_options, "Options", [this] { show(m_basic); });
        connect(next, &QPushButton::clicked, this, [this] { show(m_levels); });
    }

    // Account code levels.
    m_levels = page("TabSheetNewLevels");
    {
        auto* l = qobject_cast<QVBoxLayout*>(m_levels->layout());
        l->addWidget(new QLabel(QStringLiteral("定义科目级数"), m_levels));
        auto* box = new QGroupBox(QStringLiteral("会计科目长度定义"), m_levels);
        auto* grid = new QGridLayout(box);
        for (int i = 0; i < 10; ++i) {
            auto* spin = new QSpinBox(box);
            spin->setObjectName(QStringLiteral("SpinEdit%1").arg(i + 1));
            spin->setRange(1, 9);
            // The starting lengths come from a default NewAccountSet, so its defaults are kept in
            // one place. A default outside 1 to 9 would be clamped by the range set just above.
            spin->setValue(NewAccountSet().levels[i]);
            // The first level is locked, yet chosen() still reads its value from this box.
            spin->setEnabled(i > 0);
            // Two blocks of five levels, each a caption column and a spin box column: i = 7 goes
            // to row 2, with the caption in column 2 and the box in column 3.
            grid->addWidget(new QLabel(QString::fromUtf8(kLevelCaptions[i]), box), i % 5, (i / 5) * 2);
            grid->addWidget(spin, i % 5, (i / 5) * 2 + 1);
            m_levelEdits[i] = spin;
        }
        l->addWidget(box);
        l->addWidget(new QLabel(QStringLiteral("说明：第一级为系统默认不可修改。"), m_levels));
        QPushButton* next = stepButtons(m_levels, "Levels", [this] { show(m_options); });
        connect(next, &QPushButton::clicked, this, [this] { show(m_cred); });
    }

    // Voucher words; its 下一步 creates the account set.
    m_cred = page("TabSheetNewCred");
    {
        auto* l = qobject_cast<QVBoxLayout*>(m_cred->layout());
        l->addWidget(new QLabel(QStringLiteral("凭证字"), m_cred));
        m_credType = radioGroup(m_cred, l, "RadioGroupCred", QStringLiteral("凭证字类型"),
                                {
                                    {.name = "RadioCred1", .text = "记", .id = 1},
                                    {.name = "RadioCred2", .text = "收、付、转", .id = 2},
                                    {.name = "RadioCred3", .text = "现收、现付、银收、银付、转", .id = 3},
                                },
                                1, 1);
        QPushButton* next = stepButtons(m_cred, "Cred", [this] { show(m_levels); });
        // This is the step that writes to the server; up to here the pages only collect entries.
        connect(next, &QPushButton::clicked, this, &NewAccountSetWizard::create);
    }

    // Whether to import base data.
    m_ask = page("TabSheetImportAsk");
    {
        auto* l = qobject_cast<QVBoxLayout*>(m_ask->layout());
        l->addStretch();
        l->addWidget(new QLabel(QStringLiteral("如果需要从其他帐套导入基础资料，"), m_ask));
        l->addWidget(new QLabel(QStringLiteral("请选择“下一步”，否则选择“完成”！"), m_ask));
        l->addStretch();
        QPushButton* back = namedButton(QStringLiteral("BtnAskBack"), QStringLiteral("〈 上一步"), m_ask);
        QPushButton* next = namedButton(QStringLiteral("BtnAskNext"), QStringLiteral("下一步 >"), m_ask);
        QPushButton* done = namedButton(QStringLiteral("BtnAskFinish"), QStringLiteral("完成"), m_ask);
        // This page uses buttons() directly, since it offers 完成 where the step pages have 取消.
        buttons(m_ask, {back, next, done});
        connect(next, &QPushButton::clicked, this, [this] { show(m_import); });
        connect(done, &QPushButton::clicked, this, &NewAccountSetWizard::finish);
    }

    // Import of base data from a listed account set.
    m_import = page("TabSheetImport");
    {
        auto* l = qobject_cast<QVBoxLayout*>(m_import->layout());
        l->addWidget(new QLabel(QStringLiteral("引入基础资料"), m_import));
        m_importGrid = new QTableView(m_import);
        m_importGrid->setObjectName(QStringLiteral("DBGridImport"));
        // the sets to copy from: every listed set but the one just made
        m_importSources = new QSortFilterProxyModel(this);
        // The proxy follows the login window's list live, so a set appended by create() reaches it
        // without a reload. Its filter is set in create() and cleared in start().
        m_importSources->setSourceModel(m_list);
        m_importSources->setFilterKeyColumn(0);
        m_importGrid->setModel(m_importSources);
        m_importGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_importGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_importGrid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_importGrid->verticalHeader()->setVisible(false);
        m_importGrid->horizontalHeader()->setStretchLastSection(true);
        l->addWidget(m_importGrid);
        QPushButton* select = namedButton(QStringLiteral("BtnImportSelect"), QStringLiteral("选择帐套"), m_import);
        QPushButton* back = namedButton(QStringLiteral("BtnImportBack"), QStringLiteral("上一步"), m_import);
        QPushButton* cancel = namedButton(QStringLiteral("BtnImportCancel"), QStringLiteral("取消导入"), m_import);
        buttons(m_import, {select, back, cancel});
        connect(select, &QPushButton::clicked, this, &NewAccountSetWizard::importFromChosen);
        connect(back, &QPushButton::clicked, this, [this] { show(m_ask); });
        // Giving up the import does not undo anything: the account set has already been created
        // and stays.
        connect(cancel, &QPushButton::clicked, this, [this] { m_hooks.cancel(); });
    }
}

NewAccountSetWizard::~NewAccountSetWizard() = default;

// Object names are made from the prefix, so "Basic" gives BtnBasicBack, BtnBasicNext and
// BtnBasicCancel. The next button is returned unconnected because each page has its own condition
// for going on; the caller must connect it.
QPushButton* NewAccountSetWizard::stepButtons(QWidget* page, const char* prefix, const std::function<void()>& back)
{
    const QString name = QStringLiteral("Btn") + QLatin1String(prefix);
    QPushButton* prior = namedButton(name + QStringLiteral("Back"), QStringLiteral("〈 上一步"), page);
    QPushButton* next = namedButton(name + QStringLiteral("Next"), QStringLiteral("下一步 >"), page);
    QPushButton* cancel = namedButton(name + QStringLiteral("Cancel"), QStringLiteral("取消"), page);
    buttons(page, {prior, next, cancel});
    connect(prior, &QPushButton::clicked, this, back);
    connect(cancel, &QPushButton::clicked, this, [this] { m_hooks.cancel(); });
    return next;
}

// Adds an empty named page to the stack. The vertical layout set here is what buttons() and the
// constructor rely on.
QWidget* NewAccountSetWizard::page(const char* name)
{
    auto* w = new QWidget(m_pages);
    w->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(w);
    m_pages->addWidget(w);
    return w;
}

// The stretch in front pushes the buttons to the right edge. `page` must come from page(), as the
// layout cast is used without a test for null.
void NewAccountSetWizard::buttons(QWidget* page, QList<QPushButton*> list)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : list)
        row->addWidget(b);
    qobject_cast<QVBoxLayout*>(page->layout())->addLayout(row);
}

// namedButton() turns auto-default off, so the button that answers Enter has to be set here on
// each change of page. It is found by its caption, which must stay identical to the text given in
// stepButtons() and on the import question page. The import page has no such caption, so none of
// its buttons becomes the default.
void NewAccountSetWizard::show(QWidget* page)
{
    m_pages->setCurrentWidget(page);
    // 下一步 is the default button of every page
    for (QPushButton* b : page->findChildren<QPushButton*>())
        b->setDefault(b->text() == QStringLiteral("下一步 >"));
}

// Drops the creator and the code of an earlier run and lets the import list show every set again.
// The passwords are emptied, while code, name and options keep what was last entered.
void NewAccountSetWizard::start()
{
    m_created.clear();
    m_creator.reset();
    m_importSources->setFilterRegularExpression(QRegularExpression());
    m_adminPassword->clear();
    m_adminAgain->clear();
    show(m_basic);
    m_code->setFocus();
}

// Reports only the first problem found: each later test is skipped once `problem` is filled, so
// the order of the tests is the order in which the user sees the messages. Code and name are
// judged without surrounding blanks, the passwords exactly as typed.
bool NewAccountSetWizard::checkBasicData()
{
    const QString code = m_code->text().trimmed();
    QString problem = AccountSetCreator::codeError(code);
    if (problem.isEmpty() && m_name->text().trimmed().isEmpty())
        problem = QStringLiteral("帐套名称不能为空");
    if (problem.isEmpty() && m_adminPassword->text().isEmpty())
        problem = QStringLiteral("请输入系统管理员（0001）的密码");
    if (problem.isEmpty() && m_adminPassword->text() != m_adminAgain->text())
        problem = QStringLiteral("两次输入的系统管理员密码不一致，请重新输入");
    // Codes are compared without regard to case or outer blanks, so "abc" clashes with a listed "
    // ABC ". Every row of the list must have an item in column 0.
    for (int i = 0; problem.isEmpty() && i < m_list->rowCount(); ++i)
        if (m_list->item(i, 0)->text().trimmed().compare(code, Qt::CaseInsensitive) == 0)
            problem = QStringLiteral("帐套编码已经存在，请重新输入帐套编码");
    if (problem.isEmpty())
        return true;
    TZentakADOSecurity::ShowWarning(this, problem);
    return false;
}

// Reads the widgets of all pages into one value without checking anything, so checkBasicData() has
// to pass first. It must also run before create() empties the password fields.
NewAccountSet NewAccountSetWizard::chosen() const
{
    NewAccountSet set;
    set.code = AccountSetCreator::normalisedCode(m_code->text());
    set.companyName = m_name->text().trimmed();
    set.storeAccounting = m_storeAccounting->checkedId() == 1;
    set.allowNegativeStock = m_negative->isChecked();
    set.combinedWithFinance = m_jiehe->checkedId() == 0;
    const int standard = m_standard->checkedId();
    // Id 0 stands for the standard that has no year and becomes "XiaoQiYe"; the others become
    // their year as text, so 2006 gives "2006".
    set.standard = standard == 0 ? QStringLiteral("XiaoQiYe") : QString::number(standard);
    for (int i = 0; i < 10; ++i)
        set.levels[i] = m_levelEdits[i]->value();
    set.credType = m_credType->checkedId();
    set.adminPassword = m_adminPassword->text();
    return set;
}

// Works in a fixed order: check, owner's password, connection, creation, then the bookkeeping for
// the import pages. A failed check, connection or creation leaves the voucher page showing, with
// the entries intact, so 下一步 can be pressed again.
void NewAccountSetWizard::create()
{
    if (!checkBasicData())
        return;
    // the account sets' owner builds the new one, as it backs them up (the prompt over the
    // login window)
    TDlgOwnerPassword prompt(AccountSetCreator::adminUser(), m_pages->window());
    centreOver(&prompt, m_pages->window());
    // Cancelling the owner's prompt returns to the first page with everything typed still there.
    if (prompt.exec() != QDialog::Accepted) {
        show(m_basic);
        return;
    }
    QString password = prompt.password();
    prompt.EditPassword->clear();
    // The creator stays local until the set exists, so an early return destroys it and m_creator
    // is filled only after a successful creation.
    auto creator = std::make_unique<AccountSetCreator>(m_settings.server, password, m_scripts);
    password.fill(QLatin1Char(' '));
    if (!creator->connect()) {
        TZentakADOSecurity::ShowWarning(this, QStringLiteral("帐套所有者（%1）的密码不正确，请重新输入或和数据库管理员联系！")
                                                  .arg(AccountSetCreator::adminUser()));
        return;
    }
    const NewAccountSet set = chosen();
    QString error;
    bool ok;
    {
        // The braces end the wait scope before a message box opens.
        WaitScope wait(QStringLiteral("正在进行创建帐套工作，请稍候......"));
        ok = creator->create(set, m_settings.companyCode, &error);
    }
    if (!ok) {
        TZentakADOSecurity::ShowError(this, error);
        return;
    }
    // The password fields are emptied only after success; clearing them earlier would force the
    // user to retype both for a second try.
    m_adminPassword->clear();
    m_adminAgain->clear();
    TZentakADOSecurity::ShowInfo(this, QStringLiteral("创建\"%1\"帐套成功！").arg(set.code));
    // The creator is kept because importFromChosen() copies base data through it.
    m_creator = std::move(creator);
    m_created = set.code;
    // Column 0 is the code and column 1 the company name; the duplicate check and the import
    // filter both read column 0. Adding the row now also makes a second set with this code fail
    // the check.
    m_list->appendRow({new QStandardItem(set.code), new QStandardItem(set.companyName)});
    // The negative lookahead hides just the new set: for code A1 it drops "a1" and " A1 " but
    // keeps "A10", because the end of the text must follow the code. Escaping makes special
    // characters in the code count as plain text.
    m_importSources->setFilterRegularExpression(
        QRegularExpression(QStringLiteral("^(?!\\s*%1\\s*$)").arg(QRegularExpression::escape(set.code)),
                           QRegularExpression::CaseInsensitiveOption));
    show(m_ask);
}

// Copies base data from the selected set into the one just created. It does nothing when no row is
// current or no creator is held. After a failed copy the page stays open and the creator is kept,
// so another source can be tried.
void NewAccountSetWizard::importFromChosen()
{
    const QModelIndex current = m_importGrid->currentIndex();
    if (!current.isValid() || !m_creator)
        return;
    // The row number belongs to the filtered view, so it is looked up in the proxy and not in
    // m_list, where it could name another set. Column 0 gives the code whichever cell was clicked.
    const QString source = m_importSources->index(current.row(), 0).data().toString().trimmed();
    // Compares with the new code once more, so a set is never copied onto itself even if the
    // filter let it through.
    if (source.compare(m_created, Qt::CaseInsensitive) == 0) {
        TZentakADOSecurity::ShowWarning(this, QStringLiteral("请选择其他帐套"));
        return;
    }
    QString error;
    bool ok;
    {
        WaitScope wait(QStringLiteral("正在引入基础资料，请稍候......"));
        ok = m_creator->copyBaseData(source, m_created, &error);
    }
    if (!ok) {
        TZentakADOSecurity::ShowError(this, error);
        return;
    }
    TZentakADOSecurity::ShowInfo(this, QStringLiteral("引入基础资料成功！"));
    finish();
}

// Ends the flow from 完成 or after a successful import. The creator is released first, then the
// login window reads its list anew.
void NewAccountSetWizard::finish()
{
    m_creator.reset();
    m_hooks.reloadList();
}
