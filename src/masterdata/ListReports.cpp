/*
 * Hands a filled report to the print preview or to the template designer, and shows the printer's
 * error text in a box when the call returns false.
 */
#include "masterdata/ListReports.h"

#include "data/TAccessDialog.h"
#include "foundation/TFormRoot.h"
#include "foundation/TZentakADOSecurity.h"
#include "platform/ReportPrinter.h"

void PreviewListReport(QWidget* window, const ReportPrinter& printer)
{
    QString error;
    if (!printer.preview(window, &error))
        TAccessDialog::ErrorBox(error);
}

void DesignListReport(TFormRoot* window, const ReportPrinter& printer)
{
    // the print layout is the right of the window's layout button, checked where it runs
    if (TZentakADOSecurity* rights = window->security())
        if (rights->DeniedComponents(window->objectName()).contains(QStringLiteral("ToolButtonPrintStyle"))) {
            // A refused right ends the function here, before the designer has been opened.
            TAccessDialog::WarningBox(QStringLiteral("您无此操作权限，请对本用户进行授权"));
            return;
        }
    QString error;
    // Yes/no questions raised while designing are answered through this callback.
    if (!printer.design(window, true, &error, [](const QString& q) { return TAccessDialog::AskYesNo(q); }))
        TAccessDialog::ErrorBox(error);
}
