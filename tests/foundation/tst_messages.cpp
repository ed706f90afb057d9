// Standard messages, the error log file and the path helpers.
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "data/WindowPlacement.h"
#include "foundation/MessageRoutines.h"
#include "foundation/TDMSystem.h"
#include "foundation/TSystemInfo.h"
#include "platform/AppInfo.h"
#include "support/WhenModal.h"
#include "support/WaitFor.h"

#include <QApplication>
#include <QMainWindow>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QFile>
#include <QStringConverter>
#include <QTemporaryDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QTreeView>
#include <QStyledItemDelegate>
#include <QRegularExpression>
#include <QWindow>
#include <QtTest>

namespace {
QByteArray gbk(const QString& s) { return QStringEncoder("GB18030")(s); }
QString readLog()
{
    QFile f(ErrorLogFileName());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QStringDecoder("GB18030")(f.readAll());
}
} // namespace

class TestMessages : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    QString oldDir;

private slots:
    void initTestCase()
    {
        oldDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workDir.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(oldDir); }
    void init() { QFile::remove(ErrorLogFileName()); }

    // A question box speaks Chinese on its buttons too, once Qt's own texts are installed.
    void boxButtonsInChinese()
    {
        QVERIFY(InstallQtChineseTexts(qApp));
        QStringList buttons;
        whenModal<QMessageBox>([&buttons](QMessageBox& d) {
            QMessageBox* box = &d;
            for (QAbstractButton* b : box->buttons())
                buttons << b->text().remove(QLatin1Char('&')).section(QLatin1Char('('), 0, 0);
            const QString dir = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
            if (!dir.isEmpty() && QDir().mkpath(dir))
                box->grab().save(QDir(dir).filePath(QStringLiteral("message-box.png")));
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!TAccessDialog::AskYesNo(QStringLiteral("确定要退出系统吗？")));
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
    }

    // A box opens centred over the program's window, also when no window is active (no window
    // manager, as under a bare X server).
    void boxCentredOverItsWindow()
    {
        QMainWindow main;
        main.setGeometry(300, 200, 800, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main, kvtest::kNoTimeLimitMs));
        QApplication::setActiveWindow(nullptr);
        QWidget* owner = nullptr;
        QPoint centre;
        whenModal<QMessageBox>([&](QMessageBox& d) {
            owner = d.parentWidget();
            centre = d.frameGeometry().center();
            d.accept();
        });
        TAccessDialog::InfoBox(QStringLiteral("保存成功"));
        QCOMPARE(owner, &main);
        QVERIFY2((centre - main.frameGeometry().center()).manhattanLength() < 60,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }

    // A box comes in front of the window the user works in, also when no window is active as
    // right after the wait window went: a modal dialog that is open, a run window that stays on
    // top (and the box then stays on top too). It never belongs to the wait window, which goes
    // away under it, not even to one that takes the input while it shows.
    void boxInFrontOfTheWindowInUse_data()
    {
        QTest::addColumn<QString>("inUse");
        QTest::newRow("modal dialog") << "modal dialog";
        QTest::newRow("run window staying on top") << "run window";
        QTest::newRow("modal wait window") << "modal wait window";
    }
    void boxInFrontOfTheWindowInUse()
    {
        QFETCH(QString, inUse);
        keepModalsInFront();
        QMainWindow main;
        main.setGeometry(300, 200, 800, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main, kvtest::kNoTimeLimitMs));
        QWidget run(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        QDialog dialog(&main);
        QPointer<QWidget> owner;   // a wait window that owned it is gone by now
        QPointer<QWindow> transientParent;
        bool onTop = false;
        const auto raiseBox = [&] {
            whenModal<QMessageBox>([&](QMessageBox& box) {
                owner = box.parentWidget();
                transientParent = box.windowHandle()->transientParent();
                onTop = box.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
                box.accept();
            });
            TAccessDialog::ErrorBox(QStringLiteral("无法连接数据库服务器"));
        };
        QWidget* expected = &main;
        if (inUse == QLatin1String("modal dialog")) {
            expected = &dialog;
            whenModal<QDialog>([&](QDialog& d) {
                { WaitScope wait(QStringLiteral("正在进行数据结转工作，请稍候......")); }
                raiseBox();
                d.accept();
            });
            dialog.exec();
        } else if (inUse == QLatin1String("run window")) {
            expected = &run;
            run.setGeometry(500, 300, 400, 300);
            run.show();
            QVERIFY(QTest::qWaitForWindowExposed(&run, kvtest::kNoTimeLimitMs));
            run.activateWindow();
            { WaitScope wait(QStringLiteral("正在进行数据结转工作，请稍候......")); }
            raiseBox();
        } else {
            WaitScope wait(QStringLiteral("正在进行数据计算工作，请稍候......"), true);
            QVERIFY(QApplication::activeModalWidget() == WaitScope::current());
            raiseBox();
        }
        QCOMPARE(owner.data(), expected);
        QCOMPARE(transientParent.data(), expected->windowHandle());
        QCOMPARE(onTop, inUse != QLatin1String("modal dialog"));
    }

    // Boxes and dialogs over a borderless window (the login window) open centred on it, as
    // over a framed one.
    void boxCentredOverTheLoginWindow_data()
    {
        QTest::addColumn<bool>("frameless");
        QTest::newRow("borderless") << true;
        QTest::newRow("framed") << false;
    }
    void boxCentredOverTheLoginWindow()
    {
        QFETCH(bool, frameless);
        QDialog login(nullptr, frameless ? Qt::Dialog | Qt::FramelessWindowHint : Qt::Dialog);
        login.setGeometry(120, 90, 520, 380);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login, kvtest::kNoTimeLimitMs));
        QApplication::setActiveWindow(&login);
        QPoint box;
        whenModal<QMessageBox>([&](QMessageBox& d) {
            box = d.geometry().center();
            d.accept();
        });
        TAccessDialog::WarningBox(QStringLiteral("用户编码或密码不正确"));
        QVERIFY2((box - login.geometry().center()).manhattanLength() < 40,
                 qPrintable(QStringLiteral("%1,%2").arg(box.x()).arg(box.y())));
        // a dialog of its own (the owner's password of a new account set)
        QDialog prompt(&login);
        prompt.resize(320, 140);
        centreOver(&prompt, &login);
        QPoint dialog;
        whenModal<QDialog>([&](QDialog& d) {
            dialog = d.geometry().center();
            d.reject();
        });
        prompt.exec();
        QVERIFY2((dialog - login.geometry().center()).manhattanLength() < 40,
                 qPrintable(QStringLiteral("%1,%2").arg(dialog.x()).arg(dialog.y())));
    }

    // The file dialog speaks Chinese too: its buttons and labels from Qt's translation, the
    // type of a folder from the program's own texts; its type and date columns show whole.
    void fileDialogInChinese()
    {
        QVERIFY(InstallQtChineseTexts(qApp));
        InstallFileDialogLayout(qApp);
        QVERIFY(QDir(workDir.path()).mkpath(QStringLiteral("子目录")));
        QString folderType, typeLabel, header, dateText;
        whenModal<QFileDialog>([&](QFileDialog& d) {
            auto* model = d.findChild<QFileSystemModel*>();
            KV_TRY_VERIFY(model && model->index(workDir.filePath(QStringLiteral("子目录"))).isValid());
            const QModelIndex folder = model->index(workDir.filePath(QStringLiteral("子目录")));
            folderType = model->index(folder.row(), 2, folder.parent()).data().toString();
            typeLabel = d.findChild<QLabel*>(QStringLiteral("fileTypeLabel"))->text();
            header = model->headerData(3, Qt::Horizontal).toString();
            // the folder's date as the program writes dates, whatever the environment's locale
            {
                struct Peek : QStyledItemDelegate
                {
                    void fill(QStyleOptionViewItem* o, const QModelIndex& i) const { initStyleOption(o, i); }
                };
                auto* dates = static_cast<QStyledItemDelegate*>(d.findChild<QTreeView*>(QStringLiteral("treeView"))->itemDelegateForColumn(3));
                KV_TRY_VERIFY(dates);
                QStyleOptionViewItem option;
                static_cast<const Peek*>(dates)->fill(&option, model->index(folder.row(), 3, folder.parent()));
                dateText = option.text;
            }
            auto* tree = d.findChild<QTreeView*>(QStringLiteral("treeView"));
            const QAbstractItemView* view = tree;   // the tree hides the width its contents ask for
            for (int c : {2, 3})
                KV_TRY_VERIFY(tree->columnWidth(c) >= view->sizeHintForColumn(c) && view->sizeHintForColumn(c) > 0);
            const QString dir = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
            if (!dir.isEmpty() && QDir().mkpath(dir)) {
                d.resize(760, 420);
                QTest::qWait(200);
                d.grab().save(QDir(dir).filePath(QStringLiteral("file-dialog.png")));
            }
            d.reject();
        });
        QFileDialog dlg(nullptr, QStringLiteral("保存文件"), workDir.path(), QStringLiteral("execl file (*.xls)"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.exec();
        QCOMPARE(folderType, QStringLiteral("文件夹"));
        QCOMPARE(header, QStringLiteral("修改日期"));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$")).match(dateText).hasMatch(), qPrintable(dateText));
        QVERIFY2(!typeLabel.contains(QStringLiteral("type"), Qt::CaseInsensitive), qPrintable(typeLabel));
    }

    void messageTexts_data()
    {
        QTest::addColumn<int>("no");
        QTest::addColumn<QString>("text");
        QTest::newRow("2") << 2 << "打开表出错！";
        QTest::newRow("4") << 4 << "程序内部错误！数据源为空！";
        QTest::newRow("26") << 26 << "数据库发生并发, 编号已被占用, 是否重试?";
        QTest::newRow("gap 10") << 10 << "未知的信息号！";
        QTest::newRow("negative") << -1 << "未知的信息号！";
        QTest::newRow("lone CR inside") << 8
                                        << QStringLiteral("该帐号用户已经登录，不允许使用同一帐号多次登录。\r请与系统管理员联系。");
    }
    void messageTexts()
    {
        QFETCH(int, no);
        QFETCH(QString, text);
        QCOMPARE(GetMessageText(no), text);
    }

    void infoKeys()
    {
        SysInfo.UserName = QStringLiteral("仓管员");
        QCOMPARE(GetInfoByKey(QStringLiteral("AppName")), AppInfo::title());
        QCOMPARE(GetInfoByKey(QStringLiteral("LoginUserName")), QStringLiteral("仓管员"));
        QCOMPARE(GetInfoByKey(QStringLiteral("appname")), QString());
    }

    void firstEntryWritesTheHeaderAndLaterEntriesAppend()
    {
        SysInfo.UserName = QStringLiteral("仓管员");
        WriteErrorLog(QStringLiteral("打开仓库资料出错!"));
        QFile f(ErrorLogFileName());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray first = f.readAll();
        f.close();
        // The header and the new entry keep their inner breaks as a lone CR.
        QVERIFY(first.startsWith(gbk(QStringLiteral("系统异常记录\r\r开始于"))));
        QVERIFY(first.contains(gbk(QStringLiteral("\r===================\r\n"))));
        QVERIFY(first.contains(gbk(QStringLiteral(" 系统：") + AppInfo::title() + QStringLiteral(" 登录用户：仓管员\r错误信息:打开仓库资料出错!\r\n\r\n"))));
        QVERIFY(first.endsWith("\r\n\r\n"));

        SysInfo.UserName = QStringLiteral("会计");
        WriteErrorLog(QStringLiteral("打开员工资料出错!"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray second = f.readAll();
        f.close();
        // the next entry is appended after the file as it was, byte for byte
        QVERIFY(second.startsWith(first));
        const QString added = QStringDecoder("GB18030")(second.mid(first.size()));
        QVERIFY(!added.contains(QStringLiteral("系统异常记录")));
        QVERIFY(added.endsWith(QStringLiteral(" 登录用户：会计\r错误信息:打开员工资料出错!\r\n\r\n")));
    }

    // A log of the older program, in GBK and with its own line ends, is kept as it is; an entry
    // always begins on a line of its own.
    void existingGbkFileIsKept_data()
    {
        QTest::addColumn<QString>("old");
        QTest::newRow("ends with a line end") << QStringLiteral("系统异常记录\n\n开始于2013-7-1\n===================\n旧记录\n");
        QTest::newRow("ends inside a line") << QStringLiteral("系统异常记录\r\n旧记录");
    }
    void existingGbkFileIsKept()
    {
        QFETCH(QString, old);
        QFile f(ErrorLogFileName());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(gbk(old));
        f.close();
        WriteErrorLog(QStringLiteral("新记录"));
        const QString text = readLog();
        QVERIFY(text.startsWith(old));
        const QString entry = text.mid(old.size());
        QVERIFY(entry.startsWith(old.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\r\n")));
        QVERIFY(entry.contains(QStringLiteral("错误信息:新记录\r\n\r\n")));
        QVERIFY(!entry.contains(QStringLiteral("系统异常记录")));
    }

    // The log grows up to its limit; the entry that finds it there moves it to the one older
    // copy, which replaces the copy before, and begins a new log. A log of 100 MB left by
    // a run before the limit is moved aside the same way, without being read.
    void fullLogIsRotatedIntoOneOlderCopy_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("rotated");
        QTest::newRow("just below the limit") << ErrorLogLimit() - 1 << false;
        QTest::newRow("at the limit") << ErrorLogLimit() << true;
        QTest::newRow("100 MB") << qint64(100) * 1024 * 1024 << true;
    }
    void fullLogIsRotatedIntoOneOlderCopy()
    {
        QFETCH(qint64, size);
        QFETCH(bool, rotated);
        QFile::remove(ErrorLogOldFileName());
        {
            QFile older(ErrorLogOldFileName());
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("the copy before\r\n");
        }
        {
            QFile log(ErrorLogFileName());
            QVERIFY(log.open(QIODevice::WriteOnly));
            log.write(gbk(QStringLiteral("系统异常记录\r\n")));
            QVERIFY(log.resize(size - 2));   // the rest zeros, as the file system gives them
            QVERIFY(log.seek(size - 2));
            log.write("\r\n");
        }
        WriteErrorLog(QStringLiteral("满了"));
        const QFileInfo log(ErrorLogFileName());
        const QFileInfo older(ErrorLogOldFileName());
        if (rotated) {
            QCOMPARE(older.size(), size);
            QVERIFY(readLog().startsWith(QStringLiteral("系统异常记录\r\r开始于")));
            QVERIFY(log.size() < 1024);
        } else {
            QCOMPARE(older.size(), qint64(17));
            QVERIFY(log.size() > size);
            QVERIFY(log.size() < size + 1024);
        }
        QFile f(ErrorLogFileName());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.seek(log.size() - 64));
        QVERIFY(QString(QStringDecoder("GB18030")(f.read(64))).endsWith(QStringLiteral("错误信息:满了\r\n\r\n")));
        f.close();
        QFile::remove(ErrorLogOldFileName());
    }

    void unwritableLogIsSkippedSilently()
    {
        QVERIFY(QDir().mkdir(ErrorLogFileName()));  // a folder where the file should be
        WriteErrorLog(QStringLiteral("x"));
        QVERIFY(QFileInfo(ErrorLogFileName()).isDir());
        QDir().rmdir(ErrorLogFileName());
    }

    void paths()
    {
        QCOMPARE(AddBackslash(QStringLiteral("/opt/kv")), QStringLiteral("/opt/kv/"));
        QCOMPARE(AddBackslash(QStringLiteral("/opt/kv/")), QStringLiteral("/opt/kv/"));
        QCOMPARE(AddBackslash(QStringLiteral("C:\\kv\\")), QStringLiteral("C:\\kv\\"));
        QVERIFY(GetAppDir().endsWith(QLatin1Char('/')));
        QCOMPARE(GetFileVersion(QCoreApplication::applicationFilePath()).count(QLatin1Char('.')), 3);
        QCOMPARE(GetFileVersion(workDir.path() + QStringLiteral("/nosuch")), QStringLiteral("-1"));
        QFile plain(QStringLiteral("plain.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QCOMPARE(GetFileVersion(QStringLiteral("plain.txt")), QString());
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
