// The main menu as one table of commands, and the command runner that the menu, the
// navigation map and the open-bill dispatcher share.
#include "foundation/TFrmMain.h"

#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "foundation/HelpFiles.h"
#include "foundation/SettingsReaders.h"
#include "foundation/TDmData.h"
#include "foundation/TFormSplash.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace {
// Checks, run in the order of the bits.
enum Check : unsigned {
    R = 1u << 0,    // the item is not denied (every command runs the authorisation check)
    E = 1u << 1,    // administrator only
    EStar = 1u << 2,// administrator only, with the operator's own message
    T = 1u << 3,    // stock set not yet enabled
    C = 1u << 4,    // finance set not yet enabled
    S = 1u << 5,    // stock set enabled
    F1 = 1u << 6, F2 = 1u << 7, F3 = 1u << 8, F4 = 1u << 9,  // finance set enabled
    A = 1u << 10,   // areas exist
};

enum class Kind {
    Submenu,
    Separator,
    Window,         // a function window opened by name
    RunDialog,      // a single-instance, modeless, stay-on-top dialog found by name
    ModalDialog,    // a dialog created by name, shown modally and freed
    Warning,        // only a warning box
    Special,        // handled in runAction by the item name
    NotBuilt,       // work of the main window not part of this version
    Nothing,
};
} // namespace

struct MenuCommand
{
    const char* item;
    const char* parent;     // "" on the menu bar, nullptr for a handler without menu item
    const char* caption;
    unsigned checks;
    Kind kind;
    const char* target;     // window or dialog name, or the warning
    bool hidden = false;
};

namespace {
#define W Kind::Window
const MenuCommand kCommands[] = {
    {"N49", "", "【 系 统 管 理 】", 0, Kind::Submenu, nullptr},
    {"N7", "N49", "操作员资料", EStar, W, "formUsers"},
    {"N97", "N49", "操作员授权", E, W, "FormUSERSSecurity"},
    {"N8", "N49", "操作员密码设置", 0, Kind::Special, nullptr},
    {"N94", "N49", "帐套选项", E, Kind::RunDialog, "FORMCGWSET"},
    {"N90", "N49", "帐套管理", 0, Kind::Submenu, nullptr},
    {"N37", "N90", "数据备份", R, Kind::Special, nullptr},
    {"N70", "N90", "数据恢复", E, Kind::Special, nullptr},
    {"N6", "N90", nullptr, 0, Kind::Separator, nullptr},
    {"N92", "N90", "升级补丁", R | E, W, "FormUpgradeDB"},
    {"N19", "N90", "系统数据重建", E, Kind::Special, nullptr},
    {"N12", "N49", "基础资料导入", E, Kind::ModalDialog, "formDatainto"},
    {"N95", "N49", "权限功能编码", E, Kind::ModalDialog, "FORMSETFunctionM", true},
    {"N60", "N49", "列设置参数导入", 0, Kind::ModalDialog, "DlgFrmTxtInToDBSETCOL", true},

    {"N1", "", "【 基 础 资 料 】", 0, Kind::Submenu, nullptr},
    {"N50", "N1", "供应商资料", R, W, "FormVendor"},
    {"N32", "N1", "客户资料(货主)", R, W, "FormClient"},
    {"N220", "N1", "货品类别与定价", R, W, "FormGoodsTypeDJ"},
    {"N23", "N1", "货品档案资料", R, W, "FormGOODS"},
    {"N24", "N1", "计量单位", R, W, "FormUNIT"},
    {"N10", "N1", "仓库资料", R, W, "FormSTORE"},
    {"N85", "N1", "货架资料(或库位资料)", R, W, "FormHUOJIA"},
    {"N78", "N1", "仓库与货架号(或库位)对应关系", R, W, "FormSTOREHUOJIA"},
    {"N30", "N1", "杂费资料与定价", R, W, "FormZaFeiDJ"},
    {"N33", "N1", "部门员工", 0, Kind::Submenu, nullptr},
    {"N35", "N33", "部门资料", R, W, "FormBUMEN"},
    {"N39", "N33", "员工类型", R, W, "FormEMPTYPE"},
    {"N34", "N33", "员工资料", R, W, "FormEMPLOY"},
    {"N142", "N1", "收入类别资料", R, W, "FormINTYPE"},
    {"N143", "N1", "支出类别资料", R, W, "FormOUTTYPE"},
    {"N140", "N1", "现金银行资料", R, W, "FormBANK"},
    {"N141", "N1", "收付款方式", R, W, "FormPAYTYPE"},

    {"N130", "", "【 初始化录入 】", 0, Kind::Submenu, nullptr},
    {"N139", "N130", "期初应收款录入", 0, Kind::Warning, "请在客户资料中录入"},
    {"N75", "N130", "期初应付款录入", 0, Kind::Warning, "请在供应商资料中录入"},
    {"N158", "N130", "期初现金银行录入", 0, Kind::Warning, "请在现金银行资料中录入"},
    {"N93", "N130", "启用冷库业务帐套", E | T, Kind::RunDialog, "FORMSTART"},
    {"N76", "N130", "账务初始数据", R, W, "CW_FormCSH"},
    {"N79", "N130", "启用财务帐套", C, Kind::RunDialog, "FORMCW_START"},
    {"N82", "N130", "反启用财务帐套", 0, Kind::Special, nullptr},

    {"fahuochuli", "", "【填制业务单据】", 0, Kind::Submenu, nullptr},
    {"N14", "fahuochuli", "销售管理", 0, Kind::Submenu, nullptr, true},
    {"N27", "N14", "销售出库", R | S, W, "FormXSCKBILL"},
    {"N169", "N14", "销售退货", R | S, W, "FormXSSKBILL"},
    {"N124", "N14", "销售发票登记", R | S, W, "FormXSFPBILL"},
    {"N43", "fahuochuli", "租仓合约(零仓)", R | S, W, "FormZCHYBILL"},
    {"N170", "fahuochuli", "入库单(零仓)", R | S, W, "FormQGDBILL"},
    {"N55", "fahuochuli", "出库单(零仓)", R | S, W, "FormQTCKBILL"},
    {"N115", "fahuochuli", "冷藏计费执行状况", R, W, "FormLengCangJiFeiLog"},
    {"N22", "fahuochuli", "执行冷藏计费", 0, Kind::RunDialog, "FrmLengCangJiFei"},
    {"N16", "fahuochuli", "包仓合约", S, W, "FormBCHYBILL"},
    {"N36", "fahuochuli", "包仓入库单", S, W, "FormBCRKBILL"},
    {"N40", "fahuochuli", "包仓出库单", S, W, "FormBCCKBILL"},
    {"N81", "fahuochuli", "收款单", R | S, W, "FormSKDBILL"},
    {"N52", "fahuochuli", "采购入库单", R | S, W, "FormCGRKBILL"},
    {"N53", "fahuochuli", "采购付款单", R | S, W, "FormCGFKBILL"},
    {"N65", "fahuochuli", "销售出库单", R | S, W, "FormXSCKBILL"},
    {"N66", "fahuochuli", "销售收款单", R | S, W, "FormXSSKBILL"},
    {"N61", "fahuochuli", "转仓单(移库)", R | S, W, "FormCKDBBILL"},
    {"N41", "fahuochuli", "仓库盘点单", R | S, W, "FormCKPDBILL"},
    {"N21", "fahuochuli", "现金银行", 0, Kind::Submenu, nullptr},
    {"N146", "N21", "其他收入单", R | S, W, "FormStoreDouble2005"},
    {"N147", "N21", "费用开支单", R | S, W, "FormStoreFYKZBILL"},
    {"N145", "N21", "银行存取款单", R | S, W, "FormMOVEBILL"},
    {"N135", "fahuochuli", "月末处理", 0, Kind::Submenu, nullptr},
    {"N88", "N135", "月末结帐", E, Kind::RunDialog, "FrmYueJie"},
    {"N89", "N135", "取消结帐", E, Kind::RunDialog, "FrmYueJieDEL"},

    {"N112", "", "【财 务 管 理】", 0, Kind::Submenu, nullptr},
    {"N175", "N112", "凭证录入", R | F1, W, "FormCWPingZBILL"},
    {"N176", "N112", "凭证查找", R, W, "FormCW_PingZhengCZ"},
    {"N177", "N112", "凭证审核", R, W, "FormCW_PingZhengSH"},
    {"N178", "N112", "凭证登帐", R | F2, Kind::Special, "DLGFormCW_DengZhang"},
    {"N181", "N112", "结转损益", R | F3, Kind::Special, "DLGFormCW_JieZhuanSY"},
    {"N182", "N112", "期末结账", R, Kind::Special, "DLGFormCW_QiMoJieZhang"},
    {"N184", "N112", "日记账", R, W, "FormCW_RJZINOUTMXB"},
    {"N185", "N112", "明细分类账", R, W, "FormCW_INOUTMXB"},
    {"N186", "N112", "多栏账", 0, Kind::NotBuilt, nullptr},
    {"N187", "N112", "总分类账", R, W, "FormCW_ZongFenLeiZhang"},
    {"N188", "N112", "科目汇总表", R, W, "FormCW_KeMuHZB"},
    {"N190", "N112", "科目余额汇总表", R, W, "FormCW_KeMuYuEHZB"},
    {"N191", "N112", "试算平衡表", R, W, "FormCW_ShiSuanPHB"},
    {"N193", "N112", "利润表模版", R, W, "FormCW_LiRunBiaoMBBILL"},
    {"N194", "N112", "利润表", R, W, "FormCW_LiRunBiaoBILL"},
    {"N196", "N112", "资产负债表模版", R, W, "FormCW_ZiChanFZBMBBILL"},
    {"N197", "N112", "资产负债表", R, W, "FormCW_ZiChanFZBBILL"},
    {"N199", "N112", "现金流量表", 0, Kind::Submenu, nullptr},
    {"N200", "N199", "现金流量代码设置", R, W, "FormCW_XianJINLXM"},
    {"N201", "N199", "现金流量初始数据", R, Kind::Special, "DLGFormCW_XianJinLLCSSJ"},
    {"N202", "N199", "现金流量金额分配", R, W, "FormCW_XianJIN"},
    {"N204", "N199", "现金流量表模版", R, W, "FormCW_XianJinLLBiaoMBBILL"},
    {"N205", "N199", "现金流量表", R, W, "FormCW_XianJinLLBiaoBILL"},
    {"N211", "N112", "辅助工具", 0, Kind::Submenu, nullptr},
    {"N212", "N211", "反审核", R, Kind::Special, "DLGFormCW_FanShenHe"},
    {"N213", "N211", "反登帐", R | F2, Kind::Special, "DLGFormCW_FanDengZhang"},
    {"N214", "N211", "反结账", R | F4, Kind::Special, "DLGFormCW_FanQiMoJieZhang"},

    {"tuihuochuli", "", "【统计报表查询】", 0, Kind::Submenu, nullptr},
    {"N45", "tuihuochuli", "应收帐款汇总表", R, W, "FormCLIENTYYYYMMDD"},
    {"N44", "tuihuochuli", "应收帐款明细表", R, W, "FormCLIENTINOUTMXBREP"},
    {"N67", "tuihuochuli", "销售未收款单报表", 0, W, "FormXSWSBILL"},
    {"N162", "tuihuochuli", "当前库存余额(货架号)", R, W, "FormSTORELEDGERHUOJIA"},
    {"N47", "tuihuochuli", "当前空闲货架", R, Kind::ModalDialog, "DLGFormLEDGERHUOJIA2000"},
    {"N129", "tuihuochuli", "出入库明细表", R, W, "FormCRKMXB"},
    {"N148", "tuihuochuli", "现金银行报表", 0, Kind::Submenu, nullptr},
    {"N150", "N148", "现金银行汇总表", R, W, "FormBANKYYYYMMDD"},
    {"N149", "N148", "现金银行明细表", R, W, "FormBANKINOUTMXBREP"},
    {"N152", "N148", "其他收入汇总表", R, W, "FormQTSRBILLTREE"},
    {"N153", "N148", "其他收入明细表", R, W, "FormQTSRMXB"},
    {"N155", "N148", "费用开支汇总表", R, W, "FormFYKZBILLTREE"},
    {"N156", "N148", "费用开支明细表", R, W, "FormFYKZMXB"},
    {"N100", "tuihuochuli", "库 存 报 表", 0, Kind::Submenu, nullptr},
    {"N83", "N100", "库存汇总表", R, W, "FormSTOREHZB"},
    {"N84", "N100", "库存明细表", R, W, "FormSTOREMXB"},
    {"N4", "N100", "当前库存余额", R, Kind::Special, nullptr},
    {"N3", "N100", "库存报警查询", R, Kind::ModalDialog, "DLGFormSTORELEDGER_BJ"},
    {"N57", "tuihuochuli", "应付账款汇总表", 0, W, "FormVENDORYYYYMMDD"},
    {"N58", "tuihuochuli", "应付账款明细账", 0, W, "FormVENDORINOUTMXBREP"},
    {"N62", "tuihuochuli", "采购未付款单据报表", S, W, "FormCGWFBILL"},
    {"N73", "tuihuochuli", "采购汇总表", 0, W, "FormCGHZB"},
    {"N71", "tuihuochuli", "采购明细表", 0, W, "FormCGMXB"},
    {"N74", "tuihuochuli", "销售汇总表", 0, W, "FormXSHZB"},
    {"N69", "tuihuochuli", "销售明细表", S, W, "FormXSMXB"},

    {"N59", "", "【 帮 助 】", 0, Kind::Submenu, nullptr},
    {"N64", "N59", "帮    助", 0, Kind::Special, nullptr},
    {"N38", "N59", "岚舟软件网站", 0, Kind::Special, nullptr},
    {"N48", "N59", "关于...", 0, Kind::Special, nullptr},
    {"N29", "", "【退出系统】", 0, Kind::Special, nullptr},
    {"N110", "", "显示导航图", 0, Kind::Special, nullptr},

    // Handlers without a menu item of their own (the navigation map reaches some of them).
    {"N31", nullptr, "供应商资料", R | A, W, "FormVENDOR"},
    {"N126", nullptr, "会计科目", 0, Kind::ModalDialog, "DLGFormZw_km"},
    {"N131", nullptr, "凭证摘要", 0, W, "FormZhaiYao"},
    {"N102", nullptr, "商品采购汇总表", 0, W, "FormStoreDoubleHZTJB"},
    {"N104", nullptr, "商品采购明细表", 0, W, "FormStoreDoubleMXB"},
    {"N111", nullptr, "采购发票统计表", 0, W, "FormCGFaPiaoTJB"},
    {"N116", nullptr, "供应商供货汇总表", 0, W, "FormXSHZB"},
    {"N117", nullptr, "供应商供货明细表", 0, W, "FormVENDORCGRKMXB"},
    {"N5", nullptr, "入库单汇总表", R, W, "FormRKHZTJB"},
    {"N51", nullptr, "采购付款", S, W, "FormCGFKBILL"},
    {"N56", nullptr, "销售月报表", 0, W, "FormXSCKMonthBB"},
    {"N63", nullptr, "出库单汇总表", 0, W, "FormCKHZTJB"},
    {"N68", nullptr, "运输单位应付帐款明细帐", 0, W, "FormYunShuDWINOUTMXBREP"},
    {"N72", nullptr, "运输清单", 0, W, "FormYunShuQingDan"},
    {"N77", nullptr, "入库单明细表", 0, W, "FormRKMXB"},
    {"N80", nullptr, "转仓明细表", 0, W, "FormDBMXB"},
    {"N105", nullptr, "商品销售汇总表", 0, W, "FormXSCKBILLHZTJB"},
    {"N107", nullptr, "商品销售明细表", 0, W, "FormXSCKBILLMXB"},
    {"N108", nullptr, "销售未收款单据报表", 0, W, "FormXSWSBILL"},
    {"N109", nullptr, "销售发票清单报表", 0, W, "FormXSFaPiaoTJB"},
    {"N113", nullptr, "采购发票登记", 0, W, "FormCGFPBILL"},
    {"N114", nullptr, "采购订单", S, W, "FormCGDDBILL"},
    {"N119", nullptr, "客户销售汇总表", 0, W, "FormCLIENTXSCKHZTJB"},
    {"N120", nullptr, "客户销售明细表", 0, W, "FormCLIENTXSCKMXB"},
    {"N133", nullptr, "销售毛利汇总表", 0, W, "FormCLIENTXSCKMLR"},
    {"N136", nullptr, "冷藏计费执行状况", 0, W, "FormLengCangJiFeiLog"},
    {"N144", nullptr, "期初应付款录入", 0, Kind::Warning, "请在供应商资料中录入"},
    {"N164", nullptr, "加工单", S, W, "FormJGDBILL"},
    {"N166", nullptr, "调平金额明细表", 0, W, "FormTPHZB"},
    {"N168", nullptr, "采购退货", S, W, "FormCGTHBILL"},
    {"N171", nullptr, "采购未付款单据报表", 0, W, "FormCGWFBILL"},
    {"N172", nullptr, "钢材产品定价", S, W, "FormGoodsPrice"},
    {"N174", nullptr, "会计科目初始化", 0, W, "CW_FormCSH"},
    {"N215", nullptr, "销售明细表", 0, W, "FormXSMXB"},
    {"N217", nullptr, "采购明细表", 0, W, "FormCGMXB"},
    {"N221", nullptr, "出库类别资料", 0, W, "FormCHUKUTYPE"},
    {"N224", nullptr, "采购汇总表", 0, W, "FormCGHZB"},
    {"N225", nullptr, "钢材产品定价-按采购批次", 0, W, "FormGoodsPriceBATCH"},
    {"N227", nullptr, "客户销售订单细表", 0, W, "FormCLIENTXSDDMXB"},
    {"N228", nullptr, "商品采购订单明细表", 0, W, "FormGOODSCGDDMXB"},
    {"N229", nullptr, "商品销售订单明细表", 0, W, "FormGOODSXSDDMXB"},
    {"N230", nullptr, "直发单", S, W, "FormZFDBILL"},
    {"A1", nullptr, "A型切割单", S, W, "FormQGADBILL"},
    {"N98", nullptr, "重算本期成本", 0, Kind::RunDialog, "FrmSTORE_Calculate_Aprice"},
    {"N206", nullptr, "启用财务帐套", C, Kind::RunDialog, "FORMCW_START"},
    {"N208", nullptr, "反启用财务帐套", 0, Kind::Special, nullptr},
    {"N219", nullptr, nullptr, 0, Kind::Nothing, nullptr},
};
#undef W

const MenuCommand* commandOf(const QString& item)
{
    for (const MenuCommand& c : kCommands)
        if (item.compare(QLatin1String(c.item), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

[[noreturn]] void refuse(const QString& text)
{
    TAccessDialog::WarningBox(text);
    Abort();
}

const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
} // namespace

void TFrmMain::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QHash<QString, QMenu*> menus;
    for (const MenuCommand& c : kCommands) {
        if (!c.parent)
            continue;
        const QString item = QString::fromLatin1(c.item);
        const QString parent = QString::fromLatin1(c.parent);
        QMenu* into = parent.isEmpty() ? nullptr : menus.value(parent.toLower());
        QAction* a = nullptr;
        if (c.kind == Kind::Submenu) {
            auto* m = new QMenu(QString::fromUtf8(c.caption), into ? static_cast<QWidget*>(into) : bar);
            m->setObjectName(item);
            menus.insert(item.toLower(), m);
            a = into ? into->addMenu(m) : bar->addMenu(m);
        } else if (c.kind == Kind::Separator) {
            a = into->addSeparator();
        } else {
            a = new QAction(QString::fromUtf8(c.caption), into ? static_cast<QObject*>(into) : bar);
            if (into)
                into->addAction(a);
            else
                bar->addAction(a);
            connect(a, &QAction::triggered, this, guarded([this, item](bool) { RunCommand(item); }));
        }
        a->setObjectName(item);
        if (c.hidden)
            a->setVisible(false);
        m_items.insert(item.toLower(), a);
        if (!parent.isEmpty())
            m_parentOf.insert(item.toLower(), parent.toLower());
    }
    // The navigation map is opened at start; its item waits until the map is closed.
    MenuItem(QStringLiteral("N110"))->setEnabled(false);
}

QString TFrmMain::MenuItemOpening(const QString& window)
{
    for (const MenuCommand& c : kCommands)
        if (c.parent && c.kind == Kind::Window && window.compare(QLatin1String(c.target), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(c.item);
    return {};
}

QAction* TFrmMain::MenuItem(const QString& item) const
{
    return m_items.value(item.toLower());
}

bool TFrmMain::IsItemAllowed(const QString& item) const
{
    for (QString name = item.toLower(); !name.isEmpty(); name = m_parentOf.value(name))
        if (m_denied.contains(name))
            return false;
    return true;
}

bool TFrmMain::IsWindowAllowed(const QString& windowName) const
{
    for (const MenuCommand& c : kCommands)
        if (c.kind == Kind::Window && windowName.compare(QLatin1String(c.target), Qt::CaseInsensitive) == 0
            && !IsItemAllowed(QString::fromLatin1(c.item)))
            return false;
    return true;
}

void TFrmMain::OpenBill(const QString& windowName, const QString& billId)
{
    if (!IsWindowAllowed(windowName))
        refuse(kNoRight);
    OpenFormByName(windowName, billId);
}

void TFrmMain::RunCommand(const QString& item)
{
    const MenuCommand* c = commandOf(item);
    if (!c || c->kind == Kind::Submenu || c->kind == Kind::Separator)
        return;
    check(*c);
    runAction(*c);
}

void TFrmMain::check(const MenuCommand& c) const
{
    const QString item = QString::fromLatin1(c.item);
    // Leaving the program is never refused.
    if (item != QLatin1String("N29") && !IsItemAllowed(item))
        refuse(kNoRight);
    if ((c.checks & EStar) && !IsAdministrator())
        refuse(QStringLiteral("此用户无此操作权限，请修改权限设置或切换别的用户"));
    if ((c.checks & E) && !IsAdministrator())
        refuse(kNoRight);
    if ((c.checks & T) && GetAccStatus() == 1)
        refuse(QStringLiteral("帐套已经启用"));
    if ((c.checks & C) && GetAccCWStatus() == 1)
        refuse(QStringLiteral("财务帐套已经启用"));
    if ((c.checks & S) && GetAccStatus() == 0)
        refuse(QStringLiteral("帐套未启用，只能输入仓库库存初始化单据"));
    if (c.checks & (F1 | F2 | F3 | F4)) {
        if (GetAccCWStatus() == 0) {
            if (c.checks & F1)
                refuse(QStringLiteral("财务帐套未启用，只能进行会计科目初始化"));
            if (c.checks & F2)
                refuse(QStringLiteral("财务帐套未启用，不能登帐！"));
            if (c.checks & F3)
                refuse(QStringLiteral("财务帐套未启用，不能进行结转损益"));
            refuse(QStringLiteral("财务帐套未启用，不能反结账！"));
        }
    }
    if ((c.checks & A) && DmData->IsQueryEmpty(QStringLiteral("SELECT 1 FROM area")))
        refuse(QStringLiteral("区域资料不能为空，先建立区域资料"));
}

void TFrmMain::runAction(const MenuCommand& c)
{
    const QString item = QString::fromLatin1(c.item);
    switch (c.kind) {
    case Kind::Window:
        OpenFormByName(QString::fromLatin1(c.target));
        return;
    case Kind::RunDialog:
        showRunDialog(QString::fromLatin1(c.target));
        return;
    case Kind::ModalDialog:
        // The chart of accounts opened from the main window works in mode 1.
        if (item == QLatin1String("N126"))
            showModalDialog(QString::fromLatin1(c.target), "Mode", 1);
        else
            showModalDialog(QString::fromLatin1(c.target));
        return;
    case Kind::Warning:
        TAccessDialog::WarningBox(QString::fromUtf8(c.target));
        return;
    case Kind::NotBuilt:
        notAvailable();
    case Kind::Nothing:
    case Kind::Submenu:
    case Kind::Separator:
        return;
    case Kind::Special:
        break;
    }
    if (item == QLatin1String("N8")) {
        if (DmData)
            DmData->ZentakADOSecurity1->ChangePassword();
    } else if (item == QLatin1String("N4")) {
        // Users who may see cost prices get the stock with amounts.
        OpenFormByName(GetCostPriceRight(SysInfo.UserID) == 1 ? QStringLiteral("FormSTORELEDGER")
                                                              : QStringLiteral("FormSTORELEDGER_QTY"));
    } else if (item == QLatin1String("N64")) {
        OpenHelpFile(QStringLiteral("Kelvhelp.chm"));
    } else if (item == QLatin1String("N48")) {
        (new TAboutBox(this))->show();
    } else if (item == QLatin1String("N29")) {
        close();
    } else if (item == QLatin1String("N110")) {
        ShowNavigationMap();
    } else if (runAdminCommand(item)) {
    } else if (c.target) {
        runFinancePeriodCommand(item, QString::fromLatin1(c.target));
    }
}

// The finance period commands: the period re-read where the command asks for it, the check of
// the period's vouchers, the modal dialog with the period, and the period shown again after
// closing and reopening.
void TFrmMain::runFinancePeriodCommand(const QString& item, const QString& dialog)
{
    auto is = [&](const char* name) { return item == QLatin1String(name); };
    auto reread = [] { SysInfo.FinancePeriod = GetOptionCWYYYYMM(); };
    // U: no unposted voucher in the period; P: no posted one.
    auto vouchersCheck = [](int posted, const QString& refusal) {
        QSqlQuery q;
        q.prepare(QStringLiteral("SELECT 1 FROM CW_PingZhengM WHERE COALESCE(FlagPost,0) = :f AND YYYYMM = :p LIMIT 1"));
        q.bindValue(QStringLiteral(":f"), posted);
        q.bindValue(QStringLiteral(":p"), SysInfo.FinancePeriod);
        if (!q.exec())
            throw SqlError(q.lastError());
        if (q.next())
            refuse(refusal);
    };
    if (is("N201")) {
        // The opening data: this session's scratch rows of every detail item.
        const ProcResult r = callProc(QStringLiteral("cw_cashflow_prepare"), {QStringLiteral("11111111")});
        if (!r.ok)
            throw SqlError(r.error);
        const QString p = SysInfo.FinancePeriod;
        showModalDialog(dialog, "PeriodText", p.left(4) + QStringLiteral("年") + p.mid(4, 2) + QStringLiteral("月"));
        return;
    }
    if (!is("N181"))
        reread();
    if (is("N181"))
        vouchersCheck(0, QStringLiteral("本会计期间有未登帐的凭证，不能进行结转损益！"));
    if (is("N182"))
        vouchersCheck(0, QStringLiteral("本会计期间有未登帐的凭证，不能进行期末结账！"));
    if (is("N214")) {
        vouchersCheck(1, QStringLiteral("本会计期间有登帐的凭证，不能反结账！"));
        reread();
    }
    std::unique_ptr<QWidget> w(WindowFactory::create(dialog));
    auto* dlg = qobject_cast<QDialog*>(w.get());
    if (!dlg)
        notAvailable();
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    dlg->setProperty("Year", SysInfo.FinancePeriod.left(4));
    dlg->setProperty("Month", SysInfo.FinancePeriod.mid(4, 2));
    dlg->setProperty("UserName", SysInfo.UserName);
    dlg->exec();
    if (is("N182") || is("N214")) {
        reread();
        ShowFinancePeriod(SysInfo.FinancePeriod);
    }
}

void TFrmMain::showRunDialog(const QString& name)
{
    const QList<QWidget*> tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            if (!w->isVisible())
                w->show();
            w->raise();
            w->activateWindow();
            return;
        }
    }
    QWidget* w = WindowFactory::create(name);
    if (!w)
        notAvailable();
    w->setParent(nullptr);
    w->setWindowFlags(w->windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
}

void TFrmMain::showModalDialog(const QString& name, const char* property, const QVariant& value)
{
    std::unique_ptr<QWidget> w(WindowFactory::create(name));
    auto* dlg = qobject_cast<QDialog*>(w.get());
    if (!dlg)
        notAvailable();
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    if (property)
        dlg->setProperty(property, value);
    dlg->exec();
}
