#include "foundation/StartUp.h"

#include "data/TAccessDialog.h"
#include "foundation/SettingsReaders.h"
#include "foundation/TDMSystem.h"
#include "foundation/TDmData.h"
#include "foundation/TFormSplash.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/AppInfo.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QStatusBar>

namespace {
QString periodText(const QString& prefix, const QString& yyyymm)
{
    return prefix + yyyymm.mid(0, 4) + QStringLiteral("年") + yyyymm.mid(4, 2) + QStringLiteral("月");
}

// The bare frame: asks before the program ends.
class MainFrame : public QMainWindow
{
public:
    using QMainWindow::QMainWindow;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (TAccessDialog::AskYesNo(QStringLiteral("确定要退出系统吗？"))) {
            if (auto* mdi = qobject_cast<QMdiArea*>(centralWidget()))
                mdi->closeAllSubWindows();
            e->accept();
        } else {
            e->ignore();
        }
    }
};

QLabel* panel(QStatusBar* bar, const QString& name, const QString& text, int width, const QString& hint = {})
{
    auto* l = new QLabel(text, bar);
    l->setObjectName(name);
    l->setMinimumWidth(width);
    l->setToolTip(hint);
    bar->addWidget(l);
    return l;
}
} // namespace

QString FinancePeriodText(const QString& yyyymm) { return periodText(QStringLiteral("会计期间："), yyyymm); }
QString StockPeriodText(const QString& yyyymm) { return periodText(QStringLiteral("进销存期间："), yyyymm); }

void StoreLoginValues(const TZentakADOSecurity& security)
{
    const QString password = security.PassWordOption.DecryptPassWord;
    const QString stockPeriod = GetOptionYYYYMM();
    const QString financePeriod = GetOptionCWYYYYMM();
    const QString companyName = GetUnitInfo(QStringLiteral("DANWEINAME"));
    const QString addressPhone = GetUnitInfo(QStringLiteral("ADDRESSPHONE"));
    const QString code = QStringLiteral("0001");
    SetLoginInfo(security.UserID, security.UserName, security.LoginDeptID, code, code, code, code, password,
                 security.SYSDATE, security.UserID, stockPeriod, financePeriod, security.FullName, companyName,
                 addressPhone);
}

QMainWindow* CreateMainWindow()
{
    auto* w = new MainFrame;
    w->setObjectName(QStringLiteral("FrmMain"));
    w->setWindowTitle(AppInfo::title());
    w->setAttribute(Qt::WA_DeleteOnClose);
    auto* mdi = new QMdiArea(w);
    mdi->setObjectName(QStringLiteral("MdiArea"));
    w->setCentralWidget(mdi);
    QStatusBar* bar = w->statusBar();
    bar->setObjectName(QStringLiteral("fcStatusBar1"));
    panel(bar, QStringLiteral("Panel2"), QStringLiteral("操作员："), 20);
    panel(bar, QStringLiteral("Panel3"), SysInfo.UserName, 80);
    panel(bar, QStringLiteral("Panel7"), TZentakADOSecurity::GetLocalComputerName(), 100, QStringLiteral("服务器"));
    panel(bar, QStringLiteral("Panel9"), FinancePeriodText(SysInfo.FinancePeriod), 150);
    panel(bar, QStringLiteral("Panel11"), StockPeriodText(SysInfo.StockPeriod), 150);
    const QString d = SysInfo.SysDate.toString(QStringLiteral("yyyyMMdd"));
    panel(bar, QStringLiteral("Panel5"),
          QStringLiteral("业务日期：") + d.mid(0, 4) + QStringLiteral("年") + d.mid(4, 2) + QStringLiteral("月")
              + d.mid(6, 2) + QStringLiteral("日"),
          150, QStringLiteral("日期/时间："));
    w->resize(1024, 700);
    return w;
}

int RunProgram(KelvoraApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("kelvora"));
    app.setQuitOnLastWindowClosed(false);

    auto* splash = new TFormSplash;
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    new TDMSystem(&app);
    new TDmData(&app);

    splash->close();
    delete splash;

    TZentakADOSecurity& security = *DmData->ZentakADOSecurity1;
    if (!security.Login())
        return 0;

    QMainWindow* main = nullptr;
    try {
        DmData->ConnectDatabase();
        StoreLoginValues(security);
        main = CreateMainWindow();
    } catch (...) {
        TDMSystem::ApplicationEventsException(std::current_exception());
        return 1;
    }
    QObject::connect(main, &QObject::destroyed, &app, &QApplication::quit);
    main->showMaximized();
    return app.exec();
}
