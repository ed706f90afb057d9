#pragma once
// A text box with a dialog button: it shows a field (usually a name) and leaves the choosing to
// a dialog that its window opens on the button (customDlg), on a click (clicked) or on a
// double-click (doubleClicked). The text cannot be typed over; where typing opens the dialog,
// a typed key opens it as the button does.
#include <QLineEdit>

class QToolButton;

class DBComboDlg : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBComboDlg(QWidget* parent = nullptr);
    QToolButton* button() const { return m_button; }
    void setTypingOpens(bool on) { m_typingOpens = on; }

signals:
    void customDlg();
    void clicked();
    void doubleClicked();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QToolButton* m_button;
    bool m_typingOpens = false;
};
