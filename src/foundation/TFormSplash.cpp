/*
 * Draws the start-up and about windows, both frameless, of fixed size and centred on the primary
 * screen. Each constructor fixes its size first, since the shared picture is painted to that size
 * and the centring is worked out from it. The about window closes on a mouse press.
 */
#include "foundation/TFormSplash.h"

#include "foundation/ProgramInfo.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The program's own artwork: a cold blue field with the system's name.
QPixmap coldStorePicture(QSize size, const QString& subtitle)
{
    // A new pixmap has undefined content, so the gradient must cover all of it before anything
    // else is drawn.
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(12, 60, 112));
    g.setColorAt(1, QColor(120, 186, 226));
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 70), 2));
    const QPointF c(size.width() * 0.8, size.height() * 0.3);
    // Draws one arm pointing up and turns it by 60 degrees each time. Saving and restoring the
    // painter keeps the turns from adding up. In a 480 by 300 picture the centre is at (384, 90).
    for (int i = 0; i < 6; ++i) { // a snow crystal
        p.save();
        p.translate(c);
        p.rotate(i * 60);
        p.drawLine(QPointF(0, 0), QPointF(0, -50));
        p.drawLine(QPointF(0, -30), QPointF(-10, -40));
        p.drawLine(QPointF(0, -30), QPointF(10, -40));
        p.restore();
    }
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(22);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, size.height() / 2 - 40, size.width(), 50), Qt::AlignCenter,
               QStringLiteral("【岚舟冷库管理系统-标准版】"));
    f.setPointSize(11);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, size.height() / 2 + 16, size.width(), 30), Qt::AlignCenter, subtitle);
    return pm;
}

// move() places the top left corner, so half the window is subtracted: a 480 by 300 window on a
// free area of 1920 by 1080 goes to (720, 390). Without a screen it stays where it is.
void centre(QWidget* w)
{
    if (QScreen* s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - w->rect().center());
}
} // namespace

TFormSplash::TFormSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormSplash"));
    setFixedSize(480, 300);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setPixmap(coldStorePicture(size(), QStringLiteral("正在启动，请稍候……")));
    panel->setScaledContents(true);
    l->addWidget(panel);
    centre(this);
}

// Deletes itself when closed, so it must be created with new and not used afterwards.
TAboutBox::TAboutBox(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("关于"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(503, 401);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(rect());
    image->setPixmap(coldStorePicture(size(), QStringLiteral("冷库、仓储、进销存与财务一体化管理")));
    // Lets presses pass through the picture to the window, whose handlers close it.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    Version = new QLabel(this);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setStyleSheet(QStringLiteral("color: white;"));
    Version->setGeometry(24, 300, 455, 24);
    Version->setText(QStringLiteral("版本：") + GetAppVersion() + QStringLiteral(" SQL XP") + GetBuildStamp());
    auto* contact = new QLabel(QStringLiteral("技术支持：岚舟软件客户服务部"), this);
    contact->setObjectName(QStringLiteral("Label1"));
    contact->setStyleSheet(QStringLiteral("color: white;"));
    contact->setGeometry(24, 330, 455, 24);
    for (QLabel* l : {Version, contact})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    centre(this);
}

void TAboutBox::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    close();
}

// Qt reports the second press of a double click as this event and not as a press, so it needs its
// own handler.
void TAboutBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    close();
}
