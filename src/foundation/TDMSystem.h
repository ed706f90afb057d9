#pragma once
// The application object and the program-wide handler of unexpected exceptions: an exception
// that escapes an event handler is shown in one error box (its message only, captioned with the
// application title) and the program goes on.
#include <QApplication>
#include <exception>

// Qt's own texts (the buttons of message boxes, the standard dialogs) in Chinese, from the
// translations Qt ships; false when they are not installed.
bool InstallQtChineseTexts(QCoreApplication* app);

class KelvoraApplication : public QApplication
{
    Q_OBJECT
public:
    KelvoraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

class TDMSystem : public QObject
{
    Q_OBJECT
public:
    explicit TDMSystem(QObject* parent = nullptr);
    ~TDMSystem() override;

    // Shows the exception's message in an error box; a silent abort shows nothing.
    static void ApplicationEventsException(std::exception_ptr e);
};

extern TDMSystem* DMSystem;
