// Saves whose server crashes under them, on a cluster of the test's own (a crash ends every
// session of a cluster): the save's server process killed (kill -9) in the middle of the lines
// or during COMMIT, the server restarted at once (pg_ctl -m immediate), back within the
// client's reconnect window or only after it; and a commit whose answer is lost with the
// server crashing at that moment. A new bill, edits of a stored one and its delete: each case
// ends with the bill stored exactly once, or with the edits kept, and with a true message. And
// what the server answers about a save's mark.
#include "ServerFixture.h"

#include "billengine/LostSave.h"
#include "billengine/TDBOperation.h"
#include "data/Reconnect.h"
#include "data/SilentAbort.h"
#include "data/TAccessDB.h"
#include "support/CrashAdmin.h"
#include "support/CuttingRelay.h"
#include "support/LooseBill.h"
#include "support/MessageRecorder.h"

#include <QTemporaryDir>
#include <QUuid>
#include <atomic>
#include <csignal>

using namespace kvtest;

namespace {
const QString kSource = QStringLiteral(KV_SOURCE_DIR);
const QString kDatabase = QStringLiteral("kv_template");
const QString kStored = QStringLiteral("保存时与数据库服务器的连接中断，但单据已经保存在服务器上，没有重复保存。窗口中显示的是服务器上保存的单据。");

// Runs a script with the cluster routines of scripts/lib/pg.sh, the cluster's folder in $d and
// the run's cluster's in $r.
Run onCluster(const QString& dir, const QString& script)
{
    return run(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral(". \"$1/scripts/lib/pg.sh\" && d=$2 r=$3 && ") + script,
                                        QStringLiteral("cluster"), kSource, dir, TestDatabase::socketDir()});
}

// Started as a store's server runs (a commit is answered once its log is written), except that
// nothing is flushed to disk: a crash of the server's processes loses what they held in memory,
// never what the system has, and recovery then skips syncing every file (seconds on a busy disk,
// longer than the client's reconnect window).
// The log writer waits its longest between rounds: what reaches the log then is what a commit
// wrote itself, as at a crash right after it.
const QString kStart = QStringLiteral("pg_cluster_start \"$d\" '' '-c fsync=off -c wal_writer_delay=10s'");

const QString kStopNow = QStringLiteral("pg_as_owner \"$(pg_bindir)/pg_ctl\" -D \"$d/data\" -m immediate -w stop >/dev/null");

const QString kRestartNow = QStringLiteral("pg_as_owner \"$(pg_bindir)/pg_ctl\" -D \"$d/data\" -l \"$d/server.log\" "
                                           "-m immediate -w -t 60 restart >/dev/null");

// A connection of the cluster's superuser (name "crash_admin" unless given), opened afresh
// whenever a crash took the last one.
QSqlDatabase adminOf(const QString& dir, const QString& name = QStringLiteral("crash_admin"))
{
    return crashAdmin(dir, kDatabase, name);
}

// Waits in its own thread for the save's server process to stop at the armed point (the test's
// trigger sleeps there), then crashes the server as told: "kill" the process (the server
// restarts by itself), "restart" the server at once, or take it "down" at once.
class Crasher
{
public:
    Crasher(const QString& dir, const QString& how)
        : m_thread([this, dir, how] {
              int pid = 0;
              {
                  QSqlDatabase watch = adminOf(dir, QStringLiteral("crash_watch"));
                  for (int i = 0; i < 1500 && pid == 0; ++i) {
                      QSqlQuery q(watch);
                      if (q.exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE wait_event = 'PgSleep'")) && q.next())
                          pid = q.value(0).toInt();
                      else
                          QThread::msleep(20);
                  }
                  watch.close();
              }
              QSqlDatabase::removeDatabase(QStringLiteral("crash_watch"));
              if (pid == 0)
                  return;
              if (how == QLatin1String("kill"))
                  m_done = ::kill(pid, SIGKILL) == 0;
              else if (how == QLatin1String("restart"))
                  m_done = onCluster(dir, kRestartNow).code == 0;
              else
                  m_done = onCluster(dir, QStringLiteral("pg_as_owner \"$(pg_bindir)/pg_ctl\" -D \"$d/data\" -m immediate -w stop")).code == 0;
          })
    {
    }
    ~Crasher() { join(); }
    // Whether it crashed the server.
    bool join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_done;
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Bill CRASH of the loose-storage inbound kind, in datasets on a workstation's connection.
struct Bill
{
    Dataset head, lines;
    TAccessDB access;
    QString connection;

    explicit Bill(const QString& conn) : head(nullptr, conn), lines(nullptr, conn), connection(conn)
    {
        kvtest::openLooseBill(head, lines, QStringLiteral("CRASH"));
    }
    // "new": a head and five lines of 1 to 5 pieces; "edit": the head's memo and ten times the
    // pieces on every line; "delete": the bill.
    void change(const QString& how)
    {
        if (how == QLatin1String("delete")) {
            QVERIFY(access.DeleteWithDetail(&head, &lines));
            return;
        }
        if (how == QLatin1String("new")) {
            kvtest::enterLooseBill(head, lines, QStringLiteral("CRASH"));
            return;
        }
        head.edit();
        head.setValue(QStringLiteral("memo"), QStringLiteral("改过"));
        head.post();
        for (lines.first(); !lines.eof(); lines.next()) {
            lines.edit();
            lines.setValue(QStringLiteral("unitqty"), lines.value(QStringLiteral("unitqty")).toDouble() * 10);
            lines.post();
        }
    }
    bool pending() const { return head.hasPendingUpdates() || lines.hasPendingUpdates(); }
    bool save() { return access.ApplyInTransaction({&head, &lines}, QSqlDatabase::database(connection, false)); }
};

// Signs the connection in as operator 0001 now and whenever it is regained, as the program does.
void signInAlways(const QString& connection)
{
    const auto signIn = [](const QSqlDatabase& c) {
        return callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), QString()}, c).value(QStringLiteral("ok")).toBool();
    };
    signIn(QSqlDatabase::database(connection));
    Reconnect::setReopenStep(connection, signIn);
}

// A workstation's connection through the relay, signed in as signInAlways does; and its end.
bool openSignedIn(const QString& name, const CuttingRelay& relay)
{
    QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    c.setHostName(relay.hostName());
    c.setUserName(TestDatabase::workstationUser());
    c.setDatabaseName(kDatabase);
    if (!c.open())
        return false;
    signInAlways(name);
    return true;
}

void closeSignedIn(const QString& name)
{
    Reconnect::setReopenStep(name, {});
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}
} // namespace

class TestCrashSave : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp;
    QString dir;

    // The bill on the server as "heads:lines:pieces:memo".
    QString billOnServer()
    {
        return rowsOf(adminOf(dir), QStringLiteral("SELECT (SELECT count(*) FROM storeqgdm WHERE billid = 'CRASH') || ':' || count(*) "
                                                   "|| ':' || coalesce(sum(unitqty)::int, 0) || ':' "
                                                   "|| coalesce((SELECT memo FROM storeqgdm WHERE billid = 'CRASH'), '') "
                                                   "FROM storeqgdd WHERE billid = 'CRASH'"))
            .value(0);
    }
    // The bill as the case starts: none for a new one, else stored with 1 to 5 pieces.
    void prepare(const QString& how)
    {
        QSqlDatabase a = adminOf(dir);
        // the lines' goods must exist: the server refuses an id that names no row
        rowsOf(a, QStringLiteral("INSERT INTO goods (goodsid, code, name) VALUES ('G1', 'G1', '冻虾') ON CONFLICT DO NOTHING RETURNING 1"));
        rowsOf(a, QStringLiteral("DELETE FROM storeqgdm WHERE billid = 'CRASH' RETURNING 1"));
        if (how == QLatin1String("new"))
            return;
        rowsOf(a, QStringLiteral("INSERT INTO storeqgdm (billid, code, billdate) VALUES ('CRASH', 'QG-CRASH', '2024-03-05') RETURNING 1"));
        rowsOf(a, QStringLiteral("INSERT INTO storeqgdd (billid, itemno, goodsid, unitqty) "
                                 "SELECT 'CRASH', 'CRASH-' || i, 'G1', i FROM generate_series(1, 5) i RETURNING 1"));
    }
    static QString before(const QString& how) { return how == QLatin1String("new") ? QStringLiteral("0:0:0:") : QStringLiteral("1:5:15:"); }
    static QString after(const QString& how)
    {
        return how == QLatin1String("new") ? QStringLiteral("1:5:15:") : how == QLatin1String("edit") ? QStringLiteral("1:5:150:改过")
                                                                                                       : QStringLiteral("0:0:0:");
    }
    void startServer()
    {
        const Run r = onCluster(dir, kStart);
        QVERIFY2(r.code == 0, qPrintable(r.output));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        // the cluster's system user (postgres when we are root) must reach its folder in here
        QFile::setPermissions(tmp.path(), QFile::permissions(tmp.path()) | QFile::ExeGroup | QFile::ExeOther);
        dir = tmp.path() + QStringLiteral("/pg");
        // a copy of the run's cluster with its account-set template, committing as a store's
        // server does (the run's cluster answers before its log is written)
        // The copy's replication stream can be cut while other tests of the run work on the same
        // cluster (it then removes what it copied); a second and third try copy afresh.
        Run r;
        for (int attempt = 0; attempt < 3; ++attempt) {
            r = onCluster(dir, QStringLiteral("mkdir -p \"$d\" && chmod 700 \"$d\" && { [ \"$(id -u)\" -ne 0 ] || chown postgres: \"$d\"; } && "
                                              "pg_as_owner \"$(pg_bindir)/pg_basebackup\" -h \"$r\" -U postgres -D \"$d/data\" "
                                              "-X stream --checkpoint=fast --no-sync && ") + kStart);
            if (r.code == 0 || !r.output.contains(QLatin1String("pg_basebackup: error")))
                break;
        }
        QVERIFY2(r.code == 0, qPrintable(r.output));
        // The test's points of crash: a trigger sleeps at the third line of a bill, or at its
        // commit, while the test's superuser session holds the point's lock. Nothing is written
        // to arm or disarm them: a write's flush would take the save's own log records along.
        const QStringList setup{
            QStringLiteral("ALTER DATABASE kv_template IS_TEMPLATE false"),
            QStringLiteral("CREATE SCHEMA crashtest"),
            QStringLiteral("CREATE FUNCTION crashtest.hold_line() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                           "SET search_path = pg_catalog AS $$ BEGIN "
                           "IF (CASE TG_OP WHEN 'DELETE' THEN old.itemno ELSE new.itemno END) LIKE '%-3' "
                           "   AND NOT pg_try_advisory_xact_lock_shared(hashtext('crashtest.lines')) THEN PERFORM pg_sleep(30); END IF; "
                           "RETURN CASE TG_OP WHEN 'DELETE' THEN old ELSE new END; END $$"),
            QStringLiteral("CREATE FUNCTION crashtest.hold_commit() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
                           "SET search_path = pg_catalog AS $$ BEGIN "
                           "IF NOT pg_try_advisory_xact_lock_shared(hashtext('crashtest.commit')) THEN PERFORM pg_sleep(30); END IF; "
                           "RETURN NULL; END $$"),
            QStringLiteral("CREATE TRIGGER crashtest_line BEFORE INSERT OR UPDATE OR DELETE ON dbo.storeqgdd "
                           "FOR EACH ROW EXECUTE FUNCTION crashtest.hold_line()"),
            QStringLiteral("CREATE CONSTRAINT TRIGGER crashtest_commit AFTER INSERT OR UPDATE OR DELETE ON dbo.storeqgdm "
                           "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION crashtest.hold_commit()"),
            QStringLiteral("CREATE CONSTRAINT TRIGGER crashtest_commit AFTER INSERT OR UPDATE OR DELETE ON dbo.storeqgdd "
                           "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION crashtest.hold_commit()"),
        };
        for (const QString& s : setup) {
            QSqlQuery q(adminOf(dir));
            QVERIFY2(q.exec(s), qPrintable(s + q.lastError().text()));
        }

        QSqlDatabase ws = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("ws"));
        ws.setHostName(dir);
        ws.setUserName(TestDatabase::workstationUser());
        ws.setDatabaseName(kDatabase);
        QVERIFY2(ws.open(), qPrintable(ws.lastError().text()));
        signInAlways(QStringLiteral("ws"));
    }
    void cleanup() { QSqlDatabase::removeDatabase(QStringLiteral("saver")); }
    void cleanupTestCase()
    {
        Reconnect::setReopenStep(QStringLiteral("ws"), {});
        for (const QString& c : QSqlDatabase::connectionNames()) {
            QSqlDatabase::database(c, false).close();
            QSqlDatabase::removeDatabase(c);
        }
        onCluster(dir, QStringLiteral("pg_cluster_stop \"$d\""));
    }

    void crashDuringSave_data()
    {
        QTest::addColumn<QString>("how");     // new, edit, delete
        QTest::addColumn<QString>("point");   // lines, commit
        QTest::addColumn<QString>("crash");   // kill, restart (back within the window), down (back after it)
        for (const char* point : {"lines", "commit"})
            for (const char* crash : {"kill", "restart", "down"})
                QTest::addRow("new bill, %s at %s", crash, point) << "new" << point << crash;
        QTest::newRow("edit, kill at lines") << "edit" << "lines" << "kill";
        QTest::newRow("edit, restart at commit") << "edit" << "commit" << "restart";
        QTest::newRow("edit, down at lines") << "edit" << "lines" << "down";
        QTest::newRow("delete, restart at lines") << "delete" << "lines" << "restart";
        QTest::newRow("delete, kill at commit") << "delete" << "commit" << "kill";
    }
    void crashDuringSave()
    {
        QFETCH(QString, how);
        QFETCH(QString, point);
        QFETCH(QString, crash);
        prepare(how);
        Bill bill(QStringLiteral("ws"));
        bill.change(how);
        // armed: the trigger sleeps at the point until the crash
        QSqlDatabase a = adminOf(dir);
        rowsOf(a, QStringLiteral("SELECT pg_advisory_lock(hashtext(?))"), {QStringLiteral("crashtest.") + point});
        MessageRecorder boxes;
        Crasher crasher(dir, crash);
        bool saved = bill.save();
        QVERIFY(crasher.join());
        QString path = QStringLiteral("saved on the regained connection");
        if (!saved) {
            // the server was not back within the reconnect window: the edits stay, nothing is
            // claimed (a save whose commit was under way may be stored: the user is told that it
            // is not known), and the next save, the server back, stores them once
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(boxes.last().startsWith(QStringLiteral("无法连接数据库服务器")), qPrintable(boxes.last()));
            QCOMPARE(boxes.last().contains(QStringLiteral("无法确定单据是否已经保存")), point == QLatin1String("commit"));
            QVERIFY(bill.pending());
            if (crash == QLatin1String("down"))
                startServer();
            QCOMPARE(billOnServer(), before(how));
            saved = bill.save();
            path = QStringLiteral("saved by the next save");
        } else {
            QVERIFY2(crash != QLatin1String("down"), "the server was down, yet the save went through");
        }
        qInfo("%s: %s", QTest::currentDataTag(), qPrintable(path));
        QVERIFY(saved);
        // saved again at once without a word, or after the warning that the server is out of reach
        QCOMPARE(boxes.count(), path.startsWith(QLatin1String("saved on")) ? 0 : 1);
        QVERIFY(!bill.pending());
        QCOMPARE(billOnServer(), after(how));
        // nothing left to send: a further save changes nothing
        QVERIFY(bill.save());
        QCOMPARE(billOnServer(), after(how));
    }

    // What the server answers about a save's mark, asked on another session: stored only once
    // the save committed; a save still running is waited for; a mark asked about before its
    // save wrote it is taken, so that save can no longer commit, and the answer stays.
    void markAnswers_data()
    {
        QTest::addColumn<QString>("save");    // how the save goes
        QTest::addColumn<QString>("first");   // asked at once
        QTest::addColumn<QString>("then");    // asked again once the save ended
        QTest::newRow("committed") << "commit" << "stored" << "stored";
        QTest::newRow("rolled back") << "rollback" << "absent" << "absent";
        QTest::newRow("still running, then committed") << "running" << "open" << "stored";
        QTest::newRow("arriving after the question") << "late" << "absent" << "absent";
    }
    void markAnswers()
    {
        QFETCH(QString, save);
        QFETCH(QString, first);
        QFETCH(QString, then);
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const auto ask = [&] {
            return rowsOf(QSqlDatabase::database(QStringLiteral("ws")), QStringLiteral("SELECT save_outcome(?::uuid, 200)"), {token}).value(0);
        };
        QSqlDatabase saver = QSqlDatabase::cloneDatabase(QStringLiteral("ws"), QStringLiteral("saver"));
        QVERIFY(saver.open());
        callProcPrivately(QStringLiteral("login_user"), {QStringLiteral("0001"), QString()}, saver);
        {
            QSqlQuery q(saver);
            QVERIFY(q.exec(QStringLiteral("BEGIN")));
            if (save == QLatin1String("late"))
                QCOMPARE(ask(), first);
            const bool marked = q.prepare(QStringLiteral("SELECT save_mark(?::uuid)")) && (q.addBindValue(token), q.exec());
            QCOMPARE(marked, save != QLatin1String("late"));
            if (save == QLatin1String("running"))
                QCOMPARE(ask(), first);
            QVERIFY(q.exec(save == QLatin1String("rollback") || !marked ? QStringLiteral("ROLLBACK") : QStringLiteral("COMMIT")));
            if (save == QLatin1String("commit") || save == QLatin1String("rollback"))
                QCOMPARE(ask(), first);
            QCOMPARE(ask(), then);
        }
        saver.close();
    }

    // A mark the server dropped (a week old, or pushed out by its operator's later marks) is
    // asked about with the place save_mark answered for it: the save may have been stored, and
    // the answer is "gone", again when asked again, never "absent". A save that never
    // committed is "absent" where no mark of its operator was dropped at or after its place,
    // whatever was dropped of another operator's.
    void droppedMarksAreNeverTakenForAbsent_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        QTest::newRow("stored, a week old") << "aged" << "gone";
        QTest::newRow("stored, pushed out by later saves") << "pushed" << "gone";
        QTest::newRow("never committed") << "rolled back" << "absent";
        QTest::newRow("never committed, another operator's dropped since") << "other dropped" << "absent";
    }
    void droppedMarksAreNeverTakenForAbsent()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QSqlDatabase admin = adminOf(dir);
        rowsOf(admin, QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员') ON CONFLICT DO NOTHING RETURNING 1"));
        // a session of its own, signed in as the operator, started after any change of the cap
        const auto session = [](const QString& name, const QString& user) {
            QSqlDatabase c = QSqlDatabase::cloneDatabase(QStringLiteral("ws"), name);
            c.open();
            callProcPrivately(QStringLiteral("login_user"), {user, QString()}, c);
            return c;
        };
        // a save's mark, committed or rolled back: its place
        const auto save = [](const QSqlDatabase& c, const QString& token, bool commit) {
            QSqlQuery q(c);
            q.exec(QStringLiteral("BEGIN"));
            q.prepare(QStringLiteral("SELECT save_mark(?::uuid)"));
            q.addBindValue(token);
            const QString place = q.exec() && q.next() ? q.value(0).toString() : QString();
            q.exec(commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
            return place;
        };
        const auto age = [&](const QString& token) {
            rowsOf(admin, QStringLiteral("UPDATE kv_savemark SET made = made - interval '8 days' WHERE token = ?::uuid RETURNING 1"), {token});
        };
        const auto ask = [](const QString& token, const QString& place) {
            return rowsOf(QSqlDatabase::database(QStringLiteral("ws")), QStringLiteral("SELECT save_outcome(?::uuid, 200, ?::bigint)"),
                          {token, place})
                .value(0);
        };
        const auto there = [&](const QString& token) {
            return rowsOf(admin, QStringLiteral("SELECT count(*) FROM kv_savemark WHERE token = ?::uuid"), {token}).value(0) == QLatin1String("1");
        };
        const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QString place;
        {
            QSqlDatabase saver = session(QStringLiteral("saver"), QStringLiteral("0001"));
            if (how == QLatin1String("aged")) {
                place = save(saver, token, true);
                age(token);
                save(saver, QUuid::createUuid().toString(QUuid::WithoutBraces), true);   // drops a few old marks
            } else if (how == QLatin1String("pushed")) {
                QVERIFY(QSqlQuery(admin).exec(QStringLiteral("CREATE OR REPLACE FUNCTION dbo.kv_savemark_cap() RETURNS integer "
                                                             "LANGUAGE sql IMMUTABLE AS 'SELECT 10'")));
                QSqlDatabase flood = session(QStringLiteral("flood"), QStringLiteral("0001"));
                place = save(flood, token, true);
                QSqlQuery q(flood);
                QVERIFY2(q.exec(QStringLiteral("DO $$ BEGIN FOR i IN 1..2000 LOOP PERFORM save_mark(gen_random_uuid()); END LOOP; END $$")),
                         qPrintable(q.lastError().text()));
                flood.close();
                QVERIFY(QSqlQuery(admin).exec(QStringLiteral("CREATE OR REPLACE FUNCTION dbo.kv_savemark_cap() RETURNS integer "
                                                             "LANGUAGE sql IMMUTABLE AS 'SELECT 100000'")));
            } else {
                place = save(saver, token, false);
                if (how == QLatin1String("other dropped")) {
                    QSqlDatabase other = session(QStringLiteral("other"), QStringLiteral("0002"));
                    const QString theirs = QUuid::createUuid().toString(QUuid::WithoutBraces);
                    save(other, theirs, true);
                    age(theirs);
                    save(other, QUuid::createUuid().toString(QUuid::WithoutBraces), true);
                    QVERIFY(!there(theirs));
                    other.close();
                }
            }
            saver.close();
        }
        for (const char* c : {"saver", "flood", "other"})
            QSqlDatabase::removeDatabase(QString::fromLatin1(c));
        QVERIFY(!place.isEmpty());
        QVERIFY(!there(token));
        QCOMPARE(ask(token, place), answer);
        // the record of what was dropped is the server's: a workstation neither lowers nor
        // locks it
        for (const char* sql : {"UPDATE kv_savemark_dropped SET place = 0", "DELETE FROM kv_savemark_dropped",
                                "INSERT INTO kv_savemark_dropped (userid) VALUES ('0009')",
                                "LOCK TABLE kv_savemark_dropped IN ROW EXCLUSIVE MODE"}) {
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("ws")));
            QVERIFY2(!q.exec(QString::fromLatin1(sql)), sql);
        }
        QCOMPARE(ask(token, place), answer);
    }

    // The server commits and answers, the answer is lost on the way, and the server crashes
    // and restarts at that moment (or the COMMIT never reaches it): the client, on the
    // restarted server, says the bill is stored only when it is.
    void crashAsTheAnswerIsLost_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("new bill, answer to the commit lost") << "new" << int(CuttingRelay::AnswerToCommit) << QStringList{kStored};
        QTest::newRow("new bill, commit never arrived") << "new" << int(CuttingRelay::Commit) << QStringList();
        QTest::newRow("edit, answer to the commit lost") << "edit" << int(CuttingRelay::AnswerToCommit) << QStringList{kStored};
    }
    void crashAsTheAnswerIsLost()
    {
        QFETCH(QString, how);
        QFETCH(int, cut);
        QFETCH(QStringList, told);
        prepare(how);
        CuttingRelay relay(dir);
        const QString name = QStringLiteral("relayed");
        QVERIFY(openSignedIn(name, relay));
        {
            Bill bill(name);
            bill.change(how);
            MessageRecorder boxes;
            relay.setOnCut([this] { onCluster(dir, kRestartNow); });
            relay.cutAtNextCommit(CuttingRelay::Cut(cut));
            QVERIFY(bill.save());
            QVERIFY(relay.hasCut());
            QCOMPARE(boxes.texts(), told);
            QVERIFY(!bill.pending());
            QCOMPARE(billOnServer(), after(how));
            QVERIFY(bill.save());
            QCOMPARE(billOnServer(), after(how));
        }
        closeSignedIn(name);
    }

    // The answer to a save's commit is lost and the server is down longer than the reconnect
    // window: nobody can tell whether the bill is stored, and the user is told so. Once the
    // server is back, the window's next action settles it first: stored, the window shows the
    // saved bill and nothing is stored twice; not stored, the edits stay and the next save
    // stores them once.
    void commitLostWhileTheServerIsDown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("cut");
        QTest::newRow("new bill, answer to the commit lost") << "new" << int(CuttingRelay::AnswerToCommit);
        QTest::newRow("new bill, commit never arrived") << "new" << int(CuttingRelay::Commit);
        QTest::newRow("edit, answer to the commit lost") << "edit" << int(CuttingRelay::AnswerToCommit);
    }
    void commitLostWhileTheServerIsDown()
    {
        QFETCH(QString, how);
        QFETCH(int, cut);
        const bool stored = cut == int(CuttingRelay::AnswerToCommit);
        prepare(how);
        CuttingRelay relay(dir);
        const QString name = QStringLiteral("relayed");
        QVERIFY(openSignedIn(name, relay));
        {
            Bill bill(name);
            bill.change(how);
            TDBOperation engine;
            engine.AConnection = name;
            engine.mDataSet = &bill.head;
            engine.dDataSet = &bill.lines;
            engine.MasterTableName = QStringLiteral("STOREQGDM");
            engine.NeedSaveFlag = true;
            engine.NewMasterFlag = how == QLatin1String("new");
            MessageRecorder boxes;
            relay.setOnCut([this] { onCluster(dir, kStopNow); });
            relay.cutAtNextCommit(CuttingRelay::Cut(cut));
            QVERIFY(!engine.SaveMasterDetail());
            QVERIFY(relay.hasCut());
            QCOMPARE(boxes.count(), 1);
            QVERIFY2(boxes.last().startsWith(QStringLiteral("无法连接数据库服务器")), qPrintable(boxes.last()));
            QVERIFY2(boxes.last().contains(QStringLiteral("无法确定单据是否已经保存")), qPrintable(boxes.last()));
            QVERIFY(bill.pending());
            QVERIFY(HasUnsettledSave(engine));

            startServer();
            QCOMPARE(billOnServer(), stored ? after(how) : before(how));
            boxes.clear();
            if (!stored) {
                boxes.answer(QMessageBox::Ok);       // the outcome
                boxes.answer(QMessageBox::Cancel);   // the unsaved-edit question that follows
            }
            runGuarded([&] { engine.RefreshBill(); });
            QVERIFY(!HasUnsettledSave(engine));
            QCOMPARE(boxes.texts().value(0),
                     stored ? QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据当时已经保存在服务器上，没有重复保存。"
                                             "窗口中显示的是服务器上保存的单据。")
                            : QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认单据没有保存。窗口中的修改仍然保留，请再保存一次。"));
            QCOMPARE(bill.pending(), !stored);
            QCOMPARE(engine.NeedSaveFlag, !stored);
            QCOMPARE(bill.lines.recordCount(), 5);
            if (!stored) {
                QCOMPARE(billOnServer(), before(how));
                QVERIFY(engine.SaveMasterDetail());
            } else {
                QVERIFY(!bill.head.isEditing());
            }
            QCOMPARE(billOnServer(), after(how));
            // nothing left to send
            QVERIFY(engine.SaveMasterDetail());
            QCOMPARE(billOnServer(), after(how));
        }
        closeSignedIn(name);
    }

    // A key or number the server told a workstation is not told again after the server
    // restarts at once (-m immediate), whatever the session did about its commits. A sequence
    // logs once per 32 values, and only the draw that logs takes a transaction id: the draw
    // that logs is made in a session that turned synchronous commits off, or in a transaction
    // that rolled back (the draw told then writes nothing of its own). The copy's log writer
    // waits long enough (kStart) that nothing but the draws' own commits writes the log out.
    void aKeyToldIsNeverToldAgain_data()
    {
        QTest::addColumn<QString>("counter");   // the key counter; none for a bill number
        QTest::addColumn<QString>("draw");
        QTest::addColumn<QString>("before");    // what the session does first
        const QString key = QStringLiteral("SELECT r_keyvalue FROM getkeyvalue('%1')");
        const QString async = QStringLiteral("SET synchronous_commit = off");
        const QString rolledBack = QStringLiteral("rolled back");
        QTest::newRow("head key, asynchronous session") << "STOREQGDM" << key.arg(QStringLiteral("STOREQGDM")) << async;
        QTest::newRow("head key, logged ahead in a rolled-back draw") << "STOREQGDM" << key.arg(QStringLiteral("STOREQGDM")) << rolledBack;
        QTest::newRow("line key, logged ahead in a rolled-back draw") << "STOREQGDD" << key.arg(QStringLiteral("STOREQGDD")) << rolledBack;
        QTest::newRow("voucher key, asynchronous session") << "CW_PINGZHENGM" << QStringLiteral("SELECT r_keyvalue FROM get_cwpz_billid()") << async;
        QTest::newRow("bill number, asynchronous session")
            << "" << QStringLiteral("SELECT bill_no_selfd FROM get_bill_no('storeqgdm', current_date::text, 'QG')") << async;
    }
    void aKeyToldIsNeverToldAgain()
    {
        QFETCH(QString, counter);
        QFETCH(QString, draw);
        QFETCH(QString, before);
        const auto drawOn = [&draw](const QSqlDatabase& c) { return rowsOf(c, draw).value(0); };
        // a session of its own (the cases before restarted the server under the last one)
        const auto reopened = [] {
            QSqlDatabase c = QSqlDatabase::database(QStringLiteral("ws"), false);
            c.close();
            if (c.open())
                signInAlways(QStringLiteral("ws"));
            return c;
        };
        QSqlDatabase ws = reopened();
        QVERIFY(ws.isOpen());
        // a counter that exists, signed in (the connection may be a regained one)
        QVERIFY(!drawOn(ws).isEmpty());
        if (before != QLatin1String("rolled back"))
            QVERIFY(QSqlQuery(ws).exec(before));
        if (!counter.isEmpty()) {
            // drawn until the next draw logs 32 ahead (reading the sequence writes nothing)
            const QString seq = rowsOf(adminOf(dir), QStringLiteral("SELECT seq::text FROM dbo.kv_keyseq WHERE tablename = ?"), {counter}).value(0);
            QVERIFY(!seq.isEmpty());
            for (int i = 0; i < 40 && rowsOf(adminOf(dir), QStringLiteral("SELECT log_cnt FROM %1").arg(seq)).value(0) != QLatin1String("0"); ++i)
                drawOn(ws);
            QCOMPARE(rowsOf(adminOf(dir), QStringLiteral("SELECT log_cnt FROM %1").arg(seq)).value(0), QStringLiteral("0"));
        }
        if (before == QLatin1String("rolled back")) {
            QVERIFY(QSqlQuery(ws).exec(QStringLiteral("BEGIN")));
            drawOn(ws);
            QVERIFY(QSqlQuery(ws).exec(QStringLiteral("ROLLBACK")));
        }
        const QString told = drawOn(ws);
        QVERIFY(!told.isEmpty());
        const Run restarted = onCluster(dir, kRestartNow);
        QVERIFY2(restarted.code == 0, qPrintable(restarted.output));
        QSqlDatabase again = reopened();
        QVERIFY(again.isOpen());
        const QString next = drawOn(again);
        QVERIFY2(next > told, qPrintable(told + QStringLiteral(" told, then ") + next));
    }
};

QTEST_MAIN(TestCrashSave)
#include "tst_crashsave.moc"
