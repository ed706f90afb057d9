#pragma once
// What the user is told about a change whose answer was lost with the connection: the words
// name the change (a save of a new row, a change of a stored one, a delete) and what it changed
// (a bill or a row of master data), so that a deleted bill is never called saved and a client
// never a bill.
#include <QString>

struct ChangeWords
{
    enum Action { Save, Change, Delete };
    enum Subject { Bill, Record };
    Action action = Save;
    Subject subject = Bill;
};

namespace LostAnswer {
// The server out of reach once the last step had been sent: it may be done. Follows
// "无法连接数据库服务器…，".
QString unknownWhileUnreachable(ChangeWords w);
// The same, the last step not sent: not done.
QString notDoneWhileUnreachable(ChangeWords w);
// The server answers but still holds the change.
QString unknownStillOpen(ChangeWords w);
// Settled on the regained connection at once: done.
QString doneNow(ChangeWords w);
// Settled later, before another action: done, or not done.
QString doneEarlier(ChangeWords w);
QString notDoneEarlier(ChangeWords w);
// Not done, settled by a cancel: the edits go with it.
QString notDoneEarlierCancelled(ChangeWords w);
// Not done, also when sent once more on the regained connection.
QString notDoneAgain(ChangeWords w);
// Settled before another save: done, and the edits made since are saved now.
QString doneEarlierMoreToSave(ChangeWords w);
// The server no longer keeps what would tell: the edits were not sent again, and the window
// shows the rows as the server holds them.
QString forgotten(ChangeWords w);
} // namespace LostAnswer
