/*
 * Stores and fetches text settings through a QSettings opened for each call; reading and writing
 * build the key with one helper, so both reach the same entry.
 */
#include "platform/Registry.h"

#include <QSettings>

namespace {
QString settingsKey(const QString& keyPath, const QString& name)
{
    QString path = keyPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Runs after the backslashes are turned, so "SoftWare\ERP\" with "User" gives
    // "SoftWare/ERP/User".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path + QLatin1Char('/') + name;
}

const QString kOrganisation = QStringLiteral("kelvora");
const QString kApplication = QStringLiteral("registry");
} // namespace

namespace Registry {

QString readString(const QString& keyPath, const QString& name, const QString& defaultValue)
{
    const QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    return s.value(settingsKey(keyPath, name), defaultValue).toString();
}

void writeString(const QString& keyPath, const QString& name, const QString& value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, kOrganisation, kApplication);
    s.setValue(settingsKey(keyPath, name), value);
    // Writes the value out now instead of leaving it to the destructor.
    s.sync();
}

} // namespace Registry
