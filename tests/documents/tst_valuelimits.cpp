// Values past what their column holds, on the loose-storage inbound bill of the demo account
// set, driven through its named widgets. The number and text editors refuse them as they are
// typed, naming the field and the column's limit; what gets past them (a total of the lines, a
// product the posting makes) the server refuses, and the message says in Chinese which field
// and what limit. Nothing is saved or posted, and the edits stay.
#include "billengine/TDBOperation.h"
#include "documents/ColdStorageDriver.h"
#include "documents/TFormQGDBILL.h"
#include "masterdata/WindowDriver.h"
#include "support/MessageRecorder.h"

#include <QLineEdit>
#include <QtTest>

using namespace TemplateFixture;
using namespace ColdStorageDriver;

namespace {
const QString kClient = QStringLiteral("00000001");   // 上海海鲜批发有限公司, with a contract
const QString kGoods = QStringLiteral("01.010001");   // 10 kg a piece
const QString kSlot = QStringLiteral("0100000003");

// A new bill of the client with one line of the goods on the slot.
std::unique_ptr<TFormQGDBILL> newBill()
{
    auto w = openWindow<TFormQGDBILL>(QStringLiteral("FormQGDBILL"));
    click(w.get(), QStringLiteral("ToolButtonNEW"));
    pickClient(w.get(), kClient);
    pickGoods(w.get(), kGoods);
    withShelfDialog(w.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot); });
    return w;
}

// Types into a head editor and leaves it, as a user does.
void typeHead(QWidget* w, const char* editor, const QString& text)
{
    auto* e = w->findChild<QLineEdit*>(QString::fromLatin1(editor));
    e->setText(text);
    emit e->editingFinished();
    // a box about it waits until the editor's own handling is done
    QCoreApplication::sendPostedEvents();
}

QString text(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Decimal>() ? v.value<Decimal>().toString() : v.toString();
}
} // namespace

class TestValueLimits : public QObject, DemoAccountSet
{
    Q_OBJECT

private slots:
    void initTestCase() { openDemo(); }
    void cleanupTestCase() { closeDemo(); }

    // A value its column cannot hold is refused where it is typed: the field keeps what it had.
    // The largest value that fits goes in.
    void editorsRefuseWhatTheColumnCannotHold_data()
    {
        QTest::addColumn<QString>("editor");   // a column of the lines' grid, or a head editor
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("largest");
        QTest::addColumn<QString>("message");
        QTest::newRow("pieces, 19 digits")
            << "grid" << "UNITQTY" << "9999999999999999999" << "999999999999999.999"
            << "“9999999999999999999”超出了“件数”能保存的范围（最多15位整数、3位小数），请重新输入。";
        QTest::newRow("pieces rounding up to 16 digits")
            << "grid" << "UNITQTY" << "999999999999999.9995" << "999999999999999.999"
            << "“999999999999999.9995”超出了“件数”能保存的范围（最多15位整数、3位小数），请重新输入。";
        QTest::newRow("storage price, 13 digits")
            << "grid" << "UNITPRICE" << "-1234567890123" << "999999999999.999999"
            << "“-1234567890123”超出了“计费单价”能保存的范围（最多12位整数、6位小数），请重新输入。";
        QTest::newRow("free days, 17 digits")
            << "wwDBEdit8" << "INVOICEAMT" << "12345678901234567" << "9999999999999999.99"
            << "“12345678901234567”超出了“免收天数”能保存的范围（最多16位整数、2位小数），请重新输入。";
        QTest::newRow("memo, 201 characters")
            << "wwDBEdit5" << "MEMO" << QString(201, QChar(0x51b7)) << QString(200, QChar(0x51b7))
            << "“" + QString(20, QChar(0x51b7)) + "…”超出了“备注”能保存的范围（最多200个字符），请重新输入。";
    }
    void editorsRefuseWhatTheColumnCannotHold()
    {
        QFETCH(QString, editor);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, largest);
        QFETCH(QString, message);
        MessageRecorder boxes;
        auto w = newBill();
        const bool head = editor != QLatin1String("grid");
        Dataset* ds = head ? w->qryMaster : w->qryDetail;
        const auto type = [&](const QString& value) {
            if (head)
                typeHead(w.get(), editor.toLatin1().constData(), value);
            else
                typeCell(w->wwDBGrid1, 0, field, value);
        };
        type(QStringLiteral("1"));
        boxes.clear();
        type(typed);
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(text(ds->valueAt(ds->recNo(), field)), QStringLiteral("1"));
        type(largest);
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(text(ds->valueAt(ds->recNo(), field)), largest);
        click(w.get(), QStringLiteral("ToolButtonCANCEL"));
    }

    // Two lines that each fit make a total the head's column cannot hold: the save names the
    // total and its limit; nothing is saved and the edits stay, so the user can put it right.
    void saveNamesTheFieldItsColumnCannotHold()
    {
        MessageRecorder boxes;
        auto w = newBill();
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), QStringLiteral("600000000000000")));
        click(w.get(), QStringLiteral("ButtonADD"));
        pickGoods(w.get(), kGoods);
        withShelfDialog(w.get(), [](QWidget* d) { confirmRow(d, QStringLiteral("STOREIDHUOJIAID"), kSlot); });
        const int second = w->qryDetail->recNo();
        QVERIFY(typeCell(w->wwDBGrid1, second, QStringLiteral("UNITQTY"), QStringLiteral("600000000000000")));
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("“入库总件数”的值“1200000000000000”超出了能保存的范围（最多15位整数、3位小数），"
                                                           "没有保存。窗口中的修改仍然保留，请改正后再保存。")});
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdm WHERE billid = ?"), {id}).toInt(), 0);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdd WHERE billid = ?"), {id}).toInt(), 0);
        QVERIFY(w->HasUnsavedEdits());
        QCOMPARE(rows(w->qryDetail, {"UNITQTY"}), (QStringList{"600000000000000", "600000000000000"}));

        // put right (within what the runs can charge too), it saves as typed
        QVERIFY(typeCell(w->wwDBGrid1, second == 0 ? 1 : 0, QStringLiteral("UNITQTY"), QStringLiteral("600000")));
        QVERIFY(typeCell(w->wwDBGrid1, second, QStringLiteral("UNITQTY"), QStringLiteral("12")));
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(db->scalar(QStringLiteral("SELECT sumqty::text FROM storeqgdm WHERE billid = ?"), {id}).toString(),
                 QStringLiteral("600012.000"));
    }

    // What the runs derive from a line must fit their columns: a weight (pieces times the goods'
    // weight a piece) past the limit is refused where the bill is saved, naming the product and
    // the limit; nothing is saved, the edits stay, and the bill put right saves and posts.
    void aWeightTheRunsCannotCarryIsRefusedAtSave()
    {
        MessageRecorder boxes;
        auto w = newBill();
        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), QStringLiteral("200000000000000")));
        const QString id = w->qryMaster->value(QStringLiteral("BILLID")).toString();
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("数据保存出错！\n总重量（件数×单重）2000000000000000公斤超过了上限"
                                                           "1,000,000,000,000公斤，不能保存")});
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM storeqgdm WHERE billid = ?"), {id}).toInt(), 0);
        QVERIFY(w->HasUnsavedEdits());
        QCOMPARE(rows(w->qryDetail, {"UNITQTY"}), QStringList{"200000000000000"});

        QVERIFY(typeCell(w->wwDBGrid1, 0, QStringLiteral("UNITQTY"), QStringLiteral("20")));
        boxes.clear();
        click(w.get(), QStringLiteral("ToolButtonPOST"));
        QCOMPARE(boxes.texts(), QStringList());
        click(w.get(), QStringLiteral("ToolButton1"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT flagpost FROM storeqgdm WHERE billid = ?"), {id}).toInt(), 1);
    }
};

QTEST_MAIN(TestValueLimits)
#include "tst_valuelimits.moc"
