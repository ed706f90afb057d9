/*
 * Reads single settings with one query each, on the connection the caller passes. Two private
 * helpers cover the usual sources: a column of the one accinfo row, and a named row of accoptions.
 * Small converters then turn a null into 0 or 0.0. Settings kept elsewhere, such as the unit's tax
 * data or the user's cost price right, have their own statements.
 */
#include "foundation/SettingsReaders.h"

#include "data/SqlUtil.h"

namespace {
// The column text goes into the SQL unchecked, which lets callers pass an expression such as
// coalesce(...). It must therefore stay a literal from this code and never carry input.
QVariant accinfo(const char* column, const QSqlDatabase& db)
{
    return sqlScalar(QStringLiteral("SELECT %1 FROM accinfo WHERE guid = '0001'").arg(QLatin1String(column)), {}, db);
}

QString option(const char* name, const QSqlDatabase& db)
{
    const QVariant v = sqlScalar(QStringLiteral("SELECT optionvalue FROM accoptions WHERE optionname = ?"),
                                 {QString::fromLatin1(name)}, db);
    return v.isNull() ? QString() : v.toString();
}

// Null covers both a missing row and an empty column; text that is no number also converts to 0.
int toInt(const QVariant& v) { return v.isNull() ? 0 : v.toInt(); }
double toDouble(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }
} // namespace

int GetAccStatus(const QSqlDatabase& db) { return toInt(accinfo("status", db)); }
bool GetAccJisuanAprice(const QSqlDatabase& db) { return accinfo("jisuanaprice", db).toBool(); }
int GetAccStoreHSFS(const QSqlDatabase& db) { return toInt(accinfo("storehsfs", db)); }
QString GetOptionYYYYMM(const QSqlDatabase& db) { return option("YYYYMM", db); }
QString GetOptionBillNoFlag(const QSqlDatabase& db) { return option("BILLNOFLAG", db); }
QString GetOptionZhongLiangXZ(const QSqlDatabase& db) { return option("ZhongLiangXZ", db); }
QString GetOptionXSPriceXZ(const QSqlDatabase& db) { return option("XSPriceXZ", db); }
QString GetOptionFuKuCunOUTQty(const QSqlDatabase& db) { return option("FuKuCunOUTQty", db); }
QString GetOptionCWYYYYMM(const QSqlDatabase& db) { return option("CW_YYYYMM", db); }
double GetAccCGTaxRate(const QSqlDatabase& db) { return toDouble(accinfo("cg_taxrate", db)); }
double GetAccXSPriceN(const QSqlDatabase& db) { return toDouble(accinfo("xspricen", db)); }
int GetAccCWStatus(const QSqlDatabase& db) { return toInt(accinfo("coalesce(cw_status, 0)", db)); }
int GetAccBillPiecesDecimals(const QSqlDatabase& db) { return toInt(accinfo("danjuunitqty_xs", db)); }
int GetAccBillWeightDecimals(const QSqlDatabase& db) { return toInt(accinfo("danjuquantity_xs", db)); }

// A blank version is trimmed to '', turned to null by nullif and replaced by '1.8'. Only a missing
// accinfo row still gives null, and then the answer is the empty text, not 1.8.
QString GetAccVersion(const QSqlDatabase& db)
{
    // The version column is text here; an empty one reads as the oldest schema, 1.8.
    const QVariant v = accinfo("coalesce(nullif(trim(version), ''), '1.8')", db);
    return v.isNull() ? QString() : v.toString();
}

// This option's value is in the memo column, not in optionvalue, so the option() helper cannot
// read it.
QString GetOptionMainPicture(const QSqlDatabase& db)
{
    const QVariant v = sqlScalar(QStringLiteral("SELECT memo FROM accoptions WHERE optionname = 'MainPicture'"), {}, db);
    return v.isNull() ? QString() : v.toString();
}

QString GetUnitInfo(const QString& key, const QSqlDatabase& db)
{
    // The first two keys come from accinfo, the other two from danwei. The two blanks for an
    // unknown key differ from the empty text of a known key without a value.
    QVariant v;
    if (key == QLatin1String("DANWEINAME"))
        v = accinfo("danweiname", db);
    else if (key == QLatin1String("ADDRESSPHONE"))
        v = accinfo("addressphone", db);
    else if (key == QLatin1String("cGroupID"))
        v = sqlScalar(QStringLiteral("SELECT 税务登记号 FROM danwei WHERE 单位编码 = '0001'"), {}, db);
    else if (key == QLatin1String("cGroupName"))
        v = sqlScalar(QStringLiteral("SELECT 开户银行及帐号 FROM danwei WHERE 单位编码 = '0001'"), {}, db);
    else
        return QStringLiteral("  ");
    return v.isNull() ? QString() : v.toString();
}

int GetCostPriceRight(const QString& userId, const QSqlDatabase& db)
{
    // A user id without a row gives 0, the same as a user without the right.
    return toInt(sqlScalar(QStringLiteral("SELECT cbpriceqx FROM users WHERE userid = ?"), {userId}, db));
}

QString GetWorkstationLoginSettings(const QSqlDatabase& db)
{
    // PostgreSQL keeps these settings as arrays of "name=value", with database 0 standing for
    // every database; unnest makes one row of each entry. Sorting keeps the text the same for the
    // same settings, e.g. "search_path=x，work_mem=8MB". With no rows left string_agg gives null,
    // which becomes the empty text.
    const QVariant v = sqlScalar(
        QStringLiteral("SELECT string_agg(c, '，' ORDER BY c) FROM pg_db_role_setting s, unnest(s.setconfig) c "
                       "WHERE s.setrole = (SELECT oid FROM pg_roles WHERE rolname = 'kv_workstation') "
                       "AND s.setdatabase IN (0, (SELECT oid FROM pg_database WHERE datname = current_database())) "
                       "AND c NOT IN ('log_parameter_max_length=0', 'log_parameter_max_length_on_error=0')"),
        {}, db);
    return v.isNull() ? QString() : v.toString();
}
