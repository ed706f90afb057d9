/*
 * Loads and stores the workstation's login settings through QSettings, with server, user and
 * password enciphered on the way out and deciphered on the way in. A value that does not decipher
 * is not an error for the reader: it stays empty and its key is listed for the caller. Writing
 * reports failure through its result and the optional error text.
 */
#include "foundation/ServerSettings.h"

#include "platform/AppInfo.h"
#include "platform/IniCipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
const QString kServer = QStringLiteral("Net/SqlServerName");
const QString kUser = QStringLiteral("Net/SqlUserID");
const QString kPassword = QStringLiteral("Net/SqlMiMa");
const QString kCompany = QStringLiteral("Net/CompanyCode");
} // namespace

QString ServerSettings::defaultPath()
{
    return AppInfo::programDir() + QStringLiteral("/ini/System.ini");
}

ServerSettings ServerSettings::read(const QString& path)
{
    ServerSettings s;
    const QSettings ini(path, QSettings::IniFormat);
    // The list gets the bare key name: section 1 of "Net/SqlMiMa" is "SqlMiMa".
    auto plain = [&](const QString& key, QString& out) {
        const std::optional<QString> v = IniCipher::decipher(ini.value(key).toString());
        if (v)
            out = *v;
        else
            s.undecipherable << key.section(QLatin1Char('/'), 1);
    };
    plain(kServer, s.server);
    plain(kUser, s.user);
    plain(kPassword, s.password);
    s.companyCode = ini.value(kCompany).toString();
    return s;
}

bool ServerSettings::write(const QString& path, QString* error) const
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("无法创建文件夹 %1").arg(info.absolutePath());
        return false;
    }
    // The file holds the server login: readable by its owner only. It is made so before it
    // is written (a rewrite keeps the mode of the file it replaces) and once more after.
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // An absent file is created empty first, so its mode can be set before any login text is in
    // it. An existing one is not opened here, because WriteOnly would truncate it and lose its
    // other keys.
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly, ownerOnly))
            created.close();
    }
    QFile::setPermissions(path, ownerOnly);
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(kServer, IniCipher::encipher(server));
    ini.setValue(kUser, IniCipher::encipher(user));
    ini.setValue(kPassword, IniCipher::encipher(password));
    ini.setValue(kCompany, companyCode);
    // Forces the write now, so that status() below reflects it; otherwise it could happen as late
    // as the destructor, after the result was returned.
    ini.sync();
    if (ini.status() != QSettings::NoError || !QFile::setPermissions(path, ownerOnly)) {
        if (error)
            *error = QStringLiteral("无法写入文件 %1").arg(path);
        return false;
    }
    return true;
}
