#pragma once
// Regaining a connection the server dropped (restart, terminated backend, network), and the
// failures a whole transaction is repeated for.
//
// Every connection the program uses is signed in (the server knows its operator) before it is
// used, and again each time it is opened anew: connection() is how code gets one, reopen() is
// the one way one is opened again, and signInLike() the one way a further connection is
// signed in. A connection that cannot be signed in is closed, not used.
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

// How a connection is signed in: run on it each time it is opened anew, before anything else
// uses it (the server forgets with the old session who was signed in on it). Answers whether
// the server now knows the operator. An empty step removes it; a connection without one needs
// no sign-in.
using SignIn = std::function<bool(const QSqlDatabase&)>;
void setReopenStep(const QString& connectionName, SignIn step);
// Signs a further connection in as the named one is (its step, run on db). True when signed
// in, or when the named connection needs no sign-in.
bool signInLike(const QString& connectionName, const QSqlDatabase& db);

// The one check every statement of the program passes before it is sent (server calls,
// statements, transactions, the datasets' reads and writes): the connection is open, and
// signed in when it has a sign-in step. A connection that is closed is regained (reopened and
// signed in); one that the driver opened anew on its own (Qt's QSqlDatabase::database(name)
// reopens a dropped connection without asking) is signed in before it is used. False when it
// cannot be made so; the user has been told and nothing may be sent on it.
bool ready(const QSqlDatabase& db);
// Records that db has just been signed in (by its owner's own first login).
void markSignedIn(const QSqlDatabase& db);

// The named connection (the shared one when the name is empty), ready for use. One that is
// closed (the server dropped it and the driver noticed, or an earlier regain failed) is
// reopened and signed in through regain() first; it is never opened implicitly without its
// sign-in. Inside a transaction it is handed out as it is: the transaction's owner settles a
// loss. When it cannot be made ready the user has been told and the action ends (SilentAbort).
QSqlDatabase connection(const QString& connectionName = {});

// One attempt, without a word: closes the connection, opens it and signs it in. On a failed
// sign-in the connection is left closed. *signInFailed tells the two failures apart.
bool reopen(const QSqlDatabase& db, bool* signInFailed = nullptr);
// Reopens the connection while the wait window shows, signed in, and reads the unchanged
// lists on it again; when the server stays unreachable a warning names it, followed by
// whenUnreachable (by default: try again later, the window's edits stay). Answers whether the
// connection works again.
bool regain(const QSqlDatabase& db, const QString& whenUnreachable = {});
// After a failed statement: when the connection was lost, regains it and answers true (the
// caller tells the user that nothing was done and to try again).
bool regainIfLost(const QSqlDatabase& db);
} // namespace Reconnect
