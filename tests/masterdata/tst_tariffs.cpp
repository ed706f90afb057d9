// The tariff and fee-item windows: the defaults of a new row, the charging method shown by name
// and stored as its number, the unit kept by name, the lookups of the storage bills reopened
// after a save, and the list export.
#include "foundation/GridExportDialog.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "masterdata/MasterDataWindows.h"
#include "masterdata/TariffWindows.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "WindowDriver.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestTariffs : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        dm = std::make_unique<TDmData>();
        db->exec(QStringLiteral("INSERT INTO unit (unitid, code, unitname) VALUES ('01', '01', '吨'), ('02', '02', '托盘')"));
        dm->Lookups->RefreshLookups();
        RegisterMasterDataWindows();
    }

    void aNewTariff()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormGoodsTypeDJ>(QStringLiteral("FormGoodsTypeDJ"));
        Dataset* ds = w->dsSingle();
        click(w.get(), "ToolButtonNEW");
        // the defaults show before the user touches anything
        QCOMPARE(w->wwDBComboBox1->currentText(), QStringLiteral("按重量"));
        QCOMPARE(w->wwDBComboBox2->currentText(), QStringLiteral("公斤"));
        QCOMPARE(w->wwDBComboBox4->currentText(), QStringLiteral("立方米"));
        QCOMPARE(ds->value(QStringLiteral("GOODSTYPEDJID")).toString().size(), 8);
        type(w.get(), "wwDBEdit8", QStringLiteral("冻品"));
        const int i = w->wwDBComboBox3->findText(QStringLiteral("按天计费不足N天按N天计费"));
        w->wwDBComboBox3->setCurrentIndex(i);
        emit w->wwDBComboBox3->activated(i);
        type(w.get(), "EditUNITPrice", QStringLiteral("0.35"));
        click(w.get(), "ToolButtonPOST");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        const QString id = ds->value(QStringLiteral("GOODSTYPEDJID")).toString();
        QCOMPARE(db->scalar(QStringLiteral("SELECT jifeisuanfa || '/' || jijiashuliang || '/' || unitprice::float8 "
                                           "FROM goodstypedj WHERE goodstypedjid = ?"), {id}).toString(),
                 QStringLiteral("7/按重量/0.35"));
        // the list shows the method by name; the bills' tariff list sees the new row
        QCOMPARE(ds->value(QStringLiteral("JifeiSuanFaName")).toString(), QStringLiteral("按天计费不足N天按N天计费"));
        QVERIFY(dm->Lookups->LOOK_GoodsTypeDJ->locate(QStringLiteral("GOODSTYPEDJID"), id));

        // a tariff without a method (the server keeps any other outside 1 to 7 out) lists an empty name
        db->exec(QStringLiteral("UPDATE goodstypedj SET jifeisuanfa = NULL WHERE goodstypedjid = ?"), {id});
        click(w.get(), "ToolButtonRefresh");
        QVERIFY(ds->locate(QStringLiteral("GOODSTYPEDJID"), id));
        QCOMPARE(ds->value(QStringLiteral("JifeiSuanFaName")).toString(), QString());
        QCOMPARE(w->wwDBComboBox3->currentIndex(), -1);
    }

    void aNewFeeItem()
    {
        MessageRecorder boxes;
        auto w = openWindow<TFormZaFeiDJ>(QStringLiteral("FormZaFeiDJ"));
        Dataset* ds = w->dsSingle();
        click(w.get(), "ToolButtonNEW");
        type(w.get(), "wwDBEdit8", QStringLiteral("装卸费"));
        const int i = w->ComboUNIT->findText(QStringLiteral("托盘"));
        w->ComboUNIT->setCurrentIndex(i);
        emit w->ComboUNIT->activated(i);
        type(w.get(), "EditUNITPrice", QStringLiteral("12.5"));
        click(w.get(), "ToolButtonPOST");
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        const QString id = ds->value(QStringLiteral("ZaFeiDJID")).toString();
        // the tariff fields the window does not show, and the unit by its name
        QCOMPARE(db->scalar(QStringLiteral("SELECT jijiashuliang || '/' || tijidanwei || '/' || unit FROM zafeidj "
                                           "WHERE zafeidjid = ?"), {id}).toString(),
                 QStringLiteral("按重量/立方米/托盘"));
        QVERIFY(dm->Lookups->LOOK_ZaFeiDJ->locate(QStringLiteral("ZaFeiDJID"), id));
        QVERIFY(dm->Lookups->LOOK_ZaFeiDJDanJu->locate(QStringLiteral("ZaFeiDJID"), id));
        // renaming the unit later leaves the fee item's unit
        db->exec(QStringLiteral("UPDATE unit SET unitname = '卡板' WHERE unitid = '02'"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT unit FROM zafeidj WHERE zafeidjid = ?"), {id}).toString(),
                 QStringLiteral("托盘"));

        // the export: proposed under the window's word, SYLK for an .xls name
        QTemporaryDir dir;
        QString proposed;
        const QString path = dir.filePath(QStringLiteral("fees.xls"));
        const auto previous = GridExportDialog::setPrompt([&](QWidget*, const QString& name, const QString&) {
            proposed = name;
            return path;
        });
        click(w.get(), "ToolButtonDataTo");
        GridExportDialog::setPrompt(previous);
        const QDate d = QDate::currentDate();
        QCOMPARE(proposed, QStringLiteral("杂费资料与定价%1%2%3.xls").arg(d.year()).arg(d.month()).arg(d.day()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString sylk = QString::fromUtf8(f.readAll());
        QVERIFY(sylk.startsWith(QLatin1String("ID;P")));
        QVERIFY(sylk.contains(QStringLiteral("K\"装卸费\"")));
    }
};

QTEST_MAIN(TestTariffs)
#include "tst_tariffs.moc"
