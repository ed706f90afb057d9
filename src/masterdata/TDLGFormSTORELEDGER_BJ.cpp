/*
 * Lists the goods whose stock lies outside its limits in the current period and can have the
 * server make a purchase order for the shortages. Every list comes from showAlarm through one
 * server function. exec loads the full list before the window appears, so an empty result ends the
 * dialog unseen, while an empty list loaded later closes the visible window.
 */
#include "masterdata/TDLGFormSTORELEDGER_BJ.h"

#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "foundation/ServerPeriods.h"
#include "foundation/GridExportDialog.h"
#include "foundation/LineFills.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"

#include <QPushButton>

TDLGFormSTORELEDGER_BJ::TDLGFormSTORELEDGER_BJ(const WindowArgs& args, QWidget* parent)
    : TPickDialog(QStringLiteral("DLGFormSTORELEDGER_BJ"), QStringLiteral("库存报警"), args.services, parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    hideBorderIcons();
    Dataset* list = ownList();
    for (const char* f : {"GoodsCode", "GOODSNAME", "SPECNAME", "UNIT"})
        list->addCalcField(QString::fromUtf8(f), Field::String);
    // The four calculated fields are filled row by row from the shared lookups; without lookups
    // they stay empty.
    list->onCalcFields = [this](Dataset& ds) {
        if (lookups())
            fills()->FillGoodsBasicFields(ds);
    };
    setColumns({{.field = QStringLiteral("GoodsCode"), .title = QStringLiteral("钢材编号"), .width = 16}, {.field = QStringLiteral("GOODSNAME"), .title = QStringLiteral("钢材名称"), .width = 20}, {.field = QStringLiteral("SPECNAME"), .title = QStringLiteral("规格"), .width = 16},
                {.field = QStringLiteral("UNIT"), .title = QStringLiteral("单位"), .width = 4}, {.field = QStringLiteral("MEQTY"), .title = QStringLiteral("当前库存数量"), .width = 16}, {.field = QStringLiteral("EQTY"), .title = QStringLiteral("当前库存重量(吨)"), .width = 20},
                {.field = QStringLiteral("DOWNQTY"), .title = QStringLiteral("最低库存"), .width = 16}, {.field = QStringLiteral("TOPQTY"), .title = QStringLiteral("最高库存"), .width = 16}});

    struct Button
    {
        // Becomes the button's object name. createPurchaseOrder looks for "ButtonCreateOrder"
        // among the denied components, so that name has to stay the same in both places.
        const char* name;
        const char* text;
        std::function<void()> action;
    };
    const Button buttons[] = {
        {.name = "ButtonLow", .text = "库存低报警", .action = [this] { showAlarm(Low); }},
        {.name = "ButtonHigh", .text = "库存高报警", .action = [this] { showAlarm(High); }},
        {.name = "ButtonAll", .text = "全部报警", .action = [this] { showAlarm(Both); }},
        {.name = "ButtonExport", .text = "导出数据", .action = [this] {
             GridExportDialog::exportGrid(this, grid(), QStringLiteral("库存报警"), GridExportDialog::Format::Sylk,
                                          QString::fromUtf8(GridExport::SaveFilter));
         }},
        {.name = "ButtonCreateOrder", .text = "生成采购订单", .action = [this] { createPurchaseOrder(); }},
        {.name = "ButtonClose", .text = "关闭", .action = [this] { accept(); }},
    };
    for (const Button& b : buttons)
        connect(addButton(QString::fromUtf8(b.name), QString::fromUtf8(b.text)), &QPushButton::clicked, this, guarded(b.action));
    resize(900, 520);
}

int TDLGFormSTORELEDGER_BJ::exec()
{
    // A load that fails under runGuarded answers Rejected, which callers can tell from the
    // Accepted of an empty list.
    if (!runGuarded([this] { showAlarm(Both); }))
        return Rejected;
    // nothing to report: the alarm ends before it is seen
    if (list()->isEmpty())
        return Accepted;
    return TPickDialog::exec();
}

void TDLGFormSTORELEDGER_BJ::showAlarm(Alarm alarm)
{
    // The enum value itself is sent as the flag (low 1, high 2, both 3), so renumbering Alarm
    // would change what the server is asked for.
    runListQuery({QStringLiteral("SELECT * FROM storeledger_bj(:yyyymm, :flag)"),
                  {{QStringLiteral("yyyymm"), StockPeriodNow()}, {QStringLiteral("flag"), int(alarm)}}});
    // During the first load the window is not visible yet and exec deals with an empty list
    // itself. Afterwards, pressing "库存低报警" when only surplus goods exist closes the window.
    if (list()->isEmpty() && isVisible())
        accept();
}

void TDLGFormSTORELEDGER_BJ::createPurchaseOrder()
{
    // the order is a new purchase order: the user needs that right (and this button's)
    if (TZentakADOSecurity* rights = security()) {
        // Either denial is enough to stop: the right to create a purchase order in its own window,
        // or this dialog's button. Without a security object neither is checked.
        if (rights->DeniedComponents(QStringLiteral("FormCGDDBILL")).contains(QStringLiteral("ToolButtonNEW"))
            || rights->DeniedComponents(objectName()).contains(QStringLiteral("ButtonCreateOrder"))) {
            TAccessDialog::WarningBox(QStringLiteral("您无此操作权限，请对本用户进行授权"));
            return;
        }
    }
    if (!TAccessDialog::AskYesNo(QStringLiteral("按缺货货品生成采购订单吗？")))
        return;
    const QString what = QStringLiteral("生成采购订单");
    // The listed rows are not sent. The server gets only the period, the date as yyyy-MM-dd and
    // the user name, so the filter shown in the grid has no influence on the order.
    const ProcResult r = runServerAction({.what = what,
                                          .proc = QStringLiteral("STORELEDGER_BJ_Creat_CGDD"),
                                          .args = {StockPeriodNow(), SysInfo.SysDate.toString(QStringLiteral("yyyy-MM-dd")),
                                                   SysInfo.UserName}})
                             .answerOrEnd(what);
    TAccessDialog::InfoBox(r.text(QStringLiteral("RETURNSTRING")));
}
