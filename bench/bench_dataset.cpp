// What users wait for in the data layer: opening a large query into a dataset and its grid
// model, and saving many changed rows; each beside the bare QSqlQuery doing the same work.
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/Transaction.h"
#include "support/BenchDb.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <vector>

// Fills a table with generated goods lines, then times two pairs of jobs on it, best of three runs
// each. The first pair reads the whole table; the second updates every 50th row by its key. In
// each pair the bare query runs first, because its time is passed on to the report of the Dataset
// run. The saves are rolled back, so the table keeps its generated values.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = bench::sized(100000);
    // changed * 50 must not exceed rows, or the save loops would address items that do not exist;
    // at full size 1,000 * 50 = 50,000 of 100,000.
    const int changed = bench::sized(1000, 10);   // every 50th of the first half
    bench::createDatabase(QStringLiteral("bench_dataset"));
    bench::exec(QStringLiteral(
        "CREATE TABLE rows100k (billid varchar(20), itemno varchar(20) PRIMARY KEY, goodsid varchar(20), "
        "goodsname varchar(40), quantity numeric(18,3), unitqty numeric(18,3), price numeric(18,4), "
        "amt numeric(18,2), billdate date, memo varchar(100))"));
    // itemno is padded to eight digits so that text order equals number order; the ORDER BY and
    // the <= bound below rely on it.
    bench::exec(QStringLiteral(
        "INSERT INTO rows100k SELECT lpad((g / 10)::text, 8, '0'), lpad(g::text, 8, '0'), lpad((g % 1000)::text, 8, '0'), "
        "'货品' || (g % 1000), (g % 97) * 1.125, g % 13, 12.5 + g % 7, ((g % 97) * 1.125 * (12.5 + g % 7))::numeric(18,2), "
        "date '2024-01-01' + g % 365, 'memo ' || g FROM generate_series(1, %1) g").arg(rows));
    bench::exec(QStringLiteral("ANALYZE rows100k"));
    const QString sql = QStringLiteral("SELECT * FROM rows100k ORDER BY itemno");

    const double bare = bench::bestOf(3, [&] {
        QSqlQuery q;
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.setForwardOnly(true);
        q.exec(sql);
        const int cols = q.record().count();
        std::vector<std::vector<QVariant>> rows;
        while (q.next()) {
            std::vector<QVariant> r(cols);
            for (int i = 0; i < cols; ++i)
                r[i] = q.value(i);
            rows.push_back(std::move(r));
        }
    });
    bench::report("open 100,000 rows: bare QSqlQuery", bare);
    const double ds = bench::bestOf(3, [&] {
        Dataset d;
        d.setSql(sql);
        // Attached before the open, so the model's own work on the arriving rows is timed too.
        DatasetModel model(&d);
        d.open();
        if (model.rowCount() != rows)
            std::abort();
    });
    bench::report("open 100,000 rows: dataset and its model", ds, bare);

    // Saving 1,000 changed rows in one transaction.
    const double bareApply = bench::bestOf(3, [&] {
        QSqlDatabase db = QSqlDatabase::database();
        db.transaction();
        QSqlQuery q;
        q.prepare(QStringLiteral("UPDATE rows100k SET quantity = ?, amt = ? WHERE itemno = ?"));
        for (int i = 1; i <= changed; ++i) {
            q.bindValue(0, QStringLiteral("%1.500").arg(i));
            q.bindValue(1, QStringLiteral("%1.25").arg(i));
            // Must match the padding of the generated key: i = 3 gives 00000150.
            q.bindValue(2, QStringLiteral("%1").arg(i * 50, 8, 10, QLatin1Char('0')));
            q.exec();
        }
        db.rollback();
    });
    bench::report("save 1,000 changed rows: bare prepared loop", bareApply);
    Dataset d;
    d.setSql(QStringLiteral("SELECT * FROM rows100k WHERE itemno <= '%1' ORDER BY itemno").arg(changed * 50, 8, 10, QLatin1Char('0')));
    d.setUpdateTable(QStringLiteral("rows100k"));
    d.setKeyFields({QStringLiteral("itemno")});
    d.open();
    const double apply = bench::bestOf(3, [&] {
        for (int i = 1; i <= changed; ++i) {
            // Record positions start at 0 and itemno at 1, so i = 1 moves to record 49, which
            // holds 00000050.
            d.moveTo(i * 50 - 1);
            d.edit();
            d.setValue(QStringLiteral("quantity"), QStringLiteral("%1.500").arg(i));
            d.setValue(QStringLiteral("amt"), QStringLiteral("%1.25").arg(i));
            d.post();
        }
        // Begun after the edits, so only applyUpdates runs inside the transaction.
        Transaction tx;
        d.applyUpdates();
        // rolled back so every run writes the same rows
    });
    bench::report("save 1,000 changed rows: edit, post and apply", apply, bareApply);
    return 0;
}
