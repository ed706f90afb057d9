#include "reports/TFormPostingLists.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "foundation/TDmData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
} // namespace

// ---------------------------------------------------------------- posting order

TFormYYYYMMBILLCX::TFormYYYYMMBILLCX(QWidget* parent)
    : TFormReportRoot(Setup{u("单据记帐顺序表"), u("查询"), QString(), false, QString(), QString(), u("单据记帐顺序表"),
                            GridExportDialog::Format::Sylk, QString(), true},
                      parent)
{
    filterLayout()->addWidget(new QLabel(u("请选择会计期间"), Panel1), 0, 0);
    ComboBox1Periods = new QComboBox(Panel1);
    ComboBox1Periods->setObjectName(u("ComboBox1"));
    filterLayout()->addWidget(ComboBox1Periods, 0, 1);
    filterLayout()->setColumnStretch(2, 1);
    // every period with stock movements, newest first
    ADOQBumen->setSql(u("SELECT yyyymm FROM kv_flow_periods()"));
    ADOQBumen->open();

    ADOStoredProc1 = new Dataset(this);
    ADOStoredProc1->setObjectName(u("ADOStoredProc1"));
    Dataset& ds = *ADOStoredProc1;
    for (const char* f : {"ID", "BILLID", "BILLCODE", "VENDORID", "CLIENTID", "EMPID", "BUMENID", "OLDBILLCODE",
                          "MAKEMAN", "POSTMAN", "MEMO"})
        ds.defineField(QString::fromLatin1(f), Field::String);
    ds.defineField(u("BILLTYPE"), Field::Integer);
    ds.defineField(u("BILLDATE"), Field::Date);
    for (const char* f : {"VENDORNAME", "CLIENTNAME", "BUMENNAME", "EMPNAME"})
        ds.addCalcField(QString::fromLatin1(f), Field::String);
    ds.onCalcFields = [](Dataset& d) {
        if (!DmData)
            return;
        d.setValue(u("VENDORNAME"), DmData->GetVendorName(d.fieldByName(u("VENDORID")).asString()));
        d.setValue(u("CLIENTNAME"), DmData->GetClientName(d.fieldByName(u("CLIENTID")).asString()));
        d.setValue(u("BUMENNAME"), DmData->GetDepartmentName(d.fieldByName(u("BUMENID")).asString()));
        d.setValue(u("EMPNAME"), DmData->GetEmployeeName(d.fieldByName(u("EMPID")).asString()));
    };
    setResult(ADOStoredProc1, {{u("BILLDATE"), u("单据日期"), 10},  {u("BILLCODE"), u("单据号"), 20},
                               {u("VENDORNAME"), u("供应商"), 20},   {u("CLIENTNAME"), u("客户"), 20},
                               {u("OLDBILLCODE"), u("原始单号"), 16}, {u("BUMENNAME"), u("部门"), 20},
                               {u("MAKEMAN"), u("制单人"), 8},       {u("POSTMAN"), u("记帐人"), 8},
                               {u("EMPNAME"), u("业务员"), 8},       {u("MEMO"), u("备注"), 50}});
}

void TFormYYYYMMBILLCX::FormShow()
{
    // the base form's step does not run here: the window keeps its design-time state
    ComboBox1Periods->clear();
    for (int r = 0; r < ADOQBumen->recordCount(); ++r)
        ComboBox1Periods->addItem(ADOQBumen->valueAt(r, u("yyyymm")).toString());
    if (ComboBox1Periods->count() > 0)
        ComboBox1Periods->setCurrentIndex(0);
}

void TFormYYYYMMBILLCX::Query()
{
    OpenProc(u("YYYYMMPOSTBILL"), {ComboBox1Periods->currentText().trimmed().left(6)});
}

// ---------------------------------------------------------------- fee-run log

TFormLengCangJiFeiLog::TFormLengCangJiFeiLog(QWidget* parent)
    : TFormReportRoot(Setup{u("冷藏计费执行状况"), u("查询"), QString(), false, QString(), QString(),
                            u("销售按单毛利计算(不含税价)"), GridExportDialog::Format::Sylk, QString(), false, true,
                            u("执行日期")},
                      parent)
{
    filterLayout()->setColumnStretch(3, 1);
    AQrySum = new Dataset(this);
    AQrySum->setObjectName(u("AQrySum"));
    AQrySum->defineField(u("ID"), Field::String);
    AQrySum->defineField(u("JiFeiDate"), Field::DateTime);
    AQrySum->defineField(u("ENDDate"), Field::DateTime);
    AQrySum->defineField(u("ZhuangTai"), Field::String);
    AQrySum->defineField(u("REMARK"), Field::String);
    setResult(AQrySum, {{u("JiFeiDate"), u("执行开始时间"), 30}, {u("ENDDate"), u("执行结束时间"), 30},
                        {u("ZhuangTai"), u("执行情况"), 30},     {u("REMARK"), u("备注"), 50}});
}

void TFormLengCangJiFeiLog::Query()
{
    QString where = u("  where 1=1 ");
    QVariantMap params;
    AcReport1.setVariable(u("开始日期"), QString());
    AcReport1.setVariable(u("截止日期"), QString());
    if (CheckBox20->isChecked()) {
        const QString from = DateTimePicker21->date().toString(u("yyyy-MM-dd"));
        const QString to = DateTimePicker22->date().toString(u("yyyy-MM-dd"));
        // the end bound is the day without a time of day, as the dates were always compared
        where += u(" AND  JiFeiDate >= :jifeifrom AND  JiFeiDate <= :jifeito");
        params.insert(u("jifeifrom"), DateTimePicker21->date().startOfDay());
        params.insert(u("jifeito"), DateTimePicker22->date().startOfDay());
        AcReport1.setVariable(u("开始日期"), from);
        AcReport1.setVariable(u("截止日期"), to);
    }
    OpenSql(u("Select * from  LengCangJiFeiLog \n") + where + u("\n ORDER BY JiFeiDate DESC "), params);
}
