#pragma once
// Steps on the cold-storage bill windows, driven through their named widgets: the client and
// shelf pickers, rows of the datasets as texts, the printed bill kept beside the pictures.
#include "billengine/TemplateFixture.h"
#include "data/DBComboDlg.h"
#include "data/LookupList.h"
#include "documents/DocumentWindows.h"
#include "documents/TFormColdStorageBill.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "masterdata/MasterDataWindows.h"
#include "support/TestDatabase.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace ColdStorageDriver {
using namespace TemplateFixture;

// A test's demo account set: a fresh database opened with the login values and the stock
// period, the data module with its lookups, the windows registered by name, a data folder.
struct DemoAccountSet
{
    QTemporaryDir dataDir;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

    void openDemo()
    {
        qputenv("KELVORA_DATA_DIR", dataDir.path().toUtf8());
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        loginValues();
        SysInfo.StockPeriod = db->scalar(QStringLiteral("SELECT kv_period()")).toString();
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
        RegisterMasterDataWindows();
        RegisterDocumentWindows();
    }
    void closeDemo()
    {
        settle();
        dm.reset();
        db.reset();
    }
};

inline DBComboDlg* comboDlg(QWidget* w, const char* name)
{
    return w->findChild<DBComboDlg*>(QString::fromLatin1(name));
}

// The client with its contract, picked through the head's client editor.
inline void pickClient(TFormColdStorageBill* w, const QString& code)
{
    whenModal([code](QWidget* d) { pickRow(d, QStringLiteral("CODE"), code); });
    QTest::mouseClick(comboDlg(w, "wwDBComboDlg1")->button(), Qt::LeftButton);
}

// The row of a pick dialog's list whose field holds the value, confirmed with "确定".
inline void confirmRow(QWidget* d, const QString& field, const QString& value)
{
    auto* list = d->findChild<DBGrid*>(QStringLiteral("wwDBGrid1"))->dataset();
    QVERIFY2(list->locate(field, value), qPrintable(value));
    click(d, QStringLiteral("ButtonOK"));
}

// The shelf editor's dialog, with the steps run on it.
inline void withShelfDialog(TFormColdStorageBill* w, std::function<void(QWidget*)> steps)
{
    whenModal(std::move(steps));
    QTest::mouseClick(w->wwDBComboDlgHuoJia->button(), Qt::LeftButton);
}

// Rows of a dataset as "field|field|…" texts.
inline QStringList rows(Dataset* ds, const QStringList& fields)
{
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r) {
        QStringList parts;
        for (const QString& f : fields) {
            const QVariant v = ds->valueAt(r, f);
            parts << (v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toString() : v.toString());
        }
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

inline int rowOf(Dataset* ds, const QString& field, const QString& value)
{
    for (int r = 0; r < ds->recordCount(); ++r)
        if (ds->valueAt(r, field).toString() == value)
            return r;
    return -1;
}

// Pictures of the window at a screen's size: the goods lines, then the fee lines.
inline void pictures(TFormColdStorageBill* w)
{
    w->resize(1280, 760);
    screenshot(w, w->objectName());
    w->PageControl2->setCurrentIndex(1);
    screenshot(w, w->objectName() + QStringLiteral("-fees"));
    w->PageControl2->setCurrentIndex(0);
}

// The printed bill kept beside the pictures, when they are taken.
inline void keepPdf(const QString& pdf, const QString& name)
{
    const QString dir = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QFile::copy(pdf, QDir(dir).filePath(name + QStringLiteral(".pdf")));
}

// The entry of a drop-down with that text, chosen as a user chooses it.
inline void chooseText(QWidget* w, const char* name, const QString& text)
{
    auto* combo = w->findChild<QComboBox*>(QString::fromLatin1(name));
    QVERIFY2(combo, name);
    const int i = combo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

// The entry of a party drop-down for the party's key and flag (1: a client of a client list);
// false when the list has none.
inline bool chooseParty(QComboBox* parties, const QString& id, int flag = 1)
{
    for (int r = 0; r < parties->count(); ++r)
        if (parties->itemData(r).toString() == id && parties->itemData(r, LookupList::TagRole).toInt() == flag) {
            parties->setCurrentIndex(r);
            emit parties->activated(r);
            return true;
        }
    return false;
}

inline QString sql(TestDatabase& db, const QString& text, const QVariantList& args = {})
{
    return db.scalar(text, args).toString();
}

// More clients than a combo lists whole: L001 … L250, named 冷库客户1 … 冷库客户250, with the
// lookups read afresh; the returned guard takes them away again.
[[nodiscard]] inline auto withManyClients(TestDatabase& db, TDmData& dm)
{
    db.exec(QStringLiteral("INSERT INTO client (clientid, code, name) "
                           "SELECT 'L' || n, 'L' || lpad(n::text, 3, '0'), '冷库客户' || n FROM generate_series(1, 250) n"));
    dm.Lookups->RefreshLookups();
    return qScopeGuard([&db, &dm] {
        db.exec(QStringLiteral("DELETE FROM client WHERE clientid LIKE 'L%'"));
        dm.Lookups->RefreshLookups();
    });
}
} // namespace ColdStorageDriver
