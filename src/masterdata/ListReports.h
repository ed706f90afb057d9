#pragma once
// The print of the master lists: a filled template in the print preview ("打印") or in the
// template designer ("打印格式"); what goes wrong is shown in the error box.
class QWidget;
class ReportPrinter;
class TFormRoot;

void PreviewListReport(QWidget* window, const ReportPrinter& printer);
void DesignListReport(TFormRoot* window, const ReportPrinter& printer);
