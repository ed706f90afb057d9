#include "data/ServerProc.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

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
