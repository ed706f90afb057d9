/*
 * Shows the opening balances for editing on one stacked page and the trial table computed from
 * them on a second. Showing the window first has the server prepare the rows and then opens them;
 * a stored row triggers a new read, since parent rows change with it. Both pages share one balance
 * check, which settles a pending edit, asks the server for six totals and a flag, and reports them
 * in a message box. The trial table is fetched again when its page is shown, checked or filtered.
 * The widgets are built in the constructor and owned through their Qt parents.
 */
#include "finance/TCW_FormCSH.h"

#include "foundation/GridExportDialog.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/ServerProc.h"
#include "data/ServerChange.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/LineFills.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QPushButton* button(QWidget* parent, QLayout* row, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

QLabel* label(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QString money(const QVariant& v)
{
    return Decimal::fromVariant(v).toGroupedString(2);
}
} // namespace

TCW_FormCSH::TCW_FormCSH(const WindowArgs& args, QWidget* parent)
    : TFormRoot(args.services, parent), PageControl1(new QStackedWidget(this)), ADOQuery1(new Dataset(this)), ADOStoredProc2(new Dataset(this))
{
    setObjectName(QStringLiteral("CW_FormCSH"));
    setWindowTitle(QStringLiteral("会计科目初始化"));
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setSql(QStringLiteral("SELECT * from CW_initbala  ORDER BY ItemBM "));
    ADOQuery1->setUpdateTable(QStringLiteral("cw_initbala"));
    ADOQuery1->setKeyFields({QStringLiteral("itembm")});
    // A posted row goes to the server at once; the balance check and the trial table are computed
    // there and would otherwise miss it.
    ADOQuery1->setImmediateUpdates(true);
    ADOQuery1->addCalcField(QStringLiteral("ItemMC"), Field::String);
    ADOQuery1->addCalcField(QStringLiteral("JHD"), Field::Integer);
    ADOQuery1->addCalcField(QStringLiteral("YearBalance"), Field::Money);
    ADOQuery1->addCalcField(QStringLiteral("dcflagName"), Field::String);
    ADOQuery1->onCalcFields = [this](Dataset& ds) {
        // Without the lookups the subject's own fields stay unfilled, while the two values below
        // need only the row itself.
        if (lookups())
            fills()->FillSubjectFields(ds);
        // Only 1 means the debit side; 0, null or another number is treated as credit.
        const bool debitSide = ds.value(QStringLiteral("dcflag")).toInt() == 1;
        // The year's movement is taken back out of the opening balance. With balance 1000, debit
        // 300 and credit 100 a debit subject began the year at 1000 - 300 + 100 = 800, a credit
        // subject at 1000 + 300 - 100 = 1200.
        const Decimal balance = ds.fieldByName(QStringLiteral("balance")).asDecimal();
        const Decimal debit = ds.fieldByName(QStringLiteral("debit")).asDecimal();
        const Decimal credit = ds.fieldByName(QStringLiteral("credit")).asDecimal();
        // the balance at the start of the year, on the subject's side
        ds.setValue(QStringLiteral("YearBalance"), (debitSide ? balance - debit + credit : balance + debit - credit).toVariant());
        ds.setValue(QStringLiteral("dcflagName"), debitSide ? QStringLiteral("借") : QStringLiteral("贷"));
    };
    // a parent's amounts follow its children: show them once a row is stored
    ADOQuery1->afterPost = [this](Dataset&) {
        // The zero timer runs the refresh from the event loop, after the post has finished, so the
        // rows are not read again under a post still in progress. With the window as context the
        // call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, guarded([this] { ADOQuery1->refresh(); }));
    };
    // The code is the key by which a row is updated, and the side decides the sign of YearBalance,
    // so neither can be typed over.
    for (const char* readOnly : {"itembm", "dcflag"})
        ADOQuery1->defineField(QString::fromLatin1(readOnly)).setReadOnly(true);

    ADOStoredProc2->setObjectName(QStringLiteral("ADOStoredProc2"));
    ADOStoredProc2->setSql(QStringLiteral("SELECT * FROM CW_UpdateCW_INITBALAtotal()"));
    ADOStoredProc2->setReadOnly(true);

    // page 1: the openings
    auto* page1 = new QWidget(PageControl1);
    page1->setObjectName(QStringLiteral("TabSheet1"));
    wwDBGrid1 = new DBGrid(page1);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setDataset(ADOQuery1);
    wwDBGrid1->setColumns({{.field = QStringLiteral("itembm"), .title = QStringLiteral("科目代码"), .width = 12}, {.field = QStringLiteral("ItemMC"), .title = QStringLiteral("科目名称"), .width = 30},
                           {.field = QStringLiteral("dcflagName"), .title = QStringLiteral("余额方向"), .width = 6}, {.field = QStringLiteral("YearBalance"), .title = QStringLiteral("本年年初"), .width = 14},
                           {.field = QStringLiteral("debit"), .title = QStringLiteral("借方"), .width = 14, .group = QStringLiteral("本年累计")},
                           {.field = QStringLiteral("credit"), .title = QStringLiteral("贷方"), .width = 14, .group = QStringLiteral("本年累计")},
                           {.field = QStringLiteral("balance"), .title = QStringLiteral("期初余额"), .width = 14},
                           {.field = QStringLiteral("plhavedone"), .title = QStringLiteral("本年损益累计发生"), .width = 14}});
    wwDBGrid1->setFooterVisible(true);
    // Holds the verdict of the last balance check, so it stays hidden until CheckBalance has one.
    Label1 = label(page1, "Label1");
    Label1->hide();
    LabelNianJie = label(page1, "LabelNianJie");
    LabelNianDai = label(page1, "LabelNianDai");
    LabelLeiJie = label(page1, "LabelLeiJie");
    LabelleiDai = label(page1, "LabelleiDai");
    LabelQiJie = label(page1, "LabelQiJie");
    LabelQiDai = label(page1, "LabelQiDai");
    auto* p1 = new QVBoxLayout(page1);
    p1->addWidget(wwDBGrid1, 1);
    p1->addWidget(wwDBGrid1->footerBar());
    auto* row1 = new QHBoxLayout;
    row1->addWidget(Label1, 1);
    // The six totals are hidden here; CheckBalance still writes them and builds its message from
    // their texts, so they must exist.
    for (QLabel* l : {LabelNianJie, LabelNianDai, LabelLeiJie, LabelleiDai, LabelQiJie, LabelQiDai}) {
        l->hide();
        row1->addWidget(l);
    }
    QPushButton* b1 = button(page1, row1, "Button1", QStringLiteral("试算平衡"));
    QPushButton* b3 = button(page1, row1, "Button3", QStringLiteral("查看试算平衡表"));
    QPushButton* b4 = button(page1, row1, "Button4", QStringLiteral("导出Excel"));
    QPushButton* b5 = button(page1, row1, "Button5", QStringLiteral("关闭"));
    p1->addLayout(row1);
    PageControl1->addWidget(page1);

    // page 2: the trial table
    auto* page2 = new QWidget(PageControl1);
    page2->setObjectName(QStringLiteral("TabSheet2"));
    wwDBGrid2 = new DBGrid(page2);
    wwDBGrid2->setObjectName(QStringLiteral("wwDBGrid2"));
    wwDBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid2->setDataset(ADOStoredProc2);
    wwDBGrid2->setColumns({{.field = QStringLiteral("itembm"), .title = QStringLiteral("科目代码"), .width = 12}, {.field = QStringLiteral("fullname"), .title = QStringLiteral("科目名称"), .width = 30},
                           {.field = QStringLiteral("rawdebit"), .title = QStringLiteral("借方"), .width = 14, .group = QStringLiteral("年初余额")},
                           {.field = QStringLiteral("rawcredit"), .title = QStringLiteral("贷方"), .width = 14, .group = QStringLiteral("年初余额")},
                           {.field = QStringLiteral("debit"), .title = QStringLiteral("借方"), .width = 14, .group = QStringLiteral("本年累计")},
                           {.field = QStringLiteral("credit"), .title = QStringLiteral("贷方"), .width = 14, .group = QStringLiteral("本年累计")},
                           {.field = QStringLiteral("balance_jie"), .title = QStringLiteral("借方"), .width = 14, .group = QStringLiteral("期初余额")},
                           {.field = QStringLiteral("balance_dai"), .title = QStringLiteral("贷方"), .width = 14, .group = QStringLiteral("期初余额")}});
    CheckBox1 = new QCheckBox(QStringLiteral("只显示第一级科目"), page2);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* p2 = new QVBoxLayout(page2);
    p2->addWidget(wwDBGrid2, 1);
    auto* row2 = new QHBoxLayout;
    row2->addWidget(CheckBox1);
    row2->addStretch(1);
    QPushButton* b2 = button(page2, row2, "Button2", QStringLiteral("返回会计科目初始化"));
    QPushButton* b6 = button(page2, row2, "Button6", QStringLiteral("试算平衡"));
    QPushButton* b7 = button(page2, row2, "Button7", QStringLiteral("关闭"));
    p2->addLayout(row2);
    PageControl1->addWidget(page2);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(PageControl1);

    connect(b1, &QPushButton::clicked, this, guarded([this] { CheckBalance(); }));
    connect(b3, &QPushButton::clicked, this, guarded([this] { ShowTrialTable(); }));
    connect(b4, &QPushButton::clicked, this, guarded([this] { ExportOpenings(); }));
    connect(b2, &QPushButton::clicked, this, guarded([this] { BackToOpenings(); }));
    connect(b6, &QPushButton::clicked, this, guarded([this] { CheckTrialTable(); }));
    for (QPushButton* close : {b5, b7})
        connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(CheckBox1, &QCheckBox::toggled, this, guarded([this] { reloadTrial(); }));
}

void TCW_FormCSH::FormShow()
{
    TFormRoot::FormShow();
    runGuarded([this] {
        // The server prepares the rows before they are read. Closing first drops the rows of an
        // earlier showing, and the page is reset because the window may have been left on the
        // trial table.
        rebuildOnServer(QStringLiteral("准备期初余额"), QStringLiteral("initialCW_initbala"));
        ADOQuery1->close();
        ADOQuery1->open();
        PageControl1->setCurrentIndex(0);
    });
}

// The result comes from the server; nothing is summed here. A failed call or an empty answer
// returns false before any label or message is touched, so false does not always mean that the
// openings differ.
bool TCW_FormCSH::CheckBalance()
{
    // Settles a row still in edit, because the server can only sum what has been stored.
    ADOQuery1->checkBrowseMode();
    const ProcResult r = callProc(QStringLiteral("GET_CW_initbala_PingHeng"));
    if (!r.ok || !r.hasRow())
        return false;
    LabelNianJie->setText(QStringLiteral("年初余额借方:") + money(r.value(QStringLiteral("yearbalance_jie"))));
    LabelNianDai->setText(QStringLiteral("年初余额贷方:") + money(r.value(QStringLiteral("yearbalance_dai"))));
    LabelLeiJie->setText(QStringLiteral("本年累计借方:") + money(r.value(QStringLiteral("debit_leiji"))));
    LabelleiDai->setText(QStringLiteral("本年累计贷方:") + money(r.value(QStringLiteral("credit_leiji"))));
    LabelQiJie->setText(QStringLiteral("期初余额借方:") + money(r.value(QStringLiteral("balance_jie"))));
    LabelQiDai->setText(QStringLiteral("期初余额贷方:") + money(r.value(QStringLiteral("balance_dai"))));
    // Only the value 1 counts as balanced; it decides the colour, the kind of message box and the
    // return value.
    const bool balanced = r.toInt(QStringLiteral("pinghengflag")) == 1;
    Label1->setText(balanced ? QStringLiteral("通过试算平衡！") : QStringLiteral("试算平衡尚未通过！"));
    Label1->setStyleSheet(balanced ? QStringLiteral("color: black;") : QStringLiteral("color: red;"));
    const QString nl = QStringLiteral("\n");
    const QString text = Label1->text() + QStringLiteral("其中:") + nl + LabelNianJie->text() + nl + LabelNianDai->text() + nl
                         + QStringLiteral("   ") + nl + LabelLeiJie->text() + nl + LabelleiDai->text() + nl + QStringLiteral("   ") + nl
                         + LabelQiJie->text() + nl + LabelQiDai->text() + nl;
    if (balanced)
        TAccessDialog::InfoBox(text);
    else
        TAccessDialog::WarningBox(text);
    Label1->show();
    return balanced;
}

void TCW_FormCSH::reloadTrial()
{
    // The dataset is closed while its SQL changes. Opening it calls the server function again, so
    // amounts stored since the last load are included; with the box checked only rows whose step0
    // is 'T' come back.
    ADOStoredProc2->close();
    ADOStoredProc2->setSql(CheckBox1->isChecked() ? QStringLiteral("SELECT * FROM CW_UpdateCW_INITBALAtotal() WHERE step0 = 'T'")
                                                  : QStringLiteral("SELECT * FROM CW_UpdateCW_INITBALAtotal()"));
    ADOStoredProc2->open();
}

void TCW_FormCSH::ShowTrialTable()
{
    // The answer is not used: openings that do not balance still go on to the trial table, where
    // the difference can be looked up. The message box comes before the page changes.
    CheckBalance();
    PageControl1->setCurrentIndex(1);
    reloadTrial();
    setWindowTitle(QStringLiteral("试算平衡表"));
}

void TCW_FormCSH::BackToOpenings()
{
    // Only the title and the page go back; the openings stay open in ADOQuery1 and are not read
    // again.
    setWindowTitle(QStringLiteral("会计科目初始化"));
    PageControl1->setCurrentIndex(0);
}

void TCW_FormCSH::CheckTrialTable()
{
    // The check comes first since it settles a row still in edit, and the reload then shows the
    // trial table with that row included.
    CheckBalance();
    reloadTrial();
}

void TCW_FormCSH::ExportOpenings()
{
    GridExportDialog::exportGrid(this, wwDBGrid1, QStringLiteral("会计科目初始化"), GridExportDialog::Format::Sylk,
                                 QStringLiteral("execl file (*.xls);;html file (*.html)"));
}
