#pragma once
// Answers the program's message boxes in a test and keeps what they said.
#include "data/TAccessDialog.h"

#include <QList>
#include <QStringList>
#include <functional>

class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();

    // Answers for the next questions, in order; a box without a queued answer gets its
    // default button.
    void answer(QMessageBox::StandardButton b) { m_answers << b; }

    const QList<TAccessDialog::Box>& boxes() const { return m_boxes; }
    QStringList texts() const;
    int count() const { return m_boxes.size(); }
    QString last() const { return m_boxes.isEmpty() ? QString() : m_boxes.last().text; }
    void clear() { m_boxes.clear(); }
    // Runs while each box is up (what the screen shows at that moment).
    void whileShown(std::function<void(const TAccessDialog::Box&)> fn) { m_whileShown = std::move(fn); }

private:
    QList<TAccessDialog::Box> m_boxes;
    QList<QMessageBox::StandardButton> m_answers;
    TAccessDialog::Interceptor m_previous;
    std::function<void(const TAccessDialog::Box&)> m_whileShown;
};
