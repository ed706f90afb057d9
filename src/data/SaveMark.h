#pragma once
// The mark a changing transaction writes (save_mark) so that the server can tell afterwards,
// on another connection, whether it committed: shared by the saves and the server actions.
#include "data/UnsettledSave.h"

#include <QSqlDatabase>
#include <QString>

// A fresh mark: 128 random bits from the system's source.
QString newSaveMark();

// What the server tells of the transaction with this mark (save_outcome). One the server still
// runs holds its mark: the answer waits for it, briefly first, then under the wait window
// showing waitText. Unknown when it is still running then, or the question itself failed.
SaveOutcome askOutcome(const QSqlDatabase& db, const QString& token,
                       const QString& waitText = QStringLiteral("正在向数据库服务器确认单据是否已经保存，请稍候......"));
