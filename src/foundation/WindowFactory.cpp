/*
 * Creates windows by name from a registry of creator functions. Creators are registered under a
 * name, setServices stores the services for windows opened without their own, and create builds a
 * window from both. open adds the rules for showing: it first closes a window of the same name,
 * then hands the new one to the MDI host or, without a host, shows it on its own.
 */
#include "foundation/WindowFactory.h"

#include "data/TAccessDialog.h"
#include "foundation/BillTexts.h"

#include <QHash>
#include <QWidget>

namespace {
struct Entry
{
    QString name;
    WindowFactory::Creator creator;
};

QHash<QString, Entry>& registry()
{
    // Built on first call, so registering from a static initialiser elsewhere does not depend on
    // initialisation order.
    static QHash<QString, Entry> r;
    return r;
}

WindowServices& startUpServices()
{
    static WindowServices s;
    return s;
}
} // namespace

namespace WindowFactory {

void registerWindow(const QString& name, Creator creator)
{
    // The key is lower case while the entry keeps the given spelling. Registering "Abc" and then
    // "abc" leaves one entry, spelled "abc".
    registry().insert(name.toLower(), Entry{.name = name, .creator = std::move(creator)});
}

void registerWindow(const QString& name, std::function<QWidget*()> creator)
{
    // The lambda takes WindowArgs, so this call picks the Creator overload and does not recurse.
    registerWindow(name, [creator = std::move(creator)](const WindowArgs&) { return creator(); });
}

void unregisterWindow(const QString& name)
{
    registry().remove(name.toLower());
}

void clear()
{
    registry().clear();
}

bool contains(const QString& name)
{
    return registry().contains(name.toLower());
}

QStringList names()
{
    QStringList out;
    for (const Entry& e : std::as_const(registry()))
        out << e.name;
    out.sort(Qt::CaseInsensitive);
    return out;
}

void setServices(const WindowServices& services)
{
    startUpServices() = services;
}

WindowServices services()
{
    return startUpServices();
}

QWidget* create(const QString& name, const WindowArgs& args)
{
    const auto it = registry().constFind(name.toLower());
    // A name registered with an empty creator counts as unknown here, although contains reports
    // it.
    if (it == registry().constEnd() || !it->creator)
        return nullptr;
    WindowArgs given = args;
    // Services given by the caller win as a whole; the two sets are not merged.
    if (given.services.empty())
        given.services = startUpServices();
    QWidget* w = it->creator(given);
    if (w && w->objectName().isEmpty())
        w->setObjectName(it->name);
    return w;
}

QWidget* open(MdiHost* host, const QString& name, const WindowArgs& args)
{
    if (!contains(name)) {
        TAccessDialog::WarningBox(BillTexts::notAvailable());
        return nullptr;
    }
    // One window per name: the open one is asked to close; when it refuses (the user kept
    // its edits) it stays the one window of that name and no second one opens.
    if (host)
        if (QWidget* open = host->findChild(name); open && !host->closeChild(open)) {
            open->activateWindow();
            open->setFocus();
            return nullptr;
        }
    QWidget* w = create(name, args);
    // The creator may return null; open then ends without a message, and the previous window of
    // that name is already closed.
    if (!w)
        return nullptr;
    if (host) {
        host->showChild(w);
    } else {
        // Without a host nothing else here owns the window, so it deletes itself on closing.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->showMaximized();
    }
    setCaption(host, w, w->windowTitle());
    return w;
}

void setCaption(MdiHost* host, QWidget* window, const QString& caption)
{
    if (!window)
        return;
    if (host)
        host->setChildCaption(window, caption);
    else
        window->setWindowTitle(caption);
}

} // namespace WindowFactory
