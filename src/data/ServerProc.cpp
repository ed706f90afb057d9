#include "data/ServerProc.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <memory>
#include <optional>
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

namespace {
// Type oids of the results a procedure gives.
constexpr Oid kBoolOid = 16;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kDateOid = 1082;
constexpr Oid kTimeOid = 1083;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;

// A result value as the driver gives it (numeric as text, for its full precision).
QVariant fromText(const char* text, Oid type)
{
    const QString s = QString::fromUtf8(text);
    switch (type) {
    case kBoolOid: return QVariant(s == QLatin1String("t"));
    case kInt2Oid:
    case kInt4Oid: return QVariant(s.toInt());
    case kInt8Oid: return s.startsWith(QLatin1Char('-')) ? QVariant(s.toLongLong()) : QVariant(s.toULongLong());   // as the driver does
    case kFloat4Oid:
    case kFloat8Oid: return QVariant(s.toDouble());
    case kDateOid: return QVariant(QDate::fromString(s, Qt::ISODate));
    case kTimeOid: return QVariant(QTime::fromString(s, Qt::ISODateWithMs));
    case kTimestampOid: return QVariant(QDateTime::fromString(s, Qt::ISODateWithMs));
    case kTimestampTzOid: return QVariant(QDateTime::fromString(s, Qt::ISODateWithMs).toLocalTime());
    default: return QVariant(s);
    }
}

PGconn* pgConnection(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // The driver's handle names its type by the typedef or by the struct behind it.
    const bool pgconn = handle.isValid()
                        && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0);
    return pgconn ? *static_cast<PGconn* const*>(handle.data()) : nullptr;
}

// SELECT * FROM name($1, ...) in one round trip, the values apart from the statement text
// (text form; a null stays NULL). A failure gives the server's whole text as the driver does
// (severity, message, context), or only its message.
ProcResult execProc(PGconn* conn, const QString& name, const std::vector<std::optional<QByteArray>>& values,
                    bool messageOnly = false)
{
    ProcResult r;
    QStringList marks;
    std::vector<const char*> pointers;
    for (size_t i = 0; i < values.size(); ++i) {
        marks << QStringLiteral("$%1").arg(i + 1);
        pointers.push_back(values[i] ? values[i]->constData() : nullptr);
    }
    const QByteArray sql = QStringLiteral("SELECT * FROM %1(%2)").arg(name.toLower(), marks.join(QLatin1Char(','))).toUtf8();
    std::unique_ptr<PGresult, decltype(&PQclear)> res(
        PQexecParams(conn, sql.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0), &PQclear);
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK) {
        const char* primary = res ? PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        const char* whole = res ? PQresultErrorMessage(res.get()) : nullptr;
        r.error = QString::fromUtf8(messageOnly && primary ? primary : whole && *whole ? whole : PQerrorMessage(conn));
        if (messageOnly)
            r.error = r.error.trimmed();
        const char* state = res ? PQresultErrorField(res.get(), PG_DIAG_SQLSTATE) : nullptr;
        r.sqlState = QString::fromLatin1(state ? state : "");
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

// An argument in the text form the server reads for any parameter type; nothing when it is
// of a type left to the driver.
std::optional<std::optional<QByteArray>> asText(const QVariant& v)
{
    if (v.isNull())
        return std::optional<QByteArray>();
    switch (v.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return std::optional<QByteArray>(v.toString().toUtf8());
    case QMetaType::Bool: return std::optional<QByteArray>(QByteArray(v.toBool() ? "t" : "f"));
    case QMetaType::QDate: return std::optional<QByteArray>(v.toDate().toString(Qt::ISODate).toUtf8());
    default: return std::nullopt;
    }
}
} // namespace

ProcResult callProc(const QString& name, const QVariantList& args, const QSqlDatabase& db)
{
    ProcResult r;
    if (!isSqlIdentifier(name)) {
        r.error = QStringLiteral("invalid procedure name: %1").arg(name);
        return r;
    }
    // One round trip where it can (a procedure drawn for every bill line or posting a bill):
    // the driver's own path prepares, executes and frees a statement, three round trips.
    std::vector<std::optional<QByteArray>> values;
    for (const QVariant& a : args) {
        auto t = asText(a);
        if (!t)
            break;
        values.push_back(*t);
    }
    PGconn* conn = values.size() == size_t(args.size()) ? pgConnection(db) : nullptr;
    if (conn && PQtransactionStatus(conn) != PQTRANS_ACTIVE)
        return execProc(conn, name, values);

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

ProcResult callProcPrivately(const QString& name, const QStringList& args, const QSqlDatabase& db)
{
    ProcResult r;
    if (!isSqlIdentifier(name)) {
        r.error = QStringLiteral("invalid procedure name: %1").arg(name);
        return r;
    }
    PGconn* conn = pgConnection(db);
    if (!conn) {
        r.error = QStringLiteral("数据库连接没有打开");
        return r;
    }
    std::vector<std::optional<QByteArray>> values;
    for (const QString& a : args)
        values.push_back(a.toUtf8());
    return execProc(conn, name, values, true);
}
