// Changes that are not a dataset's own row — an operator saved with its rights and password,
// the rights set for a whole operator, the tree maintenance, a column moved — with the shared
// connection through a relay that cuts it after the server answered the change's COMMIT (done,
// never heard) or before the COMMIT reached it (not done), the server back at once or out of
// reach.
// The user is told in Chinese what the server did, the server holds it once, and a change not
// done goes through when tried again.
#include "billengine/TDlgFrmSETCOL.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/ServerAction.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/TFormUSERS.h"
#include "masterdata/TFormUSERSSecurity.h"
#include "masterdata/TreeCodeTables.h"
#include "support/CuttingRelay.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "WindowDriver.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

namespace {
const QString kDone = QStringLiteral("执行%1时与数据库服务器的连接中断，现已向服务器确认：%1已经完成，请不要重复执行。");
const QString kNotDone = QStringLiteral("执行%1时与数据库服务器的连接中断，现已向服务器确认：%1没有执行，服务器上的数据没有改变。请再执行一次。");
const QString kUnknown = QStringLiteral("无法确定%1是否已经完成");
const QString kDoneEarlier = QStringLiteral("上次执行%1时与数据库服务器的连接中断，现已向服务器确认：%1当时已经完成，没有重复执行。");
const QString kNotDoneEarlier = QStringLiteral("上次执行%1时与数据库服务器的连接中断，现已向服务器确认：%1当时没有执行");

// Latin letters outside the names quoted “…” (the server's address, the account set).
// What the boxes told, without the questions asked.
QStringList told(const MessageRecorder& boxes)
{
    QStringList texts;
    for (const TAccessDialog::Box& b : boxes.boxes())
        if (!(b.buttons & QMessageBox::Yes))
            texts << b.text;
    return texts;
}

bool english(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("“[^”]*”")));
    for (const QChar c : text)
        if (c.isLetter() && c.unicode() < 0x80)
            return true;
    return false;
}
} // namespace

class TestLostChanges : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<CuttingRelay> relay;

    int count(const QString& sql, const QVariantList& args = {}) const { return db->scalar(sql, args).toInt(); }

    // One change as the user makes it, and what the server holds of it.
    struct Change
    {
        QString what{};                                  // the action's words in the boxes
        std::function<std::shared_ptr<QWidget>()> open{};   // the window, ready for the click
        std::function<void(QWidget*, MessageRecorder&)> click{};
        std::function<QString()> stored{};               // the server's state the change makes
        QString before{};                                // the same, before it
        QString after{};                                 // after it
        // What the window shows once the change is known done; empty: not looked at.
        std::function<QString(QWidget*)> shown{};
        QString shownDone{};
    };

    Change change(const QString& name)
    {
        if (name == QLatin1String("operator")) {
            // a new operator, its rights rows and its password in one change
            return {.what = QStringLiteral("保存操作员"),
                    .open =
                        [] {
                            std::shared_ptr<TFormUSERS> w = openWindow<TFormUSERS>(QStringLiteral("formUsers"));
                            click(w.get(), "ToolButtonNEW");
                            type(w.get(), "wwDBEdit8", QStringLiteral("新仓管"));
                            type(w.get(), "EditPassword", QStringLiteral("s3cret"));
                            type(w.get(), "EditPasswordConfirm", QStringLiteral("s3cret"));
                            return std::shared_ptr<QWidget>(w);
                        },
                    .click = [](QWidget* w, MessageRecorder&) { ::click(w, "ToolButtonPOST"); },
                    .stored =
                        [this] {
                            return QStringLiteral("%1/%2/%3")
                                .arg(count(QStringLiteral("SELECT count(*) FROM users WHERE user_name = '新仓管'")))
                                .arg(count(QStringLiteral("SELECT count(*) FROM security s JOIN users u USING (userid) "
                                                          "WHERE u.user_name = '新仓管'")))
                                .arg(count(QStringLiteral("SELECT count(*) FROM userpasswords p JOIN users u USING (userid) "
                                                          "WHERE u.user_name = '新仓管'")));
                        },
                    .before = QStringLiteral("0/0/0"),
                    .after = QStringLiteral("1/3/1"),
                    .shown =
                        [](QWidget* w) {
                            Dataset* ds = static_cast<TFormUSERS*>(w)->dsSingle();
                            return QStringLiteral("%1/%2/%3")
                                .arg(ds->isEditing() ? QStringLiteral("editing") : QStringLiteral("browse"),
                                     ds->hasPendingUpdates() ? QStringLiteral("pending") : QStringLiteral("stored"),
                                     ds->value(QStringLiteral("User_name")).toString());
                        },
                    .shownDone = QStringLiteral("browse/stored/新仓管")};
        }
        if (name == QLatin1String("operator edit") || name == QLatin1String("operator delete")) {
            // operator 0003 renamed, or deleted with its rights
            const bool edit = name == QLatin1String("operator edit");
            return {.what = edit ? QStringLiteral("保存操作员") : QStringLiteral("删除操作员"),
                    .open =
                        [] {
                            std::shared_ptr<TFormUSERS> w = openWindow<TFormUSERS>(QStringLiteral("formUsers"));
                            w->dsSingle()->locate(QStringLiteral("USERID"), QStringLiteral("0003"));
                            return std::shared_ptr<QWidget>(w);
                        },
                    .click =
                        [edit](QWidget* w, MessageRecorder& boxes) {
                            if (!edit) {
                                // the operator once more where the list still shows it, else the list read again
                                if (!static_cast<TFormUSERS*>(w)->dsSingle()->locate(QStringLiteral("USERID"), QStringLiteral("0003"))) {
                                    ::click(w, "ToolButtonRefresh");
                                    return;
                                }
                                boxes.answer(QMessageBox::Yes);
                                ::click(w, "ToolButtonDELETE");
                                return;
                            }
                            if (!static_cast<TFormUSERS*>(w)->dsSingle()->isEditing())
                                ::click(w, "ToolButtonEDIT");
                            type(w, "wwDBEdit8", QStringLiteral("改名仓管"));
                            ::click(w, "ToolButtonPOST");
                        },
                    .stored =
                        [this] {
                            return db->scalar(QStringLiteral("SELECT coalesce(max(user_name), '-') || '/' || "
                                                             "(SELECT count(*) FROM security WHERE userid = '0003') "
                                                             "FROM users WHERE userid = '0003'"))
                                .toString();
                        },
                    .before = QStringLiteral("旧仓管/3"),
                    .after = edit ? QStringLiteral("改名仓管/3") : QStringLiteral("-/0"),
                    .shown =
                        [edit](QWidget* w) {
                            Dataset* ds = static_cast<TFormUSERS*>(w)->dsSingle();
                            return QStringLiteral("%1/%2/%3")
                                .arg(ds->isEditing() ? QStringLiteral("editing") : QStringLiteral("browse"),
                                     ds->hasPendingUpdates() ? QStringLiteral("pending") : QStringLiteral("stored"),
                                     edit ? ds->value(QStringLiteral("User_name")).toString()
                                          : QString::number(ds->locate(QStringLiteral("USERID"), QStringLiteral("0003"))));
                        },
                    .shownDone = edit ? QStringLiteral("browse/stored/改名仓管") : QStringLiteral("browse/stored/0")};
        }
        if (name == QLatin1String("rights")) {
            // every right of operator 0002 taken away
            return {.what = QStringLiteral("设置操作权限"),
                    .open =
                        [] {
                            std::shared_ptr<TFormUSERSSecurity> w = openWindow<TFormUSERSSecurity>(QStringLiteral("FormUSERSSecurity"));
                            Dataset* users = w->dsSingle();
                            for (int r = 0; r < users->recordCount(); ++r)
                                if (users->valueAt(r, QStringLiteral("USERID")).toString() == QLatin1String("0002"))
                                    w->cxDBTreeList->setCurrentIndex(w->cxDBTreeList->model()->index(r, 0));
                            return std::shared_ptr<QWidget>(w);
                        },
                    .click = [](QWidget* w, MessageRecorder&) { QTest::mouseClick(child<QPushButton>(w, "ButtonClearAll"), Qt::LeftButton); },
                    .stored =
                        [this] {
                            return db->scalar(QStringLiteral("SELECT string_agg(function_id || ':' || canaccess, ',' ORDER BY function_id) "
                                                             "FROM security WHERE userid = '0002'"))
                                .toString();
                        },
                    .before = QStringLiteral("F1:1,F2:1,F3:1"),
                    .after = QStringLiteral("F1:0,F2:0,F3:0")};
        }
        if (name == QLatin1String("columns")) {
            // the second column of a window moved up
            return {.what = QStringLiteral("调整栏目顺序"),
                    .open =
                        [] {
                            auto d = std::make_shared<TDlgFrmSETCOL>();
                            d->openSettings(QStringLiteral("FormLOST"), QStringLiteral("KELVORA"), QSqlDatabase::database());
                            d->ADOQuerySETCOL->locate(QStringLiteral("ID"), QStringLiteral("02"));
                            return std::shared_ptr<QWidget>(d);
                        },
                    .click = [](QWidget* w, MessageRecorder&) { QTest::mouseClick(child<QPushButton>(w, "BtnUp"), Qt::LeftButton); },
                    .stored =
                        [this] {
                            return db->scalar(QStringLiteral("SELECT string_agg(id || ':' || feildname, ',' ORDER BY id) FROM setcol "
                                                             "WHERE billname = 'FormLOST'"))
                                .toString();
                        },
                    .before = QStringLiteral("01:CODE,02:QTY"),
                    .after = QStringLiteral("01:QTY,02:CODE")};
        }
        // the tree maintenance: a node naming itself as its parent becomes a top node, the
        // path codes are written
        return {.what = QStringLiteral("树型结构维护"),
                .open =
                    [] {
                        std::shared_ptr<TFormGoodsType> w = openWindow<TFormGoodsType>(QStringLiteral("FormAREA"));
                        return std::shared_ptr<QWidget>(w);
                    },
                .click = [](QWidget* w, MessageRecorder&) { QTest::mouseClick(child<QPushButton>(w, "ButtonMakeTree"), Qt::LeftButton); },
                .stored =
                    [this] {
                        return db->scalar(QStringLiteral("SELECT string_agg(lcode || ':' || prevno || ':' || coalesce(goodsnojs, ''), ',' "
                                                         "ORDER BY lcode) FROM area WHERE lcode IN ('0091', '0092')"))
                            .toString();
                    },
                .before = QStringLiteral("0091:0091:,0092:0091:"),
                .after = QStringLiteral("0091:0000:0091,0092:0091:00910092")};
    }

    // The state each change starts from.
    void reset()
    {
        db->exec(QStringLiteral("DELETE FROM userpasswords WHERE userid IN (SELECT userid FROM users WHERE user_name = '新仓管')"));
        db->exec(QStringLiteral("DELETE FROM security WHERE userid IN (SELECT userid FROM users WHERE user_name = '新仓管')"));
        db->exec(QStringLiteral("DELETE FROM users WHERE user_name = '新仓管'"));
        db->exec(QStringLiteral("UPDATE security SET canaccess = 1 WHERE userid = '0002'"));
        db->exec(QStringLiteral("DELETE FROM security WHERE userid = '0003'"));
        db->exec(QStringLiteral("DELETE FROM users WHERE userid = '0003'"));
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0003', '旧仓管')"));
        db->exec(QStringLiteral("SELECT inserttosecurity('0003')"));
        db->exec(QStringLiteral("DELETE FROM setcol WHERE billname = 'FormLOST'"));
        db->exec(QStringLiteral("INSERT INTO setcol (billname, programname, id, feildname, len, chinesename, showflag, fabc, "
                                "qslen, qschinesename, qsshowflag) VALUES ('FormLOST', 'KELVORA', '01', 'CODE', '12', '单号', 1, 'F', "
                                "'12', '单号', 1), ('FormLOST', 'KELVORA', '02', 'QTY', '8', '数量', 1, 'F', '8', '数量', 1)"));
        db->exec(QStringLiteral("DELETE FROM area WHERE lcode IN ('0091', '0092')"));
        db->exec(QStringLiteral("INSERT INTO area (lcode, name, prevno) VALUES ('0091', '自环', '0091'), ('0092', '下级', '0091')"));
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        dm = std::make_unique<TDmData>();
        RegisterMasterDataWindows();
        // a small catalogue of the test's own in place of the shipped one
        db->exec(QStringLiteral("DELETE FROM functionm"));
        db->exec(QStringLiteral("INSERT INTO functionm (function_id, parent_function_id, program_name, function_desc, control_type) "
                                "VALUES ('F1', NULL, 'KELVORA', '部门资料', 'H'), ('F2', 'F1', 'KELVORA', '新增', 'E'), "
                                "('F3', 'F1', 'KELVORA', '记帐', 'J')"));
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0002', '仓管员')"));
        db->exec(QStringLiteral("SELECT inserttosecurity('0002')"));
        relay = std::make_unique<CuttingRelay>();
    }
    void init()
    {
        SysInfo.UserID = QStringLiteral("0001");
        reset();
        QVERIFY(db->reopenShared(relay->hostName()));
    }
    void cleanup()
    {
        relay->setOutOfReach(false);
        MessageRecorder boxes;   // what is left unsettled after a failure
        SettleServerActions();
        QVERIFY(db->reopenShared(TestDatabase::socketDir()));
    }
    void cleanupTestCase()
    {
        relay.reset();
        dm.reset();
        db.reset();
    }

    // Each change with the answer to its COMMIT lost (done) or its COMMIT lost on the way (not
    // done), the server back at once or out of reach; then the same click once more, the server
    // back. The boxes say what the server did; it holds the change once.
    void eachChangeIsToldWhatTheServerDid_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("cut");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("told");        // the box of the click (%1: the action)
        QTest::addColumn<QString>("toldAgain");   // the first box of the next click, or none
        QTest::addColumn<bool>("done");           // what the server did at the cut
        const int lost = CuttingRelay::AnswerToCommit, unsent = CuttingRelay::Commit;
        for (const char* c : {"operator", "operator edit", "operator delete", "rights", "tree", "columns"}) {
            const QString name = QString::fromLatin1(c);
            QTest::addRow("%s, answer lost", c) << name << lost << true << kDone << QString() << true;
            QTest::addRow("%s, commit lost", c) << name << unsent << true << kNotDone << QString() << false;
        }
        QTest::addRow("operator, answer lost, out of reach") << "operator" << lost << false << kUnknown << kDoneEarlier << true;
        QTest::addRow("operator edit, answer lost, out of reach") << "operator edit" << lost << false << kUnknown << kDoneEarlier << true;
        QTest::addRow("operator delete, answer lost, out of reach") << "operator delete" << lost << false << kUnknown << kDoneEarlier << true;
        QTest::addRow("operator edit, commit lost, out of reach") << "operator edit" << unsent << false << kUnknown << kNotDoneEarlier << false;
        QTest::addRow("rights, answer lost, out of reach") << "rights" << lost << false << kUnknown << kDoneEarlier << true;
        QTest::addRow("tree, commit lost, out of reach") << "tree" << unsent << false << kUnknown << kNotDoneEarlier << false;
    }
    void eachChangeIsToldWhatTheServerDid()
    {
        QFETCH(QString, change);
        QFETCH(int, cut);
        QFETCH(bool, reachable);
        QFETCH(QString, told);
        QFETCH(QString, toldAgain);
        QFETCH(bool, done);
        const Change c = this->change(change);
        MessageRecorder boxes;
        const std::shared_ptr<QWidget> w = c.open();
        w->show();
        QCOMPARE(c.stored(), c.before);

        boxes.clear();
        relay->cutAtNextCommit(CuttingRelay::Cut(cut));
        relay->setOutOfReach(!reachable);
        c.click(w.get(), boxes);
        QVERIFY(relay->hasCut());
        QVERIFY2(!::told(boxes).isEmpty() && ::told(boxes).first().contains(told.arg(c.what)), qPrintable(boxes.texts().join(u'|')));
        for (const QString& t : boxes.texts())
            QVERIFY2(!english(t), qPrintable(t));
        QCOMPARE(c.stored(), done ? c.after : c.before);
        QCOMPARE(HasUnsettledServerAction(), !reachable);

        // once more, the server back: an earlier change not known is settled first; the change
        // is then made where it was not, and never twice
        relay->setOutOfReach(false);
        boxes.clear();
        c.click(w.get(), boxes);
        if (toldAgain.isEmpty())
            QVERIFY2(::told(boxes).isEmpty() || !::told(boxes).first().contains(QStringLiteral("连接中断")),
                     qPrintable(boxes.texts().join(u'|')));
        else
            QVERIFY2(!::told(boxes).isEmpty() && ::told(boxes).first().contains(toldAgain.arg(c.what)),
                     qPrintable(boxes.texts().join(u'|')));
        for (const QString& t : boxes.texts())
            QVERIFY2(!english(t), qPrintable(t));
        // found done, it is not made again: nothing refused as already there
        if (done)
            for (const TAccessDialog::Box& b : boxes.boxes())
                QVERIFY2(b.icon != QMessageBox::Critical, qPrintable(b.text));
        QVERIFY(!HasUnsettledServerAction());
        QCOMPARE(c.stored(), c.after);
        if (c.shown)
            QCOMPARE(c.shown(w.get()), c.shownDone);
    }
};

QTEST_MAIN(TestLostChanges)
#include "tst_lostchanges.moc"
