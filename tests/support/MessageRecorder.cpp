/*
 * Takes over the program's message boxes while the object lives: each box is recorded, handed to
 * the hook, then answered.
 */
#include "support/MessageRecorder.h"

MessageRecorder::MessageRecorder()
{
    m_previous = TAccessDialog::setInterceptor([this](const TAccessDialog::Box& b) {
        m_boxes << b;
        if (m_whileShown)
            m_whileShown(b);
        // Queued answers outrank the default button; a box without either gets Ok.
        if (!m_answers.isEmpty())
            return m_answers.takeFirst();
        return b.defaultButton != QMessageBox::NoButton ? b.defaultButton : QMessageBox::Ok;
    });
}

MessageRecorder::~MessageRecorder()
{
    TAccessDialog::setInterceptor(m_previous);
}

QStringList MessageRecorder::texts() const
{
    QStringList t;
    for (const auto& b : m_boxes)
        t << b.text;
    return t;
}
