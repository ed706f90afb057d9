/*
 * Sets up two report windows on the shared report skeleton: one lists the bills posted in a chosen
 * stock period, the other shows the log of fee runs, latest start first. Each constructor hands
 * its Setup to the base, arranges the filter panel, declares the fields of its own dataset and
 * passes that dataset with its columns to setResult. From then on Query refills the same dataset,
 * through OpenProc with the period as argument or through OpenSql with an optional date range. The
 * periods are read once in the constructor and copied into the combo box when the window is shown.
 */
#include "reports/TFormPostingLists.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "foundation/LookupCache.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>

// ---------------------------------------------------------------- posting order

TFormYYYYMMBILLCX::TFormYYYYMMBILLCX(const WindowArgs& args, QWidget* parent)
    : TFormReportRoot(Setup{.caption = QStringLiteral("单据记帐顺序表"),
                            .queryCaption = QStringLiteral("查询"),
                            .applyColumnSettings = false,
                            .exportWord = QStringLiteral("单据记帐顺序表"),
                            .exportFormat = GridExportDialog::Format::Sylk,
                            .drillDown = true},
                      args, parent)
{
    filterLayout()->addWidget(new QLabel(QStringLiteral("请选择会计期间"), Panel1), 0, 0);
    // The combo has a member of its own and the base's ComboBox1 stays null, so the base code that
    // opens ADOQBumen for a store list passes this window by.
    ComboBox1Periods = new QComboBox(Panel1);
    ComboBox1Periods->setObjectName(QStringLiteral("ComboBox1"));
    filterLayout()->addWidget(ComboBox1Periods, 0, 1);
    filterLayout()->setColumnStretch(2, 1);
    // every period with stock movements, newest first
    ADOQBumen->setSql(QStringLiteral("SELECT yyyymm FROM kv_flow_periods()"));
    // ADOQBumen, which the base prepared for the store list, carries the periods here. setResult
    // opens it just for windows with a ComboBox1, so it has to be opened here, after its SQL was
    // replaced.
    ADOQBumen->open();

    ADOStoredProc1 = new Dataset(this);
    ADOStoredProc1->setObjectName(QStringLiteral("ADOStoredProc1"));
    Dataset& ds = *ADOStoredProc1;
    for (const char* f : {"ID", "BILLID", "BILLCODE", "VENDORID", "CLIENTID", "EMPID", "BUMENID", "OLDBILLCODE",
                          "MAKEMAN", "POSTMAN", "MEMO"})
        ds.defineField(QString::fromLatin1(f), Field::String);
    // BILLTYPE and the BILLID above are not among the grid's columns, yet DrillDown reads both
    // from the current row to open the bill.
    ds.defineField(QStringLiteral("BILLTYPE"), Field::Integer);
    // Declared ahead of setResult, which defines a missing column field without naming a type; the
    // date type holds because the field already exists by then.
    ds.defineField(QStringLiteral("BILLDATE"), Field::Date);
    for (const char* f : {"VENDORNAME", "CLIENTNAME", "BUMENNAME", "EMPNAME"})
        ds.addCalcField(QString::fromLatin1(f), Field::String);
    // The rows carry ids, and the names are worked out per row from the lookup cache. Without
    // lookups the handler returns early and sets no name. The vendor and client lookups take the
    // row and the name of its id column, the department and employee lookups take the id text
    // itself.
    ds.onCalcFields = [this](Dataset& d) {
        if (!lookups())
            return;
        d.setValue(QStringLiteral("VENDORNAME"), lookups()->GetVendorNameOfRow(d, QStringLiteral("VENDORID")));
        d.setValue(QStringLiteral("CLIENTNAME"), lookups()->GetClientNameOfRow(d, QStringLiteral("CLIENTID")));
        d.setValue(QStringLiteral("BUMENNAME"), lookups()->GetDepartmentName(d.fieldByName(QStringLiteral("BUMENID")).asString()));
        d.setValue(QStringLiteral("EMPNAME"), lookups()->GetEmployeeName(d.fieldByName(QStringLiteral("EMPID")).asString()));
    };
    setResult(ADOStoredProc1, {{.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期"), .width = 10},  {.field = QStringLiteral("BILLCODE"), .title = QStringLiteral("单据号"), .width = 20},
                               {.field = QStringLiteral("VENDORNAME"), .title = QStringLiteral("供应商"), .width = 20},   {.field = QStringLiteral("CLIENTNAME"), .title = QStringLiteral("客户"), .width = 20},
                               {.field = QStringLiteral("OLDBILLCODE"), .title = QStringLiteral("原始单号"), .width = 16}, {.field = QStringLiteral("BUMENNAME"), .title = QStringLiteral("部门"), .width = 20},
                               {.field = QStringLiteral("MAKEMAN"), .title = QStringLiteral("制单人"), .width = 8},       {.field = QStringLiteral("POSTMAN"), .title = QStringLiteral("记帐人"), .width = 8},
                               {.field = QStringLiteral("EMPNAME"), .title = QStringLiteral("业务员"), .width = 8},       {.field = QStringLiteral("MEMO"), .title = QStringLiteral("备注"), .width = 50}});
}

void TFormYYYYMMBILLCX::FormShow()
{
    // the base form's step does not run here: the window keeps its design-time state
    ComboBox1Periods->clear();
    for (int r = 0; r < ADOQBumen->recordCount(); ++r)
        ComboBox1Periods->addItem(ADOQBumen->valueAt(r, QStringLiteral("yyyymm")).toString());
    // Items keep the row order of the query, so index 0 is the first period it returned. With no
    // periods the combo stays empty and nothing is selected.
    if (ComboBox1Periods->count() > 0)
        ComboBox1Periods->setCurrentIndex(0);
}

void TFormYYYYMMBILLCX::Query()
{
    requireRight({QStringLiteral("ToolButton5")});
    // An item such as 202403 becomes the one bound value of SELECT * FROM YYYYMMPOSTBILL(:p1).
    // Trimming comes before the cut to six characters, so leading blanks use up none of them. An
    // empty combo passes an empty text.
    OpenProc(QStringLiteral("YYYYMMPOSTBILL"), {ComboBox1Periods->currentText().trimmed().left(6)});
}

// ---------------------------------------------------------------- fee-run log

TFormLengCangJiFeiLog::TFormLengCangJiFeiLog(const WindowArgs& args, QWidget* parent)
    : TFormReportRoot(Setup{.caption = QStringLiteral("冷藏计费执行状况"),
                            .queryCaption = QStringLiteral("查询"),
                            .applyColumnSettings = false,
                            .exportWord = QStringLiteral("销售按单毛利计算(不含税价)"),
                            .exportFormat = GridExportDialog::Format::Sylk,
                            .drillDown = false,
                            .dateRange = true,
                            .dateCaption = QStringLiteral("执行日期")},
                      args, parent)
{
    // The base has put the check box and the two date pickers in columns 0 to 2; the empty column
    // 3 takes the spare width.
    filterLayout()->setColumnStretch(3, 1);
    AQrySum = new Dataset(this);
    AQrySum->setObjectName(QStringLiteral("AQrySum"));
    AQrySum->defineField(QStringLiteral("ID"), Field::String);
    AQrySum->defineField(QStringLiteral("JiFeiDate"), Field::DateTime);
    AQrySum->defineField(QStringLiteral("ENDDate"), Field::DateTime);
    AQrySum->defineField(QStringLiteral("ZhuangTai"), Field::String);
    AQrySum->defineField(QStringLiteral("REMARK"), Field::String);
    setResult(AQrySum, {{.field = QStringLiteral("JiFeiDate"), .title = QStringLiteral("执行开始时间"), .width = 30}, {.field = QStringLiteral("ENDDate"), .title = QStringLiteral("执行结束时间"), .width = 30},
                        {.field = QStringLiteral("ZhuangTai"), .title = QStringLiteral("执行情况"), .width = 30},     {.field = QStringLiteral("REMARK"), .title = QStringLiteral("备注"), .width = 50}});
}

void TFormLengCangJiFeiLog::Query()
{
    // The condition that is true for every row lets the date range be appended with AND, and
    // leaves a valid statement when the box is not ticked.
    QString where = QStringLiteral("  where 1=1 ");
    QVariantMap params;
    // Both variables are emptied first, so a query without the date filter does not keep the range
    // of an earlier one.
    AcReport1.setVariable(QStringLiteral("开始日期"), QString());
    AcReport1.setVariable(QStringLiteral("截止日期"), QString());
    if (CheckBox20->isChecked()) {
        const QString from = DateTimePicker21->date().toString(QStringLiteral("yyyy-MM-dd"));
        const QString to = DateTimePicker22->date().toString(QStringLiteral("yyyy-MM-dd"));
        // the end bound is the day without a time of day, as the dates were always compared
        where += QStringLiteral(" AND  JiFeiDate >= :jifeifrom AND  JiFeiDate <= :jifeito");
        // The values are bound under the names used in the condition, without the colon. Both are
        // midnight at the start of the picked day: 1 March to 3 March binds 1 March 00:00 and 3
        // March 00:00.
        params.insert(QStringLiteral("jifeifrom"), DateTimePicker21->date().startOfDay());
        params.insert(QStringLiteral("jifeito"), DateTimePicker22->date().startOfDay());
        AcReport1.setVariable(QStringLiteral("开始日期"), from);
        AcReport1.setVariable(QStringLiteral("截止日期"), to);
    }
    OpenSql(QStringLiteral("Select * from  LengCangJiFeiLog \n") + where + QStringLiteral("\n ORDER BY JiFeiDate DESC "), params);
}
