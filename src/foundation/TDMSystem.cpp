#include "foundation/TDMSystem.h"

#include "data/SilentAbort.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

TDMSystem* DMSystem = nullptr;

bool InstallQtChineseTexts(QCoreApplication* app)
{
    auto* qt = new QTranslator(app);
    if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return QCoreApplication::installTranslator(qt);
    delete qt;
    return false;
}

KelvoraApplication::KelvoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallQtChineseTexts(this);
}

bool KelvoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        TDMSystem::ApplicationEventsException(std::current_exception());
        return false;
    }
}

TDMSystem::TDMSystem(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMSystem"));
    DMSystem = this;
}

TDMSystem::~TDMSystem()
{
    if (DMSystem == this)
        DMSystem = nullptr;
}

void TDMSystem::ApplicationEventsException(std::exception_ptr e)
{
    // The guard of the actions shows an exception the same way (and keeps the silent abort
    // silent).
    runGuarded([&] { std::rethrow_exception(e); });
}
