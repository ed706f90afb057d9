// Saving a record writes what the user changed and nothing else. Every registered window that
// hands all its editors to the record on save is walked: its first record gets a value in every
// column the database lets a test fill (so labels, read-only editors, calculated fields and
// combos whose list lacks the stored value all have something to lose), one unrelated field is
// changed through its editor, and the whole row read back from the server is the row before
// with that change.
#include "data/Dataset.h"
#include "data/FieldLink.h"
#include "finance/CashFlowWindows.h"
#include "foundation/LookupCache.h"
#include "foundation/TDmData.h"
#include "foundation/TSystemInfo.h"
#include "foundation/WindowFactory.h"
#include "masterdata/GoodsDialogs.h"
#include "masterdata/GoodsPriceWindows.h"
#include "masterdata/MasterDataWindows.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "support/WhenModal.h"
#include "WindowDriver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

namespace {

// How a window's record is changed, where the window needs more than its first free text.
struct Change
{
    const char* window;
    const char* editor;     // the line edit typed into
    const char* text;
    QStringList follows;    // columns the window derives from the change
};
const Change kChanges[] = {
    {.window = "FormGoodsPrice", .editor = "EditDSPRICE", .text = "123", .follows = {QStringLiteral("mqtysprice")}},
    {.window = "FormGoodsPriceBATCH", .editor = "EditDSPRICE", .text = "123", .follows = {QStringLiteral("msprice")}},
};

const Change* changeOf(const QString& window)
{
    for (const Change& c : kChanges)
        if (window.compare(QLatin1String(c.window), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// A record of the window's list on the server, by its key.
struct Record
{
    QString table;
    QStringList keyFields;
    QVariantList key;

    static Record current(Dataset& ds)
    {
        Record r{.table = ds.updateTable(), .keyFields = ds.keyFields(), .key = {}};
        for (const QString& f : r.keyFields)
            r.key << ds.value(f);
        return r;
    }
    bool isCurrent(Dataset& ds) const { return current(ds).key == key; }
    QString where() const
    {
        QStringList terms;
        for (const QString& k : keyFields)
            terms << k + QStringLiteral(" = ?");
        return terms.join(QStringLiteral(" AND "));
    }
};

QJsonObject serverRow(const TestDatabase& db, const Record& r)
{
    const QString json = db.scalar(QStringLiteral("SELECT to_jsonb(t)::text FROM dbo.%1 t WHERE %2").arg(r.table, r.where()), r.key)
                             .toString();
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// Every empty column of the record gets a value of its type where the database takes one.
void fillEmptyColumns(const TestDatabase& db, const Record& r)
{
    QSqlQuery q(db.owner());
    q.prepare(QStringLiteral("SELECT column_name, data_type, coalesce(character_maximum_length, 0) FROM information_schema.columns "
                             "WHERE table_schema = 'dbo' AND table_name = ?"));
    q.addBindValue(r.table);
    QVERIFY(q.exec());
    QList<std::pair<QString, QVariant>> values;
    while (q.next()) {
        const QString column = q.value(0).toString(), type = q.value(1).toString();
        const int length = q.value(2).toInt();
        QVariant v;
        if (type.contains(QLatin1String("char")) || type == QLatin1String("text"))
            v = length > 0 ? QStringLiteral("填写").left(length) : QStringLiteral("填写");
        else if (type.contains(QLatin1String("int")))
            v = 97;   // a level, a flag or a kind no list holds
        else if (type == QLatin1String("numeric") || type.contains(QLatin1String("double")) || type == QLatin1String("real"))
            v = 7.25;
        else if (type == QLatin1String("date") || type.startsWith(QLatin1String("timestamp")))
            v = QDate(2026, 3, 4);
        else if (type == QLatin1String("boolean"))
            v = true;
        if (v.isValid())
            values.append({column, v});
    }
    for (const auto& [column, v] : values) {
        try {
            db.exec(QStringLiteral("UPDATE dbo.%1 SET %2 = ? WHERE %2 IS NULL AND %3").arg(r.table, column, r.where()),
                    QVariantList{v} + r.key);
        } catch (const std::runtime_error&) {
            // a column its checks keep empty or to listed values
        }
    }
}

// The first free-text editor of the record that is not its key: what a user changes.
QLineEdit* unrelatedEditor(QWidget* scope, const Dataset& ds, const QJsonObject& row)
{
    for (FieldLink* link : scope->findChildren<FieldLink*>()) {
        auto* e = qobject_cast<QLineEdit*>(link->parent());
        const QString column = link->fieldName().toLower();
        if (!e || e->isReadOnly() || !e->isEnabled() || link->dataset() != &ds || !row.value(column).isString()
            || ds.keyFields().contains(link->fieldName(), Qt::CaseInsensitive) || column == QLatin1String("code"))
            continue;
        return e;
    }
    return nullptr;
}

// The columns whose values differ, with both values.
QStringList differences(const QJsonObject& expected, const QJsonObject& actual)
{
    QStringList out;
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (actual.value(it.key()) != it.value())
            out << it.key() + QStringLiteral(": ") + QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("was"), it.value()},
                                                                                               {QStringLiteral("now"), actual.value(it.key())}})
                                                                         .toJson(QJsonDocument::Compact));
    return out;
}
} // namespace

class TestUnchangedFields : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Demo);
        // a purchase batch with stock left, for the batch prices
        db->exec(QStringLiteral("INSERT INTO detailbillflow (goodsid, yyyymm, billdate, storeid, billtype, billid, billtable, inoutflag, "
                                "inqty, inquantity, inamount, eqty, equantity) "
                                "SELECT goodsid, '202612', '2026-12-01', storeid, 1, 'B1', 'STORECGRKM', 1, 10, 2, 2000, 4, 0.8 "
                                "FROM goods ORDER BY code LIMIT 1"));
        dm = std::make_unique<TDmData>();
        dm->Lookups->RefreshLookups();
        RegisterMasterDataWindows();
        CashFlow::RegisterCashFlowWindows();
    }
    void cleanupTestCase()
    {
        dm.reset();
        db.reset();
    }

    void savingKeepsWhatWasNotChanged_data()
    {
        QTest::addColumn<QString>("window");
        int walked = 0;
        for (const QString& name : WindowFactory::names()) {
            std::unique_ptr<QWidget> w(WindowFactory::create(name));
            auto* table = qobject_cast<TFormSingleTable*>(w.get());
            // a list that keeps nothing of its own (the rights window's operators) saves no record
            if ((table && table->dsSingle() && !table->dsSingle()->isReadOnly()) || qobject_cast<TFormGoodsPrice*>(w.get())) {
                QTest::newRow(qPrintable(name)) << name;
                ++walked;
            }
        }
        // the client and vendor windows, the code tables, the trees, goods, employees, users
        // and the price windows at least
        QVERIFY2(walked >= 20, qPrintable(QString::number(walked)));
    }
    void savingKeepsWhatWasNotChanged()
    {
        QFETCH(QString, window);
        MessageRecorder boxes;
        SysInfo.UserID = QStringLiteral("0001");   // the administrator, whom the operators window asks for
        auto w = openWindow<QWidget>(window);
        auto* table = qobject_cast<TFormSingleTable*>(w.get());
        auto* prices = qobject_cast<TFormGoodsPrice*>(w.get());
        Dataset* ds = table ? table->dsSingle() : prices->AQrySum;
        if (prices)
            click(w.get(), "ToolButtonQuery");
        QVERIFY2(ds->isOpen() && !ds->isEmpty(), qPrintable(window + QStringLiteral(" lists no record")));
        ds->first();
        const Record record = Record::current(*ds);
        fillEmptyColumns(*db, record);
        click(w.get(), prices ? "ToolButtonQuery" : "ToolButtonRefresh");
        for (ds->first(); !ds->eof() && !record.isCurrent(*ds);)
            ds->next();
        QVERIFY(!ds->eof());
        const QJsonObject before = serverRow(*db, record);
        QVERIFY(!before.isEmpty());

        QJsonObject expected = before;
        QStringList follows;
        const auto change = [&](QWidget* scope) {
            QLineEdit* e = nullptr;
            QString text = QStringLiteral("改过");
            if (const Change* c = changeOf(window)) {
                e = scope->findChild<QLineEdit*>(QString::fromLatin1(c->editor));
                text = QString::fromUtf8(c->text);
                follows = c->follows;
            } else {
                e = unrelatedEditor(scope, *ds, before);
            }
            QVERIFY2(e, qPrintable(window + QStringLiteral(": no editor to change")));
            const QString column = e->findChild<FieldLink*>()->fieldName().toLower();
            expected.insert(column, before.value(column).isString() ? QJsonValue(text) : QJsonValue(text.toDouble()));
            e->setFocus();
            e->setText(text);
            emit e->editingFinished();
            click(scope, "ToolButtonPOST");
        };
        if (window == QLatin1String("FormGOODS")) {
            // the goods window edits its record in a dialog of its own
            whenModal<TDLGFormGOODSEDIT>([&](TDLGFormGOODSEDIT& d) {
                change(&d);
                if (d.isVisible())
                    QTest::mouseClick(d.ToolButtonCANCEL, Qt::LeftButton);
            });
            click(w.get(), "ToolButtonEDIT");
        } else {
            click(w.get(), "ToolButtonEDIT");
            change(w.get());
        }
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(window + QStringLiteral(": ") + boxes.texts().join(QLatin1Char('|'))));
        QJsonObject after = serverRow(*db, record);
        for (const QString& f : follows) {
            QVERIFY2(after.value(f) != before.value(f), qPrintable(f));
            expected.insert(f, after.value(f));
        }
        const QStringList changed = differences(expected, after);
        QVERIFY2(changed.isEmpty(), qPrintable(window + QStringLiteral(":\n") + changed.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestUnchangedFields)
#include "tst_unchangedfields.moc"
