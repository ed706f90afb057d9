#pragma once
// Two operators racing on connections of their own: statements run in order on one connection,
// and those of another operator started on a thread of their own while the caller's
// transaction is still open.
#include "ServerFixture.h"

#include <QDate>
#include <QSqlError>
#include <QSqlRecord>
#include <atomic>
#include <thread>

namespace kvtest {

// The first line of the server's error, empty when the statements went through.
inline QString run(const QSqlDatabase& conn, const QStringList& statements)
{
    QSqlQuery q(conn);
    for (const QString& s : statements)
        if (!q.exec(s))
            return q.lastError().databaseText().section(QLatin1Char('\n'), 0, 0).remove(QStringLiteral("ERROR:  "));
    return {};
}

// The day n days before today, as the server reads a date.
inline QString daysAgo(int n)
{
    return QDate::currentDate().addDays(-n).toString(Qt::ISODate);
}

// The first line of the error, or the cells of the answer's rows.
inline QString answerOf(const QSqlDatabase& c, const QString& sql)
{
    QSqlQuery q(c);
    if (!q.exec(sql))
        return q.lastError().databaseText().section(QLatin1Char('\n'), 0, 0).remove(QStringLiteral("ERROR:  "));
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

// A workstation connection of its own ("holder"), signed in as the operator ("" nobody), in an
// open transaction that ran the statements, refused or not.
inline QSqlDatabase holding(TestDatabase& db, const QString& who, const QStringList& statements)
{
    const QSqlDatabase h = db.open(QStringLiteral("holder"));
    db.signIn(QStringLiteral("holder"), who);
    QSqlQuery q(h);
    q.exec(QStringLiteral("BEGIN"));
    for (const QString& s : statements)
        q.exec(s);
    return h;
}

// The administrator's connection ("admin"), signed in as 0001.
inline QSqlDatabase admin(TestDatabase& db)
{
    const QSqlDatabase c = db.open(QStringLiteral("admin"));
    db.signIn(QStringLiteral("admin"), QStringLiteral("0001"));
    return c;
}

// Statements of another operator on a connection of its own thread, started while the caller's
// transaction is open: waits until they either wait for a lock or are done, so the caller can
// then commit; finish() answers their outcome and waited() whether they had to wait.
class Other
{
public:
    Other(TestDatabase& db, const QString& userId, const QStringList& statements) : m_db(db)
    {
        m_thread = std::thread([this, userId, statements, name = db.name()] {
            const QString conn = QStringLiteral("other-%1").arg(reinterpret_cast<quintptr>(this));
            {
                QSqlDatabase c = TestDatabase::addConnection(conn, name);
                if (c.open()) {
                    TestDatabase::signInOn(c, userId);
                    m_result = run(c, statements);
                    QSqlQuery(c).exec(QStringLiteral("ROLLBACK"));
                }
                c.close();
            }
            QSqlDatabase::removeDatabase(conn);
            m_done = true;
        });
        waitForLockWaiter(m_db, m_done);
        m_waited = !m_done;
    }
    ~Other()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool waited() const { return m_waited; }
    QString finish()
    {
        m_thread.join();
        return m_result;
    }

private:
    TestDatabase& m_db;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    bool m_waited = false;
    QString m_result;
};

} // namespace kvtest
