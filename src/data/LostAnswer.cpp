/*
 * Builds the Chinese messages about a change whose answer was lost, from sentence frames and small
 * helpers that choose the noun, verb or clause for the action and the subject. Helper results fill
 * numbered places or are added at the end, so the punctuation is split between frame and helper
 * and the two must be changed together. Nothing here keeps state or asks the server: the caller
 * picks the function that fits what it has found out.
 */
#include "data/LostAnswer.h"
#include "data/UnsettledSave.h"

namespace {
QString subject(ChangeWords w)
{
    return w.subject == ChangeWords::Bill ? QStringLiteral("单据") : QStringLiteral("资料");
}

// "这张单据", "这条资料"
QString thisOne(ChangeWords w)
{
    return (w.subject == ChangeWords::Bill ? QStringLiteral("这张") : QStringLiteral("这条")) + subject(w);
}

// The step the user took: "保存时…中断".
QString step(ChangeWords w)
{
    // Delete leaves the switch for the last return. With no default label, a compiler that warns
    // about switches can point out an action added to the enum but not handled here.
    switch (w.action) {
    case ChangeWords::Save: return QStringLiteral("保存");
    case ChangeWords::Change: return QStringLiteral("修改");
    case ChangeWords::Delete: break;
    }
    return QStringLiteral("删除");
}

// What is or is not done: "{what}是否已经{done}".
QString what(ChangeWords w)
{
    // A change is named as an edit of the thing, so done() gives it the same verb as a save:
    // 对单据的修改是否已经保存. For a delete the thing itself is the noun: 资料是否已经删除.
    return w.action == ChangeWords::Change ? QStringLiteral("对") + subject(w) + QStringLiteral("的修改") : subject(w);
}

QString done(ChangeWords w)
{
    return w.action == ChangeWords::Delete ? QStringLiteral("删除") : QStringLiteral("保存");
}

// What must not be done again while the outcome is open.
QString redo(ChangeWords w)
{
    switch (w.action) {
    case ChangeWords::Save: return QStringLiteral("重新录入") + thisOne(w);
    case ChangeWords::Change: return QStringLiteral("再次修改") + thisOne(w);
    case ChangeWords::Delete: break;
    }
    return QStringLiteral("再次删除") + thisOne(w);
}

// Empty for a delete, which has no edits to keep. The comma at the end lets the frame's 请不要 follow
// directly, with the clause or without it.
QString editsKept(ChangeWords w)
{
    return w.action == ChangeWords::Delete ? QString() : QStringLiteral("窗口中的修改仍然保留，");
}

// "…已经" followed by where it is now.
QString doneWhere(ChangeWords w)
{
    if (w.action == ChangeWords::Delete)
        return QStringLiteral("从服务器上删除。");
    return QStringLiteral("保存在服务器上，没有重复保存。窗口中显示的是服务器上保存的") + subject(w) + QStringLiteral("。");
}

// "上次…现已确认…当时已经…；", before what became of the edits made since.
QString doneEarlierThen(ChangeWords w)
{
    // Stops at a semicolon, so the caller must add the clause that ends the sentence.
    return QStringLiteral("上次%1时与数据库服务器的连接中断，现已确认%2当时已经").arg(step(w), what(w))
           + (w.action == ChangeWords::Delete ? QStringLiteral("从服务器上删除；") : QStringLiteral("保存在服务器上，没有重复保存；"));
}
} // namespace

namespace LostAnswer {

QString unknownWhileUnreachable(ChangeWords w)
{
    // Places that occur more than once are filled each time. For the delete of a record it begins
    // 无法确定资料是否已经删除：删除的最后一步已经发出.
    return QStringLiteral("无法确定%1是否已经%2：%3的最后一步已经发出，但没有收到服务器的回答，%1可能已经%2。"
                          "%4请不要关闭窗口，也不要%5；服务器恢复后，再%3或进行其他操作时（关闭窗口时也一样）"
                          "会先向服务器确认并告诉您结果，不会重复%2。")
        .arg(what(w), done(w), step(w), editsKept(w), redo(w));
}

QString notDoneWhileUnreachable(ChangeWords w)
{
    // The frame has no closing mark, because the tail brings its own: a full stop for a delete, a
    // semicolon before the kept edits otherwise.
    return QStringLiteral("%1没有%2，请检查网络和服务器后再试").arg(what(w), done(w))
           + (w.action == ChangeWords::Delete ? QStringLiteral("。") : QStringLiteral("；窗口中的修改仍然保留。"));
}

QString unknownStillOpen(ChangeWords w)
{
    // The places are numbered as in unknownWhileUnreachable(), not by position, so both take the
    // same arguments in the same order.
    return QStringLiteral("%3时与数据库服务器的连接中断，无法确定%1是否已经%2。%4请不要%5；"
                          "稍后再%3或进行其他操作时（关闭窗口时也一样）会先向服务器确认并告诉您结果，不会重复%2。")
        .arg(what(w), done(w), step(w), editsKept(w), redo(w));
}

QString doneNow(ChangeWords w)
{
    // The frame breaks off at 已经, which doneWhere() completes for either outcome, deleted or
    // saved.
    return QStringLiteral("%1时与数据库服务器的连接中断，但%2已经").arg(step(w), what(w)) + doneWhere(w);
}

QString doneEarlier(ChangeWords w)
{
    return QStringLiteral("上次%1时与数据库服务器的连接中断，现已确认%2当时已经").arg(step(w), what(w)) + doneWhere(w);
}

QString notDoneEarlier(ChangeWords w)
{
    return QStringLiteral("上次%1时与数据库服务器的连接中断，现已确认%2没有%3。").arg(step(w), what(w), done(w))
           + (w.action == ChangeWords::Delete ? subject(w) + QStringLiteral("仍在服务器上。")
                                              : QStringLiteral("窗口中的修改仍然保留，请再保存一次。"));
}

QString notDoneEarlierCancelled(ChangeWords w)
{
    // Unlike notDoneEarlier(), this does not ask for another save, since the edits are gone.
    return QStringLiteral("上次%1时与数据库服务器的连接中断，现已确认%2没有%3。窗口中的修改已经取消，没有保存。")
        .arg(step(w), what(w), done(w));
}

QString notDoneAgain(ChangeWords w)
{
    return QStringLiteral("与数据库服务器的连接中断，%1没有%2。").arg(what(w), done(w))
           + (w.action == ChangeWords::Delete ? QStringLiteral("请稍后再删除。") : QStringLiteral("窗口中的修改仍然保留，请稍后再保存。"));
}

QString doneEarlierMoreToSave(ChangeWords w)
{
    return doneEarlierThen(w) + QStringLiteral("之后的修改现在接着保存。");
}

QString doneEarlierEditsKept(ChangeWords w)
{
    return doneEarlierThen(w) + QStringLiteral("之后的修改仍然保留在窗口中，还没有保存。");
}

QString forgotten(ChangeWords w)
{
    // Worded apart from redo(), which names what must not be done yet; this is what the user is to
    // do after finding the change missing.
    QString again;
    switch (w.action) {
    case ChangeWords::Save: again = QStringLiteral("重新录入"); break;
    case ChangeWords::Change: again = QStringLiteral("重新修改"); break;
    case ChangeWords::Delete: again = QStringLiteral("再删除一次"); break;
    }
    return QStringLiteral("上次%1时与数据库服务器的连接中断，服务器已不再保留那次%1的记录，无法确认%2是否已经%3。"
                          "为避免重复%3，%4窗口中显示的是服务器上现有的%5，请核对：没有%3的请%6。")
        .arg(step(w), what(w), done(w),
             w.action == ChangeWords::Delete ? QString() : QStringLiteral("窗口中的修改没有再次保存，"), subject(w), again);
}

} // namespace LostAnswer
