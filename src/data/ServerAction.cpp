#include "data/ServerAction.h"

#include "data/BackgroundProc.h"
#include "data/Reconnect.h"
#include "data/SaveMark.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "data/Transaction.h"

#include <QHash>
#include <QList>
#include <QScopeGuard>
#include <QSqlError>
#include <algorithm>
#include <memory>

namespace {
// A call whose COMMIT was sent when its connection broke, and that nobody could tell yet.
struct Unsettled
{
    QString token{};
    QString what{};
    // the call itself: the same call clicked again once it was found done is not run again
    QString proc{};
    QVariantList args{};
    std::function<void()> whenFoundDone{};
    bool decidesSignIn = false;
};
QList<Unsettled>& unsettled()
{
    static QList<Unsettled> all;
    return all;
}
// The calls the last settling found done (their tokens).
QStringList& settledDone()
{
    static QStringList all;
    return all;
}

QSqlDatabase sharedOr(const QSqlDatabase& db)
{
    return db.isValid() ? db : QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

QString askingText(const QString& what)
{
    return QStringLiteral("正在向数据库服务器确认%1是否已经完成，请稍候......").arg(what);
}

// How far an attempt got: the failure of a step before COMMIT leaves nothing on the server.
enum class Stage { Begin, Call, Commit, Finished };
struct Attempt
{
    ProcResult answer;
    Stage stage = Stage::Begin;
    bool lost = false;
    // answered a refusal (refusalIn) and rolled back: nothing of it reached the server's data
    bool refused = false;
};

// After a failed step: the transaction rolled back where it still can be, and whether the
// connection is gone.
bool lostAfterFailure(const QSqlDatabase& db)
{
    if (Tx::active(db))
        Tx::rollback(db);
    return Reconnect::isLost(db);
}

ProcResult failureOf(const QSqlDatabase& db)
{
    const QSqlError e = db.lastError();
    ProcResult r;
    r.error = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    r.sqlState = e.nativeErrorCode();
    return r;
}

ProcResult call(const ServerAction& action, const QSqlDatabase& db)
{
    if (action.body)
        return action.body(db);
    if (!action.privately)
        return callProc(action.proc, action.args, db);
    QStringList texts;
    for (const QVariant& v : action.args)
        texts << v.toString();
    return callProcPrivately(action.proc, texts, db);
}

// Begin, the mark, the call, commit.
Attempt attempt(const ServerAction& action, QString& token, const QSqlDatabase& db)
{
    Attempt a;
    if (!Tx::begin(db)) {
        a.answer = failureOf(db);
        a.lost = Reconnect::isLost(db);
        return a;
    }
    if (const ProcResult mark = writeSaveMark(db, token); !mark.ok) {
        a.answer = mark;
        a.lost = lostAfterFailure(db);
        return a;
    }
    a.stage = Stage::Call;
    a.answer = call(action, db);
    if (!a.answer.ok) {
        a.lost = lostAfterFailure(db);
        return a;
    }
    if (const QString reason = action.refusalIn ? action.refusalIn(a.answer) : QString(); !reason.isEmpty()) {
        // never committed: a rollback whose answer is lost leaves the same (the server undoes
        // a transaction whose connection is gone)
        Tx::rollback(db);
        a.answer.ok = false;
        a.answer.error = reason;
        a.refused = true;
        return a;
    }
    a.stage = Stage::Commit;
    if (!Tx::commit(db)) {
        a.answer = failureOf(db);
        a.lost = lostAfterFailure(db);
        return a;
    }
    a.stage = Stage::Finished;
    return a;
}

Attempt attemptInBackground(const ServerAction& action, QString& token)
{
    auto a = std::make_shared<Attempt>();
    auto mark = std::make_shared<QString>(token);
    ProcResult failure;
    const bool ran = runInBackground([=](const QSqlDatabase& db) { *a = attempt(action, *mark, db); }, action.waitText,
                                     action.timeoutSeconds, &failure);
    token = *mark;
    if (!ran) {
        // no connection of its own: nothing was sent
        a->answer = failure;
        a->lost = true;
    }
    return *a;
}

void tellBy(const ServerAction& action, const QString& text, int kind)
{
    if (action.tell)
        action.tell(text, kind);
    else
        TAccessDialog::MessageByKind(text, kind);
}
} // namespace

namespace {
std::function<QString(const ProcResult&)> refusedWhen(const QString& column, const std::function<bool(int)>& done,
                                                      const QString& fallback)
{
    return [=](const ProcResult& r) {
        if (done(r.text(column).trimmed().toInt()))
            return QString();
        const QString why = r.text(QStringLiteral("returnstring")).trimmed();
        return why.isEmpty() ? fallback : why;
    };
}
} // namespace

std::function<QString(const ProcResult&)> refusedOnZero(const QString& column, const QString& fallback)
{
    return refusedWhen(column, [](int v) { return v != 0; }, fallback);
}

std::function<QString(const ProcResult&)> refusedUnless(const QString& column, int done, const QString& fallback)
{
    return refusedWhen(column, [done](int v) { return v == done; }, fallback);
}

QString ServerActionResult::refusal() const
{
    return SqlError::reasonFor(answer.error);
}

const ProcResult& ServerActionResult::answerOrEnd(const QString& what, const std::function<void()>& foundDone) const
{
    if (answered())
        return answer;
    if (outcome == Refused)
        throw SqlError(refusal().isEmpty() ? QStringLiteral("%1没有完成，请稍后再试。").arg(what) : refusal());
    if (done() && foundDone)
        foundDone();
    Abort();
}

bool HasUnsettledServerAction()
{
    return !unsettled().isEmpty();
}

namespace {
void tellDone(const Unsettled& u)
{
    TAccessDialog::InfoBox(QStringLiteral("上次执行%1时与数据库服务器的连接中断，现已向服务器确认：%1当时已经完成，没有重复执行。").arg(u.what));
    settledDone().append(u.token);
    if (u.whenFoundDone)
        u.whenFoundDone();
}

// Asks the server on db about the call at index and tells the user; a call settled leaves the
// list.
SaveOutcome settleAt(const QSqlDatabase& db, qsizetype index)
{
    const Unsettled u = unsettled().at(index);
    const SaveOutcome outcome = askOutcome(db, u.token, askingText(u.what));
    switch (outcome) {
    case SaveOutcome::Unknown:
        TAccessDialog::ErrorBox(QStringLiteral("还不能确定上次执行的%1是否已经完成（服务器仍在处理），本次操作没有执行。请稍后再试。").arg(u.what));
        break;
    case SaveOutcome::Forgotten:
        unsettled().removeAt(index);
        TAccessDialog::WarningBox(QStringLiteral("上次执行%1时与数据库服务器的连接中断，服务器已不再保留那次执行的记录，无法确认%1当时是否已经完成。"
                                                 "为避免重复执行，本次操作没有执行；请先核对%1的结果，需要时再执行一次。")
                                      .arg(u.what));
        break;
    case SaveOutcome::Stored:
        unsettled().removeAt(index);
        tellDone(u);
        break;
    case SaveOutcome::NotStored:
        unsettled().removeAt(index);
        TAccessDialog::WarningBox(QStringLiteral("上次执行%1时与数据库服务器的连接中断，现已向服务器确认：%1当时没有执行，"
                                                 "服务器上的数据没有改变。需要时请再执行一次。")
                                      .arg(u.what));
        break;
    }
    return outcome;
}

// The sign-in changes whose mark db sees committed, settled as done (a read: no operator
// needed). True when there was one.
bool settleSignInChangesSeenDone(const QSqlDatabase& db)
{
    bool found = false;
    for (qsizetype i = 0; i < unsettled().size();) {
        const Unsettled u = unsettled().at(i);
        bool done = false;
        if (u.decidesSignIn) {
            try {
                done = sqlScalar(QStringLiteral("SELECT stored FROM dbo.kv_savemark WHERE token = ?::uuid"), {saveMarkToken(u.token)}, db)
                           .toBool();
            } catch (const SqlError&) {
                done = false;   // asked again once signed in
            }
        }
        if (!done) {
            ++i;
            continue;
        }
        unsettled().removeAt(i);
        tellDone(u);
        found = true;
    }
    return found;
}
} // namespace

bool SettleServerActions(const QSqlDatabase& given, QStringList* foundDone)
{
    const QSqlDatabase db = sharedOr(given);
    // what each call is, and the calls found done from here on (also by a regained sign-in)
    QHash<QString, QString> words;
    for (const Unsettled& u : unsettled())
        words.insert(u.token, u.what);
    const qsizetype doneBefore = settledDone().size();
    const auto tellFound = qScopeGuard([&] {
        if (!foundDone)
            return;
        foundDone->clear();
        for (qsizetype i = doneBefore; i < settledDone().size(); ++i)
            if (words.contains(settledDone().at(i)))
                *foundDone << words.value(settledDone().at(i));
    });
    // one that can no longer be told ends the action that asked: the user checks first
    bool forgotten = false;
    while (!unsettled().isEmpty()) {
        if (Tx::active(db))
            return false;
        if (Reconnect::isLost(db)) {
            if (!Reconnect::regain(db, QStringLiteral("还不能确定上次执行的%1是否已经完成，本次操作没有执行。请在服务器恢复后再试。")
                                           .arg(unsettled().first().what)))
                return false;
            continue;   // its sign-in may have settled some
        }
        const SaveOutcome outcome = settleAt(db, 0);
        if (outcome == SaveOutcome::Unknown)
            return false;
        forgotten = forgotten || outcome == SaveOutcome::Forgotten;
    }
    return !forgotten;
}

bool SignInSettlingChanges(const QSqlDatabase& db, const std::function<bool()>& signIn)
{
    const auto pending = [] {
        return std::any_of(unsettled().cbegin(), unsettled().cend(), [](const Unsettled& u) { return u.decidesSignIn; });
    };
    if (!pending())
        return signIn();
    settleSignInChangesSeenDone(db);
    bool ok = signIn();
    if (!ok && settleSignInChangesSeenDone(db))
        ok = signIn();   // done meanwhile
    if (!ok || !pending())
        return ok;
    bool changed = false;
    for (qsizetype i = 0; i < unsettled().size();) {
        if (!unsettled().at(i).decidesSignIn) {
            ++i;
            continue;
        }
        const SaveOutcome outcome = settleAt(db, i);
        changed = changed || outcome == SaveOutcome::Stored;
        if (outcome == SaveOutcome::Unknown)
            ++i;   // stays, told: asked again by the next action
    }
    return !changed || signIn();
}

ServerActionResult runServerAction(const ServerAction& action, const QSqlDatabase& given)
{
    const QSqlDatabase db = sharedOr(given);
    ServerActionResult result;
    if (!unsettled().isEmpty()) {
        // the same call (words, procedure and arguments) not known before: the user clicks to
        // have it done, and it is not done twice once the server says it was
        QStringList same;
        for (const Unsettled& u : unsettled())
            if ((!action.proc.isEmpty() || !action.args.isEmpty()) && u.proc == action.proc && u.args == action.args
                && u.what == action.what)
                same << u.token;
        settledDone().clear();
        if (!SettleServerActions(db)) {
            result.outcome = ServerActionResult::Unknown;
            result.reachable = !Reconnect::isLost(db);
            return result;
        }
        if (std::any_of(same.cbegin(), same.cend(), [](const QString& t) { return settledDone().contains(t); })) {
            result.outcome = ServerActionResult::Done;
            result.answerLost = true;   // told by the settling
            return result;
        }
    }
    if (Tx::active(db)) {
        // inside a transaction of the caller's: its owner settles a loss (and rolls back a
        // refusal)
        result.answer = call(action, db);
        if (const QString reason = result.answer.ok && action.refusalIn ? action.refusalIn(result.answer) : QString();
            !reason.isEmpty()) {
            result.answer.ok = false;
            result.answer.error = reason;
        }
        result.outcome = result.answer.ok ? ServerActionResult::Done : ServerActionResult::Refused;
        return result;
    }
    const QString notDone = QStringLiteral("%1没有执行，服务器上的数据没有改变。请检查网络和服务器后再执行一次。").arg(action.what);
    QString token;
    const auto keepUnsettled = [&] {
        unsettled().append(
            {.token = token,
             .what = action.what,
             .proc = action.proc,
             .args = action.args,
             .whenFoundDone = action.whenFoundDone,
             .decidesSignIn = action.decidesSignIn});
    };
    Attempt a;
    bool told = false;
    for (int round = 0;; ++round) {
        token = newSaveMark();   // a fresh one: an old session may still hold the last
        if (action.inBackground) {
            a = attemptInBackground(action, token);
        } else {
            std::unique_ptr<WaitScope> wait;
            if (!action.waitText.isEmpty())
                wait = std::make_unique<WaitScope>(action.waitText);
            a = attempt(action, token, db);
        }
        // a session found broken before anything of the call was sent: once more, regained
        if (a.lost && a.stage == Stage::Begin && round == 0 && !action.inBackground) {
            if (Reconnect::regain(db, notDone))
                continue;
            told = true;   // by the regain's warning
            result.reachable = false;
        }
        break;
    }
    result.answer = a.answer;
    if (a.stage == Stage::Finished) {
        result.outcome = ServerActionResult::Done;
        return result;
    }
    if (!a.lost || a.refused) {
        result.outcome = ServerActionResult::Refused;
        return result;
    }
    result.answer = {};
    result.outcome = ServerActionResult::NotDone;
    if (a.stage != Stage::Commit) {
        // its COMMIT never left: the server cannot have done it
        if (told)
            return result;
        if (Reconnect::isLost(db) && !Reconnect::regain(db, notDone)) {
            result.reachable = false;
            return result;
        }
        tellBy(action, QStringLiteral("执行%1时与数据库服务器的连接中断，%1没有执行，服务器上的数据没有改变。请再执行一次。").arg(action.what),
               TAccessDialog::Warning);
        return result;
    }
    // its COMMIT was sent: only the server can tell
    if (Reconnect::isLost(db)
        && !Reconnect::regain(db, QStringLiteral("无法确定%1是否已经完成：最后一步已经发出，但没有收到服务器的回答。请不要重复执行；"
                                                 "服务器恢复后，下一次操作前会先向服务器确认并告诉您结果。")
                                      .arg(action.what))) {
        keepUnsettled();
        result.outcome = ServerActionResult::Unknown;
        result.reachable = false;
        return result;
    }
    switch (askOutcome(db, token, askingText(action.what))) {
    case SaveOutcome::Stored:
        result.outcome = ServerActionResult::Done;
        result.answerLost = true;
        tellBy(action, QStringLiteral("执行%1时与数据库服务器的连接中断，现已向服务器确认：%1已经完成，请不要重复执行。").arg(action.what),
               TAccessDialog::Information);
        if (action.whenFoundDone)
            action.whenFoundDone();
        break;
    case SaveOutcome::NotStored:
        tellBy(action, QStringLiteral("执行%1时与数据库服务器的连接中断，现已向服务器确认：%1没有执行，服务器上的数据没有改变。请再执行一次。").arg(action.what),
               TAccessDialog::Warning);
        break;
    case SaveOutcome::Unknown:
    case SaveOutcome::Forgotten:   // dropped at once: the next action tells
        keepUnsettled();
        result.outcome = ServerActionResult::Unknown;
        tellBy(action, QStringLiteral("执行%1时与数据库服务器的连接中断，服务器仍在处理，暂时无法确定%1是否已经完成。请不要重复执行；"
                                      "稍后再操作时会先向服务器确认并告诉您结果。")
                           .arg(action.what),
               TAccessDialog::Error);
        break;
    }
    return result;
}
