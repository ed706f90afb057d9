#pragma once
// Function windows opened by name. One registry maps a window name (the window's class name
// without its leading "T", which is also the window's object name) to a function that creates
// the window; names are compared without regard to case. The main window fills the registry
// when it is first shown and places the windows through the MdiHost it implements.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The main window's MDI area and window bar, as the windows opened by name see them.
class MdiHost
{
public:
    virtual ~MdiHost() = default;
    // The open child window whose object name equals the name (without regard to case), or
    // nullptr.
    virtual QWidget* findChild(const QString& name) const = 0;
    // Asks the child window to close; its own close handling may refuse. True when it closed.
    virtual bool closeChild(QWidget* window) = 0;
    // Places a new window as a maximized MDI child, gives it a window-bar button (selected while
    // the window is active, removed when the window is destroyed) and shows it. The window is
    // freed when it is closed.
    virtual void showChild(QWidget* window) = 0;
    // The caption of a child window and of its window-bar button.
    virtual void setChildCaption(QWidget* window, const QString& caption) = 0;
};

namespace WindowFactory {
// Creates a new window without a parent.
using Creator = std::function<QWidget*()>;

// Registers the creator under the name, replacing an earlier one of the same name.
void registerWindow(const QString& name, Creator creator);
template<class W>
void registerWindow(const QString& name)
{
    registerWindow(name, [] { return new W; });
}
void unregisterWindow(const QString& name);
void clear();
bool contains(const QString& name);
// The registered names as they were registered.
QStringList names();
// A new window of that name, nullptr when the name is not registered. A window that left its
// object name empty gets the registered name.
QWidget* create(const QString& name);
} // namespace WindowFactory
