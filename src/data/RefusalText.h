#pragma once
// A refusal of the server as the user is told it: its own reason (raised in Chinese by a server
// function), else what was not done, in Chinese; the server's and the driver's English (a wait
// that timed out, a failure it does not explain) stay out of the box.
#include "data/SqlError.h"

inline QString refusalText(const QString& errorText, const QString& sqlState, const QString& notDone)
{
    if (const QString reason = SqlError::reasonFor(errorText); !reason.isEmpty())
        return reason;
    const bool waited = sqlState == QLatin1String("55P03") || sqlState == QLatin1String("57014");
    return notDone + (waited ? QStringLiteral("：等待其他用户正在进行的操作超时，请稍后再试。")
                             : QStringLiteral("：服务器没有说明原因，请稍后再试。"));
}

inline QString refusalText(const SqlError& e, const QString& notDone)
{
    return refusalText(e.text(), e.sqlState(), notDone);
}
