#include "data/ServerChange.h"

#include "data/Dataset.h"
#include "data/SqlError.h"

#include <QPointer>
#include <memory>

namespace {
QString notCompleted(const QString& what)
{
    return QStringLiteral("%1没有完成，请稍后再试。").arg(what);
}
} // namespace

std::function<ProcResult(const QSqlDatabase&)> statementsBody(std::function<void(const QSqlDatabase&)> statements)
{
    return [statements = std::move(statements)](const QSqlDatabase& db) {
        ProcResult r;
        try {
            statements(db);
            r.ok = true;
        } catch (const SqlError& e) {
            r.error = e.text();
            r.sqlState = e.sqlState();
        } catch (const ApplyError& e) {
            r.error = e.text();
            r.sqlState = e.sqlState();
        }
        return r;
    };
}

ServerActionResult runServerChange(const QString& what, const std::function<void(const QSqlDatabase&)>& statements, const QSqlDatabase& db,
                     const std::function<void()>& whenFoundDone)
{
    const ServerActionResult r =
        runServerAction({.what = what, .body = statementsBody(statements), .whenFoundDone = whenFoundDone}, db);
    if (r.outcome == ServerActionResult::Refused)
        r.answerOrEnd(what);   // throws the refusal in the user's words
    return r;
}

bool applyAsServerChange(const QString& what, Dataset& rows, const std::function<void(const QSqlDatabase&)>& alsoStatements)
{
    rows.checkBrowseMode();
    // Not known now and found done later, before another action: the rows it wrote are
    // stored, not edits to write once more (the server would refuse a new row as taken). The
    // dataset leaves editing and shows them as the server holds them.
    const auto returned = std::make_shared<bool>(false);
    const auto foundDoneLater = [returned, held = QPointer<Dataset>(&rows)] {
        if (!*returned || !held)
            return;
        try {
            if (held->isEditing())
                held->cancel();
            held->commitUpdates();
            held->refresh();
        } catch (const std::exception&) {
            // not read again: the rows stay as shown, none of them pending
        }
    };
    const bool done = runServerChange(
        what,
        [&](const QSqlDatabase& db) {
            rows.applyUpdates();
            if (alsoStatements)
                alsoStatements(db);
        },
        rows.database(), foundDoneLater)
                          .done();
    *returned = true;
    if (done)
        rows.commitUpdates();
    return done;
}

ProcResult rebuildOnServer(const QString& what, const QString& proc, const QVariantList& args, const QSqlDatabase& db)
{
    const ProcResult r = callProcAgainIfBroken(proc, args, db);
    if (!r.ok) {
        const QString reason = SqlError::reasonFor(r.error);
        throw SqlError(reason.isEmpty() ? notCompleted(what) : reason);
    }
    return r;
}
