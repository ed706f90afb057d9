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
        head->setSql(QStringLiteral("SELECT * FROM %1 WHERE yyyymm >= :yyyymm ORDER BY code").arg(master));
        head->setParam(QStringLiteral("yyyymm"), SysInfo.StockPeriod);
    } else {
        head->setSql(QStringLiteral("SELECT * FROM %1 ORDER BY code").arg(master));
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
