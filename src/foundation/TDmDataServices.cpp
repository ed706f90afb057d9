// The server work of the data module: a probe for rows, the cost recalculation and stored
// tree-list layouts.
#include "foundation/ServerPeriods.h"
#include "foundation/TDmData.h"

#include "data/ServerAction.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "foundation/TSystemInfo.h"

#include <QSqlError>
#include <QSqlQuery>

// ---------------------------------------------------------------- server work

bool TDmData::IsQueryEmpty(const QString& sql)
{
    QSqlQuery q(cntRemote());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw SqlError(q.lastError().text());
    return !q.next();
}

bool TDmData::RecalcCurrentCost(const std::function<void(const QString&, int)>& tell, bool* told)
{
    // refused (another period asked for, a bill it cannot work with, a row another workstation
    // holds): rolled back, and told with the server's reason
    // done only when flagreturn is 2; any other answer without a reason is told as the "000" failure
    const QString failed = QStringLiteral("不可知原因导致重算本期成本失败，请查明后再来进行重算本期成本！");
    const QString notTwo = QStringLiteral("不可知原因导致重算本期成本失败000，请查明后再来进行重算本期成本！");
    const ServerActionResult r = runServerAction({.what = QStringLiteral("重算本期成本"),
                                                  .proc = QStringLiteral("STORE_Calculate_Aprice"),
                                                  .args = {StockPeriodNow()},
                                                  .waitText = QStringLiteral("正在进行重算本期成本工作，请稍候......"),
                                                  .tell = tell,
                                                  .refusalIn = refusedUnless(QStringLiteral("flagreturn"), 2, notTwo)},
                                                 cntRemote());
    if (told)
        *told = r.answerLost;
    switch (r.outcome) {
    case ServerActionResult::Done:
        return true;
    case ServerActionResult::Refused: {
        // the server's own refusal (a withdrawn right among them) as it said it
        const QString reason = r.refusal();
        TAccessDialog::WarningBox(reason.isEmpty() ? failed : reason);
        return false;
    }
    case ServerActionResult::NotDone:
    case ServerActionResult::Unknown:
        break;
    }
    return false;   // told
}

void TDmData::LoadTreeColumns(QList<TreeColumn>& columns, const QString& billName)
{
    QSqlQuery q(cntRemote());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT feildname, dbvisible, dbindex, dblinecount, dbcolindex, dbrowindex, dbbandindex, "
                             "dbcaption, dbwidth FROM setcoldbtree WHERE billname = ?"));
    q.addBindValue(billName);
    if (!q.exec())
        throw SqlError(q.lastError().text());
    while (q.next()) {
        const QString field = q.value(0).toString();
        for (TreeColumn& c : columns) {
            if (c.fieldName.compare(field, Qt::CaseInsensitive) != 0)
                continue;
            c.fieldName = field;
            c.visible = q.value(1).toBool();
            c.index = q.value(2).toInt();
            c.lineCount = q.value(3).toInt();
            c.colIndex = q.value(4).toInt();
            c.rowIndex = q.value(5).toInt();
            c.bandIndex = q.value(6).toInt();
            c.caption = q.value(7).toString();
            c.width = q.value(8).toInt();
        }
    }
}

