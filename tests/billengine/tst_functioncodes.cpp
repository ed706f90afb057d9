// The function-codes window keeps the rights catalogue of the program's key: a new row gets a
// fresh key and the key of the program, rows of other programs stay out of sight, a dragged
// node takes its new parent, and only the administrator's session may store anything.
#include "billengine/BillEngineWindows.h"
#include "billengine/TFORMSETFunctionM.h"
#include "data/Dataset.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "foundation/WindowFactory.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/TFormSingleTable.h"
#include "support/CuttingRelay.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

class TestFunctionCodes : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;

    std::unique_ptr<TFORMSETFunctionM> open()
    {
        std::unique_ptr<QWidget> w(WindowFactory::create(QStringLiteral("FORMSETFunctionM")));
        auto* codes = qobject_cast<TFORMSETFunctionM*>(w.get());
        if (!codes)
            return nullptr;
        w.release();
        codes->show();
        return std::unique_ptr<TFORMSETFunctionM>(codes);
    }
    static void click(QWidget* w, const char* name) { w->findChild<QToolButton*>(QString::fromLatin1(name))->click(); }
    static void type(QWidget* w, const char* name, const QString& text)
    {
        auto* edit = w->findChild<QLineEdit*>(QString::fromLatin1(name));
        edit->setText(text);
        emit edit->editingFinished();
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        RegisterBillEngineWindows();
        db->exec(QStringLiteral("INSERT INTO functionm (function_id, program_name, function_desc, control_owner, control_name, "
                                "control_type) VALUES ('OTHER01', 'OTHERPROG', '别的程序', 'FormX', 'ButtonX', 'E')"));
    }
    void cleanupTestCase() { db.reset(); }
    void init() { db->signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0001")); }

    void newRowGetsAFreshKeyAndTheProgramsKey()
    {
        auto w = open();
        QVERIFY(w);
        const int shown = w->AQryFunctionM()->recordCount();
        QCOMPARE(shown, db->scalar(QStringLiteral("SELECT count(*) FROM functionm WHERE program_name = 'KELVORA'")).toInt());
        QVERIFY(w->Tree()->findItems(QStringLiteral("OTHER01"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

        click(w.get(), "NavInsert");
        const QString id = w->AQryFunctionM()->value(QStringLiteral("function_id")).toString();
        QVERIFY(!id.isEmpty());
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM functionm WHERE function_id = ?"), {id}).toInt(), 0);
        QCOMPARE(w->AQryFunctionM()->value(QStringLiteral("program_name")).toString(), QStringLiteral("KELVORA"));
        type(w.get(), "DBEditControlOwner", QStringLiteral("FormNEW"));
        type(w.get(), "DBEditControlName", QStringLiteral("ToolButtonNEW"));
        type(w.get(), "DBEditFunctionDesc", QStringLiteral("新增"));
        click(w.get(), "NavPost");
        QCOMPARE(db->scalar(QStringLiteral("SELECT program_name || '/' || control_owner || '/' || control_name FROM functionm "
                                           "WHERE function_id = ?"), {id}).toString(),
                 QStringLiteral("KELVORA/FormNEW/ToolButtonNEW"));
        QVERIFY(!w->Tree()->findItems(id, Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

        // dropped on a menu entry, the node moves below it
        const QString parent = db->scalar(QStringLiteral("SELECT function_id FROM functionm WHERE control_owner = 'FrmMain' "
                                                         "AND control_name = 'N10'")).toString();
        w->reparent(id, parent);
        QCOMPARE(db->scalar(QStringLiteral("SELECT parent_function_id FROM functionm WHERE function_id = ?"), {id}).toString(), parent);
        const auto moved = w->Tree()->findItems(id, Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(moved.size(), 1);
        QVERIFY(moved.first()->parent());
        QCOMPARE(moved.first()->parent()->text(0), parent);
        QCOMPARE(db->scalar(QStringLiteral("SELECT function_desc FROM functionm WHERE function_id = 'OTHER01'")).toString(),
                 QStringLiteral("别的程序"));
    }

    // A new row whose answer is lost with the server out of reach (the relay cuts after the
    // server committed it): the user reads in Chinese that it cannot be known yet, nothing of
    // the program's own words; the server back, the next 保存 tells that it was stored, once.
    void aLostAnswerIsToldInChinese()
    {
        CuttingRelay relay;
        QVERIFY(db->reopenShared(relay.hostName()));
        const auto direct = qScopeGuard([this] { db->reopenShared(TestDatabase::socketDir()); });
        auto w = open();
        QVERIFY(w);
        MessageRecorder boxes;
        click(w.get(), "NavInsert");
        const QString id = w->AQryFunctionM()->value(QStringLiteral("function_id")).toString();
        type(w.get(), "DBEditFunctionDesc", QStringLiteral("断线时加的"));
        relay.cutAtNextCommit(CuttingRelay::AnswerToCommit);
        relay.setOutOfReach(true);
        click(w.get(), "NavPost");
        QVERIFY(relay.hasCut());
        const QString told = boxes.texts().join(u'|');
        QVERIFY2(told.contains(QStringLiteral("无法确定资料是否已经保存")), qPrintable(told));
        // no Latin word outside the names quoted “…” (the server's address, the account set)
        QVERIFY2(!QString(told).remove(QRegularExpression(QStringLiteral("“[^”]*”"))).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))),
                 qPrintable(told));

        relay.setOutOfReach(false);
        boxes.clear();
        click(w.get(), "NavPost");
        QVERIFY2(boxes.texts() == QStringList{QStringLiteral("上次保存时与数据库服务器的连接中断，现已确认资料当时已经保存在服务器上，"
                                                             "没有重复保存。窗口中显示的是服务器上保存的资料。")},
                 qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM functionm WHERE function_desc = '断线时加的'")).toInt(), 1);
        QCOMPARE(db->scalar(QStringLiteral("SELECT function_id FROM functionm WHERE function_desc = '断线时加的'")).toString(), id);
    }

    // Text typed into a field and not left yet (the buttons take no focus, so the field still
    // has it) is stored by the save the user clicks: √ of the navigator, with the row put into
    // editing first or not (typing starts it), and 保存 of a code table's tool bar.
    void typedTextIsStoredByTheSaveClicked_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("editFirst");
        QTest::newRow("navigator √") << "navigator" << false;
        QTest::newRow("navigator ^ then √") << "navigator" << true;
        QTest::newRow("tool bar 保存") << "tool bar" << true;
    }
    void typedTextIsStoredByTheSaveClicked()
    {
        QFETCH(QString, window);
        QFETCH(bool, editFirst);
        const QString typed = QStringLiteral("未离开就保存%1%2")
                                  .arg(window == QLatin1String("navigator") ? QStringLiteral("甲") : QStringLiteral("乙"))
                                  .arg(editFirst ? 1 : 0);
        std::unique_ptr<TDmData> dm;
        std::unique_ptr<QWidget> w;
        QLineEdit* field = nullptr;
        const char* save = nullptr;
        std::function<QString()> stored;
        if (window == QLatin1String("navigator")) {
            auto codes = open();
            QVERIFY(codes);
            const QString id = codes->AQryFunctionM()->value(QStringLiteral("function_id")).toString();
            if (editFirst)
                click(codes.get(), "NavEdit");
            field = codes->findChild<QLineEdit*>(QStringLiteral("DBEditFunctionDesc"));
            save = "NavPost";
            stored = [this, id] {
                return db->scalar(QStringLiteral("SELECT function_desc FROM functionm WHERE function_id = ?"), {id}).toString();
            };
            w = std::move(codes);
        } else {
            dm = std::make_unique<TDmData>();
            RegisterMasterDataWindows();
            db->exec(QStringLiteral("INSERT INTO emptype (emptypeid, code, name) VALUES ('TY1', 'TY1', '装卸') ON CONFLICT DO NOTHING"));
            auto* table = qobject_cast<TFormSingleTable*>(WindowFactory::create(QStringLiteral("FormEMPTYPE")));
            QVERIFY(table);
            w.reset(table);
            table->show();
            QVERIFY(table->dsSingle()->locate(QStringLiteral("EMPTYPEID"), QStringLiteral("TY1")));
            click(table, "ToolButtonEDIT");
            field = table->findChild<QLineEdit*>(QStringLiteral("wwDBEdit8"));
            save = "ToolButtonPOST";
            stored = [this] { return db->scalar(QStringLiteral("SELECT name FROM emptype WHERE emptypeid = 'TY1'")).toString(); };
        }
        QVERIFY(field);
        // the window a user types in is the active one (offscreen, nothing activates it)
        QApplication::setActiveWindow(w.get());
        field->setFocus();
        field->selectAll();
        field->insert(typed);
        QCOMPARE(QApplication::focusWidget(), field);

        MessageRecorder boxes;
        QTest::mouseClick(w->findChild<QToolButton*>(QString::fromLatin1(save)), Qt::LeftButton);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(stored(), typed);
        QCOMPARE(field->text(), typed);
        w.reset();
    }

    // An operator who is not the administrator sees the catalogue but stores nothing.
    void anOperatorStoresNothing()
    {
        db->signIn(QLatin1String(QSqlDatabase::defaultConnection), QStringLiteral("0002"));
        const int before = db->scalar(QStringLiteral("SELECT count(*) FROM functionm")).toInt();
        auto w = open();
        QVERIFY(w);
        QVERIFY(w->AQryFunctionM()->recordCount() > 100);
        MessageRecorder boxes;
        click(w.get(), "NavInsert");
        type(w.get(), "DBEditFunctionDesc", QStringLiteral("偷偷加的"));
        click(w.get(), "NavPost");
        QVERIFY2(boxes.texts().join(u'|').contains(QStringLiteral("只有系统管理员")), qPrintable(boxes.texts().join(u'|')));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM functionm")).toInt(), before);
    }
};

QTEST_MAIN(TestFunctionCodes)
#include "tst_functioncodes.moc"
