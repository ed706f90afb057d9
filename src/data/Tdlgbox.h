#pragma once
// The wait window shown while a long server call blocks the user-interface thread: one line of
// text, painted before the call and closed after it (also when the call throws).
#include <QLabel>
#include <QWidget>

class Tdlgbox : public QWidget
{
    Q_OBJECT
public:
    explicit Tdlgbox(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    // Shows the window and paints it at once.
    void showNow();

    QLabel* Panel1;
};

// Shows the wait window with the text for the lifetime of the object.
class WaitScope
{
public:
    // A modal wait window takes the user's input while it shows, for work that lets the
    // window's thread keep running meanwhile.
    explicit WaitScope(const QString& text, bool modal = false);
    void setText(const QString& text);
    ~WaitScope();
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
    // The wait window currently shown, if any (tests look at it).
    static Tdlgbox* current();

private:
    Tdlgbox* m_box;
};
