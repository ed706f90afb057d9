/*
 * Holds the shared utility object, built on first use, beside stateless number padding and host
 * naming.
 */
#include "data/TGlobal.h"

#include <QSysInfo>

TGlobal& TGlobal::instance()
{
    static TGlobal g;
    return g;
}

QString TGlobal::PadNumber(qint64 number, int width, const QString& fill)
{
    const QString digits = QString::number(number);
    if (digits.size() >= width)
        return digits.left(width);
    // One fill per missing place: 7 at width 3 with "0" gives "007".
    return fill.repeated(width - digits.size()) + digits;
}

QString TGlobal::ComputerName()
{
    const QString n = QSysInfo::machineHostName();
    return n.isEmpty() ? QStringLiteral("Unkown") : n;
}
