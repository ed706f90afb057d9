// The server work of the data module: a probe for rows, the cost recalculation and stored
// tree-list layouts.
#include "foundation/TDmData.h"

#include "data/ServerProc.h"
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

bool TDmData::RecalcCurrentCost()
{
    ProcResult r;
    {
        WaitScope wait(QStringLiteral("正在进行重算本期成本工作，请稍候......"));
        r = callProc(QStringLiteral("STORE_Calculate_Aprice"), {SysInfo.StockPeriod}, cntRemote());
    }
    // the server's reason, where it gives one (a withdrawn right, another period), follows
    if (!r.ok)
        TAccessDialog::WarningBox(QStringLiteral("不可知原因导致重算本期成本失败，请查明后再来进行重算本期成本！"));
    else if (r.toInt(QStringLiteral("flagreturn")) != 2) {
        // with the server's reason (the bill it could not work with) where it gave one
        const QString reason = r.text(QStringLiteral("returnstring")).trimmed();
        TAccessDialog::WarningBox(QStringLiteral("不可知原因导致重算本期成本失败000，请查明后再来进行重算本期成本！")
                                  + (reason.isEmpty() ? QString() : QLatin1Char('\n') + reason));
    }
    else
        return true;
    return false;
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

