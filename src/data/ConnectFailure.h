#pragma once
// Why the server or the network refused a connection being opened, in the user's words: the
// driver's and the server's English never reach a box ("connection to server … failed: FATAL:
// too many connections for database …").
#include <QSqlError>
#include <QString>

namespace ConnectFailure {
// What happened when the connection to database could not be opened.
QString text(const QSqlError& e, const QString& database = {});
} // namespace ConnectFailure
