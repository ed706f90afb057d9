// The chart of accounts with the answer of a subject's save or delete lost: the shared
// connection through a relay that cuts it after the server answered the COMMIT (done, never
// heard) or before the COMMIT reached it (not done), the server back at once. The user is told
// in Chinese which, and the subject is stored or deleted once when tried again.
#include "BooksDriver.h"
#include "data/ServerAction.h"
#include "finance/ChartOfAccounts.h"
#include "support/CuttingRelay.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

using namespace BooksDriver;
using namespace TemplateFixture;

class TestLostSubjects : public QObject
{
    Q_OBJECT

private slots:
    void eachChangeIsToldWhatTheServerDid_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QString>("told");
        QTest::addColumn<int>("left");   // rows of the subject on the server right after the cut
        const QString done = QStringLiteral("执行%1时与数据库服务器的连接中断，现已向服务器确认：%1已经完成，请不要重复执行。");
        const QString notDone = QStringLiteral("执行%1时与数据库服务器的连接中断，现已向服务器确认：%1没有执行，服务器上的数据没有改变。请再执行一次。");
        const int lost = CuttingRelay::AnswerToCommit, unsent = CuttingRelay::Commit;
        QTest::newRow("save, answer lost") << "save" << lost << done.arg(QStringLiteral("保存科目")) << 1;
        QTest::newRow("save, commit lost") << "save" << unsent << notDone.arg(QStringLiteral("保存科目")) << 0;
        QTest::newRow("delete, answer lost") << "delete" << lost << done.arg(QStringLiteral("删除科目")) << 0;
        QTest::newRow("delete, commit lost") << "delete" << unsent << notDone.arg(QStringLiteral("删除科目")) << 1;
    }
    void eachChangeIsToldWhatTheServerDid()
    {
        QFETCH(QString, change);
        QFETCH(int, cut);
        QFETCH(QString, told);
        QFETCH(int, left);
        Books books;
        CuttingRelay relay;
        QVERIFY(books.db->reopenShared(relay.hostName()));
        const bool save = change == QLatin1String("save");
        const QString subject = save ? QStringLiteral("112201") : QStringLiteral("100202");
        const auto rows = [&] {
            return books.db->scalar(QStringLiteral("SELECT count(*) FROM iteminfo WHERE itembm = ?"), {subject}).toInt();
        };
        MessageRecorder boxes;
        TDLGFormZw_km chart({.services = books.dm->services()});
        chart.Mode = 1;
        chart.show();
        chart.TabControl1->setCurrentIndex(0);
        QStringList texts;
        if (save) {
            QCOMPARE(rows(), 0);
            QVERIFY(chart.SelectSubject(QStringLiteral("1122")));
            whenModal([&](QWidget* d) {
                auto* edit = qobject_cast<TDLGFormZw_kmEDIT*>(d);
                QVERIFY(edit);
                edit->DBEdit1->setText(QStringLiteral("上海海鲜批发"));
                relay.cutAtNextCommit(CuttingRelay::Cut(cut));
                click(edit, QStringLiteral("BitBtn1"));
                QVERIFY(relay.hasCut());
                texts = boxes.texts();
                QCOMPARE(rows(), left);
                // not done: the dialog stays with what was typed, for another try
                QCOMPARE(edit->isVisible(), left == 0);
                if (edit->isVisible())
                    click(edit, QStringLiteral("BitBtn1"));
                if (edit->isVisible())
                    edit->reject();
            });
            click(&chart, QStringLiteral("Button2"));
        } else {
            QCOMPARE(rows(), 1);
            QVERIFY(chart.SelectSubject(subject));
            boxes.answer(QMessageBox::Ok);
            relay.cutAtNextCommit(CuttingRelay::Cut(cut));
            click(&chart, QStringLiteral("Button4"));
            QVERIFY(relay.hasCut());
            texts = boxes.texts().mid(1);   // after the question
            QCOMPARE(rows(), left);
            QCOMPARE(chart.SelectSubject(subject), left == 1);
            if (left == 1)
                click(&chart, QStringLiteral("Button4"));
        }
        QCOMPARE(texts, QStringList{told});
        QVERIFY(!HasUnsettledServerAction());
        // once, whether it took one try or two
        QCOMPARE(rows(), save ? 1 : 0);
        QCOMPARE(chart.SelectSubject(subject), save);
        QVERIFY(books.db->reopenShared(TestDatabase::socketDir()));
    }
};

QTEST_MAIN(TestLostSubjects)
#include "tst_lostsubjects.moc"
