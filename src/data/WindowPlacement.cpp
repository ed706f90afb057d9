/*
 * Corrects where windows open by watching their show events. Each placing function hangs a small
 * event filter on the window as its child, so the filter works at every show and dies with the
 * window. One more filter sits on the application and raises modal windows above stay-on-top ones.
 * The filters return false throughout, so the show event still reaches the window.
 */
#include "data/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>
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
                // With an owner put at (400, 300) but reported at (0, 0), the offset is (400,
                // 300), and a popup placed at (10, 20) moves to (410, 320).
                popup->move(popup->pos() + off);
            }
        return false;
    }

private:
    // Becomes null when the owner is deleted first; the popup then opens where it was placed.
    QPointer<QWidget> m_owner;
};

class CentreOver : public QObject
{
public:
    CentreOver(QWidget* popup, QWidget* owner) : QObject(popup), m_owner(owner) { popup->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* popup = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show) {
            // a box lays itself out as it is shown (after this event): centred now on the size
            // it has, and once more on the size it took
            centre(popup);
            // The filter is the call's context, so the queued call is dropped if the popup, and
            // the filter with it, is gone by then.
            QMetaObject::invokeMethod(this, [this, popup] { centre(popup); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void centre(QWidget* popup) const
    {
        if (!m_owner)
            return;
        const QWidget* owner = m_owner->window();
        if (!owner->isVisible())
            return;
        // the box's frame is the window manager's and is left out
        const QSize size = popup->size();
        // An owner of 800 x 600 at (100, 100) has its centre at (499, 399), so a box of 200 x 100
        // goes to (399, 349).
        QPoint at = owner->geometry().center() - QPoint(size.width() / 2, size.height() / 2);
        // kept on the owner's screen
        if (const QScreen* screen = owner->screen()) {
            const QRect avail = screen->availableGeometry();
            // std::clamp needs its upper bound not below the lower one, which the inner max
            // ensures. On a screen from 0 to 1919 a box 2000 wide would give -81; it gets 0 and
            // keeps its left edge in view.
            at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - size.width())));
            at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() - size.height())));
        }
        if (popup->pos() != at)
            popup->move(at);
    }

    QPointer<QWidget> m_owner;
};
class CentreOnScreen : public QObject
{
public:
    explicit CentreOnScreen(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (const QScreen* screen = w->screen()) {
            const QRect avail = screen->availableGeometry();
            const QPoint at = avail.center() - QPoint(w->width() / 2, w->height() / 2);
            if (w->pos() != at)
                w->move(at);
        }
        return false;
    }
};

class ModalsInFront : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // the show event comes after the native window is made and before it is mapped
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        QWindow* handle = w->windowHandle();
        if (!w->isWindow() || !w->isModal() || !handle || handle->flags().testFlag(Qt::WindowStaysOnTopHint))
            return false;
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        const bool coveredAbove = std::any_of(tops.cbegin(), tops.cend(), [w](const QWidget* top) {
            return top != w && top->isVisible() && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        });
        // Set on the native window, since changing the widget's own flags would hide it in the
        // middle of being shown.
        if (coveredAbove)
            handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
        return false;
    }
};
} // namespace

void keepModalsInFront()
{
    // Guards against a second filter. Without an application nothing is installed, and a later
    // call can still do it.
    static QPointer<ModalsInFront> filter;
    if (!filter && qApp) {
        filter = new ModalsInFront(qApp);
        qApp->installEventFilter(filter);
    }
}

QPoint misplacement(const QWidget* window)
{
    if (!window)
        return {};
    window = window->window();
    if (!window->isVisible() || !window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    return window->geometry().topLeft() - window->mapToGlobal(QPoint(0, 0));
}

// Call it once for a popup: each call adds a filter, and two would add the offset twice.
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

void centreOnScreen(QWidget* window)
{
    if (window)
        new CentreOnScreen(window);
}
