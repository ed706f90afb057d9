#pragma once
// The application object and the program-wide handler of unexpected exceptions: an exception
// that escapes an event handler is shown in one error box (its message only, captioned with the
// application title) and the program goes on.
#include <QApplication>
#include <exception>

// Qt's own texts (the buttons of message boxes, the standard dialogs) in Chinese, from the
// translations Qt ships, and the file dialogs' file types they lack; the program's default
// locale Chinese. False when Qt's translations are not installed.
bool InstallQtChineseTexts(QCoreApplication* app);
// Qt's file dialogs show their size, type and date columns whole (a date cut to "2026/1..."
// says nothing) and open wide enough for them.
void InstallFileDialogLayout(QCoreApplication* app);
// Chinese dates in Qt's file dialogs, which follow the system locale: called before the
// application object exists.
void PreferChineseDates();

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
