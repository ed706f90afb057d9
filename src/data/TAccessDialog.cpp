#include "data/TAccessDialog.h"

#include "data/WindowPlacement.h"
#include "platform/AppInfo.h"

#include <QAbstractButton>
#include <QApplication>

namespace {
TAccessDialog::Interceptor& interceptor()
{
    static TAccessDialog::Interceptor fn;
    return fn;
}

QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? AppInfo::title() : caption;
}

// The window a box belongs to, so that it opens centred over it: the active window, else (no
// window manager, or none active yet) the window holding the focus, else the program's visible
// main window. A hidden window would place the box where it would have been.
QWidget* boxOwner()
{
    QWidget* w = QApplication::activeWindow();
    if (!w && QApplication::focusWidget())
        w = QApplication::focusWidget()->window();
    if (!w || !w->isVisible()) {
        w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("QMainWindow"))
                w = top;
    }
    return w;
}
} // namespace

TAccessDialog::Interceptor TAccessDialog::setInterceptor(Interceptor fn)
{
    Interceptor previous = std::move(interceptor());
    interceptor() = std::move(fn);
    return previous;
}

QMessageBox::StandardButton TAccessDialog::show(const Box& box)
{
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
