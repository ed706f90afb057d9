#include "data/ServerProc.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <memory>
#include <vector>

bool isSqlIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QVariant ProcResult::value(const QString& name) const
{
    for (int i = 0; i < row.count(); ++i)
        if (row.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return row.value(i);
    return {};
}

ProcResult callProc(const QString& name, const QVariantList& args, const QSqlDatabase& db)
{
    ProcResult r;
    if (!isSqlIdentifier(name)) {
        r.error = QStringLiteral("invalid procedure name: %1").arg(name);
        return r;
    }
    QStringList marks;
    for (int i = 0; i < args.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT * FROM %1(%2)").arg(name.toLower(), marks.join(QLatin1Char(','))))) {
        r.error = q.lastError().text();
        return r;
    }
    for (const QVariant& a : args)
        q.addBindValue(a);
    if (!q.exec()) {
        r.error = q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
        r.sqlState = q.lastError().nativeErrorCode();
        return r;
    }
    if (q.next())
        r.row = q.record();
    r.ok = true;
    return r;
}

namespace {
// Type oids of the results the password calls give.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;

QVariant fromText(const char* text, Oid type)
{
    const QString s = QString::fromUtf8(text);
    switch (type) {
    case kBoolOid: return QVariant(s == QLatin1String("t"));
    case kInt2Oid:
    case kInt4Oid: return QVariant(s.toInt());
    case kInt8Oid: return QVariant(s.toLongLong());
    default: return QVariant(s);
    }
}
} // namespace

ProcResult callProcPrivately(const QString& name, const QStringList& args, const QSqlDatabase& db)
{
    ProcResult r;
    if (!isSqlIdentifier(name)) {
        r.error = QStringLiteral("invalid procedure name: %1").arg(name);
        return r;
    }
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle names its type by the typedef or by the struct behind it.
    const bool pgconn = handle.isValid()
                        && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0);
    PGconn* conn = pgconn ? *static_cast<PGconn* const*>(handle.data()) : nullptr;
    if (!conn) {
        r.error = QStringLiteral("数据库连接没有打开");
        return r;
    }
    QStringList marks;
    std::vector<QByteArray> values;
    std::vector<const char*> pointers;
    for (int i = 0; i < args.size(); ++i) {
        marks << QStringLiteral("$%1").arg(i + 1);
        values.push_back(args[i].toUtf8());
    }
    for (const QByteArray& v : values)
        pointers.push_back(v.constData());
    const QByteArray sql = QStringLiteral("SELECT * FROM %1(%2)").arg(name.toLower(), marks.join(QLatin1Char(','))).toUtf8();
    std::unique_ptr<PGresult, decltype(&PQclear)> res(
        PQexecParams(conn, sql.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0), &PQclear);
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK) {
        const char* primary = res ? PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        r.error = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
        return r;
    }
    if (PQntuples(res.get()) > 0) {
        for (int c = 0; c < PQnfields(res.get()); ++c) {
            QSqlField f(QString::fromUtf8(PQfname(res.get(), c)));
            f.setValue(PQgetisnull(res.get(), 0, c) ? QVariant()
                                                    : fromText(PQgetvalue(res.get(), 0, c), PQftype(res.get(), c)));
            r.row.append(f);
        }
    }
    r.ok = true;
    return r;
}
