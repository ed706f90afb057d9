#pragma once
// Changes made of statements (and rows of a dataset) rather than one server call, run as a
// server action: in one transaction under the action's mark, so that a lost answer is settled
// from the server and told in Chinese like any other action. Also the calls that only rebuild
// what they derive, which may simply run again.
#include "data/ServerAction.h"

#include <functional>

class Dataset;

// The statements as an action's body: a SqlError or a dataset's failed write they throw is the
// call's failure (refused, or lost with the connection).
std::function<ProcResult(const QSqlDatabase&)> statementsBody(std::function<void(const QSqlDatabase&)> statements);

// Runs the statements as the action "what" on db (the shared connection when invalid): done()
// when the server did them (answered() unless a lost answer was found done, which has been
// told). A refusal throws SqlError with the server's reason where it gave one in Chinese, else
// "<what>没有完成，请稍后再试。"; a lost answer not done or not known yet has been told.
ServerActionResult runServerChange(const QString& what, const std::function<void(const QSqlDatabase&)>& statements,
                     const QSqlDatabase& db = {}, const std::function<void()>& whenFoundDone = {});

// The dataset's pending rows (and the statements that go with them, after the rows) as the
// action "what". Done: the rows become the saved state; otherwise every pending edit stays.
// Not known yet and found done before a later action, the dataset leaves editing and reads its
// rows again, none of them pending. Throws and answers as runServerChange.
bool applyAsServerChange(const QString& what, Dataset& rows,
                         const std::function<void(const QSqlDatabase&)>& alsoStatements = {});

// A call that rebuilds only what it derives (scratch rows, names and paths computed from stored
// ones): run once more on a regained connection when its session was found broken. A failure
// throws SqlError in Chinese: the server's own reason, else "<what>没有完成，请稍后再试。".
ProcResult rebuildOnServer(const QString& what, const QString& proc, const QVariantList& args = {},
                           const QSqlDatabase& db = QSqlDatabase::database());
