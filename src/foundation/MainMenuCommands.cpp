// The main menu as one table of commands, and the command runner that the menu, the
// navigation map and the open-bill dispatcher share.
#include "foundation/TFrmMain.h"

#include "data/Reconnect.h"
#include "data/ServerProc.h"
#include "data/ServerChange.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "foundation/HelpFiles.h"
#include "foundation/ServerPeriods.h"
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
    // check() does not test this bit: it looks at the right of every command but N29. N57 has no R
    // and is still refused when it is denied, so leaving R out of a row does not open it to
    // everyone.
    R = 1u << 0,    // the item is not denied (every command runs the authorisation check)
    // Refused with the general kNoRight text. It adds to the item's own right and does not replace
    // it: N92 needs both.
    E = 1u << 1,    // administrator only
    EStar = 1u << 2,// administrator only, with the operator's own message
    // T and S read the same status from opposite sides: T refuses when GetAccStatus() is 1, S when
    // it is 0.
    T = 1u << 3,    // stock set not yet enabled
    C = 1u << 4,    // finance set not yet enabled
    S = 1u << 5,    // stock set enabled
    // Four bits for one condition, so that each command can give its own message when the finance
    // set is not enabled; F1 speaks of vouchers, F2 of posting, F3 of the profit and loss transfer
    // and F4 of reopening a period.
    F1 = 1u << 6, F2 = 1u << 7, F3 = 1u << 8, F4 = 1u << 9,  // finance set enabled
    A = 1u << 10,   // areas exist
};

// Decides two things: what buildMenu creates for a row and which branch of runAction carries it
// out. A new kind therefore needs a case in runAction, and its own branch in buildMenu if it is
// not a plain clickable item.
enum class Kind {
    Submenu,
    Separator,
    Window,         // a function window opened by name
    RunDialog,      // a single-instance, modeless, stay-on-top dialog found by name
    ModalDialog,    // a dialog created by name, shown modally and freed
    Warning,        // only a warning box
    Special,        // handled in runAction by the item name
    Nothing,        // an item without a handler: a click does nothing
};
} // namespace

// One row of the command table. It stands outside the unnamed namespaces because TFrmMain's check
// and runAction take it as a parameter. Fields left out of a row take their defaults: no checks,
// no target, visible, and its own right.
struct MenuCommand
{
    // The key of the row: it finds the command in commandOf, names the menu object and is the name
    // under which a right is denied.
    const char* item;
    const char* parent;     // "" on the menu bar, nullptr for a handler without menu item
    // Null for a separator, which shows no text.
    const char* caption;
    unsigned checks = 0;
    Kind kind;
    // For Kind::Special a target marks the finance period dialogs: runAction passes such a row to
    // runFinancePeriodCommand when no earlier branch has taken it.
    const char* target = nullptr;   // window or dialog name, or the warning
    bool hidden = false;
    // Used by check() in place of the item. N98 names N135, so it is refused when N135 or the menu
    // above it is denied. A command without a menu place has no parents of its own to inherit a
    // denial from.
    const char* right = nullptr;    // the item whose right it needs, where not its own
};

namespace {
#define W Kind::Window
// The order of the rows is the order of the menus, and a submenu's row must come before the rows
// that name it as parent, because buildMenu makes a single pass. Item names should stay distinct:
// commandOf stops at the first match, while the action map would keep the last. Captions and
// warnings are UTF-8, names plain Latin-1.
const MenuCommand kCommands[] = {
    {.item = "N49", .parent = "", .caption = "【 系 统 管 理 】", .kind = Kind::Submenu},
    {.item = "N7", .parent = "N49", .caption = "操作员资料", .checks = EStar, .kind = W, .target = "formUsers"},
    {.item = "N97", .parent = "N49", .caption = "操作员授权", .checks = E, .kind = W, .target = "FormUSERSSecurity"},
    {.item = "N8", .parent = "N49", .caption = "操作员密码设置", .kind = Kind::Special},
    {.item = "N94", .parent = "N49", .caption = "帐套选项", .checks = E, .kind = Kind::RunDialog, .target = "FORMCGWSET"},
    {.item = "N90", .parent = "N49", .caption = "帐套管理", .kind = Kind::Submenu},
    {.item = "N37", .parent = "N90", .caption = "数据备份", .checks = R, .kind = Kind::Special},
    {.item = "N70", .parent = "N90", .caption = "数据恢复", .checks = E, .kind = Kind::Special},
    {.item = "N6", .parent = "N90", .caption = nullptr, .kind = Kind::Separator},
    {.item = "N92", .parent = "N90", .caption = "升级补丁", .checks = R | E, .kind = W, .target = "FormUpgradeDB"},
    {.item = "N19", .parent = "N90", .caption = "系统数据重建", .checks = E, .kind = Kind::Special},
    {.item = "N12", .parent = "N49", .caption = "基础资料导入", .checks = E, .kind = Kind::ModalDialog,
     .target = "formDatainto"},
    {.item = "N95", .parent = "N49", .caption = "权限功能编码", .checks = E, .kind = Kind::ModalDialog,
     .target = "FORMSETFunctionM", .hidden = true},
    {.item = "N60", .parent = "N49", .caption = "列设置参数导入", .kind = Kind::ModalDialog, .target = "DlgFrmTxtInToDBSETCOL",
     .hidden = true},

    {.item = "N1", .parent = "", .caption = "【 基 础 资 料 】", .kind = Kind::Submenu},
    {.item = "N50", .parent = "N1", .caption = "供应商资料", .checks = R, .kind = W, .target = "FormVendor"},
    {.item = "N32", .parent = "N1", .caption = "客户资料(货主)", .checks = R, .kind = W, .target = "FormClient"},
    {.item = "N220", .parent = "N1", .caption = "货品类别与定价", .checks = R, .kind = W, .target = "FormGoodsTypeDJ"},
    {.item = "N23", .parent = "N1", .caption = "货品档案资料", .checks = R, .kind = W, .target = "FormGOODS"},
    {.item = "N24", .parent = "N1", .caption = "计量单位", .checks = R, .kind = W, .target = "FormUNIT"},
    {.item = "N10", .parent = "N1", .caption = "仓库资料", .checks = R, .kind = W, .target = "FormSTORE"},
    {.item = "N85", .parent = "N1", .caption = "货架资料(或库位资料)", .checks = R, .kind = W, .target = "FormHUOJIA"},
    {.item = "N78", .parent = "N1", .caption = "仓库与货架号(或库位)对应关系", .checks = R, .kind = W, .target = "FormSTOREHUOJIA"},
    {.item = "N30", .parent = "N1", .caption = "杂费资料与定价", .checks = R, .kind = W, .target = "FormZaFeiDJ"},
    {.item = "N33", .parent = "N1", .caption = "部门员工", .kind = Kind::Submenu},
    {.item = "N35", .parent = "N33", .caption = "部门资料", .checks = R, .kind = W, .target = "FormBUMEN"},
    {.item = "N39", .parent = "N33", .caption = "员工类型", .checks = R, .kind = W, .target = "FormEMPTYPE"},
    {.item = "N34", .parent = "N33", .caption = "员工资料", .checks = R, .kind = W, .target = "FormEMPLOY"},
    {.item = "N142", .parent = "N1", .caption = "收入类别资料", .checks = R, .kind = W, .target = "FormINTYPE"},
    {.item = "N143", .parent = "N1", .caption = "支出类别资料", .checks = R, .kind = W, .target = "FormOUTTYPE"},
    {.item = "N140", .parent = "N1", .caption = "现金银行资料", .checks = R, .kind = W, .target = "FormBANK"},
    {.item = "N141", .parent = "N1", .caption = "收付款方式", .checks = R, .kind = W, .target = "FormPAYTYPE"},

    {.item = "N130", .parent = "", .caption = "【 初始化录入 】", .kind = Kind::Submenu},
    {.item = "N139", .parent = "N130", .caption = "期初应收款录入", .kind = Kind::Warning, .target = "请在客户资料中录入"},
    {.item = "N75", .parent = "N130", .caption = "期初应付款录入", .kind = Kind::Warning, .target = "请在供应商资料中录入"},
    {.item = "N158", .parent = "N130", .caption = "期初现金银行录入", .kind = Kind::Warning, .target = "请在现金银行资料中录入"},
    {.item = "N93", .parent = "N130", .caption = "启用冷库业务帐套", .checks = E | T, .kind = Kind::RunDialog,
     .target = "FORMSTART"},
    {.item = "N76", .parent = "N130", .caption = "账务初始数据", .checks = R, .kind = W, .target = "CW_FormCSH"},
    {.item = "N79", .parent = "N130", .caption = "启用财务帐套", .checks = C, .kind = Kind::RunDialog,
     .target = "FORMCW_START"},
    {.item = "N82", .parent = "N130", .caption = "反启用财务帐套", .kind = Kind::Special},

    {.item = "fahuochuli", .parent = "", .caption = "【填制业务单据】", .kind = Kind::Submenu},
    {.item = "N14", .parent = "fahuochuli", .caption = "销售管理", .kind = Kind::Submenu, .target = nullptr,
     .hidden = true},
    {.item = "N27", .parent = "N14", .caption = "销售出库", .checks = R | S, .kind = W, .target = "FormXSCKBILL"},
    {.item = "N169", .parent = "N14", .caption = "销售退货", .checks = R | S, .kind = W, .target = "FormXSSKBILL"},
    {.item = "N124", .parent = "N14", .caption = "销售发票登记", .checks = R | S, .kind = W, .target = "FormXSFPBILL"},
    {.item = "N43", .parent = "fahuochuli", .caption = "租仓合约(零仓)", .checks = R | S, .kind = W,
     .target = "FormZCHYBILL"},
    {.item = "N170", .parent = "fahuochuli", .caption = "入库单(零仓)", .checks = R | S, .kind = W, .target = "FormQGDBILL"},
    {.item = "N55", .parent = "fahuochuli", .caption = "出库单(零仓)", .checks = R | S, .kind = W, .target = "FormQTCKBILL"},
    {.item = "N115", .parent = "fahuochuli", .caption = "冷藏计费执行状况", .checks = R, .kind = W,
     .target = "FormLengCangJiFeiLog"},
    {.item = "N22", .parent = "fahuochuli", .caption = "执行冷藏计费", .kind = Kind::RunDialog, .target = "FrmLengCangJiFei"},
    {.item = "N16", .parent = "fahuochuli", .caption = "包仓合约", .checks = S, .kind = W, .target = "FormBCHYBILL"},
    {.item = "N36", .parent = "fahuochuli", .caption = "包仓入库单", .checks = S, .kind = W, .target = "FormBCRKBILL"},
    {.item = "N40", .parent = "fahuochuli", .caption = "包仓出库单", .checks = S, .kind = W, .target = "FormBCCKBILL"},
    {.item = "N81", .parent = "fahuochuli", .caption = "收款单", .checks = R | S, .kind = W, .target = "FormSKDBILL"},
    {.item = "N52", .parent = "fahuochuli", .caption = "采购入库单", .checks = R | S, .kind = W, .target = "FormCGRKBILL"},
    {.item = "N53", .parent = "fahuochuli", .caption = "采购付款单", .checks = R | S, .kind = W, .target = "FormCGFKBILL"},
    {.item = "N65", .parent = "fahuochuli", .caption = "销售出库单", .checks = R | S, .kind = W, .target = "FormXSCKBILL"},
    {.item = "N66", .parent = "fahuochuli", .caption = "销售收款单", .checks = R | S, .kind = W, .target = "FormXSSKBILL"},
    {.item = "N61", .parent = "fahuochuli", .caption = "转仓单(移库)", .checks = R | S, .kind = W, .target = "FormCKDBBILL"},
    {.item = "N41", .parent = "fahuochuli", .caption = "仓库盘点单", .checks = R | S, .kind = W, .target = "FormCKPDBILL"},
    {.item = "N21", .parent = "fahuochuli", .caption = "现金银行", .kind = Kind::Submenu},
    {.item = "N146", .parent = "N21", .caption = "其他收入单", .checks = R | S, .kind = W, .target = "FormStoreDouble2005"},
    {.item = "N147", .parent = "N21", .caption = "费用开支单", .checks = R | S, .kind = W, .target = "FormStoreFYKZBILL"},
    {.item = "N145", .parent = "N21", .caption = "银行存取款单", .checks = R | S, .kind = W, .target = "FormMOVEBILL"},
    {.item = "N135", .parent = "fahuochuli", .caption = "月末处理", .kind = Kind::Submenu},
    {.item = "N88", .parent = "N135", .caption = "月末结帐", .checks = E, .kind = Kind::RunDialog, .target = "FrmYueJie"},
    {.item = "N89", .parent = "N135", .caption = "取消结帐", .checks = E, .kind = Kind::RunDialog,
     .target = "FrmYueJieDEL"},

    {.item = "N112", .parent = "", .caption = "【财 务 管 理】", .kind = Kind::Submenu},
    {.item = "N175", .parent = "N112", .caption = "凭证录入", .checks = R | F1, .kind = W, .target = "FormCWPingZBILL"},
    {.item = "N176", .parent = "N112", .caption = "凭证查找", .checks = R, .kind = W, .target = "FormCW_PingZhengCZ"},
    {.item = "N177", .parent = "N112", .caption = "凭证审核", .checks = R, .kind = W, .target = "FormCW_PingZhengSH"},
    {.item = "N178", .parent = "N112", .caption = "凭证登帐", .checks = R | F2, .kind = Kind::Special,
     .target = "DLGFormCW_DengZhang"},
    {.item = "N181", .parent = "N112", .caption = "结转损益", .checks = R | F3, .kind = Kind::Special,
     .target = "DLGFormCW_JieZhuanSY"},
    {.item = "N182", .parent = "N112", .caption = "期末结账", .checks = R, .kind = Kind::Special,
     .target = "DLGFormCW_QiMoJieZhang"},
    {.item = "N184", .parent = "N112", .caption = "日记账", .checks = R, .kind = W, .target = "FormCW_RJZINOUTMXB"},
    {.item = "N185", .parent = "N112", .caption = "明细分类账", .checks = R, .kind = W, .target = "FormCW_INOUTMXB"},
    {.item = "N186", .parent = "N112", .caption = "多栏账", .kind = Kind::Nothing},
    {.item = "N187", .parent = "N112", .caption = "总分类账", .checks = R, .kind = W, .target = "FormCW_ZongFenLeiZhang"},
    {.item = "N188", .parent = "N112", .caption = "科目汇总表", .checks = R, .kind = W, .target = "FormCW_KeMuHZB"},
    {.item = "N190", .parent = "N112", .caption = "科目余额汇总表", .checks = R, .kind = W, .target = "FormCW_KeMuYuEHZB"},
    {.item = "N191", .parent = "N112", .caption = "试算平衡表", .checks = R, .kind = W, .target = "FormCW_ShiSuanPHB"},
    {.item = "N193", .parent = "N112", .caption = "利润表模版", .checks = R, .kind = W, .target = "FormCW_LiRunBiaoMBBILL"},
    {.item = "N194", .parent = "N112", .caption = "利润表", .checks = R, .kind = W, .target = "FormCW_LiRunBiaoBILL"},
    {.item = "N196", .parent = "N112", .caption = "资产负债表模版", .checks = R, .kind = W,
     .target = "FormCW_ZiChanFZBMBBILL"},
    {.item = "N197", .parent = "N112", .caption = "资产负债表", .checks = R, .kind = W, .target = "FormCW_ZiChanFZBBILL"},
    {.item = "N199", .parent = "N112", .caption = "现金流量表", .kind = Kind::Submenu},
    {.item = "N200", .parent = "N199", .caption = "现金流量代码设置", .checks = R, .kind = W, .target = "FormCW_XianJINLXM"},
    {.item = "N201", .parent = "N199", .caption = "现金流量初始数据", .checks = R, .kind = Kind::Special,
     .target = "DLGFormCW_XianJinLLCSSJ"},
    {.item = "N202", .parent = "N199", .caption = "现金流量金额分配", .checks = R, .kind = W, .target = "FormCW_XianJIN"},
    {.item = "N204", .parent = "N199", .caption = "现金流量表模版", .checks = R, .kind = W,
     .target = "FormCW_XianJinLLBiaoMBBILL"},
    {.item = "N205", .parent = "N199", .caption = "现金流量表", .checks = R, .kind = W,
     .target = "FormCW_XianJinLLBiaoBILL"},
    {.item = "N211", .parent = "N112", .caption = "辅助工具", .kind = Kind::Submenu},
    {.item = "N212", .parent = "N211", .caption = "反审核", .checks = R, .kind = Kind::Special,
     .target = "DLGFormCW_FanShenHe"},
    {.item = "N213", .parent = "N211", .caption = "反登帐", .checks = R | F2, .kind = Kind::Special,
     .target = "DLGFormCW_FanDengZhang"},
    {.item = "N214", .parent = "N211", .caption = "反结账", .checks = R | F4, .kind = Kind::Special,
     .target = "DLGFormCW_FanQiMoJieZhang"},

    {.item = "tuihuochuli", .parent = "", .caption = "【统计报表查询】", .kind = Kind::Submenu},
    {.item = "N45", .parent = "tuihuochuli", .caption = "应收帐款汇总表", .checks = R, .kind = W,
     .target = "FormCLIENTYYYYMMDD"},
    {.item = "N44", .parent = "tuihuochuli", .caption = "应收帐款明细表", .checks = R, .kind = W,
     .target = "FormCLIENTINOUTMXBREP"},
    {.item = "N67", .parent = "tuihuochuli", .caption = "销售未收款单报表", .kind = W, .target = "FormXSWSBILL"},
    {.item = "N162", .parent = "tuihuochuli", .caption = "当前库存余额(货架号)", .checks = R, .kind = W,
     .target = "FormSTORELEDGERHUOJIA"},
    {.item = "N47", .parent = "tuihuochuli", .caption = "当前空闲货架", .checks = R, .kind = Kind::ModalDialog,
     .target = "DLGFormLEDGERHUOJIA2000"},
    {.item = "N129", .parent = "tuihuochuli", .caption = "出入库明细表", .checks = R, .kind = W, .target = "FormCRKMXB"},
    {.item = "N148", .parent = "tuihuochuli", .caption = "现金银行报表", .kind = Kind::Submenu},
    {.item = "N150", .parent = "N148", .caption = "现金银行汇总表", .checks = R, .kind = W, .target = "FormBANKYYYYMMDD"},
    {.item = "N149", .parent = "N148", .caption = "现金银行明细表", .checks = R, .kind = W, .target = "FormBANKINOUTMXBREP"},
    {.item = "N152", .parent = "N148", .caption = "其他收入汇总表", .checks = R, .kind = W, .target = "FormQTSRBILLTREE"},
    {.item = "N153", .parent = "N148", .caption = "其他收入明细表", .checks = R, .kind = W, .target = "FormQTSRMXB"},
    {.item = "N155", .parent = "N148", .caption = "费用开支汇总表", .checks = R, .kind = W, .target = "FormFYKZBILLTREE"},
    {.item = "N156", .parent = "N148", .caption = "费用开支明细表", .checks = R, .kind = W, .target = "FormFYKZMXB"},
    {.item = "N100", .parent = "tuihuochuli", .caption = "库 存 报 表", .kind = Kind::Submenu},
    {.item = "N83", .parent = "N100", .caption = "库存汇总表", .checks = R, .kind = W, .target = "FormSTOREHZB"},
    {.item = "N84", .parent = "N100", .caption = "库存明细表", .checks = R, .kind = W, .target = "FormSTOREMXB"},
    {.item = "N4", .parent = "N100", .caption = "当前库存余额", .checks = R, .kind = Kind::Special},
    {.item = "N3", .parent = "N100", .caption = "库存报警查询", .checks = R, .kind = Kind::ModalDialog,
     .target = "DLGFormSTORELEDGER_BJ"},
    {.item = "N57", .parent = "tuihuochuli", .caption = "应付账款汇总表", .kind = W, .target = "FormVENDORYYYYMMDD"},
    {.item = "N58", .parent = "tuihuochuli", .caption = "应付账款明细账", .kind = W, .target = "FormVENDORINOUTMXBREP"},
    {.item = "N62", .parent = "tuihuochuli", .caption = "采购未付款单据报表", .checks = S, .kind = W, .target = "FormCGWFBILL"},
    {.item = "N73", .parent = "tuihuochuli", .caption = "采购汇总表", .kind = W, .target = "FormCGHZB"},
    {.item = "N71", .parent = "tuihuochuli", .caption = "采购明细表", .kind = W, .target = "FormCGMXB"},
    {.item = "N74", .parent = "tuihuochuli", .caption = "销售汇总表", .kind = W, .target = "FormXSHZB"},
    {.item = "N69", .parent = "tuihuochuli", .caption = "销售明细表", .checks = S, .kind = W, .target = "FormXSMXB"},

    {.item = "N59", .parent = "", .caption = "【 帮 助 】", .kind = Kind::Submenu},
    {.item = "N64", .parent = "N59", .caption = "帮    助", .kind = Kind::Special},
    {.item = "N38", .parent = "N59", .caption = "岚舟软件网站", .kind = Kind::Special},
    {.item = "N48", .parent = "N59", .caption = "关于...", .kind = Kind::Special},
    {.item = "N29", .parent = "", .caption = "【退出系统】", .kind = Kind::Special},
    {.item = "N110", .parent = "", .caption = "显示导航图", .kind = Kind::Special},

    // Handlers without a menu item of their own (the navigation map reaches some of them).
    {.item = "N31", .parent = nullptr, .caption = "供应商资料", .checks = R | A, .kind = W, .target = "FormVENDOR"},
    {.item = "N126", .parent = nullptr, .caption = "会计科目", .kind = Kind::ModalDialog, .target = "DLGFormZw_km"},
    {.item = "N131", .parent = nullptr, .caption = "凭证摘要", .kind = W, .target = "FormZhaiYao"},
    {.item = "N102", .parent = nullptr, .caption = "商品采购汇总表", .kind = W, .target = "FormStoreDoubleHZTJB"},
    {.item = "N104", .parent = nullptr, .caption = "商品采购明细表", .kind = W, .target = "FormStoreDoubleMXB"},
    {.item = "N111", .parent = nullptr, .caption = "采购发票统计表", .kind = W, .target = "FormCGFaPiaoTJB"},
    {.item = "N116", .parent = nullptr, .caption = "供应商供货汇总表", .kind = W, .target = "FormXSHZB"},
    {.item = "N117", .parent = nullptr, .caption = "供应商供货明细表", .kind = W, .target = "FormVENDORCGRKMXB"},
    {.item = "N5", .parent = nullptr, .caption = "入库单汇总表", .checks = R, .kind = W, .target = "FormRKHZTJB"},
    {.item = "N51", .parent = nullptr, .caption = "采购付款", .checks = S, .kind = W, .target = "FormCGFKBILL"},
    {.item = "N56", .parent = nullptr, .caption = "销售月报表", .kind = W, .target = "FormXSCKMonthBB"},
    {.item = "N63", .parent = nullptr, .caption = "出库单汇总表", .kind = W, .target = "FormCKHZTJB"},
    {.item = "N68", .parent = nullptr, .caption = "运输单位应付帐款明细帐", .kind = W, .target = "FormYunShuDWINOUTMXBREP"},
    {.item = "N72", .parent = nullptr, .caption = "运输清单", .kind = W, .target = "FormYunShuQingDan"},
    {.item = "N77", .parent = nullptr, .caption = "入库单明细表", .kind = W, .target = "FormRKMXB"},
    {.item = "N80", .parent = nullptr, .caption = "转仓明细表", .kind = W, .target = "FormDBMXB"},
    {.item = "N105", .parent = nullptr, .caption = "商品销售汇总表", .kind = W, .target = "FormXSCKBILLHZTJB"},
    {.item = "N107", .parent = nullptr, .caption = "商品销售明细表", .kind = W, .target = "FormXSCKBILLMXB"},
    {.item = "N108", .parent = nullptr, .caption = "销售未收款单据报表", .kind = W, .target = "FormXSWSBILL"},
    {.item = "N109", .parent = nullptr, .caption = "销售发票清单报表", .kind = W, .target = "FormXSFaPiaoTJB"},
    {.item = "N113", .parent = nullptr, .caption = "采购发票登记", .kind = W, .target = "FormCGFPBILL"},
    {.item = "N114", .parent = nullptr, .caption = "采购订单", .checks = S, .kind = W, .target = "FormCGDDBILL"},
    {.item = "N119", .parent = nullptr, .caption = "客户销售汇总表", .kind = W, .target = "FormCLIENTXSCKHZTJB"},
    {.item = "N120", .parent = nullptr, .caption = "客户销售明细表", .kind = W, .target = "FormCLIENTXSCKMXB"},
    {.item = "N133", .parent = nullptr, .caption = "销售毛利汇总表", .kind = W, .target = "FormCLIENTXSCKMLR"},
    {.item = "N136", .parent = nullptr, .caption = "冷藏计费执行状况", .kind = W, .target = "FormLengCangJiFeiLog"},
    {.item = "N144", .parent = nullptr, .caption = "期初应付款录入", .kind = Kind::Warning, .target = "请在供应商资料中录入"},
    {.item = "N164", .parent = nullptr, .caption = "加工单", .checks = S, .kind = W, .target = "FormJGDBILL"},
    {.item = "N166", .parent = nullptr, .caption = "调平金额明细表", .kind = W, .target = "FormTPHZB"},
    {.item = "N168", .parent = nullptr, .caption = "采购退货", .checks = S, .kind = W, .target = "FormCGTHBILL"},
    {.item = "N171", .parent = nullptr, .caption = "采购未付款单据报表", .kind = W, .target = "FormCGWFBILL"},
    {.item = "N172", .parent = nullptr, .caption = "钢材产品定价", .checks = S, .kind = W, .target = "FormGoodsPrice"},
    {.item = "N174", .parent = nullptr, .caption = "会计科目初始化", .kind = W, .target = "CW_FormCSH"},
    {.item = "N215", .parent = nullptr, .caption = "销售明细表", .kind = W, .target = "FormXSMXB"},
    {.item = "N217", .parent = nullptr, .caption = "采购明细表", .kind = W, .target = "FormCGMXB"},
    {.item = "N221", .parent = nullptr, .caption = "出库类别资料", .kind = W, .target = "FormCHUKUTYPE"},
    {.item = "N224", .parent = nullptr, .caption = "采购汇总表", .kind = W, .target = "FormCGHZB"},
    {.item = "N225", .parent = nullptr, .caption = "钢材产品定价-按采购批次", .kind = W, .target = "FormGoodsPriceBATCH"},
    {.item = "N227", .parent = nullptr, .caption = "客户销售订单细表", .kind = W, .target = "FormCLIENTXSDDMXB"},
    {.item = "N228", .parent = nullptr, .caption = "商品采购订单明细表", .kind = W, .target = "FormGOODSCGDDMXB"},
    {.item = "N229", .parent = nullptr, .caption = "商品销售订单明细表", .kind = W, .target = "FormGOODSXSDDMXB"},
    {.item = "N230", .parent = nullptr, .caption = "直发单", .checks = S, .kind = W, .target = "FormZFDBILL"},
    {.item = "A1", .parent = nullptr, .caption = "A型切割单", .checks = S, .kind = W, .target = "FormQGADBILL"},
    {.item = "N98", .parent = nullptr, .caption = "重算本期成本", .kind = Kind::RunDialog,
     .target = "FrmSTORE_Calculate_Aprice", .right = "N135"},
    {.item = "N206", .parent = nullptr, .caption = "启用财务帐套", .checks = C, .kind = Kind::RunDialog,
     .target = "FORMCW_START"},
    {.item = "N208", .parent = nullptr, .caption = "反启用财务帐套", .kind = Kind::Special},
    {.item = "N219", .parent = nullptr, .caption = nullptr, .kind = Kind::Nothing},
};
#undef W

// Ignores case, so callers may spell the item either way. The pointer leads into the constant
// table and stays good for the whole run; an unknown name gives nullptr.
const MenuCommand* commandOf(const QString& item)
{
    for (const MenuCommand& c : kCommands)
        if (item.compare(QLatin1String(c.item), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Shows the reason, then leaves through Abort(), so code after a call is not reached. The checks
// rely on this: they call refuse without a return of their own, and RunCommand does not get as far
// as runAction.
[[noreturn]] void refuse(const QString& text)
{
    TAccessDialog::WarningBox(text);
    Abort();
}

const QString kNoRight = QStringLiteral("您无此操作权限，请对本用户进行授权");
} // namespace

// Builds the menu bar in one pass over the table and fills m_items and m_parentOf, which MenuItem
// and IsItemAllowed read. Until it has run, IsItemAllowed knows no parents and sees just the
// denial of the item itself.
void TFrmMain::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    QHash<QString, QMenu*> menus;
    for (const MenuCommand& c : kCommands) {
        // A null parent means a handler without a menu item. It gets no action and no parent link,
        // but RunCommand can still reach it by name.
        if (!c.parent)
            continue;
        const QString item = QString::fromLatin1(c.item);
        const QString parent = QString::fromLatin1(c.parent);
        // Null for an entry directly on the bar. A parent whose row has not been seen yet also
        // gives null, and the item would land on the bar instead of in its menu.
        QMenu* into = parent.isEmpty() ? nullptr : menus.value(parent.toLower());
        QAction* a = nullptr;
        if (c.kind == Kind::Submenu) {
            auto* m = new QMenu(QString::fromUtf8(c.caption), into ? static_cast<QWidget*>(into) : bar);
            m->setObjectName(item);
            // Stored in lower case, as the parent is looked up in lower case above.
            menus.insert(item.toLower(), m);
            a = into ? into->addMenu(m) : bar->addMenu(m);
        } else if (c.kind == Kind::Separator) {
            // Uses the menu without a test, so a separator's row must name a submenu that stands
            // earlier in the table.
            a = into->addSeparator();
        } else {
            a = new QAction(QString::fromUtf8(c.caption), into ? static_cast<QObject*>(into) : bar);
            if (into)
                into->addAction(a);
            else
                bar->addAction(a);
            // The item name is captured by value, since the loop's variable is gone when the click
            // comes. The click goes through RunCommand, so it meets the same checks as a call from
            // the navigation map.
            connect(a, &QAction::triggered, this, guarded([this, item](bool) { RunCommand(item); }));
        }
        a->setObjectName(item);
        // Hiding affects the display alone: the action exists, and the command can still be run by
        // name.
        if (c.hidden)
            a->setVisible(false);
        // The key is in lower case to make the search independent of case; MenuItem lowers its
        // argument to match.
        m_items.insert(item.toLower(), a);
        if (!parent.isEmpty())
            m_parentOf.insert(item.toLower(), parent.toLower());
    }
    // The navigation map is opened at start; its item waits until the map is closed.
    MenuItem(QStringLiteral("N110"))->setEnabled(false);
}

// Looks for the first menu row that opens the window and skips handlers without a menu item.
// FormXSCKBILL stands in two menu rows, N27 and N65, and gives N27 because its row comes first.
// The result is empty when no menu row opens the window.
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

// Climbs from the item through its parents, so denying a submenu denies what lies below it. N150
// is tested as n150, then n148, then tuihuochuli; the bar entry has no parent, so the name becomes
// empty and the loop ends. Names are compared in lower case, so m_denied must hold them that way.
bool TFrmMain::IsItemAllowed(const QString& item) const
{
    for (QString name = item.toLower(); !name.isEmpty(); name = m_parentOf.value(name))
        if (m_denied.contains(name))
            return false;
    return true;
}

// One denied command that opens the window is enough to refuse it, and handlers without a menu
// item count too. FormCGHZB is opened by N73 and N224, so denying either closes it. A window that
// no Window row names is allowed.
bool TFrmMain::IsWindowAllowed(const QString& windowName) const
{
    for (const MenuCommand& c : kCommands)
        if (c.kind == Kind::Window && windowName.compare(QLatin1String(c.target), Qt::CaseInsensitive) == 0
            && !IsItemAllowed(QString::fromLatin1(c.item)))
            return false;
    return true;
}

// Opens a window on a given bill without going through RunCommand, so the right is tested here.
// The other conditions of the row, such as an enabled stock set, are not part of this test.
void TFrmMain::OpenBill(const QString& windowName, const QString& billId)
{
    if (!IsWindowAllowed(windowName))
        refuse(kNoRight);
    OpenFormByName(windowName, billId);
}

void TFrmMain::RunCommand(const QString& item)
{
    const MenuCommand* c = commandOf(item);
    // Unknown names, submenus and separators end quietly, without a message.
    if (!c || c->kind == Kind::Submenu || c->kind == Kind::Separator)
        return;
    // Must come before runAction: a failed check leaves by way of refuse, and nothing of the
    // command has run by then.
    check(*c);
    runAction(*c);
}

// Stops at the first condition that fails, so the order decides which message the user sees: the
// right, then the administrator, then the states of the stock and finance sets, and the areas
// last. Each test after the first runs when its bit is set in the row.
void TFrmMain::check(const MenuCommand& c) const
{
    const QString item = QString::fromLatin1(c.item);
    // Leaving the program is never refused.
    if (item != QLatin1String("N29") && !IsItemAllowed(c.right ? QString::fromLatin1(c.right) : item))
        refuse(kNoRight);
    // Differs from the E test below in its text alone, which suggests another user; the condition
    // is the same.
    if ((c.checks & EStar) && !IsAdministrator())
        refuse(QStringLiteral("此用户无此操作权限，请修改权限设置或切换别的用户"));
    if ((c.checks & E) && !IsAdministrator())
        refuse(kNoRight);
    // Guards a command that enables the stock set, so that it is not run a second time. N93
    // carries it together with E.
    if ((c.checks & T) && GetAccStatus() == 1)
        refuse(QStringLiteral("帐套已经启用"));
    // The same guard for the finance set, carried by N79 and N206.
    if ((c.checks & C) && GetAccCWStatus() == 1)
        refuse(QStringLiteral("财务帐套已经启用"));
    // Refuses at exactly 0, while T refuses at exactly 1; a status that is neither would pass
    // both.
    if ((c.checks & S) && GetAccStatus() == 0)
        refuse(QStringLiteral("帐套未启用，只能输入仓库库存初始化单据"));
    // The mask is tested first so that commands without a finance bit do not ask for the finance
    // status.
    if (c.checks & (F1 | F2 | F3 | F4)) {
        if (GetAccCWStatus() == 0) {
            if (c.checks & F1)
                refuse(QStringLiteral("财务帐套未启用，只能进行会计科目初始化"));
            if (c.checks & F2)
                refuse(QStringLiteral("财务帐套未启用，不能登帐！"));
            if (c.checks & F3)
                refuse(QStringLiteral("财务帐套未启用，不能进行结转损益"));
            // Needs no test of F4: the mask let one of the four bits through, and the other three
            // have already left by refuse.
            refuse(QStringLiteral("财务帐套未启用，不能反结账！"));
        }
    }
    // The one check that queries a table for its rows, so it runs last and for a row with A, which
    // is N31.
    if ((c.checks & A) && TDmData::IsQueryEmpty(QStringLiteral("SELECT 1 FROM area")))
        refuse(QStringLiteral("区域资料不能为空，先建立区域资料"));
}

// Carries out a command that check() has passed. The switch finishes every kind but Special, which
// breaks out of it and is told apart by item name in the chain below.
void TFrmMain::runAction(const MenuCommand& c)
{
    // Taken from the table and not from the caller, so the exact comparisons below work however
    // the caller spelled the item.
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
        // Here the target is the message itself, in Chinese, and so is read as UTF-8 where the
        // other targets are read as Latin-1 names.
        TAccessDialog::WarningBox(QString::fromUtf8(c.target));
        return;
    case Kind::Nothing:
    case Kind::Submenu:
    case Kind::Separator:
        return;
    case Kind::Special:
        break;
    }
    if (item == QLatin1String("N8")) {
        // The password dialog belongs to the data module, so without one the command does nothing.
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
        // Reached by special commands that have a target and that runAdminCommand did not take;
        // its call in the condition above already does the work, hence the empty branch. A special
        // row without a target that nobody takes ends without effect.
        runFinancePeriodCommand(item, QString::fromLatin1(c.target));
    }
}

// The finance period commands: the periods read from the server before the command and again
// after it, the check of the period's vouchers and the modal dialog with the period.
void TFrmMain::runFinancePeriodCommand(const QString& item, const QString& dialog)
{
    // An exact comparison is enough, as the item comes from the table row.
    auto is = [&](const char* name) { return item == QLatin1String(name); };
    auto reread = [] { FollowServerPeriods(); };
    // U: no unposted voucher in the period; P: no posted one.
    auto vouchersCheck = [](int posted, const QString& refusal) {
        // Looks for one voucher of the period in the given state and refuses when there is one. It
        // binds the period held in SysInfo at the time of the call, so the periods must have been
        // read again first. A failed query throws and is not taken as "none found".
        QSqlQuery q(Reconnect::connection());
        // COALESCE counts a voucher whose FlagPost is NULL as unposted. In period 202403 such a
        // voucher is found with posted = 0 and so blocks N181 and N182. LIMIT 1 suffices because
        // only existence matters.
        q.prepare(QStringLiteral("SELECT 1 FROM CW_PingZhengM WHERE COALESCE(FlagPost,0) = :f AND YYYYMM = :p LIMIT 1"));
        q.bindValue(QStringLiteral(":f"), posted);
        q.bindValue(QStringLiteral(":p"), SysInfo.FinancePeriod);
        if (!q.exec())
            throw SqlError(q.lastError());
        if (q.next())
            refuse(refusal);
    };
    // Handled apart and left early: it needs no voucher check and none of the Year, Month and
    // UserName properties set further down.
    if (is("N201")) {
        // The opening data: this session's scratch rows of every detail item.
        rebuildOnServer(QStringLiteral("准备现金流量初始数据"), QStringLiteral("cw_cashflow_prepare"), {QStringLiteral("11111111")});
        // The first four characters are the year and the next two the month, so "202403" becomes
        // "2024年03月".
        const QString p = FinancePeriodNow();
        showModalDialog(dialog, "PeriodText", p.left(4) + QStringLiteral("年") + p.mid(4, 2) + QStringLiteral("月"));
        return;
    }
    // every command works on the period the server has open now
    reread();
    // N178, N212 and N213 match none of these tests and go straight to their dialog.
    if (is("N181"))
        vouchersCheck(0, QStringLiteral("本会计期间有未登帐的凭证，不能进行结转损益！"));
    if (is("N182"))
        vouchersCheck(0, QStringLiteral("本会计期间有未登帐的凭证，不能进行期末结账！"));
    if (is("N214")) {
        // The opposite state to the two checks above: here a voucher already posted in the open
        // period stops the command.
        vouchersCheck(1, QStringLiteral("本会计期间有登帐的凭证，不能进行反结账！"));
        // Reads the periods once more after the check, so that Year and Month below come from this
        // latest reading.
        reread();
    }
    std::unique_ptr<QWidget> w(WindowFactory::create(dialog));
    // A window that could not be created and one that is not a dialog both give nullptr here. The
    // lines below use dlg without a test, so notAvailable() must not return. The unique_ptr still
    // frees a window of the wrong type.
    auto* dlg = qobject_cast<QDialog*>(w.get());
    if (!dlg)
        notAvailable();
    // The unique_ptr deletes the dialog at the end of the function. If closing it deleted it as
    // well, it would be freed twice.
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    // Year and Month are cut from the same text, for example "2024" and "03" from "202403", and
    // stay texts. They must be set before exec(), which does not return until the dialog is
    // closed.
    dlg->setProperty("Year", SysInfo.FinancePeriod.left(4));
    dlg->setProperty("Month", SysInfo.FinancePeriod.mid(4, 2));
    dlg->setProperty("UserName", SysInfo.UserName);
    dlg->exec();
    // what the run left: a read that fails leaves the periods stale, read again before use
    reread();
}

// Brings up the dialog already there or creates a new one. The search compares object names, so a
// dialog is found again only if its object name equals the target in the table, apart from case.
void TFrmMain::showRunDialog(const QString& name)
{
    const QList<QWidget*> tops = QApplication::topLevelWidgets();
    for (QWidget* w : tops) {
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) {
            // The list of top-level widgets includes hidden ones, so a dialog that was hidden and
            // not destroyed is shown again instead of being created twice.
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
    // Makes the window top-level. This has to come before the flags are set, because setParent
    // resets the window flags and would drop stay-on-top.
    w->setParent(nullptr);
    w->setWindowFlags(w->windowFlags() | Qt::Window | Qt::WindowStaysOnTopHint);
    // Nothing keeps a pointer to the new window and it has no parent, so it must free itself when
    // closed. The next call then finds none and creates a new one.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // opened over the program's window, not wherever the window system puts a new window
    w->adjustSize();
    // Needs the final size, so adjustSize() comes first. With the main window's centre at (500,
    // 400) and a dialog of 300 by 200, whose own centre is (149, 99), the corner goes to (351,
    // 301).
    w->move(frameGeometry().center() - w->rect().center());
    w->show();
}

// Creates the dialog, optionally sets one property, and returns when the user has closed it. The
// result of exec() is dropped, so callers cannot tell an accepted dialog from a cancelled one.
void TFrmMain::showModalDialog(const QString& name, const char* property, const QVariant& value)
{
    std::unique_ptr<QWidget> w(WindowFactory::create(name));
    auto* dlg = qobject_cast<QDialog*>(w.get());
    if (!dlg)
        notAvailable();
    // Ownership stays with the unique_ptr, as in runFinancePeriodCommand; closing must not delete
    // the dialog too.
    dlg->setAttribute(Qt::WA_DeleteOnClose, false);
    // A null name means there is nothing to pass on, as for most modal dialogs of the table.
    if (property)
        dlg->setProperty(property, value);
    dlg->exec();
}
