#pragma once
// The mark a changing transaction writes (save_mark) so that the server can tell afterwards,
// on another connection, whether it committed: shared by the saves and the server actions.
//
// A mark as the client keeps it is the token it made and, once the server has written it, the
// place the server answered ("token@place"). Asked about later, the place tells a mark the
// server has since dropped (a save that may be stored) from one it never wrote.
#include "data/ServerProc.h"
#include "data/UnsettledSave.h"

#include <QSqlDatabase>
#include <QString>

// A fresh mark: 128 random bits from the system's source.
QString newSaveMark();
// Writes the mark in the transaction open on db; once the server has answered, mark holds its
// place as well.
ProcResult writeSaveMark(const QSqlDatabase& db, QString& mark);
// The token alone, as the server's table holds it.
QString saveMarkToken(const QString& mark);

// What the server tells of the transaction with this mark (save_outcome). One the server still
// runs holds its mark: the answer waits for it, briefly first, then under the wait window
// showing waitText. Unknown when it is still running then, or the question itself failed;
// Forgotten when the server no longer keeps a mark that it wrote.
SaveOutcome askOutcome(const QSqlDatabase& db, const QString& mark,
                       const QString& waitText = QStringLiteral("正在向数据库服务器确认单据是否已经保存，请稍候......"));
