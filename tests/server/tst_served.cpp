// A store's server made by scripts/serve on a cluster of its own, listening on 127.0.0.1 only:
// workstations with the password log in over the network and post; without it, or with a wrong
// one, they are refused; TLS when a certificate is given; what the shared login set for itself
// is gone; the passwords stand in no file but the workstation's enciphered ini, not even in a
// server log of every statement.
#include "ServerFixture.h"

#include "foundation/ConnectionLink.h"
#include "foundation/ServerSettings.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QTemporaryDir>
#include <QUuid>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kvtest;

namespace {
const QString kSource = QStringLiteral(KV_SOURCE_DIR);

// A TCP port of 127.0.0.1 nobody listens on at the moment.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// Statements of the cluster's superuser over its socket, each in a transaction of its own,
// through the scripts' own routine.
Run clusterSql(const QString& dir, const QStringList& statements)
{
    QStringList args{QStringLiteral("-c"), QStringLiteral(". \"$1/scripts/lib/pg.sh\" && d=$2 && shift 2 && pg_psql \"$d\" -d postgres \"$@\""),
                     QStringLiteral("sql"), kSource, dir};
    for (const QString& s : statements)
        args << QStringLiteral("-c") << s;
    return run(QStringLiteral("bash"), args);
}

QString secret(const char* prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128).left(16);
}
} // namespace

class TestServed : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp;
    QString dir, ini, serve;
    int port = 0;
    const QString ownerPw = secret("Own-"), wsPw = secret("Ws-");

    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(port); }

    bool openAs(const QString& connection, const QString& user, const QString& password, QString* error,
                const QString& database = QStringLiteral("kv_store")) const
    {
        return ConnectionLink{server(), user, password, database}.open(connection, 5, 0, error);
    }
    // what the server itself said on a refused connection (the user reads it in Chinese)
    static QString serverSaid(const QString& connection)
    {
        return QSqlDatabase::database(connection, false).lastError().text();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        // the cluster's system user (postgres when we are root) must reach its folder in here
        QFile::setPermissions(tmp.path(), QFile::permissions(tmp.path()) | QFile::ExeGroup | QFile::ExeOther);
        dir = tmp.path() + QStringLiteral("/pg");
        ini = tmp.path() + QStringLiteral("/bin/ini/System.ini");
        serve = kSource + QStringLiteral("/scripts/serve");
        port = freePort();
        QVERIFY(port > 0);
        // with statement statistics, which would keep a statement's text until the server stops
        Run r = run(QStringLiteral("bash"), {QStringLiteral("-c"),
                                             QStringLiteral(". \"$1/scripts/lib/pg.sh\" && "
                                                            "pg_cluster_start \"$2\" fast '-c shared_preload_libraries=pg_stat_statements'"),
                                             QStringLiteral("start"), kSource, dir});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        r = run(kSource + QStringLiteral("/db/create-accountset"),
                {dir, QStringLiteral("kv_store"), QStringLiteral("--demo"), QStringLiteral("--company"), QStringLiteral("0001")});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        // the server logs every statement, the values of the bound ones too
        r = clusterSql(dir, {QStringLiteral("ALTER SYSTEM SET log_statement = 'all'"), QStringLiteral("SELECT pg_reload_conf()"),
                             // what a holder of the shared login did to it
                             QStringLiteral("ALTER ROLE kv_workstation SET statement_timeout = '1ms'"),
                             QStringLiteral("ALTER ROLE kv_workstation IN DATABASE kv_store SET default_transaction_read_only = on")});
        QVERIFY2(r.code == 0, qPrintable(r.output));

        r = run(serve, {QStringLiteral("--dir"), dir, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                        QString::number(port)},
                {{QStringLiteral("KELVORA_OWNER_PASSWORD"), ownerPw}, {QStringLiteral("KELVORA_WORKSTATION_PASSWORD"), wsPw}});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        const QString line = QStringLiteral("kelvora --write-ini ini/System.ini --server %1 --user kv_workstation --company 0001").arg(server());
        QVERIFY2(r.output.contains(line), qPrintable(r.output));
        QVERIFY(!r.output.contains(ownerPw) && !r.output.contains(wsPw));

        // the workstation's ini, its password given on standard input
        r = run(qEnvironmentVariable("KELVORA_PROGRAM_DIR") + QStringLiteral("/kelvora"),
                {QStringLiteral("--write-ini"), ini, QStringLiteral("--server"), server(), QStringLiteral("--user"),
                 QStringLiteral("kv_workstation"), QStringLiteral("--company"), QStringLiteral("0001")},
                {}, wsPw.toUtf8() + '\n');
        QVERIFY2(r.code == 0, qPrintable(r.output));
    }
    void cleanupTestCase()
    {
        for (const QString& c : QSqlDatabase::connectionNames())
            dropConnection(c);
        run(kSource + QStringLiteral("/tests/support/pgcluster"), {QStringLiteral("stop"), dir});
    }

    void aWorkstationWithThePasswordPostsABill()
    {
        const ServerSettings s = ServerSettings::read(ini);
        QCOMPARE(s.password, wsPw);
        QString error;
        // the account sets of the company, then one of them, as the login window goes
        QVERIFY2(ConnectionLink({s.server, s.user, s.password, QStringLiteral("zentakdb")}).open(QStringLiteral("net"), 5, 0, &error),
                 qPrintable(error));
        QCOMPARE(rowsOf(QSqlDatabase::database(QStringLiteral("net")),
                        QStringLiteral("SELECT dbname FROM zentak WHERE companycode = ?"), {s.companyCode}),
                 QStringList{QStringLiteral("kv_store")});
        QVERIFY2(ConnectionLink({s.server, s.user, s.password, QStringLiteral("kv_store")}).open(QStringLiteral("net"), 5, 0, &error),
                 qPrintable(error));
        QSqlDatabase net = QSqlDatabase::database(QStringLiteral("net"));
        QCOMPARE(rowsOf(net, QStringLiteral("SELECT host(inet_client_addr()), current_user")),
                 QStringList{QStringLiteral("127.0.0.1|kv_workstation")});
        QVERIFY(callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), QStringLiteral("admin")}, net)
                    .value(QStringLiteral("ok")).toBool());

        // a purchase inbound bill of 30 boxes of apples
        const QString id = rowsOf(net, QStringLiteral("SELECT r_keyvalue FROM getkeyvalue('STORECGRKM')")).value(0);
        const QString item = rowsOf(net, QStringLiteral("SELECT r_keyvalue FROM getkeyvalue('STORECGRKD')")).value(0);
        rowsOf(net, QStringLiteral("INSERT INTO storecgrkm (billid, code, billtype, billdate, yyyymm, makeman, vendorid, clientid, yaopiaoflag) "
                                   "VALUES (?, 'NET-1', 1, current_date, to_char(current_date, 'YYYYMM'), '系统管理员', '00000001', '9999', 1)"),
               {id});
        rowsOf(net, QStringLiteral("INSERT INTO storecgrkd (itemno, billid, goodsid, storeid, unitqty, danzhong, unitprice, pricetype) "
                                   "VALUES (?, ?, '00000006', '0200000008', 30, 18, 60, 0)"),
               {item, id});
        QCOMPARE(post(QStringLiteral("storecgrkm"), id, net).code, 2);
        QCOMPARE(rowsOf(net, QStringLiteral("SELECT m.flagpost, sum(f.eqty) FROM storecgrkm m JOIN detailbillflow f ON f.billid = m.billid "
                                            "WHERE m.billid = ? GROUP BY m.flagpost"),
                        {id}),
                 QStringList{QStringLiteral("1|30.000")});
    }

    void theSharedLoginsOwnSettingsAreGone()
    {
        QString error;
        QVERIFY2(openAs(QStringLiteral("owner"), QStringLiteral("kv_owner"), ownerPw, &error), qPrintable(error));
        QCOMPARE(rowsOf(QSqlDatabase::database(QStringLiteral("owner")),
                        QStringLiteral("SELECT s.setdatabase, array_to_string(s.setconfig, ',') FROM pg_db_role_setting s "
                                       "WHERE s.setrole = 'kv_workstation'::regrole")),
                 QStringList{QStringLiteral("0|log_parameter_max_length=0,log_parameter_max_length_on_error=0")});
    }

    void refusedWithoutThePassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no password") << "kv_workstation" << "";
        QTest::newRow("wrong password") << "kv_workstation" << "wrong";
        QTest::newRow("the owner with the workstations' password") << "kv_owner" << wsPw;
        QTest::newRow("the server's administrator") << "postgres" << "";
    }
    void refusedWithoutThePassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QString error;
        QVERIFY(!openAs(QStringLiteral("refused"), user, password, &error));
        QCOMPARE(error, QStringLiteral("数据库服务器拒绝了登录：用户名或密码不正确，或这台计算机没有获准连接。"));
        QVERIFY2(serverSaid(QStringLiteral("refused")).contains(QStringLiteral("password")), qPrintable(serverSaid(QStringLiteral("refused"))));
        QVERIFY2(openAs(QStringLiteral("owner"), QStringLiteral("kv_owner"), ownerPw, &error), qPrintable(error));
    }

    void tlsWhenACertificateIsGiven()
    {
        const QString cert = tmp.path() + QStringLiteral("/server.crt"), key = tmp.path() + QStringLiteral("/server.key");
        Run r = run(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                                QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                                                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        for (const QString& c : QSqlDatabase::connectionNames())
            dropConnection(c);
        r = run(serve, {QStringLiteral("--dir"), dir, QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                        QString::number(port), QStringLiteral("--cert"), cert, QStringLiteral("--key"), key, QStringLiteral("--keep-passwords")});
        QVERIFY2(r.code == 0, qPrintable(r.output));
        QString error;
        QVERIFY2(openAs(QStringLiteral("tls"), QStringLiteral("kv_workstation"), wsPw, &error), qPrintable(error));
        QCOMPARE(rowsOf(QSqlDatabase::database(QStringLiteral("tls")), QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")),
                 QStringList{QStringLiteral("true")});
        dropConnection(QStringLiteral("tls"));
        // without TLS the right password is not enough
        qputenv("PGSSLMODE", "disable");
        const bool plain = openAs(QStringLiteral("plain"), QStringLiteral("kv_workstation"), wsPw, &error);
        qunsetenv("PGSSLMODE");
        QVERIFY(!plain);
        QVERIFY2(serverSaid(QStringLiteral("plain")).contains(QStringLiteral("no encryption")), qPrintable(serverSaid(QStringLiteral("plain"))));
    }

    void thePasswordsAreInNoFileButTheIni()
    {
        QStringList seen;
        int files = 0;
        for (QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            ++files;
            const QByteArray text = f.readAll();
            for (const QString& pw : {ownerPw, wsPw})
                if (text.contains(pw.toUtf8()))
                    seen << f.fileName();
        }
        QVERIFY(files > 100);
        QCOMPARE(seen, QStringList());
        QCOMPARE(ServerSettings::read(ini).password, wsPw);
        // the log did record the statements, the logins among them
        QFile log(dir + QStringLiteral("/server.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("login_user($1,$2)"));
    }
};

QTEST_MAIN(TestServed)
#include "tst_served.moc"
