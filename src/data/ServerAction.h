#pragma once
// The one way to run a server call that changes data (a period run, an audit, an import): in a
// transaction of its own that writes a mark (save_mark) first, so that when the connection
// breaks and the answer is lost the server can be asked on the regained connection whether the
// call committed. The user is told in Chinese what became of it: done, not done, or not known
// yet and what to do. A call whose outcome is still unknown is settled before the next action
// runs; while it stays unknown no further action runs.
#include "data/ServerProc.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>

struct ServerAction
{
    // The action in the user's words ("月末结帐"): the messages name it.
    QString what{};
    QString proc{};
    QVariantList args{};
    // Arguments that carry a secret travel apart from the statement (callProcPrivately).
    bool privately = false;
    // Where the action is more than one call (statements and a call that commit together):
    // runs inside the transaction in place of proc; its result stands for the call's. Its args,
    // when given, are not sent: they name what it writes, so that the same action clicked
    // again once found done is recognised (as a call is by its procedure and arguments).
    std::function<ProcResult(const QSqlDatabase&)> body{};
    // Shown while the call runs; empty: none.
    QString waitText{};
    // Run on a connection of its own in a worker thread (a long run), limited to timeoutSeconds.
    bool inBackground = false;
    int timeoutSeconds = 0;
    // How the outcome of a lost answer is told (the window may have to step aside first);
    // by default a message box of that kind.
    std::function<void(const QString& text, int kind)> tell{};
    // Runs when a call whose outcome was not known is later found done (in whatever window the
    // next action runs): the program follows what the server did. Must not refer to a window.
    std::function<void()> whenFoundDone{};
    // A call that answers a refusal as its row (issuccess 0 and the reason) rather than as an
    // error: the reason this answer gives, empty when the call was done. A refused call's
    // transaction is rolled back, never committed, so its mark is never written: a lost answer
    // can then only be the answer of a call that did its work, and a refusal stays a refusal
    // whatever became of the connection afterwards. Refused carries the reason as the error.
    std::function<QString(const ProcResult&)> refusalIn{};
    // The call decides how sessions sign in (a password change): while its outcome is not
    // known, a session opened anew asks it before it signs in (SettleSignInChanges).
    bool decidesSignIn = false;
};

struct ServerActionResult
{
    enum Outcome {
        Done,      // committed; answer holds the server's row unless answerLost
        Refused,   // the server answered with an error; nothing changed (answer.error)
        NotDone,   // the answer was lost and the server did not do it; the user has been told
        Unknown    // nobody can tell yet (or an earlier call still cannot be told): told, did not run
    };
    Outcome outcome = NotDone;
    ProcResult answer;
    // Done learned from the mark: the user has been told; the answer's row is gone with it.
    bool answerLost = false;
    // False when the connection could not be regained (the user has been told): nothing more
    // is to be read from the server now.
    bool reachable = true;

    bool done() const { return outcome == Done; }
    // Done with the server's answer row at hand.
    bool answered() const { return outcome == Done && !answerLost; }
    // The server's refusal in the words a user reads (raised in Chinese), else empty.
    QString refusal() const;
    // For an action that goes no further without the answer: the answer row when the server
    // answered. A refusal throws SqlError with its reason (else "<what>没有完成…"); a lost answer
    // has been told and ends the action (SilentAbort), after foundDone where the server did it.
    const ProcResult& answerOrEnd(const QString& what, const std::function<void()>& foundDone = {}) const;
};

// refusalIn for the usual answer rows (issuccess / flagreturn 0 and returnstring): refused when
// the column holds 0 (or no row came back); the reason is the row's returnstring, else fallback.
std::function<QString(const ProcResult&)> refusedOnZero(const QString& column, const QString& fallback);
// The same for an answer that says done with one value only (the cost recalculation's flagreturn 2):
// refused on any other value.
std::function<QString(const ProcResult&)> refusedUnless(const QString& column, int done, const QString& fallback);

// Settles an earlier call whose outcome is unknown first; runs the call on db (the shared
// connection when invalid). The same call (words, procedure, arguments; a body with no
// arguments is never the same) found done by that settling is not run again: Done with
// answerLost, the user told. Never throws.
ServerActionResult runServerAction(const ServerAction& action, const QSqlDatabase& db = {});

// Whether a call's outcome is still not known.
bool HasUnsettledServerAction();
// Asks the server on db about every such call and tells the user; true when none is left
// unknown, and none was found that the server can no longer tell (the action that asked does
// not run until the user has checked). foundDone, when given, receives the words
// (ServerAction::what) of the calls it found done: a click that asked for one of them again
// ends with that answer.
bool SettleServerActions(const QSqlDatabase& db = {}, QStringList* foundDone = nullptr);
// Signs db in (signIn: the login with the password the program holds; true when the server
// took it) while a call that decides how sessions sign in (a password change) is not known:
// how it ended is told, and the password that holds is the one named. Before the sign-in only
// its mark seen committed can tell (the question writes, which needs an operator); otherwise
// the session signs in with the password held so far and asks then, signing in again when the
// change was done. Answers whether db is signed in.
bool SignInSettlingChanges(const QSqlDatabase& db, const std::function<bool()>& signIn);
