#pragma once
// Regaining a connection the server dropped (restart, terminated backend, network), and the
// failures a whole transaction is repeated for.
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace Reconnect {
// A deadlock (40P01) or a serialization failure (40001): the server undid the transaction and
// the same transaction may simply run again.
bool isTransient(const QString& sqlState);
// How often such a transaction is repeated before the server's text is shown.
constexpr int kRepeats = 3;
// Waits a little before a repeat, longer each time.
void pauseBeforeRepeat(int attempt);

// True when the connection no longer reaches the server. Call it outside a transaction.
bool isLost(const QSqlDatabase& db);
// A step run on the named connection each time regain() has reopened it, before it is used
// again: the server forgets with the old session who was signed in on it. An empty step
// removes it.
void setReopenStep(const QString& connectionName, std::function<void(const QSqlDatabase&)> step);
// Runs on a further connection the step set for the named one: signed in as it is.
void signInLike(const QString& connectionName, const QSqlDatabase& db);
// Reopens the connection while the wait window shows; when the server stays unreachable a
// warning names it. Answers whether the connection works again.
bool regain(const QSqlDatabase& db);
// After a failed statement: when the connection was lost, regains it and answers true (the
// caller tells the user that nothing was done and to try again).
bool regainIfLost(const QSqlDatabase& db);
} // namespace Reconnect
