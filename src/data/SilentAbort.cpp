#include "data/SilentAbort.h"

#include "data/DatasetError.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"

bool runGuarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const SilentAbort&) {
    } catch (const DatasetError& e) {
        TAccessDialog::ErrorBox(e.text());
    } catch (const SqlError& e) {
        TAccessDialog::ErrorBox(e.text());
    } catch (const std::exception& e) {
        TAccessDialog::ErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        TAccessDialog::ErrorBox(QStringLiteral("应用程序异常错误！"));
    }
    return false;
}
