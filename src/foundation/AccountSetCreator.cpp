/*
 * Creates account-set databases on a PostgreSQL server, registers them in a master list and copies
 * base data from one set to another. create and createDemo put together an ordered list of script
 * files and pass it to createDatabase, which checks the code, makes the database, runs the
 * scripts, adds the register row last and drops the database again when a step after its creation
 * fails. openDatabase gives a fresh connection per call and records its name, so the destructor
 * can remove them together. Failures travel back as a return value plus a message in the caller's
 * error string. copyBaseData works on two sets that already exist.
 */
#include "foundation/AccountSetCreator.h"

#include "data/ServerProc.h"
#include "data/RefusalText.h"
#include "platform/AppInfo.h"

#include <QDir>
#include <QSqlDriver>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <libpq-fe.h>
#include <memory>

namespace {
constexpr int kConnectTimeout = 15;

// Prefers the server's own message. The driver's text serves when the server said nothing, as with
// a failure on the client side.
QString errorText(const QSqlError& e)
{
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// A checked name in double quotes (the names come from a strict pattern or a fixed list).
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Runs one statement. Values are bound in order to the ? marks of a prepared statement; without
// values the text goes out directly, which CREATE DATABASE, ALTER and DO need because PostgreSQL
// cannot prepare them. On success first receives the first column of the first row, or an invalid
// QVariant when there is no row.
bool run(const QSqlDatabase& db, const QString& sql, const QVariantList& values, QString* error,
         QVariant* first = nullptr)
{
    QSqlQuery q(db);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(v);
        // A failed prepare must not be followed by exec, or lastError would no longer describe the
        // real cause.
        ok = ok && q.exec();
    }
    // error is written on failure only, so after a success it keeps what the caller had in it.
    // createDatabase relies on that when it reads the result of databaseExists.
    if (!ok) {
        if (error)
            *error = errorText(q.lastError());
        return false;
    }
    if (first)
        *first = q.next() ? q.value(0) : QVariant();
    return true;
}

// A whole script file in one call: the server runs its statements as one transaction and
// stops at the first error. libpq's own call, as the driver reports only the first result.
bool runScript(const QSqlDatabase& db, const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("找不到建帐脚本 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray sql = f.readAll();
    // The driver hands out its native handle in a QVariant whose type name may be spelt either
    // way, so both spellings are accepted. With another driver or a closed connection conn stays
    // null and the script is refused.
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    const bool pgconn = handle.isValid()
                        && (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0);
    // The pointer is borrowed: the Qt connection still owns it, so it must not be finished here,
    // and db has to stay open while the script runs.
    PGconn* conn = pgconn ? *static_cast<PGconn* const*>(handle.data()) : nullptr;
    if (!conn) {
        *error = QStringLiteral("数据库连接没有打开");
        return false;
    }
    // The unique_ptr clears the result on every return path. PQexec may return null, for example
    // when memory runs out; that is treated as a fatal error and the message is then taken from
    // the connection.
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn, sql.constData()), &PQclear);
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    // PQexec reports the last statement's result, so a script ending in a SELECT gives TUPLES_OK.
    // A file that is empty or holds only comments gives EMPTY_QUERY and also passes.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return true;
    const QString why = QString::fromUtf8(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn)).trimmed();
    *error = QStringLiteral("%1：%2").arg(QFileInfo(path).fileName(), why);
    return false;
}

// Name order is execution order and compares text, not numbers: 10.sql would run before 2.sql,
// while 02.sql runs before 10.sql. A folder that does not exist gives an empty list.
QStringList scriptsOf(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        out << dir.filePath(name);
    return out;
}

// The chart and statement files are named by the standard in lower case.
QString standardFile(const QString& standard)
{
    static const QStringList known{QStringLiteral("2013"), QStringLiteral("2006"), QStringLiteral("2001"),
                                   QStringLiteral("xiaoqiye")};
    // XiaoQiYe becomes xiaoqiye.sql. A standard outside the list gives an empty string, which
    // create reports as unknown.
    const QString s = standard.toLower();
    return known.contains(s) ? s + QStringLiteral(".sql") : QString();
}
} // namespace

AccountSetCreator::AccountSetCreator(const QString& server, const QString& password, const QString& scriptsFolder)
    : m_server(server), m_password(password), m_scripts(scriptsFolder)
{
}

AccountSetCreator::~AccountSetCreator()
{
    // Connections live until this point, even those whose method returned long ago, so no
    // QSqlDatabase copy of them should outlive this object.
    for (const QString& c : std::as_const(m_connections))
        dropConnection(c);
    m_password.fill(QLatin1Char(' '));
}

QString AccountSetCreator::defaultScriptsFolder()
{
    return AppInfo::programDir() + QStringLiteral("/ini/db");
}

// copyBaseData deletes in reverse of this order and inserts in this order, so a new table belongs
// after the tables it refers to. The names go into the SQL unquoted and must be plain lower-case
// identifiers.
const QStringList& AccountSetCreator::baseTables()
{
    static const QStringList tables{
        QStringLiteral("area"),     QStringLiteral("areatree"),  QStringLiteral("vendor"),   QStringLiteral("client"),
        QStringLiteral("goodstypenew"), QStringLiteral("goodstype"), QStringLiteral("unit"), QStringLiteral("goods"),
        QStringLiteral("store"),    QStringLiteral("huojia"),    QStringLiteral("storehuojia"),
        QStringLiteral("goodstypedj"), QStringLiteral("zafeidj"), QStringLiteral("rukutype"),  QStringLiteral("chukutype"), QStringLiteral("bumen"),
        QStringLiteral("emptype"),  QStringLiteral("employ"),    QStringLiteral("bank"),     QStringLiteral("intype"),
        QStringLiteral("outtype"),  QStringLiteral("paytype"),   QStringLiteral("yunshudw"), QStringLiteral("chandi"),
        QStringLiteral("caizhi"),   QStringLiteral("keyvalue")};
    return tables;
}

QString AccountSetCreator::codeError(const QString& code)
{
    const QString c = normalisedCode(code);
    if (c.isEmpty())
        return QStringLiteral("帐套编码不能为空");
    // Tested apart from the full pattern only to give a more exact message: 2013a stops here, a-b
    // passes here and fails below. There, one letter plus up to 62 characters makes the limit of
    // 63, PostgreSQL's usual length for a name.
    if (!QRegularExpression(QStringLiteral("^[a-z]")).match(c).hasMatch())
        return QStringLiteral("帐套编码必须以a..Z或A...Z字母开头");
    // a database name the server keeps as typed, without quoting tricks
    if (!QRegularExpression(QStringLiteral("^[a-z][a-z0-9_]{0,62}$")).match(c).hasMatch())
        return QStringLiteral("帐套编码只能由字母、数字和下划线组成，且不超过63个字符");
    return {};
}

QSqlDatabase AccountSetCreator::openDatabase(const QString& name, const QString& connectionName, QString* error)
{
    const ConnectionLink link{m_server, adminUser(), m_password, name};
    // The random part keeps names unique, as Qt would replace an existing connection that is
    // registered under the same name.
    const QString cn = QStringLiteral("AccountSetCreator_%1_%2").arg(connectionName, QUuid::createUuid().toString(QUuid::Id128));
    // Recorded before the attempt, so a connection that fails to open is cleaned up as well.
    m_connections << cn;
    if (!link.open(cn, kConnectTimeout, 0, error))
        return QSqlDatabase();
    // The false tells Qt not to open the connection by itself. Callers test isOpen, since a
    // failure above returns an invalid QSqlDatabase.
    QSqlDatabase db = QSqlDatabase::database(cn, false);
    run(db, QStringLiteral("SET client_min_messages = warning"), {}, nullptr);
    return db;
}

bool AccountSetCreator::connect(QString* error)
{
    return openDatabase(QStringLiteral("postgres"), QStringLiteral("admin"), error).isOpen();
}

bool AccountSetCreator::databaseExists(const QString& code, QString* error)
{
    QSqlDatabase db = openDatabase(QStringLiteral("postgres"), QStringLiteral("exists"), error);
    QVariant found;
    // Both sides are compared in lower case, so an existing database ABC blocks the code abc. A
    // failed check also answers true but leaves a message in error, which is how createDatabase
    // tells the two cases apart.
    if (!db.isOpen()
        || !run(db, QStringLiteral("SELECT count(*) FROM pg_database WHERE lower(datname) = lower(?)"),
                {normalisedCode(code)}, error, &found))
        return true; // unknown counts as present: nothing is created
    return found.toInt() > 0;
}

int AccountSetCreator::registered(const QString& code)
{
    QString ignored;
    QSqlDatabase db = openDatabase(QStringLiteral("zentakdb"), QStringLiteral("registered"), &ignored);
    QVariant found;
    // The comparison is exact, so the code must arrive normalised, as createDatabase passes it.
    if (!db.isOpen() || !run(db, QStringLiteral("SELECT count(*) FROM zentak WHERE dbname = ?"), {code}, &ignored, &found))
        return -1;
    return found.toInt() > 0 ? 1 : 0;
}

void AccountSetCreator::dropDatabase(const QString& code)
{
    QString ignored;
    // A database cannot be dropped from a session connected to it, hence the postgres database.
    // FORCE ends sessions still open on the target. The outcome goes to a local string, so the
    // caller's error keeps the failure that led here.
    QSqlDatabase db = openDatabase(QStringLiteral("postgres"), QStringLiteral("drop"), &ignored);
    if (db.isOpen())
        run(db, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(code)), {}, &ignored);
}

bool AccountSetCreator::createDatabase(const QString& rawCode, const QStringList& scripts,
                                       const std::function<bool(const QSqlDatabase&, QString*)>& settings,
                                       const QString& fullName, const QString& companyCode, QString* error)
{
    // error must not be null here, and should be empty on entry because its emptiness is read
    // after databaseExists.
    const QString code = normalisedCode(rawCode);
    if (const QString bad = codeError(code); !bad.isEmpty()) {
        *error = bad;
        return false;
    }
    // Every script is looked for before the server is touched, so a missing file costs no
    // half-built database.
    for (const QString& s : scripts)
        if (!QFile::exists(s)) {
            *error = QStringLiteral("找不到建帐脚本 %1").arg(QDir::toNativeSeparators(s));
            return false;
        }
    QSqlDatabase server = openDatabase(QStringLiteral("postgres"), QStringLiteral("create"), error);
    if (!server.isOpen())
        return false;
    if (databaseExists(code, error)) {
        if (error->isEmpty())
            *error = QStringLiteral("帐套编码已经存在，请重新输入帐套编码");
        return false;
    }
    // the two roles every account set uses (cluster-wide), then the database
    const bool created =
        run(server, QStringLiteral("DO $$ BEGIN "
                                   "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kv_owner') THEN "
                                   "CREATE ROLE kv_owner LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE; END IF; "
                                   "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kv_workstation') THEN "
                                   "CREATE ROLE kv_workstation LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE; END IF; "
                                   // a restore builds the fresh database as the owner (set by
                                   // whoever made the roles; the owner cannot set it itself)
                                   "IF NOT (SELECT rolcreatedb FROM pg_roles WHERE rolname = 'kv_owner') THEN "
                                   "ALTER ROLE kv_owner CREATEDB; END IF; "
                                   "END $$"),
            {}, error)
        && run(server, QStringLiteral("CREATE DATABASE %1 OWNER kv_owner").arg(quoted(code)), {}, error);
    // Nothing is dropped at this point. If another workstation created the same code after the
    // check above, CREATE DATABASE fails here, and a drop would delete that other set.
    if (!created)
        return false;

    // A database-level search_path reaches only sessions that start later, so it is set before the
    // fill connection opens.
    bool ok = run(server, QStringLiteral("ALTER DATABASE %1 SET search_path = dbo, public").arg(quoted(code)), {}, error);
    {
        QSqlDatabase db = ok ? openDatabase(code, QStringLiteral("fill"), error) : QSqlDatabase();
        ok = ok && db.isOpen() && run(db, QStringLiteral("SET search_path = dbo, public"), {}, error);
        // Stops at the first failure. With accountset/01.sql, accountset/02.sql and
        // charts/2006.sql the settings run once, after i = 1, because the next script's folder is
        // no longer accountset.
        for (int i = 0; ok && i < scripts.size(); ++i) {
            ok = runScript(db, scripts[i], error);
            // the settings go in after the account-set scripts, before the chart of accounts
            if (ok && settings && QFileInfo(scripts[i]).dir().dirName() == QLatin1String("accountset")
                && (i + 1 == scripts.size() || QFileInfo(scripts[i + 1]).dir().dirName() != QLatin1String("accountset")))
                ok = settings(db, error);
        }
        db.close();
    }
    // The register row comes last, so a set is listed only after its scripts and settings have
    // succeeded.
    if (ok) {
        QSqlDatabase master = openDatabase(QStringLiteral("zentakdb"), QStringLiteral("master"), error);
        ok = master.isOpen()
             && run(master, QStringLiteral("INSERT INTO zentak (dbname, fullname, softflag, companycode) VALUES (?, ?, ?, ?)"),
                    {code, fullName, QString::fromLatin1(AppInfo::ProgName), companyCode}, error);
        if (!ok && master.isOpen()) {
            // the registration's answer may be lost with its connection: the register tells
            switch (registered(code)) {
            case 1:
                error->clear();
                return true;
            case 0:
                break;
            default:
                *error = QStringLiteral("建立帐套时与数据库服务器的连接中断，无法确定帐套%1是否已经登记。请在服务器恢复后查看帐套列表："
                                        "帐套%1在列表中即已建立；不在列表中，请由数据库管理员删除数据库%1后重新建立。")
                             .arg(code);
                return false;   // not dropped: it may be the registered set
            }
        }
    }
    // Only reached after this call created the database itself, so the drop cannot hit a set that
    // was there before.
    if (!ok)
        dropDatabase(code);
    return ok;
}

bool AccountSetCreator::create(const NewAccountSet& set, const QString& companyCode, QString* error)
{
    const QString file = standardFile(set.standard);
    if (file.isEmpty()) {
        *error = QStringLiteral("未知的会计制度 %1").arg(set.standard);
        return false;
    }
    QStringList scripts = scriptsOf(m_scripts + QStringLiteral("/accountset"));
    if (scripts.isEmpty()) {
        *error = QStringLiteral("找不到建帐脚本 %1").arg(QDir::toNativeSeparators(m_scripts + QStringLiteral("/accountset")));
        return false;
    }
    // The order matters: createDatabase runs the settings between the accountset folder and these
    // two files.
    scripts << m_scripts + QStringLiteral("/charts/") + file << m_scripts + QStringLiteral("/statements/") + file;
    const auto settings = [&set](const QSqlDatabase& db, QString* err) {
        // The values must follow the ? marks of the UPDATE: 4 here, 10 levels, then the voucher
        // type and the finance flag, 16 in all. The standard is stored as the caller spelt it, not
        // in lower case, and the finance flag is inverted: combined is 0.
        QVariantList v{set.companyName.trimmed(), set.standard, set.storeAccounting ? 1 : 0,
                       set.allowNegativeStock};
        for (int level : set.levels)
            v << level;
        v << set.credType << (set.combinedWithFinance ? 0 : 1);
        // These are updates, so the scripts must have inserted the rows beforehand. The chain
        // stops at the first failure, and createDatabase then drops the whole database.
        return run(db,
                   QStringLiteral("UPDATE accinfo SET danweiname = ?, cw_kuaijizhidu = ?, status = 0, storehsfs = ?, "
                                  "printcount = 1, yyyymmfs = 1, yyyymmfsdate = 25, negcloseoff = ?, jisuanaprice = false, "
                                  "version = '7.6', step0 = ?, step1 = ?, step2 = ?, step3 = ?, step4 = ?, "
                                  "step5 = ?, step6 = ?, step7 = ?, step8 = ?, step9 = ?, cw_credtype = ?, "
                                  "benianlrkemu = '3131', xs_taxrate = 0, cg_taxrate = 0, cw_jxc_jiehe_flag = ? "
                                  "WHERE guid = '0001'"),
                   v, err)
               && run(db, QStringLiteral("UPDATE danwei SET 单位名称 = ? WHERE 单位编码 = '0001'"),
                      {set.companyName.trimmed()}, err)
               && run(db, QStringLiteral("UPDATE credtype SET currset = CASE WHEN typeid = ? THEN 1 ELSE 0 END"),
                      {set.credType}, err)
               // clients and vendors need an area: the set starts with its top area
               && run(db, QStringLiteral("SELECT kv_seed_root_area()"), {}, err)
               && storeAdminPassword(db, set.adminPassword, err);
    };
    return createDatabase(set.code, scripts, settings, set.companyName.trimmed(), companyCode, error);
}

bool AccountSetCreator::storeAdminPassword(const QSqlDatabase& db, const QString& password, QString* error)
{
    if (password.isEmpty())
        return true;
    // the password travels apart from the statement text, so no server log holds it
    const ProcResult r = callProcPrivately(QStringLiteral("kv_store_password"), {QStringLiteral("0001"), password}, db);
    // Two things must hold: the call went through, and its answer says ok. A refusal in the answer
    // and a failed call get different messages below.
    if (r.ok && r.value(QStringLiteral("ok")).toBool())
        return true;
    *error = r.ok ? QStringLiteral("系统管理员的密码没有保存：") + r.text(QStringLiteral("refusal"))
                  : refusalText(r.error, r.sqlState, QStringLiteral("系统管理员的密码没有保存"));
    return false;
}

bool AccountSetCreator::createDemo(const QString& code, const QString& companyName, const QString& companyCode,
                                   QString* error)
{
    QStringList scripts = scriptsOf(m_scripts + QStringLiteral("/accountset"));
    scripts << m_scripts + QStringLiteral("/charts/2006.sql") << m_scripts + QStringLiteral("/statements/2006.sql");
    scripts << scriptsOf(m_scripts + QStringLiteral("/demo"));
    // No settings function is passed, so the accinfo values stay as the scripts leave them.
    return createDatabase(code, scripts, {}, companyName.trimmed(), companyCode, error);
}

bool AccountSetCreator::copyBaseData(const QString& sourceCode, const QString& targetCode, QString* error)
{
    const QString source = normalisedCode(sourceCode);
    const QString target = normalisedCode(targetCode);
    // Codes are compared after normalising, so Abc and abc count as the same set. Copying a set
    // onto itself would zero its own opening balances.
    if (!codeError(source).isEmpty() || !codeError(target).isEmpty() || source == target) {
        *error = QStringLiteral("帐套编码不正确");
        return false;
    }
    QSqlDatabase from = openDatabase(source, QStringLiteral("source"), error);
    if (!from.isOpen())
        return false;
    QSqlDatabase to = openDatabase(target, QStringLiteral("target"), error);
    if (!to.isOpen())
        return false;
    // every table's rows as one JSON text, read in one snapshot of the source
    QStringList rows;
    bool ok = run(from, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"), {}, error);
    for (const QString& t : baseTables()) {
        QVariant json;
        // json_agg over an empty table gives null; the coalesce turns it into an empty array,
        // which later inserts no rows. After a failure the loop only appends blanks, and the copy
        // ends before they are used.
        ok = ok && run(from, QStringLiteral("SELECT coalesce(json_agg(t), '[]')::text FROM dbo.%1 t").arg(t), {}, error, &json);
        rows << json.toString();
    }
    run(from, QStringLiteral("COMMIT"), {}, nullptr);
    if (!ok)
        return false;

    ok = to.transaction();
    // copied rows are already consistent: the tree and key triggers stay out of the way (the
    // owner switches its own tables' triggers off inside the transaction)
    const auto triggers = [&](const char* action) {
        for (int i = 0; ok && i < baseTables().size(); ++i) {
            QVariant kind;
            // to_regclass gives null for an unknown name instead of an error, so kind stays
            // invalid and the ALTER is skipped.
            ok = run(to, QStringLiteral("SELECT relkind FROM pg_class WHERE oid = to_regclass(?)"),
                     {QStringLiteral("dbo.") + baseTables()[i]}, error, &kind);
            // a view's own triggers do the writing through it
            if (ok && kind.toString() == QLatin1String("r"))
                ok = run(to, QStringLiteral("ALTER TABLE dbo.%1 %2 TRIGGER USER").arg(baseTables()[i], QLatin1String(action)), {}, error);
        }
    };
    // TRIGGER USER leaves the internal foreign key triggers on, so the delete and insert order
    // below still matters.
    triggers("DISABLE");
    for (int i = baseTables().size() - 1; ok && i >= 0; --i)
        ok = run(to, QStringLiteral("DELETE FROM dbo.%1").arg(baseTables()[i]), {}, error);
    // json_populate_recordset matches columns by name and returns them in the target's column
    // order, so the two tables may order their columns differently. A column absent from the JSON
    // arrives as null.
    for (int i = 0; ok && i < baseTables().size(); ++i)
        ok = run(to, QStringLiteral("INSERT INTO dbo.%1 SELECT * FROM json_populate_recordset(NULL::dbo.%1, ?::json)")
                         .arg(baseTables()[i]),
                 {rows[i]}, error);
    // a new account set starts with no open amounts (suramt: what of them was settled since)
    ok = ok && run(to, QStringLiteral("UPDATE dbo.vendor SET beginamount = 0, suramt = 0"), {}, error)
         && run(to, QStringLiteral("UPDATE dbo.client SET beginamount = 0, suramt = 0"), {}, error)
         && run(to, QStringLiteral("UPDATE dbo.bank SET beginamount = 0"), {}, error);
    // Skipped once ok is false; the rollback then brings the triggers back, since ALTER TABLE is
    // transactional in PostgreSQL.
    triggers("ENABLE");
    if (ok && to.commit())
        return true;
    // ok is still true only when the commit itself failed; otherwise error already holds the
    // message of the earlier statement and must not be overwritten.
    if (ok && error)
        *error = errorText(to.lastError());
    to.rollback();
    return false;
}
