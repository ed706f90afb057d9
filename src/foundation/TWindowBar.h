#pragma once
// The window bar of the main window: one button per open child window, exactly one of them
// down (the active child's). A button belongs to its window and goes when the window goes.
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

class TWindowBar : public QWidget
{
    Q_OBJECT
public:
    explicit TWindowBar(QWidget* parent = nullptr);

    // Adds the button of a window (its caption comes later, from SetCaption); one per window.
    QToolButton* AddItem(QWidget* window);
    // The button of the window, or null.
    QToolButton* ItemOf(const QWidget* window) const;
    // The window a button belongs to.
    QWidget* WindowOf(const QToolButton* button) const;
    void RemoveItem(QWidget* window);
    // Puts the window's button down without announcing it.
    void SelectItem(const QWidget* window);
    void SetCaption(const QWidget* window, const QString& caption);
    QList<QToolButton*> Buttons() const;

signals:
    // The user put down the button of this window.
    void ItemSelected(QWidget* window);

private:
    void updateFonts();

    QButtonGroup* m_group;
    QHBoxLayout* m_layout;
    QList<QPair<QWidget*, QToolButton*>> m_items;
};
