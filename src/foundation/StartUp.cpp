/*
 * Takes the program from the splash window to the message loop. RunProgram builds the data
 * modules, has the user log in, connects the database, stores the login values and then creates
 * and shows the main window. Later steps use the DmData global and the connection that earlier
 * ones set up, so the order matters.
 */
#include "foundation/StartUp.h"

#include "foundation/SettingsReaders.h"
#include "foundation/TDMSystem.h"
#include "foundation/TDmData.h"
#include "foundation/TFormSplash.h"
#include "foundation/TFrmMain.h"
#include "foundation/WindowFactory.h"
#include "foundation/TSystemInfo.h"
#include "foundation/TZentakADOSecurity.h"

#include <QMainWindow>

namespace {
QString periodText(const QString& prefix, const QString& yyyymm)
{
    // The text "202407" becomes the prefix followed by 2024年07月; a shorter text leaves the missing
    // part empty.
    return prefix + yyyymm.mid(0, 4) + QStringLiteral("年") + yyyymm.mid(4, 2) + QStringLiteral("月");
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
    return new TFrmMain;
}

void ShowReceivablesAlarm(QWidget* main)
{
    // the alarm stays above the main window and goes by itself when nobody is to be listed
    QWidget* alarm = WindowFactory::create(QStringLiteral("DLGFormCLIENTYYYYMMDD_BJ"));
    if (!alarm)
        return;
    // Passing the flags keeps the alarm a window of its own; setParent with the parent alone would
    // embed it in the main window. The call also hides the widget, so show() has to follow.
    alarm->setParent(main, alarm->windowFlags());
    alarm->show();
    if (main)
        alarm->move(main->geometry().center() - alarm->rect().center());
}

int RunProgram(KelvoraApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("kelvora"));
    // Closing the splash or login window must not end the program; quitting is tied to the
    // destruction of the main window below.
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
    // These calls run outside event delivery, so KelvoraApplication::notify cannot catch their
    // exceptions; they are shown here and the program ends with 1.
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
    ShowReceivablesAlarm(main);
    return app.exec();
}
