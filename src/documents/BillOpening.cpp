#include "documents/BillOpening.h"

#include "billengine/TDBOperation.h"
#include "data/Dataset.h"
#include "foundation/TSystemInfo.h"

void OpenBillDatasets(const BillKind& kind, const QString& openBillId, Dataset* head, Dataset* lines)
{
    const QString master = QString::fromLatin1(kind.master).toLower();
    if (!openBillId.isEmpty()) {
        head->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY code").arg(master));
        head->setParam(QStringLiteral("billid"), openBillId);
    } else if (kind.list == BillList::Period) {
        head->setSql(QStringLiteral("SELECT * FROM %1 WHERE yyyymm >= CAST(:yyyymm AS char(6)) ORDER BY code").arg(master));
        head->setParam(QStringLiteral("yyyymm"), SysInfo.StockPeriod);
    } else {
        // The list holds the open period and whatever is still unposted, not every bill ever
        // written; 查找 reaches the older ones (with no condition, all of them).
        head->setSql(QStringLiteral("SELECT * FROM %1 WHERE yyyymm >= CAST(:yyyymm AS char(6)) OR flagpost = 0 ORDER BY code")
                         .arg(master));
        head->setParam(QStringLiteral("yyyymm"), SysInfo.StockPeriod);
    }
    head->setUpdateTable(master);
    if (lines) {
        const QString table = QString::fromLatin1(kind.lines).toLower();
        lines->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY itemno").arg(table));
        lines->setUpdateTable(table);
    }
    head->open();
    if (lines)
        lines->open();
}

void SetEngineFromKind(TDBOperation& engine, const BillKind& kind)
{
    engine.MasterTableName = QString::fromLatin1(kind.master);
    engine.DetailTableName = kind.lines ? QString::fromLatin1(kind.lines) : QString();
    engine.StrFlagDH = QString::fromLatin1(kind.prefix);
    engine.INOUTFLAG = kind.inOut;
}
