#pragma once
// The account set of the report tests: a started cold store (ServerFixture.h) whose bills the
// test posts, the data module with its lookups, the windows registered by name, and a main
// window logged in as a user.
#include "billengine/TemplateFixture.h"
#include "foundation/WindowFactory.h"
#include "documents/ColdStorageDriver.h"
#include "documents/DocumentWindows.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/WindowDriver.h"
#include "reports/ReportWindows.h"
#include "server/ServerFixture.h"
#include "support/MainWindowFixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

// Check boxes or edits of a report's filter and what they get: "" ticks a box, "off" unticks it,
// any other text goes into the edit.
using Ticks = QList<std::pair<QString, QString>>;

// Numbers without trailing zeros ("2.000" gives "2", "64.820" gives "64.82").
inline void plain(QStringList& rows)
{
    static const QRegularExpression zeros(QStringLiteral("(\\.\\d*?)0+(?=\\||$)"));
    static const QRegularExpression dot(QStringLiteral("\\.(?=\\||$)"));
    for (QString& r : rows)
        r.replace(zeros, QStringLiteral("\\1")).replace(dot, QString());
}

struct ReportAccountSet
{
    QTemporaryDir dataDir;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

    // A fresh started cold store; the test posts its bills before open().
    void seed()
    {
        qputenv("KELVORA_DATA_DIR", dataDir.path().toUtf8());
        db = std::make_unique<TestDatabase>();
        kvtest::seedColdStore(*db);
    }
    // The login's stock period, the lookups and the windows, once the bills are posted.
    void open()
    {
        SysInfo.StockPeriod = kvtest::period(*db);
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
        WindowFactory::clear();
        RegisterMasterDataWindows();
        RegisterDocumentWindows();
        RegisterReportWindows();
    }
    void close()
    {
        TemplateFixture::settle();
        dm.reset();
        db.reset();
    }
    TFrmMain* login(std::unique_ptr<TFrmMain>& main, const QString& user)
    {
        TSystemInfo values;
        values.UserID = user;
        values.SysDate = QDate::currentDate();
        values.StockPeriod = SysInfo.StockPeriod;
        return showMainWindow(main, *dm, *db, values);
    }
};
