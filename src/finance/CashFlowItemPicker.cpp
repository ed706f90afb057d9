/*
 * Fills a pick dialog with the cash-flow items and writes the chosen code into a field of the
 * caller's dataset. The constructor runs the unfiltered list, codeFilter and nameFilter supply the
 * narrowed queries, and SelectCashFlowItem wraps building the dialog and picking in one call.
 */
#include "finance/CashFlowItemPicker.h"

#include "data/Dataset.h"
#include "data/SqlUtil.h"
#include "finance/FinanceRoutines.h"

#include <QLineEdit>

TDlgFrmCW_Cash::TDlgFrmCW_Cash(const WindowServices& services, QWidget* parent)
    : TPickDialog(QStringLiteral("DlgFrmCW_Cash"), QStringLiteral("请选择现金流量项目"), services, parent)
{
    ownList()->setObjectName(QStringLiteral("ADQryCW_Cash"));
    setColumns({{.field = QStringLiteral("CW_CashID"), .title = QStringLiteral("编码"), .width = 16},
                {.field = QStringLiteral("Name"), .title = QStringLiteral("名称"), .width = 50}});
    addFilterEdits(QStringLiteral("编码"), QStringLiteral("名称"));
    codeEdit()->setObjectName(QStringLiteral("Edit1"));
    nameEdit()->setObjectName(QStringLiteral("Edit2"));
    addCancelButton();
    runListQuery({.sql = QStringLiteral("SELECT * from CW_Cash ORDER BY CW_CashID"), .params = {}});
}

ListQuery TDlgFrmCW_Cash::codeFilter(const QString& code) const
{
    // ILIKE ignores case, and the typed text goes in as a bound parameter, so quotes in it cannot
    // break the statement.
    return {.sql = QStringLiteral("SELECT * from CW_Cash where CW_CashID ILIKE :text ORDER BY CW_CashID"),
            .params = {{QStringLiteral("text"), likeContains(code)}}};
}

ListQuery TDlgFrmCW_Cash::nameFilter(const QString& name) const
{
    return {.sql = QStringLiteral("SELECT * from CW_Cash where Name ILIKE :text ORDER BY CW_CashID"),
            .params = {{QStringLiteral("text"), likeContains(name)}}};
}

void SelectCashFlowItem(const WindowServices& services, Dataset& rows, const QString& field, QWidget* parent)
{
    TDlgFrmCW_Cash dialog(services, parent);
    // The target field may have a name of its own; CW_CashID is the list's column the value comes
    // from.
    dialog.pickInto(rows, field, QStringLiteral("CW_CashID"));
}
