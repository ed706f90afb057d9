// The goods-line bill windows as a user finds them again on the demo account set: the column
// layout saved through 设置单据列 is the one the window shows when it is opened anew, the
// invoice type chosen on a head is the one the server keeps, and hidden cash fields take their
// captions with them.
#include "billengine/TDBOperation.h"
#include "billengine/TDlgFrmSETCOL.h"
#include "documents/BillKinds.h"
#include "documents/ColdStorageDriver.h"
#include "documents/StockBillWindows.h"
#include "documents/TradeBillWindows.h"
#include "masterdata/WindowDriver.h"
#include "support/MessageRecorder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace TemplateFixture;
using namespace ColdStorageDriver;

namespace {
const QString kShrimp = QStringLiteral("00000001");   // 冻南美白虾
const QString kFreezer = QStringLiteral("01");

// Titles of the lines grid's shown columns, left to right.
QStringList shownTitles(const DBGrid* grid)
{
    QStringList out;
    const QHeaderView* h = grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out << grid->model()->headerData(logical, Qt::Horizontal).toString();
    }
    return out;
}

QModelIndex titleCell(TDlgFrmSETCOL& d, int row)
{
    auto* m = d.wwDBGrid1->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("列名称"))
            return m->index(row, c);
    return {};
}
} // namespace

class TestGoodsLineHeads : public QObject, DemoAccountSet
{
    Q_OBJECT

private slots:
    void initTestCase() { openDemo(); }
    void cleanupTestCase() { closeDemo(); }
    // every test starts from the windows' own layouts
    void cleanup() { db->exec(QStringLiteral("DELETE FROM setcol")); }

    // Each goods-line window lays out its own columns, and a layout saved for its bill kind is
    // laid over them: on opening, after a change in the column dialog, and after the window is
    // closed and opened again.
    void savedColumnsWin_data()
    {
        QTest::addColumn<QString>("window");
        for (const char* w : {"FormCGTHBILL", "FormQTRKBILL", "FormJGDBILL", "FormQGADBILL", "FormZFDBILL", "FormXSDDBILL",
                              "FormCGDDBILL", "FormStoreDouble"})
            QTest::newRow(w) << QString::fromLatin1(w);
    }
    void savedColumnsWin()
    {
        QFETCH(QString, window);
        const BillKind* kind = FindBillKind(window);
        QVERIFY(kind);
        const QString bill = QString::fromLatin1(kind->master);
        // the layout as the import of a settings file leaves it: the goods name and then the
        // quantity first, under titles of their own
        for (const QVariantList& r : {QVariantList{QStringLiteral("01"), QStringLiteral("GOODSNAME"), QStringLiteral("品名"), 1},
                                      QVariantList{QStringLiteral("02"), QStringLiteral("UNITQTY"), QStringLiteral("件数合计"), 1}})
            db->exec(QStringLiteral("INSERT INTO setcol (billname, programname, id, feildname, len, chinesename, showflag, "
                                    "fabc, havegroup, qslen, qschinesename, qsshowflag) "
                                    "VALUES (?, 'KELVORA', ?, ?, '14', ?, ?, 'F', 0, '14', ?, 1)"),
                     {bill, r[0], r[1], r[2], r[3], r[2]});

        auto w = openWindow<TFormDoubleTable>(window);
        const QStringList designed = shownTitles(w->wwDBGrid1);
        QCOMPARE(designed.mid(0, 2), (QStringList{"品名", "件数合计"}));
        // the window's own columns follow the saved ones
        QVERIFY(designed.size() > 10);
        QVERIFY(w->wwDBGrid1->showsField(QStringLiteral("AMT")));

        whenModal<TDlgFrmSETCOL>([](TDlgFrmSETCOL& d) {
            d.wwDBGrid1->model()->setData(titleCell(d, 0), QStringLiteral("货物名称"));
            QTest::mouseClick(d.BtnOK, Qt::LeftButton);
        });
        // 设置 → 设置单据列
        w->findChild<QAction*>(QStringLiteral("N2"))->trigger();
        QCOMPARE(sql(*db, QStringLiteral("SELECT chinesename FROM setcol WHERE billname = ? AND id = '01'"), {bill}),
                 QStringLiteral("货物名称"));
        w.reset();

        auto again = openWindow<TFormDoubleTable>(window);
        QStringList reopened = shownTitles(again->wwDBGrid1);
        QCOMPARE(reopened.mid(0, 2), (QStringList{"货物名称", "件数合计"}));
        QCOMPARE(reopened.mid(2), designed.mid(2));
    }

    // The default lines grids show the goods' origin and material (产地D, 材质D) after the
    // line's own and the goods' two user columns where the bill kind places them, filled from
    // the goods as the server keeps them.
    void defaultGridsShowGoodsColumns_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("beforeUsers");
        QTest::newRow("direct shipment") << QStringLiteral("FormZFDBILL") << QStringLiteral("备注");
        QTest::newRow("sales order") << QStringLiteral("FormXSDDBILL") << QStringLiteral("备注");
        QTest::newRow("purchase order") << QStringLiteral("FormCGDDBILL") << QStringLiteral("估价入库单号");
        QTest::newRow("purchase inbound") << QStringLiteral("FormStoreDouble") << QStringLiteral("备注");
        QTest::newRow("purchase return") << QStringLiteral("FormCGTHBILL") << QStringLiteral("备注");
    }
    void defaultGridsShowGoodsColumns()
    {
        QFETCH(QString, window);
        QFETCH(QString, beforeUsers);
        db->exec(QStringLiteral("UPDATE goods SET makearea = '舟山', modelname = '特级', username1 = '出口', username2 = 'A区' "
                                "WHERE goodsid = ?"), {kShrimp});
        dm->Lookups->RefreshLookups();
        auto w = openWindow<TFormDoubleTable>(window);
        const QStringList titles = shownTitles(w->wwDBGrid1);
        const int material = titles.indexOf(QStringLiteral("材质"));
        QVERIFY(material > 0);
        QCOMPARE(titles.mid(material, 3), (QStringList{"材质", "产地D", "材质D"}));
        const int users = titles.indexOf(beforeUsers);
        QVERIFY(users > material);
        QCOMPARE(titles.mid(users, 3), (QStringList{beforeUsers, "自定义列1", "自定义列2"}));

        click(w.get(), "ToolButtonNEW");
        const int r = w->qryDetail->recNo() < 0 ? 0 : w->qryDetail->recNo();
        QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("GOODSID"), kShrimp));
        QStringList shown;
        for (const char* field : {"MAKEAREA", "MODELNAME", "USERNAME1", "USERNAME2"})
            shown << cell(w->wwDBGrid1, r, QString::fromLatin1(field));
        QCOMPARE(shown, (QStringList{"舟山", "特级", "出口", "A区"}));
        w->resize(1360, 860);
        w->wwDBGrid1->scrollTo(w->wwDBGrid1->model()->index(r, w->wwDBGrid1->datasetModel()->columnOf(QStringLiteral("USERNAME2"))));
        QCoreApplication::processEvents();
        screenshot(w.get(), window + QStringLiteral("_goodscolumns"));
        click(w.get(), "ToolButtonCANCEL");
        db->exec(QStringLiteral("UPDATE goods SET makearea = NULL, modelname = NULL, username1 = NULL, username2 = NULL "
                                "WHERE goodsid = ?"), {kShrimp});
        dm->Lookups->RefreshLookups();
    }

    // "发票类型：" is a drop-down over the invoice types on every head that carries it; the type
    // chosen is stored with the bill and listed under 发票类型. Where the head also says whether
    // the invoice is issued, that box is there too, showing what 开具发票 wrote.
    void invoiceTypeOnEveryHead_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("party");
        QTest::addColumn<bool>("store");
        QTest::addColumn<bool>("issued");
        QTest::newRow("purchase return") << QStringLiteral("FormCGTHBILL") << QStringLiteral("VENDORID") << true << false;
        QTest::newRow("direct shipment") << QStringLiteral("FormZFDBILL") << QStringLiteral("CLIENTID") << false << true;
        QTest::newRow("sales order") << QStringLiteral("FormXSDDBILL") << QStringLiteral("CLIENTID") << true << false;
        QTest::newRow("purchase order") << QStringLiteral("FormCGDDBILL") << QStringLiteral("VENDORID") << true << false;
        QTest::newRow("purchase inbound") << QStringLiteral("FormStoreDouble") << QStringLiteral("VENDORID") << true << true;
    }
    void invoiceTypeOnEveryHead()
    {
        QFETCH(QString, window);
        QFETCH(QString, party);
        QFETCH(bool, store);
        QFETCH(bool, issued);
        MessageRecorder boxes;
        auto w = openWindow<TFormDoubleTable>(window);
        auto* kinds = w->findChild<QComboBox*>(QStringLiteral("wwDBLookupComboINVOICEFLAG"));
        QVERIFY(kinds);
        QCOMPARE(w->headLabel(QStringLiteral("wwDBLookupComboINVOICEFLAG"))->text(), QStringLiteral("发票类型："));
        auto* issuedBox = w->findChild<QWidget*>(QStringLiteral("wwCheckBoxSTATUS"));
        QCOMPARE(issuedBox != nullptr, issued);

        click(w.get(), "ToolButtonNEW");
        // issued only through 开具发票
        if (issuedBox)
            QVERIFY(!issuedBox->isEnabled());
        w->qryMaster->setValue(party, QStringLiteral("00000001"));
        if (party == QLatin1String("CLIENTID") && window == QLatin1String("FormZFDBILL"))
            w->qryMaster->setValue(QStringLiteral("VENDORID"), QStringLiteral("00000001"));
        const int i = kinds->findText(QStringLiteral("增值税发票"));
        QVERIFY(i >= 0);
        kinds->setCurrentIndex(i);
        emit kinds->activated(i);
        const int r = w->qryDetail->recNo() < 0 ? 0 : w->qryDetail->recNo();
        QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("GOODSID"), kShrimp));
        if (store)
            QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("STOREID"), kFreezer));
        QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("UNITQTY"), 2));
        QVERIFY(typeCell(w->wwDBGrid1, r, QStringLiteral("QUANTITY"), 0.02));
        click(w.get(), "ToolButtonPOST");
        QVERIFY2(!w->qryMaster->isEditing(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        QCOMPARE(sql(*db, QStringLiteral("SELECT invoiceflag FROM %1 WHERE billid = ?").arg(QString::fromLatin1(FindBillKind(window)->master)),
                     {id}),
                 QStringLiteral("3"));
        QCOMPARE(w->qryMaster->value(QStringLiteral("INVOICENAME")).toString(), QStringLiteral("增值税发票"));
        QCOMPARE(kinds->currentText(), QStringLiteral("增值税发票"));
    }

    // The pay type and account of a cash purchase or refund show, with their captions, only
    // while the cash box is ticked.
    void cashFieldsHideWithTheirCaptions_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("purchase return") << QStringLiteral("FormCGTHBILL");
        QTest::newRow("purchase inbound") << QStringLiteral("FormStoreDouble");
    }
    void cashFieldsHideWithTheirCaptions()
    {
        QFETCH(QString, window);
        auto w = openWindow<TFormDoubleTable>(window);
        click(w.get(), "ToolButtonNEW");
        auto shown = [&w] {
            QStringList out;
            for (const char* name : {"wwDBLookupComboPAYTYPE", "wwDBLookupComboBANK"}) {
                const QString n = QString::fromLatin1(name);
                out << QStringLiteral("%1/%2").arg(w->findChild<QWidget*>(n)->isVisible()).arg(w->headLabel(n)->isVisible());
            }
            return out;
        };
        QCOMPARE(shown(), (QStringList{"0/0", "0/0"}));
        w->findChild<QCheckBox*>(QStringLiteral("wwCheckBox1"))->click();
        QCOMPARE(shown(), (QStringList{"1/1", "1/1"}));
        w->findChild<QCheckBox*>(QStringLiteral("wwCheckBox1"))->click();
        QCOMPARE(shown(), (QStringList{"0/0", "0/0"}));
        click(w.get(), "ToolButtonCANCEL");
    }
};

QTEST_MAIN(TestGoodsLineHeads)
#include "tst_goodslineheads.moc"
