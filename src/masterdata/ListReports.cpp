#include "masterdata/ListReports.h"

#include "data/TAccessDialog.h"
#include "platform/ReportPrinter.h"

void PreviewListReport(QWidget* window, const ReportPrinter& printer)
{
    QString error;
    if (!printer.preview(window, &error))
        TAccessDialog::ErrorBox(error);
}

void DesignListReport(QWidget* window, const ReportPrinter& printer)
{
    QString error;
    if (!printer.design(window, true, &error, [](const QString& q) { return TAccessDialog::AskYesNo(q); }))
        TAccessDialog::ErrorBox(error);
}
