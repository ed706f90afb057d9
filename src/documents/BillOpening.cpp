/*
 * Prepares and opens the datasets of a bill window from its kind's row, and copies the row's
 * tables, prefix and stock direction into the engine. Statements and update tables are all set
 * before anything opens; then the head opens first, followed by lines and fees where the window
 * has them.
 */
#include "documents/BillOpening.h"

#include "billengine/TDBOperation.h"
#include "data/Dataset.h"
#include "foundation/ServerPeriods.h"
#include "foundation/TSystemInfo.h"

namespace {
// Heads a list reads at a time: a screen of them several times over.
constexpr int kBillListPage = 200;
} // namespace

void OpenBillDatasets(const BillKind& kind, const QString& openBillId, Dataset* head, Dataset* lines, Dataset* fees,
                      const QString& linesSql)
{
    const QString master = QString::fromLatin1(kind.master).toLower();
    // A given bill id wins over the kind's list setting. Otherwise Period limits the heads by
    // month, and All and AllNeverOne both read the whole table.
    if (!openBillId.isEmpty()) {
        head->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY code").arg(master));
        head->setParam(QStringLiteral("billid"), openBillId);
    } else if (kind.list == BillList::Period) {
        head->setSql(QStringLiteral("SELECT * FROM %1 WHERE yyyymm >= CAST(:yyyymm AS char(6)) ORDER BY code").arg(master));
        head->setParam(QStringLiteral("yyyymm"), StockPeriodNow());
    } else {
        // every bill of the table; the list shows its first page and reads on as it is scrolled
        head->setSql(QStringLiteral("SELECT * FROM %1 ORDER BY code").arg(master));
    }
    head->setPageRows(openBillId.isEmpty() ? kBillListPage : 0);
    head->setUpdateTable(master);
    const std::pair<Dataset*, const char*> joined[] = {{lines, kind.lines}, {fees, kind.fees}};
    for (auto [ds, table] : joined) {
        if (!ds)
            continue;
        // A dataset may be passed only where the kind names its table; a null name would leave the
        // statement without one.
        const QString t = QString::fromLatin1(table).toLower();
        // linesSql replaces the statement of the lines only; fees keep the standard one.
        ds->setSql(ds == lines && !linesSql.isEmpty() ? linesSql
                                                      : QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY itemno").arg(t));
        ds->setUpdateTable(t);
    }
    head->open();
    for (auto [ds, table] : joined)
        if (ds)
            ds->open();
}

void SetEngineFromKind(TDBOperation& engine, const BillKind& kind)
{
    engine.MasterTableName = QString::fromLatin1(kind.master);
    engine.DetailTableName = kind.lines ? QString::fromLatin1(kind.lines) : QString();
    engine.StrFlagDH = QString::fromLatin1(kind.prefix);
    engine.INOUTFLAG = kind.inOut;
}
