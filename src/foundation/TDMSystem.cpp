#include "foundation/TDMSystem.h"

#include "data/SqlError.h"
#include "data/TAccessDialog.h"

TDMSystem* DMSystem = nullptr;

KelvoraApplication::KelvoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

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
    try {
        std::rethrow_exception(e);
    } catch (const SqlError& ex) {
        TAccessDialog::ErrorBox(ex.text());
    } catch (const std::exception& ex) {
        TAccessDialog::ErrorBox(QString::fromUtf8(ex.what()));
    } catch (...) {
        TAccessDialog::ErrorBox(QStringLiteral("未知错误"));
    }
}
