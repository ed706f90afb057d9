#include "data/SaveMark.h"

#include "data/ServerProc.h"
#include "data/Tdlgbox.h"

#include <QRandomGenerator>
#include <QUuid>

QString newSaveMark()
{
    QByteArray bits(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bits.data()), 4);
    return QUuid::fromRfc4122(bits).toString(QUuid::WithoutBraces);
}

SaveOutcome askOutcome(const QSqlDatabase& db, const QString& token, const QString& waitText)
{
    if (token.isEmpty())
        return SaveOutcome::NotStored;
    const auto ask = [&](int waitMs) {
        const ProcResult r = callProc(QStringLiteral("save_outcome"), {token, waitMs}, db);
        return r.ok ? r.text(QStringLiteral("save_outcome")) : QString();
    };
    QString answer = ask(200);
    if (answer == QLatin1String("open")) {
        WaitScope waiting(waitText);
        answer = ask(5000);
    }
    if (answer == QLatin1String("stored"))
        return SaveOutcome::Stored;
    if (answer == QLatin1String("absent"))
        return SaveOutcome::NotStored;
    return SaveOutcome::Unknown;
}
