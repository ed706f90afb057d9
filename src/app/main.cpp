// Entry of the cold-storage management client. Besides the program itself it has one
// command-line mode, --write-ini, which writes the server settings of a workstation.
#include "billengine/BillEngineWindows.h"
#include "foundation/ServerSettings.h"
#include "foundation/StartUp.h"
#include "foundation/TDMSystem.h"
#include "app/ProgramWindows.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {
// One line from standard input, without echo when it is a terminal: a password never has to
// stand on a command line.
QString readSecretLine(const QString& prompt)
{
    // With piped input the prompt and the terminal changes are skipped, so a script can supply the
    // line.
    const bool terminal = isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        // The prompt goes to stderr, which leaves standard output free of it.
        std::fprintf(stderr, "%s", qPrintable(prompt));
        std::fflush(stderr);
        // The untouched copy is what restores the terminal after the read; only the second copy
        // loses ECHO. TCSAFLUSH also discards anything typed before the switch.
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed either, so the line break is printed here.
        std::fprintf(stderr, "\n");
    }
    // getline removes the line feed but keeps the carriage return of a CRLF line: "abc\r\n"
    // arrives as "abc\r" and leaves as "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

// Looks at the raw arguments because the answer decides which application object main creates.
// Whole arguments are compared, so the file must follow --write-ini as an argument of its own.
bool commandLineMode(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* opt : {"--write-ini", "--help", "-h", "--help-all", "-?"})
            if (std::strcmp(argv[i], opt) == 0)
                return true;
    return false;
}

int runCommandLine(int argc, char** argv)
{
    // A core application needs no display, so the settings can be written from a plain console.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvora"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Cold-storage management client."));
    parser.addHelpOption();
    const QCommandLineOption writeIni(
        QStringLiteral("write-ini"),
        QStringLiteral("Write the server settings (section [Net], enciphered) to <file>, e.g. ini/System.ini "
                       "under the program folder, and exit."),
        QStringLiteral("file"));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("With --write-ini: host name (host:port) or socket folder."),
                                    QStringLiteral("server"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("With --write-ini: database login; empty for the system user."),
                                  QStringLiteral("user"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("With --write-ini: password of the login; when left out it is "
                                                     "read from standard input (asked without echo at a terminal)."),
                                      QStringLiteral("password"));
    const QCommandLineOption company(QStringLiteral("company"),
                                     QStringLiteral("With --write-ini: company code of the account sets listed."),
                                     QStringLiteral("code"));
    parser.addOptions({writeIni, server, user, password, company});
    // Handles the help options and unknown options itself and ends the process for them.
    parser.process(app);

    // Reached when the parser took --write-ini as another option's value, as in "--server
    // --write-ini". showHelp ends the process.
    if (!parser.isSet(writeIni)) {
        parser.showHelp(0);
        return 0;
    }
    ServerSettings s;
    s.server = parser.value(server);
    s.user = parser.value(user);
    // A password given as an option wins, even an empty one. Without a login nothing is asked and
    // the password stays empty; with "--user sa" alone it is read after the prompt "Password of
    // sa: ".
    s.password = parser.isSet(password) || s.user.trimmed().isEmpty()
                     ? parser.value(password)
                     : readSecretLine(QStringLiteral("Password of %1: ").arg(s.user.trimmed()));
    s.companyCode = parser.value(company);
    QString error;
    if (!s.write(parser.value(writeIni), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    // Must come before the GUI application is created, since a process may hold only one
    // application object.
    if (commandLineMode(argc, argv))
        return runCommandLine(argc, argv);
    PreferChineseDates();
    KelvoraApplication app(argc, argv);
    // Registration precedes RunProgram so that windows are known by name once the program runs.
    RegisterProgramWindows();
    return RunProgram(app);
}
