#pragma once
// The main window: the MDI frame that lives from login to the end of the program, with the
// main menu, the window bar of the open child windows, the status bar with the login values,
// the Enter-as-Tab rule and the closing question. Every function window is opened from here,
// through the one authorisation check that the menu, the navigation map and the open-bill
// dispatcher share.
#include "foundation/WindowFactory.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class TWindowBar;
struct MenuCommand;

class TFrmMain : public QMainWindow, public MdiHost
{
    Q_OBJECT
public:
    TFrmMain();
    ~TFrmMain() override;

    using QMainWindow::findChild;

    TWindowBar* WindowBar() const { return m_bar; }
    QMdiArea* MdiArea() const { return m_mdi; }

    // Status-bar panels by index (0 to 11).
    QLabel* Panel(int index) const;
    static constexpr int UserPanel = 3;
    static constexpr int FinancePeriodPanel = 7;
    static constexpr int StockPeriodPanel = 9;
    static constexpr int BusinessDatePanel = 11;
    // Rewrite the period panels after a period run ("会计期间：2024年07月", "进销存期间：…").
    void ShowFinancePeriod(const QString& yyyymm);
    void ShowStockPeriod(const QString& yyyymm);

    // ---- commands (the menu, the navigation map and other callers)
    // Runs the command of a menu item or handler by its item name ("N10"): the authorisation
    // check, the checks of the command, then its action. A refusal shows its warning and
    // ends with the silent abort.
    void RunCommand(const QString& item);
    // The menu item of that name, or null.
    QAction* MenuItem(const QString& item) const;
    // The menu item that opens the named window (without regard to case), empty when none does.
    static QString MenuItemOpening(const QString& window);
    // The one authorisation check: the user's rights deny neither the item nor a menu that
    // holds it.
    bool IsItemAllowed(const QString& item) const;
    // A window may be opened only when no command that opens it is denied.
    bool IsWindowAllowed(const QString& windowName) const;
    // True for "0001", whose code alone unlocks the administrator's items.
    static bool IsAdministrator();

    // Opens a function window by name as a maximized child (an open one of that name closes
    // first), on the given bill when billId is not empty. Warns and aborts when the window is
    // not part of this version.
    void OpenFormByName(const QString& name, const QString& billId = {});
    // Opens a bill's window on that one bill, after the authorisation check of the window.
    void OpenBill(const QString& windowName, const QString& billId);
    // Opens (or brings forward) the navigation map.
    void ShowNavigationMap();
    void SetMDIChildCaption(QWidget* form, const QString& caption);

    // ---- MdiHost
    QWidget* findChild(const QString& name) const override;
    bool closeChild(QWidget* window) override;
    void showChild(QWidget* window) override;
    void setChildCaption(QWidget* window, const QString& caption) override { SetMDIChildCaption(window, caption); }

signals:
    // The start-of-day work after the first showing is done (status bar filled, map open).
    void FormShowDone();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;

private:
    void buildMenu();
    void buildStatusBar();
    void FormShow();
    void startOfDay();
    void warnOfLoginSettings();
    void runAction(const MenuCommand& c);
    void check(const MenuCommand& c) const;
    void showRunDialog(const QString& name);
    void showModalDialog(const QString& name, const char* property = nullptr, const QVariant& value = {});
    void runFinancePeriodCommand(const QString& item, const QString& dialog);
    // The administrative commands done here (AdminCommands.cpp); false for any other item.
    bool runAdminCommand(const QString& item);
    void BackupDatabase();
    void RestoreDatabase();
    void RebuildSystemData();
    void UndoFinanceStart();
    // Closes every window that shows account-set data: the child windows (one with unsaved
    // edits asks) and the run dialogs; the navigation map stays. False when one stays open.
    bool CloseDataWindows();
    QMdiSubWindow* subWindowOf(const QWidget* w) const;
    [[noreturn]] static void notAvailable();

    QMdiArea* m_mdi = nullptr;
    TWindowBar* m_bar = nullptr;
    QList<QLabel*> m_panels;
    QHash<QString, QAction*> m_items;       // item name (lower case) -> action
    QHash<QString, QString> m_parentOf;     // item name (lower case) -> parent menu name
    QSet<QString> m_denied;                 // item names the rights deny (lower case)
    bool m_shown = false;
    bool m_endWithoutAsking = false;   // after a restore: the program ends, nothing is asked
    class QObject* m_enterAsTab = nullptr;
};

extern TFrmMain* FrmMain;
