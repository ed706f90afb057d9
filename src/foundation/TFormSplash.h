#pragma once
// The splash window shown while the program starts, and the about box.
#include <QWidget>

class QLabel;

class TFormSplash : public QWidget
{
    Q_OBJECT
public:
    TFormSplash();
};

// Borderless, 503 x 401, closed by a click anywhere; frees itself when closed.
class TAboutBox : public QWidget
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QLabel* Version = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};
