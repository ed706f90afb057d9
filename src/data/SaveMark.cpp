/*
 * Makes a random token, writes it in the caller's transaction and later asks the server by it how
 * that transaction ended. One string carries both token and place: writeSaveMark joins them with
 * "@" and askOutcome splits them again.
 */
#include "data/SaveMark.h"

#include "data/Tdlgbox.h"

#include <QRandomGenerator>
#include <QUuid>

QString newSaveMark()
{
    QByteArray bits(16, Qt::Uninitialized);
    // The count is in 32-bit words: 4 of them fill the 16 bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bits.data()), 4);
    return QUuid::fromRfc4122(bits).toString(QUuid::WithoutBraces);
}

ProcResult writeSaveMark(const QSqlDatabase& db, QString& mark)
{
    const QString token = saveMarkToken(mark);
    const ProcResult r = callProc(QStringLiteral("save_mark"), {token}, db);
    bool number = false;
    const qint64 place = r.ok ? r.text(QStringLiteral("save_mark")).toLongLong(&number) : 0;
    // Token "ab" with place 57 becomes "ab@57"; a failed or non-numeric answer leaves the bare
    // token, for which askOutcome sends a null place.
    mark = number ? token + QLatin1Char('@') + QString::number(place) : token;
    return r;
}

QString saveMarkToken(const QString& mark)
{
    return mark.section(QLatin1Char('@'), 0, 0);
}

SaveOutcome askOutcome(const QSqlDatabase& db, const QString& mark, const QString& waitText)
{
    if (mark.isEmpty())
        return SaveOutcome::NotStored;
    bool known = false;
    const qint64 place = mark.section(QLatin1Char('@'), 1, 1).toLongLong(&known);
    const auto ask = [&](int waitMs) {
        const ProcResult r = callProc(QStringLiteral("save_outcome"),
                                      {saveMarkToken(mark), waitMs, known ? QVariant(place) : QVariant()}, db);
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
    if (answer == QLatin1String("gone"))
        return SaveOutcome::Forgotten;
    // Reached when still "open" after the second wait, or when a failed call gave an empty answer.
    return SaveOutcome::Unknown;
}
