/*
 * Builds the account-set settings window, fills it from the server and writes the edits back. The
 * constructor creates four tabs of controls, connects their signals and then runs load(), which
 * reads the bill kinds into two parallel lists, one accinfo row into the controls, and four
 * options through the settings readers. fillBillKinds() redraws the numbering grid from those
 * lists when the layout choice flips. ButtonOKClick() gathers the entered values first and hands
 * one write step to runServerAction; it closes the window only when that reports the save as done.
 */
#include "foundation/TFORMCGWSET.h"

#include "data/Reconnect.h"
#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/Transaction.h"
#include "foundation/SettingsReaders.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Creates a value label that is empty until load() sets its text, so it stays blank when there is
// no accinfo row.
QLabel* shown(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Returns the pointer with its own type, so a control can be created, named, stored in its member
// and handed to a layout in one expression.
template<class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Turns a failed statement into an exception, so the first failure in the save skips the
// statements after it. It passes the whole QSqlError on, because the save's catch block reads an
// SQL state as well as the text.
void execOrThrow(QSqlQuery& q)
{
    if (!q.exec())
        throw SqlError(q.lastError());
}
} // namespace

// load() and fillBillKinds() dereference the control members, which the header leaves without an
// initial value, so each control must be created before load() runs at the end.
TFORMCGWSET::TFORMCGWSET(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FORMCGWSET"));
    setWindowTitle(QStringLiteral("帐套选项设置"));
    PageControl1 = named(new QTabWidget(this), "PageControl1");

    auto* company = new QWidget;
    auto* cf = new QFormLayout(company);
    // The assignment inside addRow stores the member and passes the same pointer on. The layout
    // makes the tab page its parent, so Qt frees the control with the window.
    cf->addRow(QStringLiteral("企业名称："), EditDANWEINAME = named(new QLineEdit, "EditDANWEINAME"));
    cf->addRow(QStringLiteral("地址电话："), EditADDRESSPHONE = named(new QLineEdit, "EditADDRESSPHONE"));
    cf->addRow(QStringLiteral("开户银行："), EditBANK = named(new QLineEdit, "EditBANK"));
    cf->addRow(QStringLiteral("进销存帐套状态："), LabelSTATUSNAME = shown(company, "LabelSTATUSNAME"));
    cf->addRow(QStringLiteral("进销存帐套启用时间："), LabelSTARTDATE = shown(company, "LabelSTARTDATE"));
    PageControl1->addTab(company, QStringLiteral("企业信息"));

    auto* numbers = new QWidget;
    auto* nv = new QVBoxLayout(numbers);
    auto* box = named(new QGroupBox(QStringLiteral("编码方式："), numbers), "RadioGroupBILLNOFLAG");
    auto* bh = new QHBoxLayout(box);
    // Both buttons become children of the group box, which makes them exclude each other without
    // touching the closing-day pair, which sits in a box of its own.
    bh->addWidget(RadioYearMonth = named(new QRadioButton(QStringLiteral("年月")), "RadioYearMonth"));
    bh->addWidget(RadioYearMonthDay = named(new QRadioButton(QStringLiteral("年月日")), "RadioYearMonthDay"));
    nv->addWidget(box);
    GridBillName = named(new QTableWidget(0, 6, numbers), "GridBillName");
    // The headings follow the order in which fillBillKinds() lists its cells; a change to one
    // needs the same change in the other.
    GridBillName->setHorizontalHeaderLabels({QStringLiteral("单据类型"), QStringLiteral("单据代号"), QStringLiteral("编码方式"),
                                             QStringLiteral("分隔符"), QStringLiteral("起始编号"), QStringLiteral("例子")});
    GridBillName->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int col = 0;
    // Widths are given in characters and turned into pixels: with an average character width of 6,
    // the first column gets 12 * 6 + 8 = 80. The list needs one entry per column.
    for (int chars : {12, 8, 8, 6, 8, 26})
        GridBillName->setColumnWidth(col++, chars * GridBillName->fontMetrics().averageCharWidth() + 8);
    nv->addWidget(GridBillName);
    PageControl1->addTab(numbers, QStringLiteral("单据编号"));

    auto* other = new QWidget;
    auto* of = new QFormLayout(other);
    of->addRow(QStringLiteral("单据数量小数位数："), SpinUNITQTY_XS = named(new QSpinBox, "SpinUNITQTY_XS"));
    of->addRow(QStringLiteral("单据重量小数位数："), SpinQUANTITY_XS = named(new QSpinBox, "SpinQUANTITY_XS"));
    // Pieces are often counted without decimals, which the account set may hold.
    SpinUNITQTY_XS->setRange(0, 10);
    // setValue() clamps to the range, so a stored 12 would be shown, and saved again, as 10.
    SpinQUANTITY_XS->setRange(0, 10);
    // The loop goes over the addresses of the members, so that it can assign them. The decimals
    // are set before the range because the limit is rounded to them: with the default of two,
    // 99.9999 would become 100.
    for (QDoubleSpinBox** rate : {&EditXS_TAXRATE, &EditCG_TAXRATE}) {
        *rate = new QDoubleSpinBox;
        (*rate)->setDecimals(4);
        (*rate)->setRange(0, 99.9999);
        (*rate)->setSuffix(QStringLiteral("%"));
    }
    of->addRow(QStringLiteral("销项增值税税率："), named(EditXS_TAXRATE, "EditXS_TAXRATE"));
    of->addRow(QStringLiteral("进项增值税税率："), named(EditCG_TAXRATE, "EditCG_TAXRATE"));
    of->addRow(QStringLiteral("库存报警依据方式："), ComboKuCunBJType = named(new QComboBox, "ComboKuCunBJType"));
    // This choice is saved and looked up by its text, so the item texts are database values too;
    // rewording one would stop load() from matching rows already saved.
    ComboKuCunBJType->addItems({QStringLiteral("数量"), QStringLiteral("重量")});
    of->addRow(QStringLiteral("钢材产品定价模式："), ComboPRINTCOUNT = named(new QComboBox, "ComboPRINTCOUNT"));
    // Here the number attached to the item is what is saved, so the texts and their order can
    // change while 1 and 2 keep their meaning.
    ComboPRINTCOUNT->addItem(QStringLiteral("按钢材品种"), 1);
    ComboPRINTCOUNT->addItem(QStringLiteral("按钢材采购批次"), 2);
    // Saved as two values: yyyymmfs is 1 for the whole month and 0 for a fixed day, and the day
    // number is written in both cases.
    auto* closing = named(new QGroupBox(QStringLiteral("进销存系统--选择结帐日：（包含本日）")), "RadioGroupYYYYMMFS");
    auto* ch = new QHBoxLayout(closing);
    ch->addWidget(RadioWholeMonth = named(new QRadioButton(QStringLiteral("整月结帐")), "RadioWholeMonth"));
    ch->addWidget(RadioClosingDay = named(new QRadioButton(QStringLiteral("指定每月        为结帐日")), "RadioClosingDay"));
    ch->addWidget(SpinYYYYMMFSDATE = named(new QSpinBox, "SpinYYYYMMFSDATE"));
    SpinYYYYMMFSDATE->setRange(1, 31);
    of->addRow(closing);
    of->addRow(CheckNEGCLOSEOFF = named(new QCheckBox(QStringLiteral("是否允许负库存时继续出库")), "CheckNEGCLOSEOFF"));
    of->addRow(CheckJISUANAPRICE = named(new QCheckBox(QStringLiteral("退出系统前提醒重算本期成本")), "CheckJISUANAPRICE"));
    of->addRow(CheckZhongLiangXZ = named(new QCheckBox(QStringLiteral("出库单重量超理论重量限值报警")), "CheckZhongLiangXZ"));
    of->addRow(CheckXSPriceXZ = named(new QCheckBox(QStringLiteral("出库单价格低于最低销售价报警（吨价）")), "CheckXSPriceXZ"));
    of->addRow(CheckFuKuCunOUTQty = named(new QCheckBox(QStringLiteral("出库单记账，库存不足按数量提示")), "CheckFuKuCunOUTQty"));
    PageControl1->addTab(other, QStringLiteral("其他选项"));

    auto* finance = new QWidget;
    auto* ff = new QFormLayout(finance);
    // The labels on this tab are filled by load() and take no part in the save; only the account
    // code in the last row can be edited.
    ff->addRow(QStringLiteral("科目代码结构:"), LabelSubjectStructure = shown(finance, "LabelSubjectStructure"));
    ff->addRow(new QLabel(QStringLiteral("会计科目级数: 10"), finance));
    ff->addRow(QStringLiteral("财务帐套状态："), LabelCW_STATUSNAME = shown(finance, "LabelCW_STATUSNAME"));
    ff->addRow(QStringLiteral("财务帐套启用时间："), LabelCW_STARTDATE = shown(finance, "LabelCW_STARTDATE"));
    ff->addRow(QStringLiteral("启用财务帐套会计期间："), LabelCW_STARTYYYYMM = shown(finance, "LabelCW_STARTYYYYMM"));
    ff->addRow(QStringLiteral("是否结合使用："), LabelJieHe = shown(finance, "LabelJieHe"));
    ff->addRow(QStringLiteral("会计制度"), LabelKuaiJiZhiDu = shown(finance, "LabelKuaiJiZhiDu"));
    ff->addRow(QStringLiteral("凭证字类型"), LabelCredType = shown(finance, "LabelCredType"));
    ff->addRow(QStringLiteral("本年利润科目代码："), EditBenNianLRKeMu = named(new QLineEdit, "EditBenNianLRKeMu"));
    PageControl1->addTab(finance, QStringLiteral("财务管理参数"));

    auto* ok = named(new QPushButton(QStringLiteral("确定")), "ButtonOK");
    auto* close = named(new QPushButton(QStringLiteral("关闭")), "ButtonClose");
    auto* v = new QVBoxLayout(this);
    v->addWidget(PageControl1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(close);
    v->addLayout(row);

    // ButtonOKClick() throws SqlError on a refusal, so the click goes through guarded. The other
    // button leads straight to close() and writes nothing.
    connect(ok, &QPushButton::clicked, this, guarded([this] { ButtonOKClick(); }));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // One connection covers both directions: the two buttons exclude each other, so choosing
    // either flips RadioYearMonth.
    connect(RadioYearMonth, &QRadioButton::toggled, this, [this] { fillBillKinds(); });
    connect(RadioClosingDay, &QRadioButton::toggled, SpinYYYYMMFSDATE, &QWidget::setEnabled);
    // Has to run before the widths below, which are measured from the loaded texts: each field
    // gets the larger of 30 wide characters and its own text plus three average characters.
    runGuarded([this] { load(); });
    // the company's texts are shown whole: an address with its telephone, a bank with its
    // account number
    for (QLineEdit* e : {EditDANWEINAME, EditADDRESSPHONE, EditBANK})
        e->setMinimumWidth(std::max(e->fontMetrics().horizontalAdvance(QString(30, QChar(0x6C49))),
                                    e->fontMetrics().horizontalAdvance(e->text()) + 3 * e->fontMetrics().averageCharWidth()));
    PageControl1->setCurrentIndex(0);
}

// Joins the flag to a fixed sample date and number, so "XK" gives "XK-2013-07-01-0001" when the
// day is included. It is for display and reads no real bill number.
QString TFORMCGWSET::BillNoExample(const QString& billFlag, bool yearMonth)
{
    return billFlag + (yearMonth ? QStringLiteral("-2013-07-0001") : QStringLiteral("-2013-07-01-0001"));
}

// Throws SqlError when a query fails, which leaves the controls after that point as the
// constructor made them.
void TFORMCGWSET::load()
{
    QSqlQuery kinds(Reconnect::connection());
    if (!kinds.exec(QStringLiteral("SELECT name, billflag FROM billname WHERE billtypeid > 0 ORDER BY billtypeid")))
        throw SqlError(kinds.lastError());
    // The two lists grow together, so one index names the same bill kind in both. Nothing clears
    // them, so a second load() on the same window would list each kind twice.
    while (kinds.next()) {
        m_billNames << kinds.value(0).toString();
        // Padding is cut because the flag is joined directly to the example: "XK  " would give "XK
        // -2013-07-0001".
        m_billFlags << kinds.value(1).toString().trimmed();
    }
    QSqlQuery q(Reconnect::connection());
    if (!q.exec(QStringLiteral("SELECT * FROM accinfo WHERE guid = '0001'")))
        throw SqlError(q.lastError());
    // Without this row the account fields keep their initial state, while the options and the grid
    // below are still filled.
    if (q.next()) {
        // Reads the row q stands on, so it may be used only after next() has returned true.
        auto v = [&q](const char* f) { return q.value(QString::fromLatin1(f)); };
        EditDANWEINAME->setText(v("danweiname").toString());
        EditADDRESSPHONE->setText(v("addressphone").toString());
        EditBANK->setText(v("bank").toString());
        LabelSTATUSNAME->setText(v("status").toInt() != 0 ? QStringLiteral("已启用") : QStringLiteral("未启用"));
        // A null date becomes an invalid QDate, whose text is empty, so the label is blank.
        LabelSTARTDATE->setText(v("startdate").toDate().toString(QStringLiteral("yyyy-MM-dd")));
        SpinUNITQTY_XS->setValue(v("danjuunitqty_xs").toInt());
        SpinQUANTITY_XS->setValue(v("danjuquantity_xs").toInt());
        EditXS_TAXRATE->setValue(v("xs_taxrate").toDouble());
        EditCG_TAXRATE->setValue(v("cg_taxrate").toDouble());
        ComboKuCunBJType->setCurrentText(v("kucunbjtype").toString());
        // findData() gives the position of the stored number, so 2 selects index 1. A number not
        // in the list gives -1, which qMax turns into the first item.
        ComboPRINTCOUNT->setCurrentIndex(qMax(0, ComboPRINTCOUNT->findData(v("printcount").toInt())));
        SpinYYYYMMFSDATE->setValue(v("yyyymmfsdate").toInt());
        (v("yyyymmfs").toInt() == 1 ? RadioWholeMonth : RadioClosingDay)->setChecked(true);
        // Set by hand as well, because the toggled signal does not fire when the closing-day
        // button was unchecked before and stays so.
        SpinYYYYMMFSDATE->setEnabled(RadioClosingDay->isChecked());
        CheckNEGCLOSEOFF->setChecked(v("negcloseoff").toBool());
        CheckJISUANAPRICE->setChecked(v("jisuanaprice").toBool());
        // Joins the filled ones of step0 to step9 in order and skips nulls: 4, 2, 2 and seven
        // nulls give "4-2-2".
        QStringList steps;
        for (int i = 0; i < 10; ++i) {
            const QVariant s = q.value(QStringLiteral("step%1").arg(i));
            if (!s.isNull())
                steps << s.toString();
        }
        LabelSubjectStructure->setText(steps.join(QLatin1Char('-')));
        LabelCW_STATUSNAME->setText(v("cw_status").toInt() != 0 ? QStringLiteral("已启用") : QStringLiteral("未启用"));
        LabelCW_STARTDATE->setText(v("cw_startdate").toDate().toString(QStringLiteral("yyyy-MM-dd")));
        // Cuts the period by position, four digits of year and two of month: "201307" is shown as
        // "2013年07月". An empty period leaves the label empty.
        const QString p = v("cw_startyyyymm").toString();
        LabelCW_STARTYYYYMM->setText(p.isEmpty() ? QString() : p.left(4) + QStringLiteral("年") + p.mid(4, 2) + QStringLiteral("月"));
        LabelJieHe->setText(v("cw_jxc_jiehe_flag").toInt() != 0 ? QStringLiteral("进销存系统与账务系统分开使用")
                                                                  : QStringLiteral("进销存系统与账务系统结合使用"));
        // Trimmed so that padding does not defeat the exact comparisons below; a code that matches
        // none of them shows an empty label.
        const QString standard = v("cw_kuaijizhidu").toString().trimmed();
        LabelKuaiJiZhiDu->setText(standard == QLatin1String("2013")   ? QStringLiteral("使用2013年小企业会计准则")
                                  : standard == QLatin1String("2006") ? QStringLiteral("使用2006年会计准则")
                                  : standard == QLatin1String("2001") ? QStringLiteral("使用2001年会计制度")
                                  : standard.compare(QLatin1String("XiaoQiYe"), Qt::CaseInsensitive) == 0
                                      ? QStringLiteral("使用小企业会计制度")
                                      : QString());
        const int cred = v("cw_credtype").toInt();
        LabelCredType->setText(cred == 1   ? QStringLiteral("记")
                               : cred == 2 ? QStringLiteral("收、付、转")
                               : cred == 3 ? QStringLiteral("现收、现付、银收、银付、转")
                                           : QString());
        EditBenNianLRKeMu->setText(v("benianlrkemu").toString());
    }
    (GetOptionBillNoFlag() == QLatin1String("1") ? RadioYearMonth : RadioYearMonthDay)->setChecked(true);
    // Only the exact text "1" ticks an option; an empty or different value leaves the box clear.
    // The save writes "1" and "0" to match.
    CheckZhongLiangXZ->setChecked(GetOptionZhongLiangXZ() == QLatin1String("1"));
    CheckXSPriceXZ->setChecked(GetOptionXSPriceXZ() == QLatin1String("1"));
    CheckFuKuCunOUTQty->setChecked(GetOptionFuKuCunOUTQty() == QLatin1String("1"));
    // Called directly because choosing the year-month-day button at first load does not toggle
    // RadioYearMonth, so its signal would not fill the grid.
    fillBillKinds();
}

// Rebuilds the whole grid from the lists read by load(), without asking the server again. It can
// run repeatedly: setItem() deletes the item it replaces.
void TFORMCGWSET::fillBillKinds()
{
    const bool ym = RadioYearMonth->isChecked();
    GridBillName->setRowCount(m_billNames.size());
    for (int r = 0; r < m_billNames.size(); ++r) {
        // One entry per grid column. The separator and the first number are fixed texts; only the
        // layout name and the example depend on the choice.
        const QStringList cells{m_billNames[r], m_billFlags[r], ym ? QStringLiteral("年月") : QStringLiteral("年月日"),
                                QStringLiteral("   -"), QStringLiteral("0001"), BillNoExample(m_billFlags[r], ym)};
        for (int c = 0; c < cells.size(); ++c)
            GridBillName->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

// Reads the controls once, before anything is sent, so the write step and the values that identify
// the save come from the same snapshot.
void TFORMCGWSET::ButtonOKClick()
{
    // the settings, the options and the bill decimals commit together, marked so that a lost
    // answer is settled; the values written name the save, so that the same save clicked
    // again once found done is not written twice
    const QVariantList settings{EditDANWEINAME->text(), EditADDRESSPHONE->text(), EditBANK->text(), EditXS_TAXRATE->value(),
                                EditCG_TAXRATE->value(), ComboKuCunBJType->currentText(), ComboPRINTCOUNT->currentData(),
                                RadioWholeMonth->isChecked() ? 1 : 0, SpinYYYYMMFSDATE->value(), CheckNEGCLOSEOFF->isChecked(),
                                CheckJISUANAPRICE->isChecked(), EditBenNianLRKeMu->text().trimmed()};
    // The names are the keys in accoptions and must stay as they are for saved rows to be found
    // again. BILLNOFLAG is on for the year-month layout.
    const QList<std::pair<const char*, bool>> options{{"BILLNOFLAG", RadioYearMonth->isChecked()},
                                                      {"XSPriceXZ", CheckXSPriceXZ->isChecked()},
                                                      {"ZhongLiangXZ", CheckZhongLiangXZ->isChecked()},
                                                      {"FuKuCunOUTQty", CheckFuKuCunOUTQty->isChecked()}};
    const QVariantList decimals{QString::number(SpinUNITQTY_XS->value()), QString::number(SpinQUANTITY_XS->value())};
    // Holds 12 settings, 2 decimals and 4 options, 18 values in all. A new field must be added
    // here too, or two saves that differ only in it would look the same.
    QVariantList written = settings + decimals;
    for (const auto& [name, on] : options)
        written << on;
    // Uses the connection it is handed for each statement and for the procedure, because work sent
    // over another one would fall outside the shared transaction.
    const auto write = [&](const QSqlDatabase& db) {
        ProcResult failed;
        try {
            QSqlQuery q(db);
            q.prepare(QStringLiteral(
                "UPDATE accinfo SET danweiname = ?, addressphone = ?, bank = ?, xs_taxrate = ?, cg_taxrate = ?, kucunbjtype = ?, "
                "printcount = ?, yyyymmfs = ?, yyyymmfsdate = ?, negcloseoff = ?, jisuanaprice = ?, benianlrkemu = ? "
                "WHERE guid = '0001'"));
            // Binding is by position, so the order of settings must match the twelve placeholders
            // of the UPDATE exactly.
            for (const QVariant& value : settings)
                q.addBindValue(value);
            execOrThrow(q);
            for (const auto& [name, on] : options) {
                QSqlQuery o(db);
                // Adds the option on its first save and overwrites it later. ON CONFLICT needs a
                // unique key on optionname.
                o.prepare(QStringLiteral("INSERT INTO accoptions (optionname, optionvalue) VALUES (?, ?) "
                                         "ON CONFLICT (optionname) DO UPDATE SET optionvalue = excluded.optionvalue"));
                o.addBindValue(QString::fromLatin1(name));
                o.addBindValue(on ? QStringLiteral("1") : QStringLiteral("0"));
                execOrThrow(o);
            }
            // Runs last, and its result stands for the whole write step; it is reached only when
            // the statements before it succeeded.
            return callProc(QStringLiteral("DANJuXiaoShu_SET"), decimals, db);
        } catch (const SqlError& e) {
            // Gives a failed statement the same form as a failed procedure call, so
            // runServerAction can judge both from one ProcResult.
            failed.error = e.text();
            failed.sqlState = e.sqlState();
        }
        return failed;
    };
    const ServerActionResult r =
        runServerAction({.what = QStringLiteral("保存帐套参数"), .args = written, .body = write}, Reconnect::connection());
    // Throwing skips the closing below, so the edits stay in the window; the fixed text is used
    // only when the refusal carries no reason.
    if (r.outcome == ServerActionResult::Refused)
        throw SqlError(r.refusal().isEmpty() ? QStringLiteral("帐套参数没有保存，请检查后再试。") : r.refusal());
    if (!r.done())
        return;   // told; the window keeps what was entered
    TAccessDialog::WarningBox(QStringLiteral("重新启动软件后帐套参数生效"));
    close();
}
