/*
 * Runs one-off statements and builds the text they need. Both statement runners go through one
 * routine that checks the connection, binds the values and turns a failure into SqlError. Row
 * deletion is itself a scalar query on a server function, and the last two functions only escape
 * text for binding.
 */
#include "data/SqlUtil.h"

#include "data/Reconnect.h"
#include "data/SqlError.h"

#include <QSqlQuery>

namespace {
QSqlQuery run(const QString& sql, const QVariantList& args, const QSqlDatabase& db)
{
    // open and signed in, or nothing is sent (the user has been told why)
    if (!Reconnect::ready(db))
        throw SqlError(QStringLiteral("与数据库服务器的连接不可用，没有执行。"));
    QSqlQuery q(db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Must be set before the statement runs; the callers here read at most one row, moving
    // forward.
    q.setForwardOnly(true);
    // Statements without values run unprepared: the server cannot prepare DDL.
    if (args.isEmpty()) {
        if (!q.exec(sql))
            throw SqlError(q.lastError());
        return q;
    }
    if (!q.prepare(sql))
        throw SqlError(q.lastError());
    for (const QVariant& a : args)
        q.addBindValue(a);
    if (!q.exec())
        throw SqlError(q.lastError());
    return q;
}
} // namespace

QVariant sqlScalar(const QString& sql, const QVariantList& args, const QSqlDatabase& db)
{
    QSqlQuery q = run(sql, args, db);
    // A NULL column answers a null value, a missing row an invalid one.
    return q.next() ? q.value(0) : QVariant();
}

int sqlExec(const QString& sql, const QVariantList& args, const QSqlDatabase& db)
{
    return run(sql, args, db).numRowsAffected();
}

QString deleteRowsStatement(qsizetype keys)
{
    QStringList names, values;
    for (qsizetype i = 0; i < keys; ++i) {
        names << QStringLiteral("?");
        values << QStringLiteral("?::text");
    }
    // Two keys give delete_rows(?, ARRAY[?,?]::text[], ARRAY[?::text,?::text]).
    return QStringLiteral("SELECT delete_rows(?, ARRAY[%1]::text[], ARRAY[%2])")
        .arg(names.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
}

int deleteRows(const QString& table, const QStringList& columns, const QVariantList& values, const QSqlDatabase& db)
{
    // Unequal lists would shift values onto the wrong placeholders.
    if (columns.isEmpty() || columns.size() != values.size())
        throw SqlError(QStringLiteral("没有删除条件，没有删除。"));
    // Bound in placeholder order: table, names, values. Lower case matches how PostgreSQL folds
    // unquoted names.
    QVariantList args{table.toLower()};
    for (const QString& c : columns)
        args << c.toLower();
    args << values;
    return sqlScalar(deleteRowsStatement(columns.size()), args, db).toInt();
}

QString likeContains(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // 5%_a becomes %5\%\_a%; empty text becomes %%, which matches any non-null text.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString pgArrayText(const QStringList& values)
{
    QStringList quoted;
    quoted.reserve(values.size());
    for (QString v : values) {
        // Backslashes go first, or those added before quotes would be doubled. Quoting keeps
        // commas, empty texts and the word NULL as plain elements.
        v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        v.replace(QLatin1Char('"'), QLatin1String("\\\""));
        quoted << QLatin1Char('"') + v + QLatin1Char('"');
    }
    return QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}');
}
