/*
 * Keeps a set of connection names that have a transaction begun here, and lets begin, commit and
 * rollback act only as that set allows. The Transaction guard sits on top: its constructor begins,
 * commit() marks it done, and its destructor rolls back whatever was not marked.
 */
#include "data/Transaction.h"

#include "data/PgRowReader.h"
#include "data/Reconnect.h"
#include "data/SqlError.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <libpq-fe.h>

namespace {
QSet<QString>& open()
{
    static QSet<QString> names;
    return names;
}
QString id(const QSqlDatabase& db) { return db.connectionName(); }

void run(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw SqlError(q.lastError());
}
} // namespace

namespace Tx {
bool active(const QSqlDatabase& db) { return open().contains(id(db)); }

bool begin(const QSqlDatabase& db)
{
    if (active(db))
        return false;
    // an open session is signed in first; a closed or broken one fails here without a word,
    // and the caller regains it (a save tells then what became of it)
    if (PGconn* conn = pgConnection(db); conn && PQstatus(conn) == CONNECTION_BAD)
        return false;
    if (db.isOpen() && !Reconnect::ready(db))
        return false;
    // The handle is const and transaction() is not; a copy refers to the same connection.
    QSqlDatabase d = db;
    if (!d.transaction())
        return false;
    open().insert(id(db));
    return true;
}

bool commit(const QSqlDatabase& db)
{
    if (!active(db))
        return false;
    QSqlDatabase d = db;
    const bool ok = d.commit();
    // A failed commit leaves the name in the set, so the guard's destructor can still roll back.
    if (ok)
        open().remove(id(db));
    return ok;
}

bool rollback(const QSqlDatabase& db)
{
    if (!active(db))
        return false;
    QSqlDatabase d = db;
    // Removed before the attempt, so a failed rollback does not make later begins look nested.
    open().remove(id(db));
    return d.rollback();
}

void savepoint(const QSqlDatabase& db, const char* name) { run(db, QStringLiteral("SAVEPOINT ") + QLatin1String(name)); }
void rollbackTo(const QSqlDatabase& db, const char* name) { run(db, QStringLiteral("ROLLBACK TO SAVEPOINT ") + QLatin1String(name)); }
void release(const QSqlDatabase& db, const char* name) { run(db, QStringLiteral("RELEASE SAVEPOINT ") + QLatin1String(name)); }
} // namespace Tx

Transaction::Transaction(const QSqlDatabase& db) : m_db(db)
{
    // A throw here means the destructor never runs, so a transaction somebody else opened on this
    // connection is not rolled back by the refused guard.
    if (!Tx::begin(m_db))
        throw SqlError(Tx::active(m_db) ? QStringLiteral("a transaction is already open on this connection")
                                        : SqlError::message(m_db.lastError()));
}

Transaction::~Transaction()
{
    if (!m_done)
        Tx::rollback(m_db);
}

void Transaction::commit()
{
    if (!Tx::commit(m_db))
        throw SqlError(m_db.lastError(), QStringLiteral("提交数据出错"));
    m_done = true;
}
