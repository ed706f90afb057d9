#pragma once
// Statements run as a workstation would in the books' server tests: in one transaction, with
// the server's refusal as its text.
#include "data/SqlError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace ServerTx {

// The server's message without its severity and context lines.
inline QString serverText(const QString& error)
{
    QString text = error.section(QLatin1Char('\n'), 0, 0);
    if (text.startsWith(QLatin1String("ERROR:")))
        text = text.mid(6);
    return text.trimmed();
}

inline QString serverText(const QSqlError& e)
{
    return serverText(SqlError::message(e));
}

// Runs the statements in one transaction on the connection; the server's text of a failure,
// empty when it committed.
inline QString runTx(const QSqlDatabase& db, const QStringList& statements)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("BEGIN"));
    for (const QString& s : statements) {
        if (!q.exec(s)) {
            const QString error = serverText(q.lastError());
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return error;
        }
    }
    if (!q.exec(QStringLiteral("COMMIT")))
        return serverText(q.lastError());
    return {};
}

} // namespace ServerTx
