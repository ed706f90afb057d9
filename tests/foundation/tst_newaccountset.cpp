// The new-account-set pages of the login window against the test cluster: a real account set
// made from the scripts, the demo's base data copied into it, logged into, started and used;
// codes refused before anything exists; a failing script leaves no database behind.
#include "LoginFixture.h"

#include "data/ServerProc.h"
#include "foundation/AccountSetCreator.h"
#include "foundation/TFrmLogin.h"
#include "foundation/OwnerSignIn.h"
#include "foundation/TZentakADOSecurity.h"
#include "support/MessageRecorder.h"
#include "support/WhenModal.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {
// Searches the whole widget tree by object name and type. A missing control ends the run with its
// name in the message, so callers use the result without a null check.
template <typename T> T* child(QWidget* w, const QString& name)
{
    T* c = w->findChild<T*>(name);
    if (!c)
        qFatal("no control %s", qPrintable(name));
    return c;
}
// click() runs the connected slots before it returns. When a button opens a modal prompt, the
// answer must therefore be set up before this call.
void click(QWidget* w, const char* name) { child<QPushButton>(w, QString::fromLatin1(name))->click(); }
// Returns the object name of the page now shown, which lets the tests check wizard steps that
// TFrmLogin::currentPage() is not asked about here.
QString pageOf(QWidget* w) { return child<QStackedWidget>(w, QStringLiteral("PageControl1"))->currentWidget()->objectName(); }

// Answers the owner-password prompt with the given password; notes what it asked and over
// which window it opened.
struct PromptSeen
{
    QString text;
    QWidget* over = nullptr;
};
// Call it before the click that opens the prompt. The password is copied into the handler, but
// seen is kept as a bare pointer and must live until the prompt has been answered.
void answerPassword(const QString& password, PromptSeen* seen = nullptr)
{
    whenModal<TDlgOwnerPassword>([password, seen](TDlgOwnerPassword& d) {
        if (seen) {
            for (QLabel* l : d.findChildren<QLabel*>())
                seen->text += l->text();
            seen->over = d.parentWidget();
        }
        d.EditPassword->setText(password);
        d.accept();
    });
}

// Compares the code with the text of column 0, case included, and makes that row current, since
// the buttons clicked afterwards work on the selected account set. A code that is not listed ends
// the run.
void selectRow(QTableView* grid, const QString& code)
{
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (grid->model()->index(r, 0).data().toString() == code) {
            grid->setCurrentIndex(grid->model()->index(r, 0));
            return;
        }
    qFatal("account set %s is not listed", qPrintable(code));
}

// Runs one statement with args bound in order to its question marks and returns the first column
// of the first row. No row gives an invalid QVariant, which toInt() turns into 0; an SQL error
// ends the run. Inserts go through here too, with RETURNING so that they yield a row.
QVariant value(const QSqlDatabase& db, const QString& sql, const QVariantList& args = {})
{
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& a : args)
        q.addBindValue(a);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.next() ? q.value(0) : QVariant();
}

// One shared connection, opened on first use and then found again by its name. It goes to the
// postgres database because PostgreSQL cannot drop the database a session is connected to.
QSqlDatabase cluster()
{
    if (QSqlDatabase::contains(QStringLiteral("cluster")))
        return QSqlDatabase::database(QStringLiteral("cluster"));
    QSqlDatabase db = TestDatabase::addConnection(QStringLiteral("cluster"), QStringLiteral("postgres"), QStringLiteral("postgres"));
    db.open();
    return db;
}

// The match on datname is exact, so name has to be in the lower case in which the codes are made.
bool databaseExists(const QString& name)
{
    return value(cluster(), QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {name}).toInt() > 0;
}
// Looks in the zentak table of zentakdb, which is separate from pg_database: a database can exist
// without being listed, and the tests check both.
bool listed(const QString& name)
{
    QSqlDatabase master = TestDatabase::addConnection(QStringLiteral("master_check"), QStringLiteral("zentakdb"), QStringLiteral("postgres"));
    master.open();
    const bool found = value(master, QStringLiteral("SELECT count(*) FROM zentak WHERE dbname = ?"), {name}).toInt() > 0;
    master.close();
    return found;
}

// Removes both traces of an account set, the database and its list row. IF EXISTS covers codes for
// which no database was made, and FORCE ends sessions still connected, such as the one left by a
// login. The name is put into the text because an identifier cannot be bound as a parameter.
void dropAccountSet(const QString& name)
{
    QSqlQuery(cluster()).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    QSqlDatabase master = TestDatabase::addConnection(QStringLiteral("master_drop"), QStringLiteral("zentakdb"), QStringLiteral("postgres"));
    master.open();
    QSqlQuery q(master);
    q.prepare(QStringLiteral("DELETE FROM zentak WHERE dbname = ?"));
    q.addBindValue(name);
    q.exec();
    master.close();
}

const QString kScripts = QStringLiteral(KV_SOURCE_DIR "/db");
} // namespace

// Tests of making an account set by two routes: clicking through the login window's wizard, and
// calling AccountSetCreator directly. LoginFixture supplies the demo database and the company for
// the whole run. A test that may create a database takes its code from newCode(), which notes it
// for removal at the end, and results are checked over separate connections to the server.
class TestNewAccountSet : public QObject
{
    Q_OBJECT
    std::unique_ptr<LoginFixture> fx;
    // Codes handed out by newCode(), dropped in cleanupTestCase() whether or not a database came
    // of them.
    QStringList made;

    // The process id keeps runs on the same server apart: word "a" in process 4711 gives
    // kvnew_a_4711. The code is noted before anything is created, so a test that stops half-way is
    // still cleaned up.
    QString newCode(const char* word)
    {
        const QString code = QStringLiteral("kvnew_%1_%2").arg(QLatin1String(word)).arg(getpid());
        made << code;
        return code;
    }

    // A login window on its list page, its wizard on the basic-data page with code, name and the
    // administrator's password (twice) typed.
    std::unique_ptr<TFrmLogin> basicPage(TZentakADOSecurity& sec, const QString& code, const QString& name,
                                         const QString& password = QStringLiteral("管理员pw1"),
                                         const QString& again = QStringLiteral("管理员pw1"))
    {
        // The window keeps a pointer to sec, so callers declare sec first and it outlives the
        // window. The scripts folder is passed in so that the wizard builds from the source tree.
        auto w = std::make_unique<TFrmLogin>(&sec, nullptr, kScripts);
        w->prepare();
        w->show();
        click(w.get(), "BtnServerOK");
        // qFatal instead of QVERIFY: the Qt Test macros leave with a bare return, which a function
        // returning a value cannot use.
        if (w->currentPage() != TFrmLogin::ListPage)
            qFatal("the account-set list did not come up");
        // Opens the wizard. The fields are filled but Next is not clicked, so each test decides
        // what follows, including a refusal.
        click(w.get(), "BtnNewZT");
        child<QLineEdit>(w.get(), QStringLiteral("EditCode"))->setText(code);
        child<QLineEdit>(w.get(), QStringLiteral("EditName"))->setText(name);
        child<QLineEdit>(w.get(), QStringLiteral("EditAdminPassword"))->setText(password);
        child<QLineEdit>(w.get(), QStringLiteral("EditAdminPassword2"))->setText(again);
        return w;
    }

private slots:
    void initTestCase() { fx = std::make_unique<LoginFixture>(TestDatabase::Demo); }
    void cleanupTestCase()
    {
        // The created sets go first, while the fixture is still up. as_const keeps the loop from
        // detaching the list.
        for (const QString& code : std::as_const(made))
            dropAccountSet(code);
        fx.reset();
    }

    void createCopyLogInStartAndPost()
    {
        const QString code = newCode("a");
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        // The code is typed in capitals, while the later checks expect the lower-case form: the
        // wizard has to fold it before it names the database.
        auto w = basicPage(sec, code.toUpper(), QStringLiteral("新建冷库公司"));
        QCOMPARE(pageOf(w.get()), QStringLiteral("TabSheetNewBasic"));
        click(w.get(), "BtnBasicNext");
        QCOMPARE(pageOf(w.get()), QStringLiteral("TabSheetNewOptions"));
        // The choices made on these pages are read back from accinfo after the login, this one as
        // 2006 and the voucher choice below as type 2.
        child<QRadioButton>(w.get(), QStringLiteral("Radio2006"))->setChecked(true);
        click(w.get(), "BtnOptionsNext");
        child<QRadioButton>(w.get(), QStringLiteral("RadioStoreYes"));
        click(w.get(), "BtnLevelsNext");
        child<QRadioButton>(w.get(), QStringLiteral("RadioCred2"))->setChecked(true);
        PromptSeen prompt;
        // Has to be in place before BtnCredNext, whose click opens the owner prompt and does not
        // return until the wizard has its answer.
        answerPassword(QString(), &prompt);
        click(w.get(), "BtnCredNext");
        // Comparing the whole list proves that this was the only message so far, and that it names
        // the code in lower case.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("创建\"%1\"帐套成功！").arg(code)});
        // the account sets' owner was asked for, over the login window
        QVERIFY2(prompt.text.contains(QStringLiteral("kv_owner")) && !prompt.text.contains(QStringLiteral("Sa")), qPrintable(prompt.text));
        // The cast gives both sides the same pointer type, which QCOMPARE needs.
        QCOMPARE(prompt.over, static_cast<QWidget*>(w.get()));
        QCOMPARE(pageOf(w.get()), QStringLiteral("TabSheetImportAsk"));
        QVERIFY(databaseExists(code));
        QVERIFY(listed(code));

        // the demo's base data
        click(w.get(), "BtnAskNext");
        QCOMPARE(pageOf(w.get()), QStringLiteral("TabSheetImport"));
        // the new set is not offered as a source of its own base data
        const auto* sources = child<QTableView>(w.get(), QStringLiteral("DBGridImport"))->model();
        // Without this an empty source list would let the loop below pass without checking
        // anything.
        QVERIFY(sources->rowCount() > 0);
        for (int r = 0; r < sources->rowCount(); ++r)
            QVERIFY(sources->index(r, 0).data().toString().compare(code, Qt::CaseInsensitive) != 0);
        // Picks the fixture's demo database as the source of the base data.
        selectRow(child<QTableView>(w.get(), QStringLiteral("DBGridImport")), fx->db.name());
        click(w.get(), "BtnImportSelect");
        QCOMPARE(boxes.last(), QStringLiteral("引入基础资料成功！"));
        QCOMPARE(w->currentPage(), int(TFrmLogin::ListPage));

        // listed for this company: the administrator logs in with the password the wizard
        // asked for, never with an empty one
        selectRow(child<QTableView>(w.get(), QStringLiteral("DBGridZT")), code);
        click(w.get(), "BtnSelectZT");
        QCOMPARE(w->currentPage(), int(TFrmLogin::UserPage));
        child<QComboBox>(w.get(), QStringLiteral("edtUserId"))->setEditText(QStringLiteral("0001"));
        // An empty password is tried first: the refusal shows that the administrator's account was
        // really given the password typed in the wizard. The window must stay on the user page so
        // that the second attempt can follow.
        child<QLineEdit>(w.get(), QStringLiteral("edtPassWord"))->clear();
        click(w.get(), "BtnUserOK");
        QVERIFY2(boxes.last().startsWith(QStringLiteral("密码错")), qPrintable(boxes.last()));
        QCOMPARE(w->currentPage(), int(TFrmLogin::UserPage));
        child<QLineEdit>(w.get(), QStringLiteral("edtPassWord"))->setText(QStringLiteral("管理员pw1"));
        click(w.get(), "BtnUserOK");
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(sec.DbName, code);

        // The connection the login window opened, so the checks below run in the session a user
        // would get after logging in. The demo is read over its owner connection for comparison.
        const QSqlDatabase db = QSqlDatabase::database(TFrmLogin::connectionName());
        const QSqlDatabase demo = fx->db.owner();
        // One string compares six columns at once. A NULL in one of them would make the whole
        // concatenation NULL and fail the test.
        QCOMPARE(value(db, QStringLiteral("SELECT danweiname || '|' || cw_kuaijizhidu || '|' || storehsfs || '|' || negcloseoff "
                                          "|| '|' || cw_credtype || '|' || step1 FROM accinfo")).toString(),
                 QStringLiteral("新建冷库公司|2006|1|true|2|2"));
        QCOMPARE(value(db, QStringLiteral("SELECT string_agg(name, '') FROM credtype WHERE currset = 1")).toString(),
                 QStringLiteral("收付转"));
        // The demo count is checked first because two empty tables would also be equal; after that
        // the copy must have as many rows as its source.
        for (const char* table : {"goods", "vendor", "client", "store", "storehuojia", "employ", "goodstypenew", "area"}) {
            const QString count = QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table));
            QVERIFY2(value(demo, count).toInt() > 0, table);
            QVERIFY2(value(db, count).toInt() == value(demo, count).toInt(), table);
        }
        // Proves that the demo has opening balances, so the zeros demanded next come from the copy
        // leaving them out. abs() keeps debit and credit amounts from cancelling out.
        QVERIFY(value(demo, QStringLiteral("SELECT (SELECT sum(abs(beginamount)) FROM client) + (SELECT sum(abs(beginamount)) FROM vendor)")).toDouble() > 0);
        QCOMPARE(value(db, QStringLiteral("SELECT (SELECT count(*) FROM client WHERE beginamount <> 0 OR suramt <> 0) "
                                          "+ (SELECT count(*) FROM vendor WHERE beginamount <> 0 OR suramt <> 0) "
                                          "+ (SELECT count(*) FROM bank WHERE beginamount <> 0)")).toInt(), 0);
        // Base data only: no bills may have come over from the demo.
        QCOMPARE(value(db, QStringLiteral("SELECT count(*) FROM kv_billm")).toInt(), 0);

        // started by the server's start function, then an inbound bill posts
        const QString yyyymm = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
        // The period and the start date both come from today, so the bill dated current_date below
        // falls into the period just started.
        QCOMPARE(value(db, QStringLiteral("SELECT issuccess FROM sm_data_start(?, ?)"),
                       {yyyymm, QDate::currentDate().startOfDay()}).toInt(), 1);
        // Slot, goods and vendor are taken from the copied rows; min() just makes the pick
        // repeatable. The bill can therefore be posted only if the copy brought usable base data.
        const QString slot = value(db, QStringLiteral("SELECT min(storeidhuojiaid) FROM storehuojia")).toString();
        const QString goods = value(db, QStringLiteral("SELECT min(goodsid) FROM goods")).toString();
        const QString vendor = value(db, QStringLiteral("SELECT min(vendorid) FROM vendor")).toString();
        // The header goes in before its line, and the line refers to it through billid N1.
        // RETURNING gives value() a row to read.
        value(db, QStringLiteral("INSERT INTO storecgrkm (billid, code, yyyymm, billdate, vendorid, clientid) "
                                 "VALUES ('N1', 'N1', ?, current_date, ?, '9999') RETURNING billid"), {yyyymm, vendor});
        value(db, QStringLiteral("INSERT INTO storecgrkd (billid, itemno, storeid, goodsid, unitqty, danzhong, unitprice, pricetype) "
                                 "VALUES ('N1', 'N1-L1', ?, ?, 10, 20, 5, 1) RETURNING billid"), {slot, goods});
        // Posting takes the bill id and the name of the header table. The call having run (ok) and
        // the outcome it reports in flagreturn00 are checked separately.
        const ProcResult posted = callProc(QStringLiteral("STORE_Tally"), {QStringLiteral("N1"), QStringLiteral("storecgrkm")}, db);
        QVERIFY2(posted.ok, qPrintable(posted.error));
        QCOMPARE(posted.toInt(QStringLiteral("flagreturn00")), 2);
        // 10 pieces of 20
        QCOMPARE(value(db, QStringLiteral("SELECT sum(eqty) FROM storebalance WHERE goodsid = ?"), {goods}).toDouble(), 200.0);
    }

    // Each row spoils one input and leaves the others acceptable, so the message can be traced to
    // a single rule. The codes are not noted for removal, because no database may come of them.
    void refusedBeforeAnythingIsCreated_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("message");
        const QString pw = QStringLiteral("pw");
        // Two blanks count as empty: the code is judged without its surrounding spaces, as is the
        // one-blank company name further down.
        QTest::newRow("blank code") << "  " << "公司" << pw << pw << "帐套编码不能为空";
        QTest::newRow("starts with a digit") << "1abc" << "公司" << pw << pw << "帐套编码必须以a..Z或A...Z字母开头";
        QTest::newRow("starts with a Chinese character") << "冷库" << "公司" << pw << pw << "帐套编码必须以a..Z或A...Z字母开头";
        // It begins with letters, so the first-character rule lets it through and the character
        // rule has to answer. The code becomes a database name, and 63 is PostgreSQL's usual
        // length limit for identifiers.
        QTest::newRow("quote in the name") << "ab\"; DROP DATABASE x; --" << "公司" << pw << pw << "帐套编码只能由字母、数字和下划线组成，且不超过63个字符";
        QTest::newRow("blank company name") << "kvok" << " " << pw << pw << "帐套名称不能为空";
        // LISTED is a placeholder that the test replaces with the name of the fixture's database.
        QTest::newRow("already listed") << "LISTED" << "公司" << pw << pw << "帐套编码已经存在，请重新输入帐套编码";
        QTest::newRow("no administrator password") << "kvok" << "公司" << QString() << QString() << "请输入系统管理员（0001）的密码";
        // The two entries differ only in the case of one letter, so the comparison must be
        // case-sensitive.
        QTest::newRow("password typed apart") << "kvok" << "公司" << pw << "pW" << "两次输入的系统管理员密码不一致，请重新输入";
    }
    void refusedBeforeAnythingIsCreated()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, again);
        QFETCH(QString, message);
        // The listed name is typed in capitals, so the duplicate must be found regardless of case.
        if (code == QLatin1String("LISTED"))
            code = fx->db.name().toUpper();
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        auto w = basicPage(sec, code, name, password, again);
        click(w.get(), "BtnBasicNext");
        // Exactly one message, and the wizard stays on the page where the input can be corrected.
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(pageOf(w.get()), QStringLiteral("TabSheetNewBasic"));
    }

    // A database of the code that exists on the server but is not listed is not replaced.
    void unlistedDatabaseOfTheCodeIsKept()
    {
        const QString code = newCode("b");
        // The database is made directly on the server, so it has no row in the account-set list.
        QVERIFY(QSqlQuery(cluster()).exec(QStringLiteral("CREATE DATABASE %1").arg(code)));
        // The comment serves as a mark: dropping and recreating the database under the same name
        // would lose it.
        QVERIFY(QSqlQuery(cluster()).exec(QStringLiteral("COMMENT ON DATABASE %1 IS 'keep'").arg(code)));
        MessageRecorder boxes;
        TZentakADOSecurity sec;
        auto w = basicPage(sec, code, QStringLiteral("公司"));
        // The basic page lets this code pass, as it is not listed. The clash is reported only
        // after the last page and the owner's password.
        click(w.get(), "BtnBasicNext");
        click(w.get(), "BtnOptionsNext");
        click(w.get(), "BtnLevelsNext");
        answerPassword(QString());
        click(w.get(), "BtnCredNext");
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("帐套编码已经存在，请重新输入帐套编码")});
        // Database comments belong to a shared catalog, so they are read with shobj_description
        // over the cluster connection. Finding 'keep' proves that this is still the same database.
        QCOMPARE(value(cluster(), QStringLiteral("SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = ?"),
                       {code}).toString(), QStringLiteral("keep"));
        // The refused attempt must not have listed the foreign database as an account set either.
        QVERIFY(!listed(code));
    }

    // The demonstration account set: the scripts and the demo rows, listed for the company.
    void demonstrationAccountSet()
    {
        const QString code = newCode("demo");
        AccountSetCreator creator(TestDatabase::socketDir(), QString(), kScripts);
        QString error;
        // createDemo() is called without a connect() before it, unlike create() in the tests
        // below.
        QVERIFY2(creator.createDemo(code, QStringLiteral("演示帐套"), fx->company, &error), qPrintable(error));
        QVERIFY(listed(code));
        // Opened as the owner of the account sets, to look at the result without going through a
        // login.
        QSqlDatabase demo = TestDatabase::addConnection(QStringLiteral("made_demo"), code, TestDatabase::ownerUser());
        QVERIFY(demo.open());
        QVERIFY(value(demo, QStringLiteral("SELECT count(*) FROM goods")).toInt() > 0);
        QCOMPARE(value(demo, QStringLiteral("SELECT status FROM accinfo")).toInt(), 1);
        demo.close();
    }

    // Made without base data, the set has its top area, which a new client or vendor takes as
    // its area (the client window's default): the first client and vendor are saved at once.
    void withoutBaseDataClientsAreSavedAtOnce()
    {
        const QString code = newCode("bare");
        AccountSetCreator creator(TestDatabase::socketDir(), QString(), kScripts);
        // create() works on the connection made here, so this has to succeed first.
        QVERIFY(creator.connect());
        // Only code and company name are filled in; the other options keep the defaults of
        // NewAccountSet.
        NewAccountSet set;
        set.code = code;
        set.companyName = QStringLiteral("空帐套公司");
        QString error;
        QVERIFY2(creator.create(set, fx->company, &error), qPrintable(error));
        QSqlDatabase bare = TestDatabase::addConnection(QStringLiteral("made_bare"), code);
        QVERIFY(bare.open());
        // Signs in on the fresh connection before the first query, a step the owner connection of
        // the demonstration test does without.
        TestDatabase::signInOn(bare);
        // string_agg over the whole table also proves that there is just one area: a second row
        // would add a comma and more text.
        QCOMPARE(value(bare, QStringLiteral("SELECT string_agg(lcode || ' ' || name || ' ' || prevno, ',') FROM area")).toString(),
                 QStringLiteral("0001 全部区域 0000"));
        // The top area needs its link to itself in areatree as well, not only its row in area.
        QCOMPARE(value(bare, QStringLiteral("SELECT string_agg(indirect_no || '>' || self_no, ',') FROM areatree")).toString(),
                 QStringLiteral("0001>0001"));
        // arg() replaces every %1, so the table name also builds the key column: client gives
        // clientid, vendor gives vendorid. The area is the first by lcode, which would be NULL if
        // the set had been made without one.
        for (const char* table : {"client", "vendor"})
            value(bare, QStringLiteral("INSERT INTO %1 (%1id, code, name, areaid) "
                                       "VALUES ('00000001', '00000001', '第一家', (SELECT lcode FROM area ORDER BY lcode LIMIT 1)) "
                                       "RETURNING %1id").arg(QLatin1String(table)));
        // Reading through the view shows that the new client is also found under its area by name.
        QCOMPARE(value(bare, QStringLiteral("SELECT count(*) FROM viewareaclient WHERE areaname = '全部区域'")).toInt(), 1);
        bare.close();
    }

    // A script that fails half-way leaves neither a database nor a list row.
    void failedCreationLeavesNothing()
    {
        // The scripts are copied to a temporary folder, so that one can be broken without touching
        // the source tree; the folder is deleted when the test ends.
        QTemporaryDir scripts;
        for (const char* folder : {"accountset", "charts", "statements"}) {
            QDir().mkpath(scripts.filePath(QLatin1String(folder)));
            for (const QString& f : QDir(kScripts + QLatin1Char('/') + QLatin1String(folder)).entryList({QStringLiteral("*.sql")}))
                QFile::copy(kScripts + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + f,
                            scripts.filePath(QLatin1String(folder) + QLatin1Char('/') + f));
        }
        // the first script fails after it has made the schema
        QFile broken(scripts.filePath(QStringLiteral("accountset/000_base.sql")));
        // Append keeps the script's own statements, so the creation gets well under way before the
        // insert into a missing table stops it.
        QVERIFY(broken.open(QIODevice::Append));
        broken.write("\nINSERT INTO no_such_table VALUES (1);\n");
        // Closing writes out the buffered text, which has to be on disk before the creator reads
        // the script.
        broken.close();

        const QString code = newCode("c");
        AccountSetCreator creator(TestDatabase::socketDir(), QString(), scripts.path());
        QVERIFY(creator.connect());
        NewAccountSet set;
        set.code = code;
        set.companyName = QStringLiteral("公司");
        QString error;
        QVERIFY(!creator.create(set, fx->company, &error));
        // The error has to name the script that failed, so that a user can tell where the creation
        // stopped.
        QVERIFY2(error.contains(QStringLiteral("000_base.sql")), qPrintable(error));
        // Both traces are checked: a database left behind would block the code for a second try,
        // and a list row alone would offer an account set that cannot be opened.
        QVERIFY(!databaseExists(code));
        QVERIFY(!listed(code));
    }
};

QTEST_MAIN(TestNewAccountSet)
#include "tst_newaccountset.moc"
