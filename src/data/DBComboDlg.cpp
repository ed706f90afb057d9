#include "data/DBComboDlg.h"

#include <QKeyEvent>
#include <QMetaMethod>
#include <QStyle>
#include <QToolButton>

DBComboDlg::DBComboDlg(QWidget* parent) : QLineEdit(parent), m_button(new QToolButton(this))
{
    m_button->setText(QStringLiteral("…"));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, &DBComboDlg::customDlg);
    setTextMargins(0, 0, sizeHint().height(), 0);
}

void DBComboDlg::keyPressEvent(QKeyEvent* e)
{
    // the dialog chooses; keys only move the focus or open the dialog
    if ((e->key() == Qt::Key_Down && e->modifiers() & Qt::AltModifier) || e->key() == Qt::Key_F2) {
        if (m_button->isEnabled())
            emit customDlg();
        return;
    }
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab || e->matches(QKeySequence::Copy)) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // what the user means to type is chosen in the dialog
    const bool typing = !e->text().trimmed().isEmpty() && e->text().at(0).isPrint()
                        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (m_typingOpens && typing && m_button->isEnabled()) {
        emit customDlg();
        return;
    }
    e->ignore();
}

void DBComboDlg::mousePressEvent(QMouseEvent* e)
{
    QLineEdit::mousePressEvent(e);
    if (isEnabled())
        emit clicked();
}

void DBComboDlg::mouseDoubleClickEvent(QMouseEvent* e)
{
    QLineEdit::mouseDoubleClickEvent(e);
    if (!isEnabled())
        return;
    emit doubleClicked();
    // the double-click opens the dialog as the button does, on every such field; one that opens
    // it on a click has opened it on the first press already
    if (m_button->isEnabled() && !isSignalConnected(QMetaMethod::fromSignal(&DBComboDlg::clicked)))
        emit customDlg();
}

void DBComboDlg::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    const int h = height() - 2;
    m_button->setGeometry(width() - h - 1, 1, h, h);
}

void DBComboDlg::changeEvent(QEvent* e)
{
    QLineEdit::changeEvent(e);
    // The text is never typed over, so it is read-only whenever its field is a name worked
    // out from an id; the button, which chooses the id, follows the editor's enabled state.
    if (e->type() == QEvent::EnabledChange)
        m_button->setEnabled(isEnabled());
}
