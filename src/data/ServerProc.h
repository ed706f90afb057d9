#pragma once
// The one way to call a server procedure: a PL/pgSQL function called by name with bound
// arguments, whose result row carries the procedure's output parameters as columns.
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

struct ProcResult
{
    bool ok = false;
    QString error;   // the server's or the driver's text when the call failed
    QString sqlState;   // the server's SQLSTATE of the failure, when it sent one
    QSqlRecord row;  // first result row; empty when the function returned no row

    bool hasRow() const { return !row.isEmpty(); }
    // Output value by name, without regard to case; invalid when absent.
    QVariant value(const QString& name) const;
    QString text(const QString& name) const { return value(name).toString(); }
    int toInt(const QString& name) const { return value(name).toInt(); }
};

// SELECT * FROM name(args...) on the connection. The name must be a plain identifier; the
// arguments are bound, never spliced. Numeric results keep full precision (as text).
// Never throws: a failure answers ok == false with the error text.
ProcResult callProc(const QString& name, const QVariantList& args = {},
                    const QSqlDatabase& db = QSqlDatabase::database());

// Like callProc, for calls that may simply run again (a key or number drawn): when the call
// found its session broken (the server crashed or dropped it since the last statement), it
// runs once more on the regained connection. Inside a transaction nothing is repeated.
ProcResult callProcAgainIfBroken(const QString& name, const QVariantList& args = {},
                                 const QSqlDatabase& db = QSqlDatabase::database());

// True when the text is a plain SQL identifier (letters, digits, underscore; not starting
// with a digit). Names from outside that go into SQL text are checked with it.
bool isSqlIdentifier(const QString& name);

// Like callProc, for calls that carry a secret (a password): the values travel apart from the
// statement text through libpq's parameter protocol on the connection's own handle, so no
// server log can record them with the statement. Text arguments only.
ProcResult callProcPrivately(const QString& name, const QStringList& args,
                             const QSqlDatabase& db = QSqlDatabase::database());
