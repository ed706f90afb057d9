/*
 * Draws keys, codes and bill numbers, nearly all through server procedures; only the
 * four-character code is worked out here from a query. The key routines hide a failure behind a
 * fallback, while the bill number pair shows a box, so callers of the latter need not tell the
 * user again.
 */
#include "foundation/PublicRoutines.h"

#include "data/ServerProc.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "data/TAccessDialog.h"

namespace {
const QString kNoBillNo = QStringLiteral("没有正常取得单据号");
}

QString GetKeyValue(const QString& tableName, const QSqlDatabase& db)
{
    const ProcResult r = callProcAgainIfBroken(QStringLiteral("GETKEYVALUE"), {tableName}, db);
    const QString key = r.text(QStringLiteral("R_KEYVALUE"));
    // A call that succeeds but returns an empty key gets the fallback too.
    return r.ok && !key.isEmpty() ? key : QStringLiteral("00000001");
}

QString GetKeyValue00(const QString& tableName, const QSqlDatabase& db)
{
    const ProcResult r = callProcAgainIfBroken(QStringLiteral("GETKEYVALUE00"), {tableName}, db);
    const QString key = r.text(QStringLiteral("R_KEYVALUE"));
    return r.ok && !key.isEmpty() ? key : QStringLiteral("01");
}

GoodsKey GetGoodsKey(const QString& goodsTypeCode, const QSqlDatabase& db)
{
    GoodsKey k;
    const ProcResult r = callProcAgainIfBroken(QStringLiteral("GETKEYCodeKEYVALUE"), {QStringLiteral("GOODS"), goodsTypeCode}, db);
    if (r.ok) {
        k.code = r.text(QStringLiteral("R_KEYCode"));
        k.id = r.text(QStringLiteral("R_KeyValue"));
    }
    // Only the id is tested. Without one, a code the server did give is replaced as well, so both
    // always come from the same draw.
    if (k.id.isEmpty())
        k.id = k.code = GetKeyValue(QStringLiteral("GOODS"), db);
    return k;
}

QString GetNextCode4(const QString& table, const QString& field, const QSqlDatabase& db)
{
    // Both names are spliced into the SQL text, since identifiers cannot be bound as parameters;
    // this check keeps anything else out of the statement.
    if (!isSqlIdentifier(table) || !isSqlIdentifier(field))
        return {};
    try {
        const QVariant max = sqlScalar(
            QStringLiteral("SELECT max(%1) FROM %2 WHERE length(rtrim(%1)) = 4").arg(field, table), {}, db);
        if (max.isNull())
            return QStringLiteral("0001");
        bool ok = false;
        const qlonglong n = max.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return {};
        // "0099" is read as 99, becomes 100 and is padded to "0100". A largest value such as
        // "A001" is no number and has already given the empty text.
        const QString next = QString::number(n + 1);
        return next.size() >= 4 ? next : next.rightJustified(4, QLatin1Char('0'));
    } catch (const SqlError&) {
        return {};
    }
}

QString GetBillNo(const QString& table, const QDate& date, const QString& prefix, const QSqlDatabase& db)
{
    const ProcResult r = callProcAgainIfBroken(QStringLiteral("GET_BILL_NO"),
                                  {table, date.toString(QStringLiteral("yyyy-MM-dd")), prefix}, db);
    if (!r.ok || !r.hasRow()) {
        TAccessDialog::PlainBox(kNoBillNo);
        return {};
    }
    return r.text(QStringLiteral("bill_no_selfd"));
}

int CheckBillNo(const QString& table, const QString& billCode, const QSqlDatabase& db)
{
    const ProcResult r = callProcAgainIfBroken(QStringLiteral("Check_BILL_NO"), {table, billCode}, db);
    if (!r.ok || !r.hasRow()) {
        TAccessDialog::PlainBox(kNoBillNo);
        return 0;
    }
    return r.toInt(QStringLiteral("FlagCun"));
}
