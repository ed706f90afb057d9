/*
 * Saves an account set to a file and puts one back by running pg_dump and pg_restore as child
 * processes. Both ways find their tool with toolPath and run it through runTool, which turns the
 * tool's error output into the message for the user. restore fills a separate database first and
 * touches the account set only in a closing pair of renames, made over a maintenance connection to
 * another database. The order matters: check the file, fill the new database, close the program's
 * own connections, rename, reopen.
 */
#include "foundation/DatabaseArchive.h"

#include "data/Reconnect.h"
#include "data/ServerProc.h"
#include "data/Tdlgbox.h"
#include "foundation/OwnerSignIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

namespace DatabaseArchive {
namespace {

int serverMajor(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // The server reports its version as one number, so 150004 / 10000 gives 15. The 0 for a failed
    // query makes toolPath skip the folder of the matching version.
    if (q.exec(QStringLiteral("SHOW server_version_num")) && q.next())
        return q.value(0).toInt() / 10000;
    return 0;
}

QString lastLine(const QByteArray& text)
{
    const QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->trimmed().isEmpty())
            return it->trimmed();
    return {};
}

// The connection arguments of the owner's link to the given database.
QStringList connectionArgs(const ConnectionLink& link, const QString& database)
{
    QStringList args;
    QString host = link.server.trimmed();
    if (!host.isEmpty()) {
        // A leading slash means a socket folder, where a colon is no port separator. "db1:5433"
        // becomes --port 5433 and --host db1.
        const int colon = host.startsWith(QLatin1Char('/')) ? -1 : host.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) {
            args << QStringLiteral("--port") << host.mid(colon + 1);
            host = host.left(colon);
        }
        args << QStringLiteral("--host") << host;
    }
    // --no-password makes the tool fail instead of prompting, since nobody could answer a prompt
    // in the child process.
    args << QStringLiteral("--username") << link.user << QStringLiteral("--no-password")
         << QStringLiteral("--dbname") << database;
    return args;
}

// Runs a tool as a child process and waits for it with the wait window, which counts the steps
// the tool reports. The password travels in the child's environment only.
bool runTool(const QString& program, const QStringList& args, const ConnectionLink& link, const QString& waitText,
             QByteArray* output, QString* error)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), link.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("15"));
    // A service named in the workstation's environment could add connection settings of its own to
    // the arguments given here.
    env.remove(QStringLiteral("PGSERVICE"));
    p.setProcessEnvironment(env);
    WaitScope wait(waitText);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        *error = QStringLiteral("无法启动程序 %1").arg(QFileInfo(program).fileName());
        return false;
    }
    QByteArray err;
    int steps = 0;
    while (!p.waitForFinished(100)) {
        // waitForFinished also answers false for a process that is no longer running; without this
        // test the loop might not end.
        if (p.state() == QProcess::NotRunning)
            break;
        const QByteArray chunk = p.readAllStandardError();
        if (!chunk.isEmpty()) {
            err += chunk;
            // With --verbose the tools report their progress line by line on the error output, so
            // each newline counts as a step: a chunk of three lines raises the count by 3.
            steps += chunk.count('\n');
            if (Tdlgbox* box = WaitScope::current())
                box->setText(waitText + QStringLiteral("（已完成 %1 步）").arg(steps));
        }
        if (output)
            *output += p.readAllStandardOutput();
        // Keeps the wait window painted while the tool runs, but holds back clicks and keys so
        // that the user cannot start another action in the middle.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    err += p.readAllStandardError();
    if (output)
        *output += p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        // The tool's own last words: what went wrong.
        QString why;
        // Each match overwrites the one before, so the last line that mentions an error wins.
        // Without a match the last non-blank line is used, and for a silent tool the message with
        // its exit is made up below.
        for (const QString& line : QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.contains(QLatin1String("error"), Qt::CaseInsensitive) || line.contains(QStringLiteral("错误")))
                why = line.trimmed();
        *error = why.isEmpty() ? lastLine(err) : why;
        if (error->isEmpty())
            *error = QStringLiteral("程序 %1 异常结束").arg(QFileInfo(program).fileName());
        return false;
    }
    return true;
}

bool exec(const QSqlDatabase& db, const QString& sql, QString* error)
{
    // *error is written only on failure, so a message from an earlier call survives a later
    // success. The server's own text is preferred; the general text covers errors that have none.
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    const QSqlError e = q.lastError();
    *error = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return false;
}

QString quoted(const QString& name)
{
    // Quoting keeps the letter case of the name. A double quote inside it is not doubled, so names
    // must be checked first, as restore does with isSqlIdentifier.
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// This program's open connections to the database.
QStringList ownConnections(const QString& database)
{
    QStringList names;
    for (const QString& c : QSqlDatabase::connectionNames()) {
        // The false keeps Qt from opening a closed connection just because it is being looked at.
        const QSqlDatabase db = QSqlDatabase::database(c, false);
        if (db.isOpen() && db.databaseName() == database)
            names << c;
    }
    return names;
}

// Ends every session on the database, then gives it the new name; a few tries, since a
// workstation may connect again in between.
bool renameAway(const QSqlDatabase& maint, const QString& from, const QString& to, QString* error)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        QSqlQuery q(maint);
        // PostgreSQL refuses to rename a database that has sessions. The pause after ending them
        // grows with each try, 0, 200, 400, 600 and 800 ms, and *error keeps the reason of the
        // last failed try.
        q.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ? AND pid <> pg_backend_pid()"));
        q.addBindValue(from);
        q.exec();
        QThread::msleep(200 * attempt);
        if (exec(maint, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoted(from), quoted(to)), error))
            return true;
    }
    return false;
}

} // namespace

QString toolPath(const QString& tool, const QSqlDatabase& db)
{
    QStringList dirs;
    const QString fromEnv = qEnvironmentVariable("KELVORA_PG_BINDIR");
    if (!fromEnv.isEmpty())
        dirs << fromEnv;
    if (const int major = serverMajor(db); major > 0)
        dirs << QStringLiteral("/usr/lib/postgresql/%1/bin").arg(major);
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, newest first: 16, 14, 9.6. A name such as "9.6" does not convert,
    // counts as 0 and comes last.
    std::sort(found.begin(), found.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : found)
        dirs << versions.filePath(v + QStringLiteral("/bin"));
    for (const QString& d : dirs) {
        const QFileInfo f(QDir(d).filePath(tool));
        if (f.isExecutable())
            return f.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(tool);
}

bool backup(const OwnerSignIn& owner, const QString& file, QString* error)
{
    const QString dump = toolPath(QStringLiteral("pg_dump"), owner.db());
    if (dump.isEmpty()) {
        *error = QStringLiteral("找不到数据库备份程序 pg_dump");
        return false;
    }
    const QString part = file + QStringLiteral(".part");
    QFile probe(part);
    // Opening the temporary file up front reports an unwritable folder before pg_dump is started.
    if (!probe.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(file));
        return false;
    }
    probe.close();
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--verbose"), QStringLiteral("--file"), part};
    args << connectionArgs(owner.link(), owner.link().database);
    if (!runTool(dump, args, owner.link(), QStringLiteral("正在备份数据库，请稍候......"), nullptr, error)) {
        QFile::remove(part);
        return false;
    }
    // QFile::rename does not overwrite, so the earlier backup has to go first; this happens only
    // after pg_dump has ended successfully.
    if (QFile::exists(file) && !QFile::remove(file)) {
        QFile::remove(part);
        *error = QStringLiteral("无法替换文件 %1").arg(QDir::toNativeSeparators(file));
        return false;
    }
    if (!QFile::rename(part, file)) {
        QFile::remove(part);
        *error = QStringLiteral("无法写入文件 %1").arg(QDir::toNativeSeparators(file));
        return false;
    }
    return true;
}

int otherSessions(const QSqlDatabase& db)
{
    QStringList pids;
    // Every connection has its own server process, so each is asked for its pid. The pids travel
    // as one text such as "812,840", which the query splits into an integer array. An answer of 0
    // can also mean that the count could not be read.
    for (const QString& c : ownConnections(db.databaseName())) {
        QSqlQuery q(QSqlDatabase::database(c, false));
        if (q.exec(QStringLiteral("SELECT pg_backend_pid()")) && q.next())
            pids << q.value(0).toString();
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? AND backend_type = 'client backend' "
                             "AND NOT (pid = ANY (string_to_array(?, ',')::int[]))"));
    q.addBindValue(db.databaseName());
    q.addBindValue(pids.join(QLatin1Char(',')));
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toInt();
}

bool restore(OwnerSignIn& owner, const QString& file, QString* error)
{
    const QString name = owner.link().database;
    // The name becomes part of the CREATE, ALTER and DROP DATABASE statements, which take no bound
    // parameters.
    if (!isSqlIdentifier(name)) {
        *error = QStringLiteral("帐套数据库名称不正确");
        return false;
    }
    const QString restoreTool = toolPath(QStringLiteral("pg_restore"), owner.db());
    if (restoreTool.isEmpty()) {
        *error = QStringLiteral("找不到数据库恢复程序 pg_restore");
        return false;
    }
    if (!QFileInfo(file).isReadable()) {
        *error = QStringLiteral("无法读取文件 %1").arg(QDir::toNativeSeparators(file));
        return false;
    }
    // A file that is no archive of ours is refused before anything changes.
    {
        QByteArray toc;
        QString why;
        // --list only reads the archive's table of contents and needs no database. A readable
        // archive without the dbo schema is refused too, then without a further reason.
        if (!runTool(restoreTool, {QStringLiteral("--list"), file}, owner.link(), QStringLiteral("正在检查备份文件，请稍候......"),
                     &toc, &why)
            || !toc.contains(" SCHEMA - dbo ")) {
            *error = QStringLiteral("文件不是有效的帐套备份文件") + (why.isEmpty() ? QString() : QStringLiteral("：") + why);
            return false;
        }
    }
    const QString maintName = QStringLiteral("kv_owner_maintenance");
    // A database cannot be renamed or dropped by a session connected to it, so the work is done
    // from the postgres database.
    if (!owner.openOther(maintName, QStringLiteral("postgres"), error))
        return false;
    const QSqlDatabase maint = QSqlDatabase::database(maintName, false);
    const QString fresh = name + QStringLiteral("_kvrestore");
    const QString old = name + QStringLiteral("_kvold");
    // What an earlier, interrupted restore left behind.
    exec(maint, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted(fresh)), error);
    if (!exec(maint, QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE template0 ENCODING 'UTF8'").arg(quoted(fresh), OwnerSignIn::ownerRole()),
              error)
        || !exec(maint, QStringLiteral("ALTER DATABASE %1 SET search_path = dbo, public").arg(quoted(fresh)), error))
        return false;
    // One transaction for the whole archive: the first error undoes everything, and the
    // half-filled database never reaches the swap.
    QStringList args{QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"), QStringLiteral("--verbose")};
    args << connectionArgs(owner.link(), fresh) << file;
    if (!runTool(restoreTool, args, owner.link(), QStringLiteral("正在恢复数据库，请稍候......"), nullptr, error)) {
        // The clean-up writes its errors elsewhere so that *error still tells why pg_restore
        // failed.
        QString ignored;
        exec(maint, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted(fresh)), &ignored);
        return false;
    }
    // The swap: nobody may be on the account set while it changes its name.
    WaitScope wait(QStringLiteral("正在切换到恢复的数据，请稍候......"));
    owner.closeAccountSet();
    // Listed before closing, because ownConnections finds open connections only; the same list
    // serves to reopen them on every way out below.
    const QStringList own = ownConnections(name);
    for (const QString& c : own)
        QSqlDatabase::database(c, false).close();
    // opened again signed in, as every connection of the program is
    auto reopen = [&own] {
        for (const QString& c : own)
            Reconnect::reopen(QSqlDatabase::database(c, false));
    };
    QString ignored;
    // A set left under this name by an earlier swap would block the first rename.
    exec(maint, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted(old)), &ignored);
    if (!renameAway(maint, name, old, error)) {
        exec(maint, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted(fresh)), &ignored);
        reopen();
        return false;
    }
    // Second half of the swap: with an account set "book", book has just become book_kvold, and
    // now book_kvrestore becomes book.
    if (!exec(maint, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(quoted(fresh), quoted(name)), error)) {
        // Gives the old data its name back before the connections are reopened, so that they find
        // the account set under the name they know.
        renameAway(maint, old, name, &ignored);
        exec(maint, QStringLiteral("DROP DATABASE IF EXISTS %1").arg(quoted(fresh)), &ignored);
        reopen();
        return false;
    }
    // The old data goes; should a session hold it still, it stays under its new name.
    exec(maint, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(old)), &ignored);
    reopen();
    return true;
}

} // namespace DatabaseArchive
