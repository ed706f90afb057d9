/*
 * Keeps one process-wide table from lower-cased window names to creator functions and builds
 * windows from it on request; the spelling given at registration is kept beside the creator.
 */
#include "billengine/WindowFactory.h"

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
    static QHash<QString, Entry> r;
    return r;
}
} // namespace

namespace WindowFactory {

void registerWindow(const QString& name, Creator creator)
{
    registry().insert(name.toLower(), Entry{name, std::move(creator)});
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
    // QHash has no stable order, so the names are sorted.
    out.sort(Qt::CaseInsensitive);
    return out;
}

QWidget* create(const QString& name)
{
    const auto it = registry().constFind(name.toLower());
    // An empty creator counts as unknown here, since calling an empty std::function throws;
    // contains() still answers true for it.
    if (it == registry().constEnd() || !it->creator)
        return nullptr;
    QWidget* w = it->creator();
    if (w && w->objectName().isEmpty())
        w->setObjectName(it->name);
    return w;
}

} // namespace WindowFactory
