#pragma once
// Start-up and shutdown of the program, in one place: splash, data modules, login, the shared
// connection, the login values, the main window and the message loop.
#include <QString>

class KelvoraApplication;
class QMainWindow;
class QWidget;
class TZentakADOSecurity;

// Runs the whole program on the application object; answers the exit code.
int RunProgram(KelvoraApplication& app);

// Reads the periods and the company through the open shared connection and stores the login
// values of the logged-in user.
void StoreLoginValues(const TZentakADOSecurity& security);

// The main window the program runs in after login. Shown by the caller; its first showing
// applies the rights, runs the start-of-day calls, fills the status bar and opens the map.
QMainWindow* CreateMainWindow();

// The receivables alarm over the main window, filled from the server; it closes itself when it
// has nobody to list.
void ShowReceivablesAlarm(QWidget* main);

// Status-bar texts of the login values.
QString FinancePeriodText(const QString& yyyymm);   // "会计期间：2024年07月"
QString StockPeriodText(const QString& yyyymm);     // "进销存期间：2024年07月"
