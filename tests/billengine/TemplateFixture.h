#pragma once
// What the template tests stand on: a bill kind with posting and stock functions, master data
// to pick from, the login values, a data folder for the print templates, and the modal-dialog
// and grid helpers the tests drive windows with.
#include "BillFixture.h"
#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "platform/PrintTemplate.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace TemplateFixture {

inline const QString kUser = QStringLiteral("王小明");

// The engine tests' bill kind (heads TSTBILLM, goods lines TSTBILLD, fee lines TSTBILLS, with
// its posting functions) with the columns the templates work with, stock functions of the
// tests' own, and master data to pick from.
inline void createSchema(TestDatabase& db)
{
    BillFixture::createSchema(db);
    const QStringList statements{
        QStringLiteral("ALTER TABLE dbo.tstbillm ADD clientid varchar(20), ADD vendorid varchar(20), "
                       "ADD empid varchar(20), ADD bumenid varchar(20), ADD oldbillcode varchar(30)"),
        QStringLiteral("ALTER TABLE dbo.tstbilld ADD unitqty numeric(18,2), ADD price numeric(18,6), "
                       "ADD pricetype smallint, ADD jianshu integer, ADD lingtou numeric(18,2), "
                       "ADD fuzhuqty varchar(50), ADD memo varchar(100)"),
        QStringLiteral("ALTER TABLE dbo.tstbills ADD unitprice numeric(18,6), ADD unitqty numeric(18,2)"),
        QStringLiteral("CREATE TABLE kvtest.stock (storeid varchar(20), goodsid varchar(25), meqty numeric, eqty numeric)"),
        QStringLiteral("CREATE TABLE kvtest.stock_calls (storeid varchar(20), goodsid varchar(25), yyyymm varchar(10))"),
        QStringLiteral(
            "CREATE FUNCTION kvtest.getgoodsidmeqty(p_storeid text, p_goodsid text, p_yyyymm text) "
            "RETURNS TABLE (meqty numeric) LANGUAGE plpgsql AS $$ BEGIN "
            "INSERT INTO kvtest.stock_calls VALUES (p_storeid, p_goodsid, p_yyyymm); "
            "RETURN QUERY SELECT coalesce((SELECT s.meqty FROM kvtest.stock s "
            "WHERE s.storeid = p_storeid AND s.goodsid = p_goodsid), 0); END $$"),
        QStringLiteral(
            "CREATE FUNCTION kvtest.getgoodsideqty(p_storeid text, p_goodsid text, p_yyyymm text) "
            "RETURNS TABLE (eqty numeric) LANGUAGE plpgsql AS $$ BEGIN "
            "INSERT INTO kvtest.stock_calls VALUES (p_storeid, p_goodsid, p_yyyymm); "
            "RETURN QUERY SELECT coalesce((SELECT s.eqty FROM kvtest.stock s "
            "WHERE s.storeid = p_storeid AND s.goodsid = p_goodsid), 0); END $$"),
        // master data to pick from
        QStringLiteral("INSERT INTO store (storeid, code, storename) VALUES ('S1', '01', '一号冷库'), ('S2', '02', '二号冷库')"),
        QStringLiteral("INSERT INTO employ (empid, code, name) VALUES ('E1', '01', '张三')"),
        QStringLiteral("INSERT INTO client (clientid, code, name) VALUES ('C1', 'C01', '海鲜批发')"),
        QStringLiteral("INSERT INTO goods (goodsid, code, name, specname, unit, rate, rate1, unit1) VALUES "
                       "('G1', 'A001', '冻带鱼段', '10kg', '箱', 7.85, 12, '件'), "
                       "('G2', 'A002', '冻鲳鱼', '5kg', '箱', 0, 0, NULL)"),
        QStringLiteral("INSERT INTO zafeidj (zafeidjid, code, name, unit, unitprice) VALUES "
                       "('F1', '01', '装卸费', '吨', 20), ('F2', '02', '冷藏费', '吨', 35)"),
    };
    for (const QString& s : statements)
        db.exec(s);
}

inline void loginValues()
{
    SysInfo.UserName = kUser;
    SysInfo.SysDate = QDate::currentDate();
    SysInfo.StockPeriod = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    SysInfo.CompanyName = QStringLiteral("岚舟冷链物流有限公司");
}

// One test program's surroundings: a data folder of its own (the print templates the user
// edits), the database with the bill kind, the login values and the shared data module.
struct Environment
{
    QTemporaryDir dataDir;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

    Environment()
    {
        qputenv("KELVORA_DATA_DIR", dataDir.path().toUtf8());
        db = std::make_unique<TestDatabase>();
        createSchema(*db);
        loginValues();
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
        QDir().mkpath(PrintTemplates::userFolder());
    }
    // The bill's template in the data folder.
    static QString templatePath() { return QDir(PrintTemplates::userFolder()).filePath(QStringLiteral("TSTBILLM.html")); }
};

// Runs the steps on the modal dialog once it is shown; a dialog the steps left open is
// cancelled, so that a failing check cannot leave the test waiting.
inline void whenModal(std::function<void(QWidget*)> steps)
{
    ::whenModal<QDialog>([steps](QDialog& d) {
        steps(&d);
        if (d.isVisible())
            d.reject();
    });
}

inline void click(QWidget* window, const QString& name)
{
    auto* b = window->findChild<QAbstractButton*>(name);
    QVERIFY2(b, qPrintable(name));
    QVERIFY2(b->isEnabled(), qPrintable(name + QStringLiteral(" is disabled")));
    b->click();
}

// Double-clicks the row of the pick list whose field holds the value.
inline void pickRow(QWidget* dialog, const QString& field, const QString& value)
{
    auto* grid = dialog->findChild<DBGrid*>(QStringLiteral("wwDBGrid1"));
    Dataset* list = grid->dataset();
    int row = -1;
    for (int r = 0; r < list->recordCount(); ++r)
        if (list->valueAt(r, field).toString() == value)
            row = r;
    QVERIFY2(row >= 0, qPrintable(value));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, 0)).center());
}

// Picks the goods item of that code in the goods picker opened by the button.
inline void pickGoods(QWidget* window, const QString& code)
{
    whenModal([code](QWidget* dialog) { pickRow(dialog, QStringLiteral("CODE"), code); });
    click(window, QStringLiteral("ButtonFIND"));
}

// Lets windows closed with delete-on-close go.
inline void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types a value into a cell of the grid as a user would (false when the grid refuses).
inline bool typeCell(DBGrid* grid, int row, const QString& field, const QVariant& value)
{
    const int column = grid->datasetModel()->columnOf(field);
    if (column < 0 || grid->editTriggers() == QAbstractItemView::NoEditTriggers)
        return false;
    const QModelIndex ix = grid->model()->index(row, column);
    if (!(grid->model()->flags(ix) & Qt::ItemIsEditable))
        return false;
    return grid->model()->setData(ix, value);
}

inline QString cell(DBGrid* grid, int row, const QString& field)
{
    return grid->model()->index(row, grid->datasetModel()->columnOf(field)).data().toString();
}

// Writes what the print preview shows, once it is open, into a PDF file; `more` may look at the
// preview first.
inline void previewToPdf(const QString& pdf, std::function<void(QPrintPreviewDialog*)> more = {})
{
    whenModal([pdf, more](QWidget* d) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(d);
        QVERIFY(preview);
        if (more)
            more(preview);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // the page as the preview lays it out
        printer.setPageLayout(preview->printer()->pageLayout());
        emit preview->paintRequested(&printer);
    });
}

// The text of a PDF file (of its page `page` counted from 1, when given), "" when it cannot be
// read or has no such page.
inline QString pdfText(const QString& pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Saves a picture of the widget when KELVORA_SCREENSHOT_DIR names a folder.
inline void screenshot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("KELVORA_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

} // namespace TemplateFixture
