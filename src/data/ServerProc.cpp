#include "data/ServerProc.h"

#include "data/Reconnect.h"

#include "data/PgRowReader.h"

#include <QHash>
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
            if (!PQgetisnull(res.get(), 0, c))
                f.setValue(PgText::valueOf(PQgetvalue(res.get(), 0, c), PQgetlength(res.get(), 0, c),
                                           PgText::kindOf(PQftype(res.get(), c))));
            r.row.append(f);
        }
    }
    r.ok = true;
    return r;
}

// Why this session would put a password into the server's log, or empty when it would not:
// the values of a failing call's parameters (any session may ask for them), the plans that
// carry them (debug_print_plan, auto_explain), and the statements logged with their values.
QString passwordLogRisk(PGconn* conn, QString* error)
{
    std::unique_ptr<PGresult, decltype(&PQclear)> res(
        PQexec(conn, "SELECT name, setting FROM pg_catalog.pg_settings WHERE name IN ("
                     "'log_parameter_max_length_on_error', 'log_parameter_max_length', 'debug_print_plan', "
                     "'log_statement', 'log_min_duration_statement', 'log_min_duration_sample', "
                     "'log_statement_sample_rate', 'log_transaction_sample_rate') "
                     "UNION ALL SELECT 'auto_explain.log_min_duration', "
                     "pg_catalog.current_setting('auto_explain.log_min_duration', true)"),
        &PQclear);
    if (!res || PQresultStatus(res.get()) != PGRES_TUPLES_OK) {
        const char* primary = res ? PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        *error = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
        return {};
    }
    QHash<QString, QString> v;
    for (int i = 0; i < PQntuples(res.get()); ++i)
        if (!PQgetisnull(res.get(), i, 1))
            v.insert(QString::fromUtf8(PQgetvalue(res.get(), i, 0)), QString::fromUtf8(PQgetvalue(res.get(), i, 1)));
    const auto nonNegative = [&v](const char* name) {
        return v.contains(QLatin1String(name)) && !v.value(QLatin1String(name)).startsWith(QLatin1Char('-'));
    };
    const auto positive = [&v](const char* name) { return v.value(QLatin1String(name)).toDouble() > 0; };
    QStringList risks;
    if (v.value(QStringLiteral("log_parameter_max_length_on_error"), QStringLiteral("0")) != QLatin1String("0"))
        risks << QStringLiteral("log_parameter_max_length_on_error");
    if (v.value(QStringLiteral("debug_print_plan")) == QLatin1String("on"))
        risks << QStringLiteral("debug_print_plan");
    if (nonNegative("auto_explain.log_min_duration"))
        risks << QStringLiteral("auto_explain.log_min_duration");
    if (v.value(QStringLiteral("log_parameter_max_length"), QStringLiteral("0")) != QLatin1String("0")) {
        if (v.value(QStringLiteral("log_statement")) == QLatin1String("all"))
            risks << QStringLiteral("log_statement");
        if (nonNegative("log_min_duration_statement"))
            risks << QStringLiteral("log_min_duration_statement");
        if (nonNegative("log_min_duration_sample") && positive("log_statement_sample_rate"))
            risks << QStringLiteral("log_min_duration_sample");
        if (positive("log_transaction_sample_rate"))
            risks << QStringLiteral("log_transaction_sample_rate");
    }
    return risks.join(QStringLiteral("、"));
}

} // namespace

ProcResult callProc(const QString& name, const QVariantList& args, const QSqlDatabase& db)
{
    ProcResult r;
    if (!isSqlIdentifier(name)) {
        r.error = QStringLiteral("invalid procedure name: %1").arg(name);
        return r;
    }
    // open and signed in, or nothing is sent (the user has been told why)
    if (!Reconnect::ready(db)) {
        r.error = QStringLiteral("与数据库服务器的连接不可用，没有执行。");
        return r;
    }
    // One round trip where it can (a procedure drawn for every bill line or posting a bill):
    // the driver's own path prepares, executes and frees a statement, three round trips.
    std::vector<std::optional<QByteArray>> values;
    for (const QVariant& a : args) {
        QByteArray text;
        bool null = false;
        if (!pgParamText(a, text, null))
            break;
        values.push_back(null ? std::optional<QByteArray>() : std::optional<QByteArray>(text));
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

// Nothing is sent when the session's settings would log the values (of a failing call, with a
// logged statement, in a printed plan): the call then fails with a message naming them.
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
    // The secret is sent only where the server will not write it down.
    const QString risk = passwordLogRisk(conn, &r.error);
    if (!r.error.isEmpty())
        return r;
    if (!risk.isEmpty()) {
        r.error = QStringLiteral("数据库会话的日志设置（%1）会把密码写入服务器日志，密码没有发送；"
                                 "请系统管理员检查数据库服务器和工作站登录的日志设置。")
                      .arg(risk);
        return r;
    }
    std::vector<std::optional<QByteArray>> values;
    for (const QString& a : args)
        values.push_back(a.toUtf8());
    return execProc(conn, name, values, true);
}
