#pragma once
// Function windows opened by name. One registry maps a window name (the window's class name
// without its leading "T", which is also the window's object name) to a function that creates
// the window; names are compared without regard to case. The windows register themselves at
// start-up, the main window places them through the MdiHost it implements, and a window opened
// on one bill gets that bill as a creation argument.
#include "foundation/WindowServices.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <type_traits>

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
// The services every window created here gets unless its arguments name others: set once by the
// start-up layer when the data module is built, cleared when it goes.
void setServices(const WindowServices& services);
WindowServices services();

// Creates a new window without a parent.
using Creator = std::function<QWidget*(const WindowArgs&)>;

// Registers the creator under the name, replacing an earlier one of the same name.
void registerWindow(const QString& name, Creator creator);
// The same for a window that needs no creation arguments.
void registerWindow(const QString& name, std::function<QWidget*()> creator);
// A window class that takes WindowArgs gets them; any other is created with its default
// constructor.
template<class W>
void registerWindow(const QString& name)
{
    registerWindow(name, [](const WindowArgs& args) -> QWidget* {
        if constexpr (std::is_constructible_v<W, const WindowArgs&>)
            return new W(args);
        else
            return new W;
    });
}
// Registers one window per definition row, under the row's formName, created as W on that row.
template<class W, class Def>
void registerRows(std::initializer_list<const Def*> rows)
{
    for (const Def* def : rows)
        registerWindow(QString::fromLatin1(def->formName),
                       [def](const WindowArgs& args) -> QWidget* { return new W(*def, args); });
}
void unregisterWindow(const QString& name);
void clear();
bool contains(const QString& name);
// The registered names as they were registered.
QStringList names();
// A new window of that name, nullptr when the name is not registered. A window that left its
// object name empty gets the registered name.
QWidget* create(const QString& name, const WindowArgs& args = {});

// Opens the window of that name (on args.billId when set) as the host's child: an open window
// of that name is asked to close first (when it refuses it stays, and nullptr comes back), the new one is shown maximized
// and its window-bar button carries its caption. Without a host the window is shown maximized
// on its own. A name that is not registered gets the warning "此版本暂不提供此功能!" and
// nullptr.
QWidget* open(MdiHost* host, const QString& name, const WindowArgs& args = {});
// The caption of a window and, with a host, of its window-bar button.
void setCaption(MdiHost* host, QWidget* window, const QString& caption);
} // namespace WindowFactory
