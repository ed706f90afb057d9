// Start-up pieces: the application-wide exception box, the shared connection, the login values
// and the status bar of the frame, the enciphered server settings.
#include "LoginFixture.h"

#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/SqlUtil.h"
#include "foundation/StartUp.h"
#include "foundation/TDMSystem.h"
#include "foundation/TDmData.h"
#include "foundation/TFormSplash.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/AppInfo.h"
#include "platform/IniCipher.h"
#include "support/MessageRecorder.h"

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
class ThrowingWidget : public QWidget
{
protected:
    void mousePressEvent(QMouseEvent*) override { throw SqlError(QStringLiteral("relation \"nosuch\" does not exist")); }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape)
            Abort();
        throw std::runtime_error("磁盘已满");
    }
};
} // namespace

class TestStartUp : public QObject
{
    Q_OBJECT

private slots:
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
        QVERIFY(w.isVisible());
    }

    void aboutBoxShowsTheVersionAndClosesOnAClick()
    {
        QPointer<TAboutBox> box = new TAboutBox;
        box->show();
        const QRegularExpression line(QStringLiteral("^版本：\\d+\\.\\d+\\.\\d+\\.\\d+ SQL XP \\[\\d{10}:\\d{2}\\]$"));
        QVERIFY2(line.match(box->Version->text()).hasMatch(), qPrintable(box->Version->text()));
        QTest::mouseClick(box->Version, Qt::LeftButton);
        QTRY_VERIFY(box.isNull());
    }

    void cipherRoundTrip_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::newRow("host") << QStringLiteral("db.example.lan:5432");
        QTest::newRow("one block exactly") << QStringLiteral("postgres");
        QTest::newRow("chinese and blanks") << QStringLiteral(" 冷库 服务器 ");
        QTest::newRow("socket folder") << QStringLiteral("/var/lib/kelvora/pgdata");
    }

    void cipherRoundTrip()
    {
        QFETCH(QString, plain);
        const QString text = IniCipher::encipher(plain);
        QVERIFY(text != plain);
        QCOMPARE(QByteArray::fromBase64(text.toLatin1()).size() % 8, 0);
        QCOMPARE(IniCipher::decipher(text), std::optional<QString>(plain));
        QVERIFY(IniCipher::decipher(text, QStringLiteral("AnotherPassPhrase1234")) != std::optional<QString>(plain));
    }

    void cipherFormatIsStable()
    {
        // Files already written must stay readable: key derivation and padding are fixed.
        QCOMPARE(IniCipher::encipher(QStringLiteral("postgres"), IniCipher::defaultPassPhrase()),
                 QStringLiteral("hU7/SyOBX5UhkrcakqBxEw=="));
        QCOMPARE(IniCipher::encipher(QString()), QString());
        QCOMPARE(IniCipher::decipher(QString()), std::optional<QString>(QString()));
        for (const QString& bad : {QStringLiteral("not*base64"), QStringLiteral("AAAA"), QStringLiteral("AAAAAAAAAAA=")})
            QCOMPARE(IniCipher::decipher(bad), std::nullopt);
    }

    void passPhraseComesFromTheEnvironment()
    {
        const QString plain = QStringLiteral("secret");
        qputenv("KELVORA_INI_PASSPHRASE", "SiteOwnPassPhrase0042");
        const QString text = IniCipher::encipher(plain);
        qunsetenv("KELVORA_INI_PASSPHRASE");
        QVERIFY(text != IniCipher::encipher(plain));
        QCOMPARE(IniCipher::decipher(text, QStringLiteral("SiteOwnPassPhrase0042")), std::optional<QString>(plain));
    }

    void loggedInRunGetsConnectionValuesAndStatusBar()
    {
        LoginFixture fx;
        fx.db.exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202407' WHERE optionname = 'YYYYMM'"));
        fx.db.exec(QStringLiteral("UPDATE accoptions SET optionvalue = '202406' WHERE optionname = 'CW_YYYYMM'"));
        fx.db.exec(QStringLiteral("UPDATE accinfo SET danweiname = '岚舟冷链', addressphone = '港区路 8 号'"));
        // The program opens the shared connection itself.
        QSqlDatabase::database().close();

        TDmData dm;
        TZentakADOSecurity& sec = *dm.ZentakADOSecurity1;
        sec.UserID = QStringLiteral("0002");
        sec.UserName = QStringLiteral("演示用户");
        sec.FullName = QStringLiteral("测试冷库公司");
        sec.SYSDATE = QDate(2024, 7, 9);
        sec.PassWordOption.DecryptPassWord = QStringLiteral("demo");
        sec.LinkStr = ConnectionLink{TestDatabase::socketDir(), TestDatabase::superUser(), QString(), fx.db.name()};
        dm.ConnectDatabase();
        QVERIFY(TDmData::cntRemote().isOpen());
        QCOMPARE(TDmData::cntRemote().databaseName(), fx.db.name());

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
        w->show();
        QVERIFY(shown.wait());
        auto text = [&](const char* panel) { return w->findChild<QLabel*>(QString::fromLatin1(panel))->text(); };
        QCOMPARE(text("Panel3"), QStringLiteral("演示用户"));
        QCOMPARE(text("Panel9"), QStringLiteral("会计期间：2024年06月"));
        QCOMPARE(text("Panel11"), QStringLiteral("进销存期间：2024年07月"));
        QCOMPARE(text("Panel5"), QStringLiteral("业务日期：2024年07月09日"));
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
        dm.RefreshLookups();
        QVERIFY(!dm.missingTables().contains(QStringLiteral("goods")));
        for (const char* name : {"Look_goods", "AQryGOODS", "LOOK_GOODSDanJu", "Look_GoodsType", "Look_GoodsTypeRead"})
            QVERIFY2(dm.lookup(QString::fromLatin1(name))->isOpen(), name);
        for (const QString& table : dm.missingTables())
            QVERIFY(sqlScalar(QStringLiteral("SELECT to_regclass(?) IS NULL"), {table}).toBool());
        QVERIFY(!dm.LooK_ItemInfo->isOpen());

        dm.Look_GoodsType->last();   // after the account set's top type "00"
        QCOMPARE(dm.Look_GoodsType->value(QStringLiteral("LCodeName")).toString(), QStringLiteral("0001 - 冻品"));
        QCOMPARE(dm.AQryGOODS->recordCount(), 2);

        dm.AQryGOODS->setSql(QStringLiteral("SELECT * FROM goods WHERE name LIKE '%虾%'"));
        dm.AQryGOODS->open();
        db.exec(QStringLiteral("INSERT INTO goods (goodsid, code, name) VALUES ('G3', '003', '鲜虾')"));
        QCOMPARE(dm.Look_goods->recordCount(), 2);
        dm.RefreshLookups();
        QCOMPARE(dm.AQryGOODS->recordCount(), 2);
        QCOMPARE(dm.Look_goods->recordCount(), 3);
        QCOMPARE(dm.LOOK_GOODSDanJu->recordCount(), 3);
    }

    void sharedConnectionFailingTwiceRaises()
    {
        TDmData dm;
        dm.ZentakADOSecurity1->LinkStr =
            ConnectionLink{TestDatabase::socketDir(), TestDatabase::superUser(), QString(), QStringLiteral("no_such_set")};
        QVERIFY_THROWS_EXCEPTION(SqlError, dm.ConnectDatabase());
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    }
};

int main(int argc, char** argv)
{
    KelvoraApplication app(argc, argv);
    TestStartUp t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_startup.moc"
