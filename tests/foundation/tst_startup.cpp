// Start-up pieces: the application-wide exception box, the shared connection, the login values
// and the status bar of the frame, the enciphered server settings.
#include "LoginFixture.h"

#include "data/Dataset.h"
#include "data/KeyedLookup.h"
#include "data/Reconnect.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "foundation/StartUp.h"
#include "foundation/TDMSystem.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "foundation/TFormSplash.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/AppInfo.h"
#include "platform/IniCipher.h"
#include "support/MessageRecorder.h"
#include "support/WaitFor.h"

#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Exercises the start-up path inside the program's own application object, which main builds so
// that exceptions leaving event handlers and Qt's button texts pass through the program's
// handling. Two helpers serve the tests: a widget whose handlers throw, and a socket server that
// hangs up on its first caller and relays later ones to the test server. Several tests work on
// Qt's default connection, so they close it before connecting or remove it at the end. In the
// login test the order counts: connect, store the login values in SysInfo, then create and show
// the window that displays them.
class ThrowingWidget : public QWidget
{
protected:
    // The exception leaves through Qt's event delivery, so only a handler in the application
    // object can turn it into a box.
    void mousePressEvent(QMouseEvent*) override { throw SqlError(QStringLiteral("relation \"nosuch\" does not exist")); }
    void keyPressEvent(QKeyEvent* e) override
    {
        // Escape takes the silent way out, for which the test expects no box; another key falls
        // through to a plain std::exception carrying UTF-8 text.
        if (e->key() == Qt::Key_Escape)
            Abort();
        throw std::runtime_error("磁盘已满");
    }
};

// A stand-in socket folder in front of the test server: the first connection is hung up at
// once, later ones are passed through to the real server.
class FlakyServer
{
public:
    // Binds and listens before the thread starts, so a client may connect as soon as the
    // constructor returns: it waits in the backlog until serve() accepts it. A folder that cannot
    // be listened in ends the test program.
    FlakyServer()
    {
        m_listen = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = address(m_dir.path());
        if (::bind(m_listen, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 4) != 0)
            qFatal("cannot listen in %s", qPrintable(m_dir.path()));
        m_thread = std::thread([this] { serve(); });
    }
    ~FlakyServer()
    {
        // The order matters: the flag ends the poll loops within about 100 ms, join() waits for
        // that, and only then is the listening socket closed. Closed earlier, its descriptor would
        // still be polled by the thread.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    QString folder() const { return m_dir.path(); }
    int refused() const { return m_refused; }
    int passed() const { return m_passed; }

private:
    // PostgreSQL clients given a folder as host look for a socket named after the port in it, so
    // the same name serves for listening here and for reaching the real server. The zeroed
    // structure and qstrncpy keep the path terminated.
    static sockaddr_un address(const QString& folder)
    {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.s.PGSQL.5432"));
        qstrncpy(a.sun_path, path.constData(), sizeof a.sun_path);
        return a;
    }

    // Waits in slices of 100 ms so that m_stop is noticed; a time-out or an interrupted poll just
    // tries again. False means the server is stopping.
    bool waitReadable(int fd) const
    {
        pollfd p{fd, POLLIN, 0};
        while (!m_stop)
            if (::poll(&p, 1, 100) > 0)
                return true;
        return false;
    }

    // Handles one connection at a time: relay() returns when that connection ends, and a further
    // client waits in the backlog until then.
    void serve()
    {
        while (waitReadable(m_listen)) {
            const int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            // The counter doubles as the switch. The first connection finds 0, raises it to 1 and
            // is closed; from then on it stays 1 and connections go to relay().
            if (m_refused == 0) {
                ++m_refused;
                ::close(client);
                continue;
            }
            // Counted before relaying, so a test can read passed() while its connection is still
            // open.
            ++m_passed;
            relay(client);
            ::close(client);
        }
    }

    // Copies bytes both ways between the client and the real server until one side ends or the
    // server stops. If the real server cannot be reached, nothing is copied and the client sees a
    // hang-up.
    void relay(int client)
    {
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un addr = address(TestDatabase::socketDir());
        if (::connect(server, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            char buf[8192];
            for (bool open = true; open && !m_stop;) {
                // A time-out leads back to the loop condition, which is where m_stop is looked at.
                if (::poll(p, 2, 100) <= 0)
                    continue;
                for (int i = 0; i < 2 && open; ++i) {
                    // A hang-up is read as well: read() then returns 0 and ends the loop, where
                    // skipping it would poll the same event again and again.
                    if (!(p[i].revents & (POLLIN | POLLHUP)))
                        continue;
                    const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
                    // What came from side 0 goes to side 1 and the reverse. End of input, an error
                    // or an incomplete send closes the relay. MSG_NOSIGNAL keeps a vanished peer
                    // from ending the test program with SIGPIPE.
                    open = n > 0 && ::send(p[1 - i].fd, buf, size_t(n), MSG_NOSIGNAL) == n;
                }
            }
        }
        ::close(server);
    }

    // A short folder name under /tmp keeps the socket's path within the small fixed size of
    // sun_path.
    QTemporaryDir m_dir{QStringLiteral("/tmp/kvflaky-XXXXXX")};
    int m_listen = -1;
    // The flag and the counters are atomic because the test's thread and the serving thread both
    // use them.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_refused{0};
    std::atomic<int> m_passed{0};
    // Declared last, so the flag and counters the thread uses are initialised before it can exist.
    std::thread m_thread;
};
} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT

private slots:
    // The program's application object speaks Qt's own texts in Chinese: the buttons of a
    // real message box read 确定, 是, 否.
    void qtTextsAreChinese()
    {
        // The box is never shown; its buttons get their texts when it is built.
        QMessageBox box(QMessageBox::Question, QStringLiteral("岚舟"), QStringLiteral("保存吗？"),
                        QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No);
        QStringList texts;
        // Drops the shortcut mark and a bracketed shortcut letter: "是(&Y)" becomes "是(Y)" and then
        // "是".
        for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No})
            texts << box.button(b)->text().remove(QLatin1Char('&')).section(QLatin1Char('('), 0, 0);
        QCOMPARE(texts, (QStringList{QStringLiteral("确定"), QStringLiteral("是"), QStringLiteral("否")}));
    }

    // Three events throw but only two boxes may appear, in the order of the events; the Escape
    // between them stays silent.
    void unexpectedExceptionsShowTheirMessageOnly()
    {
        MessageRecorder boxes;
        ThrowingWidget w;
        w.show();
        QTest::mouseClick(&w, Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_Escape);
        QTest::keyClick(&w, Qt::Key_A);
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("relation \"nosuch\" does not exist"), QStringLiteral("磁盘已满")}));
        for (const auto& b : boxes.boxes()) {
            QCOMPARE(b.caption, AppInfo::title());
            QCOMPARE(b.icon, QMessageBox::Critical);
        }
        // The window outlives the exceptions: handling them neither closes it nor ends the
        // program.
        QVERIFY(w.isVisible());
    }

    void aboutBoxShowsTheVersionAndClosesOnAClick()
    {
        // The click makes the box delete itself. QPointer turns null when that happens, and the
        // check waits because the deletion may come later than the click.
        QPointer<TAboutBox> box = new TAboutBox;
        box->show();
        const QRegularExpression line(QStringLiteral("^版本：\\d+\\.\\d+\\.\\d+\\.\\d+ SQL XP \\[\\d{10}:\\d{2}\\]$"));
        QVERIFY2(line.match(box->Version->text()).hasMatch(), qPrintable(box->Version->text()));
        QTest::mouseClick(box->Version, Qt::LeftButton);
        KV_TRY_VERIFY(box.isNull());
    }

    void cipherRoundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("host") << QStringLiteral("db.example.lan:5432");
        // Eight letters fill an eight-byte block to the last byte, which leaves no room for
        // padding in it.
        QTest::newRow("one block exactly") << QStringLiteral("postgres");
        // The blanks at both ends must come back too, so neither direction may trim.
        QTest::newRow("chinese and blanks") << QStringLiteral(" 冷库 服务器 ");
        QTest::newRow("socket folder") << QStringLiteral("/var/lib/kelvora/pgdata");
    }

    void cipherRoundTrip()
    {
        QFETCH(QString, plain);
        const QString text = IniCipher::encipher(plain);
        QVERIFY(text != plain);
        // The cipher works in blocks of eight bytes, so the decoded text is a whole number of
        // them.
        QCOMPARE(QByteArray::fromBase64(text.toLatin1()).size() % 8, 0);
        QCOMPARE(IniCipher::decipher(text), std::optional<QString>(plain));
        // A different pass phrase may yield nothing or some other text; both satisfy this
        // comparison.
        QVERIFY(IniCipher::decipher(text, QStringLiteral("AnotherPassPhrase1234")) != std::optional<QString>(plain));
    }

    void cipherFormatIsStable()
    {
        // Files already written must stay readable: key derivation and padding are fixed.
        QCOMPARE(IniCipher::encipher(QStringLiteral("postgres"), IniCipher::defaultPassPhrase()),
                 QStringLiteral("hU7/SyOBX5UhkrcakqBxEw=="));
        // Empty stays empty in both directions, and deciphering it gives a present but empty text,
        // unlike the nullopt for damaged input below.
        QCOMPARE(IniCipher::encipher(QString()), QString());
        QCOMPARE(IniCipher::decipher(QString()), std::optional<QString>(QString()));
        // Each text fails differently: the first has a character outside base64, the second
        // decodes to three bytes and so to no whole block, the third to exactly eight bytes and is
        // still refused.
        for (const QString& bad : {QStringLiteral("not*base64"), QStringLiteral("AAAA"), QStringLiteral("AAAAAAAAAAA=")})
            QCOMPARE(IniCipher::decipher(bad), std::nullopt);
    }

    void passPhraseComesFromTheEnvironment()
    {
        const QString plain = QStringLiteral("secret");
        // The variable belongs to the whole process, so it is removed right after its one use. The
        // second encipher call then runs with the default pass phrase, and the texts differ.
        qputenv("KELVORA_INI_PASSPHRASE", "SiteOwnPassPhrase0042");
        const QString text = IniCipher::encipher(plain);
        qunsetenv("KELVORA_INI_PASSPHRASE");
        QVERIFY(text != IniCipher::encipher(plain));
        QCOMPARE(IniCipher::decipher(text, QStringLiteral("SiteOwnPassPhrase0042")), std::optional<QString>(plain));
    }

    void loggedInRunGetsConnectionValuesAndStatusBar()
    {
        LoginFixture fx;
        // The stock and finance periods get different months, so a mix-up of the two shows in
        // SysInfo and in the status bar.
        fx.db.exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202407' WHERE optionname = 'YYYYMM'"));
        fx.db.exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202406' WHERE optionname = 'CW_YYYYMM'"));
        fx.db.exec(QStringLiteral("UPDATE accinfo SET danweiname = '岚舟冷链', addressphone = '港区路 8 号'"));
        // The program opens the shared connection itself.
        QSqlDatabase::database().close();

        TDmData dm;
        TZentakADOSecurity& sec = *dm.ZentakADOSecurity1;
        sec.UserID = QStringLiteral("0002");
        sec.UserName = QStringLiteral("演示用户");
        // The account set's name comes from the login, the company's name from accinfo; different
        // texts keep the two apart.
        sec.FullName = QStringLiteral("测试冷库公司");
        sec.SYSDATE = QDate(2024, 7, 9);
        sec.PassWordOption.DecryptPassWord = QStringLiteral("demo");
        sec.LinkStr = ConnectionLink{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), fx.db.name()};
        dm.ConnectDatabase();
        QVERIFY(TDmData::cntRemote().isOpen());
        QCOMPARE(TDmData::cntRemote().databaseName(), fx.db.name());

        // Needs the open connection: the periods and the company data checked below were written
        // to the database, not to the login object.
        StoreLoginValues(sec);
        QCOMPARE(SysInfo.UserID, QStringLiteral("0002"));
        QCOMPARE(SysInfo.LoginUserID, QStringLiteral("0002"));
        QCOMPARE(SysInfo.UserName, QStringLiteral("演示用户"));
        QCOMPARE(SysInfo.ReservedCodeA, QStringLiteral("0001"));
        QCOMPARE(SysInfo.ReservedCodeD, QStringLiteral("0001"));
        QCOMPARE(SysInfo.Password, QStringLiteral("demo"));
        QCOMPARE(SysInfo.SysDate, QDate(2024, 7, 9));
        QCOMPARE(SysInfo.StockPeriod, QStringLiteral("202407"));
        QCOMPARE(SysInfo.FinancePeriod, QStringLiteral("202406"));
        QCOMPARE(SysInfo.AccountSetName, QStringLiteral("测试冷库公司"));
        QCOMPARE(SysInfo.CompanyName, QStringLiteral("岚舟冷链"));
        QCOMPARE(SysInfo.CompanyAddressPhone, QStringLiteral("港区路 8 号"));

        std::unique_ptr<QMainWindow> w(CreateMainWindow());
        // The status bar is filled by the first showing, after the start-of-day calls.
        QSignalSpy shown(w.get(), SIGNAL(FormShowDone()));
        // The spy is in place before the window is shown, so the signal cannot be missed.
        w->show();
        QVERIFY(shown.wait(kvtest::kNoTimeLimitMs));
        // The window is known only as a QMainWindow here, so the panels are found by object name.
        auto text = [&](const char* panel) { return w->findChild<QLabel*>(QString::fromLatin1(panel))->text(); };
        QCOMPARE(text("Panel3"), QStringLiteral("演示用户"));
        QCOMPARE(text("Panel9"), QStringLiteral("会计期间：2024年06月"));
        QCOMPARE(text("Panel11"), QStringLiteral("进销存期间：2024年07月"));
        QCOMPARE(text("Panel5"), QStringLiteral("业务日期：2024年07月09日"));
    }

    // The server knows the operator on the shared connection, and again after the connection
    // was lost and regained (a new server session).
    void signedInAgainAfterTheConnectionIsRegained()
    {
        LoginFixture fx;
        QSqlDatabase::database().close();
        TDmData dm;
        TZentakADOSecurity& sec = *dm.ZentakADOSecurity1;
        sec.UserID = QStringLiteral("0002");
        sec.PassWordOption.DecryptPassWord = QStringLiteral("demo");
        sec.LinkStr = ConnectionLink{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), fx.db.name()};
        dm.ConnectDatabase();
        const QSqlDatabase shared = TDmData::cntRemote();
        QCOMPARE(sqlScalar(QStringLiteral("SELECT kv_session_user()"), {}, shared).toString(), QStringLiteral("0002"));

        // The server process number identifies the session; a different one later proves that
        // regain() opened a new session.
        const QVariant pid = sqlScalar(QStringLiteral("SELECT pg_backend_pid()"), {}, shared);
        fx.db.exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
        // The server ends the session in its own time, so the loss is waited for.
        KV_TRY_VERIFY(Reconnect::isLost(shared));
        QVERIFY(Reconnect::regain(shared));
        QVERIFY(sqlScalar(QStringLiteral("SELECT pg_backend_pid()"), {}, shared) != pid);
        QCOMPARE(sqlScalar(QStringLiteral("SELECT kv_session_user()"), {}, shared).toString(), QStringLiteral("0002"));
    }

    // The lookups reopen at login with the SQL they hold: a search filter on the shared goods
    // list stays, and rows added elsewhere appear only after the refresh.
    void lookupsReopen()
    {
        TestDatabase db;
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS goodstypenew (lcode varchar(20) PRIMARY KEY, "
                               "name varchar(50), prevno varchar(20), fullname varchar(100))"));
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS goods (goodsid varchar(25) PRIMARY KEY, code varchar(50), "
                               "name varchar(100), specname varchar(50), qiechangdu numeric, qiekuandu numeric, "
                               "goodstypedjid varchar(20))"));
        db.exec(QStringLiteral("INSERT INTO goodstypenew (lcode, name, prevno, fullname) VALUES ('0001', '冻品', '0000', '冻品')"));
        db.exec(QStringLiteral("INSERT INTO goods (goodsid, code, name) VALUES ('G1', '001', '带鱼'), ('G2', '002', '虾仁')"));

        TDmData dm;
        dm.Lookups->RefreshLookups();
        QVERIFY(!dm.Lookups->missingTables().contains(QStringLiteral("goods")));
        for (const char* name : {"Look_GoodsType", "Look_GoodsTypeRead"})
            QVERIFY2(dm.Lookups->lookup(QString::fromLatin1(name))->isOpen(), name);
        // the goods list waits for its first use, then stays refreshed; the bills' goods are
        // read by key only
        QVERIFY(!dm.Lookups->AQryGOODS->isOpen());
        QVERIFY(dm.Lookups->Ready(dm.Lookups->AQryGOODS)->isOpen());
        QVERIFY(!dm.Lookups->Ready(dm.Lookups->LOOK_GOODSDanJu)->isOpen());
        dm.Lookups->RefreshLookups();
        QVERIFY(dm.Lookups->AQryGOODS->isOpen());
        QVERIFY(!dm.Lookups->lookup(QStringLiteral("Look_goods"))->isOpen());
        // Checks the list of missing tables against the server itself: to_regclass gives NULL for
        // a table that does not exist.
        for (const QString& table : dm.Lookups->missingTables())
            QVERIFY(sqlScalar(QStringLiteral("SELECT to_regclass(?) IS NULL"), {table}).toBool());
        QVERIFY(!dm.Lookups->LooK_ItemInfo->isOpen());

        dm.Lookups->Look_GoodsType->last();   // after the account set's top type "00"
        QCOMPARE(dm.Lookups->Look_GoodsType->value(QStringLiteral("LCodeName")).toString(), QStringLiteral("0001 - 冻品"));
        QCOMPARE(dm.Lookups->AQryGOODS->recordCount(), 2);

        // The filter matches one of the two goods, 虾仁. G3, 鲜虾, is added while the list is open, so
        // after the refresh two of three goods are listed; a list that fell back to its unfiltered
        // SQL would show three.
        dm.Lookups->AQryGOODS->setSql(QStringLiteral("SELECT * FROM goods WHERE name LIKE '%虾%'"));
        dm.Lookups->AQryGOODS->open();
        db.exec(QStringLiteral("INSERT INTO goods (goodsid, code, name) VALUES ('G3', '003', '鲜虾')"));
        dm.Lookups->RefreshLookups();
        QCOMPARE(dm.Lookups->AQryGOODS->recordCount(), 2);
        // The keyed lookup finds G3 although the list was never opened in full, and Look_goods
        // then holds that single row.
        QVERIFY(dm.Lookups->Goods->locate(QStringLiteral("GOODSID"), QStringLiteral("G3")));
        QCOMPARE(dm.Lookups->Look_goods->recordCount(), 1);
    }

    void sharedConnectionTakesTheSecondAttempt()
    {
        TestDatabase db;
        // Declared outside the block below, so the relay outlives the data module that is
        // connected through it.
        FlakyServer flaky;
        {
            TDmData dm;
            dm.ZentakADOSecurity1->LinkStr =
                ConnectionLink{flaky.folder(), TestDatabase::workstationUser(), QString(), db.name()};
            dm.ConnectDatabase();
            QCOMPARE(sqlScalar(QStringLiteral("SELECT current_database()"), {}, TDmData::cntRemote()).toString(), db.name());
            // One refusal and one relayed connection show that ConnectDatabase tried exactly
            // twice.
            QCOMPARE(flaky.refused(), 1);
            QCOMPARE(flaky.passed(), 1);
        }
        // Removed only after the data module is gone, and so that later tests do not inherit a
        // connection leading to the vanished socket folder.
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }

    void sharedConnectionFailingTwiceRaises()
    {
        TDmData dm;
        // The server answers, but the database does not exist, so a second attempt fails like the
        // first and the error reaches the caller.
        dm.ZentakADOSecurity1->LinkStr =
            ConnectionLink{TestDatabase::socketDir(), TestDatabase::workstationUser(), QString(), QStringLiteral("no_such_set")};
        QVERIFY_THROWS_EXCEPTION(SqlError, dm.ConnectDatabase());
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
};

// QTEST_MAIN would build a plain QApplication; the exception boxes and Chinese button texts tested
// here need the program's own application class.
int main(int argc, char** argv)
{
    KelvoraApplication app(argc, argv);
    TestStartUp t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_startup.moc"
