#pragma once
// The per-user "registry" of the program: string values under a key path such as
// "SoftWare\ERP\Security\LastLoginUser", kept with QSettings in the user's configuration
// (organisation "kelvora", application "registry"). Missing keys read as the default.
#include <QString>

namespace Registry {

QString readString(const QString& keyPath, const QString& name, const QString& defaultValue = {});
void writeString(const QString& keyPath, const QString& name, const QString& value);

} // namespace Registry
