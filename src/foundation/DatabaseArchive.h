#pragma once
// Backup and restore of an account set with the server's own tools: pg_dump writes a
// custom-format archive to the workstation's file, pg_restore reads one into a fresh database
// that then takes the account set's place, so a failed restore leaves the account set as it
// was. The tools run as child processes with argument lists (never through a shell), as the
// owner role, with the wait window showing how far they are.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class OwnerSignIn;

namespace DatabaseArchive {

// The folder of the PostgreSQL client programs matching the server: KELVORA_PG_BINDIR when
// set, else /usr/lib/postgresql/<server major>/bin, else the newest /usr/lib/postgresql/*/bin,
// else the search path. Empty when the tool is nowhere.
QString toolPath(const QString& tool, const QSqlDatabase& db);

// Writes the archive of the owner's account set to the file (through a temporary file beside
// it, so an old file is replaced only by a complete archive). False with the reason in *error.
bool backup(const OwnerSignIn& owner, const QString& file, QString* error);

// Sessions on the account set other than this program's own connections.
int otherSessions(const QSqlDatabase& db);

// Replaces the owner's account set by the archive: the file is checked, restored into a fresh
// database in one transaction, then the sessions still on the account set are ended and the
// fresh database takes its name. This program's own connections to the account set are closed
// for the swap and opened again afterwards (on the restored set, or on the old one after a
// failure). False with the reason in *error; the account set is then unchanged.
bool restore(OwnerSignIn& owner, const QString& file, QString* error);

} // namespace DatabaseArchive
