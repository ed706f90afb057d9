/*
 * Lists clients with their receivables, credit limit and last payment date in a window that stays
 * on top without blocking the rest of the program. Each show runs the server function for today
 * and the current stock period, and the window closes itself again when that fails or returns no
 * rows. Printing uses the rows already loaded.
 */
#include "masterdata/TDLGFormCLIENTYYYYMMDD_BJ.h"

#include "data/Dataset.h"
#include "data/DatasetRows.h"
#include "data/SilentAbort.h"
#include "foundation/ServerPeriods.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/ListReports.h"
#include "platform/ReportPrinter.h"

#include <QDate>
#include <QPushButton>
#include <QTimer>

TDLGFormCLIENTYYYYMMDD_BJ::TDLGFormCLIENTYYYYMMDD_BJ(const WindowArgs& args, QWidget* parent)
    : TPickDialog(QStringLiteral("DLGFormCLIENTYYYYMMDD_BJ"), QStringLiteral("应收账款报警"), args.services, parent)
{
    setWindowFlag(Qt::WindowStaysOnTopHint);
    // Closing destroys the dialog, so it must be created on the heap and a plain pointer to it
    // must not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    hideBorderIcons();
    Dataset* list = ownList();
    for (const char* money : {"EAMOUNT", "CREDIT"})
        list->defineField(QString::fromLatin1(money), Field::Money).setDecimals(2);
    setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("客户编码"), .width = 12}, {.field = QStringLiteral("NAME"), .title = QStringLiteral("客户名称"), .width = 24},
                {.field = QStringLiteral("EAMOUNT"), .title = QStringLiteral("应收账款"), .width = 14}, {.field = QStringLiteral("CREDIT"), .title = QStringLiteral("信誉额度"), .width = 14},
                {.field = QStringLiteral("LastSKDate"), .title = QStringLiteral("最后一次收款日期"), .width = 16},
                {.field = QStringLiteral("QiXianDays"), .title = QStringLiteral("欠款提醒天数"), .width = 12}});
    connect(addButton(QStringLiteral("Button1"), QStringLiteral("打印")), &QPushButton::clicked, this,
            &TDLGFormCLIENTYYYYMMDD_BJ::printList);
    connect(addButton(QStringLiteral("Button4"), QStringLiteral("关闭")), &QPushButton::clicked, this, &QWidget::close);
    resize(820, 360);
}

void TDLGFormCLIENTYYYYMMDD_BJ::fill()
{
    // Today, by this computer's clock, is both the begin and the end date, so the range covers a
    // single day.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    runListQuery({QStringLiteral("SELECT * FROM clientyyyymmdd_bj(:begin_date, :end_date, :yyyymm)"),
                  {{QStringLiteral("begin_date"), today}, {QStringLiteral("end_date"), today},
                   {QStringLiteral("yyyymm"), StockPeriodNow()}}});
}

void TDLGFormCLIENTYYYYMMDD_BJ::printList()
{
    ReportPrinter printer(objectName());
    printer.setDataset(QStringLiteral("应收账款报警"), datasetRows(*list()));
    // This is the day of printing; if the window is left open past midnight it is later than the
    // day the rows were queried for.
    printer.setVariable(QStringLiteral("日期"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    printer.setVariable(QStringLiteral("公司名称"), SysInfo.CompanyName);
    PreviewListReport(this, printer);
}

void TDLGFormCLIENTYYYYMMDD_BJ::showEvent(QShowEvent* e)
{
    TPickDialog::showEvent(e);
    // A failed query makes the test below stop before it looks at the list.
    const bool filled = runGuarded([this] { fill(); });
    if (!filled || list()->isEmpty())
        QTimer::singleShot(0, this, &QWidget::close);
}
