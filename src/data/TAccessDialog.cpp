#include "data/TAccessDialog.h"

#include "data/Tdlgbox.h"
#include "data/WindowPlacement.h"
#include "platform/AppInfo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace {
TAccessDialog::Interceptor& interceptor()
{
    static TAccessDialog::Interceptor fn;
    return fn;
}

int& deferralDepth()
{
    static int depth = 0;
    return depth;
}

// What waits for the event loop: boxes and the work that follows them, in order.
struct Pending
{
    QPointer<QObject> context;   // null for a box
    bool hasContext = false;
    std::function<void()> run;
};

std::deque<Pending>& pending()
{
    static std::deque<Pending> queue;
    return queue;
}

bool& flushPosted()
{
    static bool posted = false;
    return posted;
}

bool& flushing()
{
    static bool running = false;
    return running;
}

void flushPending()
{
    flushPosted() = false;
    // a box shown by the running flush has its own loop: what it queues waits for the box
    if (flushing())
        return;
    if (deferralDepth() > 0) {
        // reached from a question's own loop inside an editor's hand-over: wait for it to end
        flushPosted() = true;
        QTimer::singleShot(50, qApp, &flushPending);
        return;
    }
    struct Running
    {
        Running() { flushing() = true; }
        ~Running() { flushing() = false; }
    } running;
    while (!pending().empty()) {
        Pending p = std::move(pending().front());
        pending().pop_front();
        if (!p.hasContext || p.context)
            p.run();
    }
}

void queuePending(Pending p)
{
    pending().push_back(std::move(p));
    if (!flushPosted()) {
        flushPosted() = true;
        QMetaObject::invokeMethod(qApp, &flushPending, Qt::QueuedConnection);
    }
}

QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? AppInfo::title() : caption;
}

// A window a box may belong to: shown, and not the wait window, which goes away under it.
bool mayOwnBoxes(const QWidget* w)
{
    return w && w->isVisible() && !qobject_cast<const Tdlgbox*>(w) && !(w->windowType() == Qt::Popup)
           && !(w->windowType() == Qt::ToolTip);
}

// The window a box belongs to: the box opens centred over it and in front of it. A modal
// dialog that is open comes first (the box is asked from it, or it would cover the box), then
// the active window, else (no window manager, or none active yet, as right after the wait
// window went) the window holding the focus, a run window that stays on top, and last the
// program's main window. A hidden window would place the box where it would have been.
QWidget* boxOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget(); mayOwnBoxes(modal))
        return modal;
    if (QWidget* active = QApplication::activeWindow(); mayOwnBoxes(active))
        return active;
    if (QWidget* focus = QApplication::focusWidget(); focus && mayOwnBoxes(focus->window()))
        return focus->window();
    QWidget* onTop = nullptr;
    QWidget* main = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!mayOwnBoxes(top))
            continue;
        if (top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            onTop = top;
        else if (top->inherits("QMainWindow"))
            main = top;
    }
    return onTop ? onTop : main;
}
void toFront(QWidget* box)
{
    box->raise();
    box->activateWindow();
}

// While a box is up: its owner's window activated (by the window manager, or a click on it)
// brings the box back in front of it.
class BackInFront : public QObject
{
public:
    BackInFront(QWidget* box, QWidget* owner) : m_box(box), m_owner(owner ? owner->window() : nullptr)
    {
        if (m_owner)
            m_owner->installEventFilter(this);
    }
    ~BackInFront() override
    {
        if (m_owner)
            m_owner->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && m_box && m_box->isVisible())
            QTimer::singleShot(0, m_box, [box = m_box] {
                if (box && box->isVisible())
                    toFront(box);
            });
        return false;
    }

private:
    QPointer<QWidget> m_box;
    QPointer<QWidget> m_owner;
};
} // namespace

TAccessDialog::Interceptor TAccessDialog::setInterceptor(Interceptor fn)
{
    Interceptor previous = std::move(interceptor());
    interceptor() = std::move(fn);
    return previous;
}

TAccessDialog::Deferral::Deferral()
{
    ++deferralDepth();
}

TAccessDialog::Deferral::~Deferral()
{
    --deferralDepth();
}

bool TAccessDialog::deferring()
{
    return deferralDepth() > 0;
}

void TAccessDialog::afterDeferred(QObject* context, std::function<void()> fn)
{
    if (!deferring() && pending().empty()) {
        if (context)
            fn();
        return;
    }
    queuePending(Pending{.context = context, .hasContext = true, .run = std::move(fn)});
}

QMessageBox::StandardButton TAccessDialog::show(const Box& box)
{
    const bool oneButton = box.buttons == QMessageBox::StandardButtons(QMessageBox::Ok)
                           || box.buttons == QMessageBox::StandardButtons(QMessageBox::NoButton);
    if (deferring() && oneButton && qApp) {
        queuePending(Pending{.context = nullptr, .hasContext = false, .run = [box] { show(box); }});
        return QMessageBox::Ok;
    }
    if (interceptor())
        return interceptor()(box);

    QWidget* owner = boxOwner();
    QMessageBox mb(box.icon, box.caption, box.text, box.buttons, owner);
    mb.setObjectName(QStringLiteral("MessageBox"));
    // centred over the owner where the owner is, also when the window system misreports it
    centreOver(&mb, owner);
    if (box.defaultButton != QMessageBox::NoButton)
        mb.setDefaultButton(box.defaultButton);
    if (box.escapeButton != QMessageBox::NoButton)
        mb.setEscapeButton(box.escapeButton);
    // in front with the keyboard once shown, and again whenever the window manager hands the
    // focus to its owner meanwhile (as a wait window goes): a box behind its owner leaves the
    // program looking frozen
    QTimer::singleShot(0, &mb, [&mb] { toFront(&mb); });
    BackInFront backInFront(&mb, owner);
    mb.exec();
    QAbstractButton* clicked = mb.clickedButton();
    if (!clicked)
        return box.escapeButton != QMessageBox::NoButton ? box.escapeButton : QMessageBox::NoButton;
    return mb.standardButton(clicked);
}

int TAccessDialog::AskYesNoCancel(const QString& text, const QString& caption)
{
    Box b{captionOr(caption), text, QMessageBox::Information,
          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No, QMessageBox::Cancel};
    switch (show(b)) {
    case QMessageBox::Yes: return 0;
    case QMessageBox::No: return 1;
    default: return 2;
    }
}

bool TAccessDialog::AskYesNo(const QString& text, const QString& caption)
{
    Box b{captionOr(caption), text, QMessageBox::Information,
          QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No};
    return show(b) == QMessageBox::Yes;
}

bool TAccessDialog::AskOkCancel(const QString& text, const QString& caption)
{
    Box b{captionOr(caption), text, QMessageBox::Question,
          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel};
    return show(b) == QMessageBox::Ok;
}

bool TAccessDialog::AskRetryCancel(const QString& text, const QString& caption)
{
    Box b{captionOr(caption), text, QMessageBox::NoIcon,
          QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, QMessageBox::Cancel};
    return show(b) == QMessageBox::Retry;
}

void TAccessDialog::MessageByKind(const QString& text, int kind)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case Warning: icon = QMessageBox::Warning; break;
    case Error: icon = QMessageBox::Critical; break;
    case Information: icon = QMessageBox::Information; break;
    default: break;
    }
    show(Box{AppInfo::title(), text, icon, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
}
