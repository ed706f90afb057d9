#pragma once
// Driving the books' windows in tests: a fresh account set with the 2006 chart whose books are
// not started, the login values, the shared data module and the finance windows registered.
#include "billengine/TemplateFixture.h"
#include "foundation/WindowFactory.h"
#include "finance/ChartOfAccounts.h"
#include "finance/FinanceWindows.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

#include <QTreeWidget>
#include <memory>

namespace BooksDriver {

struct Books
{
    QTemporaryDir dataDir;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

    explicit Books(TestDatabase::Template from = TestDatabase::Schema)
    {
        qputenv("KELVORA_DATA_DIR", dataDir.path().toUtf8());
        db = std::make_unique<TestDatabase>(from);
        SysInfo.UserName = QStringLiteral("王会计");
        SysInfo.SysDate = QDate::currentDate();
        SysInfo.FinancePeriod = db->scalar(QStringLiteral("SELECT kv_finance_period()")).toString();
        SysInfo.StockPeriod = SysInfo.FinancePeriod;
        SysInfo.CompanyName = QStringLiteral("岚舟冷链物流有限公司");
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
        RegisterFinanceWindows();
    }
    ~Books()
    {
        dm.reset();
        db.reset();
    }
};

template<class W>
std::unique_ptr<W> open(const QString& name)
{
    auto* w = qobject_cast<W*>(WindowFactory::create(name));
    if (!w)
        qFatal("%s is not registered", qPrintable(name));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->resize(1100, 700);
    w->show();
    return std::unique_ptr<W>(w);
}

// Picks the subject of the code in the chart of accounts once it is shown (the class's tab
// chosen by the code's first digit) and confirms it.
inline void pickSubject(const QString& code)
{
    TemplateFixture::whenModal([code](QWidget* d) {
        auto* chart = qobject_cast<TDLGFormZw_km*>(d);
        QVERIFY(chart);
        chart->TabControl1->setCurrentIndex(code.left(1).toInt() - 1);
        QVERIFY2(chart->SelectSubject(code), qPrintable(code));
        TemplateFixture::click(d, QStringLiteral("BitBtn1"));
    });
}

inline QString sql(const TestDatabase& db, const QString& query, const QVariantList& args = {})
{
    return db.scalar(query, args).toString();
}

// The row of the dataset whose field holds the value (-1 when none).
inline int rowOf(Dataset& ds, const QString& field, const QVariant& value)
{
    for (int r = 0; r < ds.recordCount(); ++r)
        if (ds.valueAt(r, field).toString() == value.toString())
            return r;
    return -1;
}

} // namespace BooksDriver
