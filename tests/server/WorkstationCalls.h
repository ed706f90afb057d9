#pragma once
// The functions a workstation may call that run with the owner's rights, as the catalogue lists
// them (so that a new function is walked as well), and the statement that calls one with bound
// values. Shared by the walks over them.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace kvtest {

struct WorkstationCall
{
    QString name;
    QStringList types;   // of the arguments a caller passes
    bool changing;       // volatile: may write or lock
    bool dynamic;        // builds SQL from text (EXECUTE)
    QStringList names = {};   // of the arguments, as declared
};

// Read with the owner's connection. The sign-in and the password change are left to their own
// tests (a wrong password there only counts failures).
inline QList<WorkstationCall> workstationCalls(const QSqlDatabase& owner)
{
    QSqlQuery q(owner);
    if (!q.exec(QStringLiteral(
            "SELECT p.proname, p.provolatile = 'v', p.prosrc ~* '\\mEXECUTE\\M', "
            "       (SELECT string_agg(pg_catalog.format_type(t, NULL), ',' ORDER BY o) FROM unnest(p.proargtypes) WITH ORDINALITY a(t, o)), "
            "       array_to_string(p.proargnames[1:p.pronargs], ',') "
            "  FROM pg_catalog.pg_proc p "
            " WHERE p.prosecdef AND p.prokind = 'f' AND p.prorettype <> 'trigger'::regtype "
            "   AND pg_catalog.has_function_privilege('kv_workstation', p.oid, 'EXECUTE') "
            "   AND p.proname NOT IN ('login_user', 'change_user_password') "
            " ORDER BY 1")))
        throw std::runtime_error(q.lastError().text().toStdString());
    QList<WorkstationCall> all;
    while (q.next())
        all << WorkstationCall{.name = q.value(0).toString(),
                               .types = q.value(3).toString().split(QLatin1Char(','), Qt::SkipEmptyParts),
                               .changing = q.value(1).toBool(),
                               .dynamic = q.value(2).toBool(),
                               .names = q.value(4).toString().split(QLatin1Char(','), Qt::SkipEmptyParts)};
    return all;
}

// SELECT * FROM dbo.name(?::type, …), for values bound in order.
inline QString callSql(const WorkstationCall& f)
{
    QStringList marks;
    for (const QString& t : f.types)
        marks << QStringLiteral("?::") + t;
    return QStringLiteral("SELECT * FROM dbo.%1(%2)").arg(f.name, marks.join(QStringLiteral(", ")));
}

} // namespace kvtest
