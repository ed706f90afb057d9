#include "data/WindowPlacement.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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

class CentreOver : public QObject
{
public:
    CentreOver(QWidget* popup, QWidget* owner) : QObject(popup), m_owner(owner) { popup->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !m_owner)
            return false;
        const QWidget* owner = m_owner->window();
        if (!owner->isVisible())
            return false;
        auto* popup = static_cast<QWidget*>(watched);
        // the size the box lays itself out at; its frame is the window manager's and is left out
        const QSize size = popup->size().expandedTo(popup->sizeHint());
        QPoint at = owner->geometry().center() - QPoint(size.width() / 2, size.height() / 2);
        // kept on the owner's screen
        if (const QScreen* screen = owner->screen()) {
            const QRect avail = screen->availableGeometry();
            at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - size.width())));
            at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() - size.height())));
        }
        popup->move(at);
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

void centreOver(QWidget* popup, QWidget* owner)
{
    if (popup && owner)
        new CentreOver(popup, owner);
}
