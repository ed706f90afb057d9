/*
 * Puts up a small grey box with a busy bar and one line of text while a scope lasts. WaitScope
 * builds the box, shows it and publishes it in g_current; its destructor clears that pointer
 * before deleting the box, so current() never hands out a deleted one.
 */
#include "data/Tdlgbox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QScreen>

namespace {
Tdlgbox* g_current = nullptr;
}

Tdlgbox::Tdlgbox(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("dlgbox"));
    // WaitScope closes the box and then deletes it itself, so closing must not also schedule a
    // deletion.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    setPalette(pal);
    auto* layout = new QHBoxLayout(this);
    auto* busy = new QProgressBar(this);
    busy->setObjectName(QStringLiteral("Animate1"));
    // An empty range turns the bar into a busy indicator without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(48);
    Panel1 = new QLabel(QStringLiteral("正在准备数据......"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setMinimumWidth(320);
    layout->addWidget(busy);
    layout->addWidget(Panel1, 1);
    resize(420, 64);
}

void Tdlgbox::setText(const QString& text) { Panel1->setText(text); }
QString Tdlgbox::text() const { return Panel1->text(); }

void Tdlgbox::showNow()
{
    if (QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    show();
    raise();
    repaint();
    // Lets the window system's events through so the box really appears, while clicks and keys
    // wait in the queue instead of starting another action here.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

WaitScope::WaitScope(const QString& text, bool modal) : m_box(new Tdlgbox)
{
    m_box->setText(text);
    // Modality takes effect only when set before the window is shown.
    if (modal)
        m_box->setWindowModality(Qt::ApplicationModal);
    m_box->showNow();
    g_current = m_box;
}

WaitScope::~WaitScope()
{
    g_current = nullptr;
    m_box->close();
    delete m_box;
}

void WaitScope::setText(const QString& text) { m_box->setText(text); }

Tdlgbox* WaitScope::current() { return g_current; }
