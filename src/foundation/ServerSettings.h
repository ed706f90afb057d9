#pragma once
// The server settings of a workstation in ini/System.ini under the program folder, section
// [Net]: SqlServerName, SqlUserID and SqlMiMa enciphered (IniCipher), CompanyCode plain.
#include <QString>
#include <QStringList>

struct ServerSettings
{
    QString server;
    QString user;
    QString password;
    QString companyCode;
    // Keys whose stored text did not decipher (their values are left empty).
    QStringList undecipherable;

    // ini/System.ini under AppInfo::programDir().
    static QString defaultPath();
    // Missing file or keys give empty values.
    static ServerSettings read(const QString& path = defaultPath());
    // Writes the four keys (creating the folder and file); false with *error when the file
    // cannot be written. Other keys and sections of the file are kept.
    bool write(const QString& path = defaultPath(), QString* error = nullptr) const;
};
