#include "data/WindowPlacement.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {
class OpenOver : public QObject
{
public:
    OpenOver(QWidget* popup, QWidget* owner) : QObject(popup), m_owner(owner) { popup->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_owner)
            if (const QPoint off = misplacement(m_owner); !off.isNull()) {
                auto* popup = static_cast<QWidget*>(watched);
                popup->move(popup->pos() + off);
            }
        return false;
    }

private:
    QPointer<QWidget> m_owner;
};
} // namespace

QPoint misplacement(const QWidget* window)
{
    if (!window)
        return {};
    window = window->window();
    if (!window->isVisible() || !window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    return window->geometry().topLeft() - window->mapToGlobal(QPoint(0, 0));
}

void openOver(QWidget* popup, QWidget* owner)
{
    if (popup && owner)
        new OpenOver(popup, owner);
}
