#pragma once
// Transactions on a connection: one at a time (a second begin on the same connection is
// refused), savepoints inside, and a guard that rolls back unless committed.
#include <QSqlDatabase>
#include <QString>

namespace Tx {
// False when the connection already has a transaction of ours or the begin fails.
bool begin(const QSqlDatabase& db);
bool commit(const QSqlDatabase& db);
bool rollback(const QSqlDatabase& db);
bool active(const QSqlDatabase& db);
// Savepoints: throw SqlError on failure.
void savepoint(const QSqlDatabase& db, const char* name);
void rollbackTo(const QSqlDatabase& db, const char* name);
void release(const QSqlDatabase& db, const char* name);
} // namespace Tx

// Begins in the constructor (throws SqlError when it cannot), rolls back in the destructor
// unless committed.
class Transaction
{
public:
    explicit Transaction(const QSqlDatabase& db = QSqlDatabase::database());
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    QSqlDatabase m_db;
    bool m_done = false;
};
