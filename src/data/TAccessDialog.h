#pragma once
// The one way the program shows message boxes: every warning, error, information box and
// question is captioned with the application title unless the caller names a caption.
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <functional>

class TAccessDialog
{
public:
    enum Kind : int { Warning = 0, Error = 1, Information = 2, Plain = 3 };

    // Yes 0, No 1, Cancel (or Escape) 2; No is the default button.
    static int AskYesNoCancel(const QString& text, const QString& caption = {});
    // True on Yes; No is the default button and Escape answers No.
    static bool AskYesNo(const QString& text, const QString& caption = {});
    // OK/Cancel question (backup and restore ask under "提示"); True on OK.
    static bool AskOkCancel(const QString& text, const QString& caption);
    // Retry/Cancel question without an icon; True on Retry.
    static bool AskRetryCancel(const QString& text, const QString& caption);

    // One OK button, the application title as caption; Kind 0 warning, 1 error,
    // 2 information, anything else no icon.
    static void MessageByKind(const QString& text, int kind);
    static void WarningBox(const QString& text) { MessageByKind(text, Warning); }
    static void ErrorBox(const QString& text) { MessageByKind(text, Error); }
    static void InfoBox(const QString& text) { MessageByKind(text, Information); }
    // The plain OK box without an icon.
    static void PlainBox(const QString& text) { MessageByKind(text, Plain); }

    // What a box shows; handed to the interceptor that tests install.
    struct Box
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    };
    using Interceptor = std::function<QMessageBox::StandardButton(const Box&)>;

    // Replaces the modal box by a function (tests answer boxes this way); an empty function
    // restores the real boxes. Returns the previous interceptor.
    static Interceptor setInterceptor(Interceptor interceptor);

    // Shows the box (or hands it to the interceptor) and answers the button pressed. While a
    // Deferral lives, a box with one button is shown only once control is back in the event
    // loop and answers that button at once.
    static QMessageBox::StandardButton show(const Box& box);

    // Held while an editor hands its value over or is left: a modal box's event loop would let
    // the view close and delete the editor under the code still using it. Boxes with one button
    // wait until the editor is done (in the order they were asked for); a question, which needs
    // its answer, is still asked at once.
    class Deferral
    {
    public:
        Deferral();
        ~Deferral();
        Deferral(const Deferral&) = delete;
        Deferral& operator=(const Deferral&) = delete;
    };
    static bool deferring();
    // Runs fn (unless context is gone by then) after the boxes deferred so far have been shown;
    // at once when none waits and no Deferral lives.
    static void afterDeferred(QObject* context, std::function<void()> fn);
};
