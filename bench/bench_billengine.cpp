// What users wait for in the bill engine: saving a new bill of many lines (the line walk and
// the one-transaction apply) and deleting it again (the apply with the removal of its lines),
// beside the bare dataset apply of the same rows.
#include "billengine/TDBOperation.h"
#include "data/Dataset.h"
#include "data/TAccessDB.h"
#include "data/TAccessDialog.h"
#include "support/BenchDb.h"

#include <QApplication>

namespace {
// 2,000 lines (a hundredth in a smoke run)
int lineCount() { return bench::sized(2000); }

// One head dataset with two detail datasets hung on it, and the engine that works on all three.
// The engine is given plain pointers to its sibling members, so a copied Bill would have an engine
// aimed at the original's datasets.
struct Bill
{
    Dataset master;
    Dataset lines;
    Dataset fees;
    TDBOperation engine;

    Bill()
    {
        master.setSql(QStringLiteral("SELECT * FROM benchbillm ORDER BY billid"));
        master.setUpdateTable(QStringLiteral("benchbillm"));
        master.setKeyFields({QStringLiteral("BILLID")});
        // Lines and fees differ only in their table: both take :billid from the head's BILLID, and
        // are keyed by ITEMNO alone.
        for (auto [ds, table] : {std::pair{&lines, QStringLiteral("benchbilld")}, std::pair{&fees, QStringLiteral("benchbills")}}) {
            ds->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY itemno").arg(table));
            ds->setMaster(&master, {QStringLiteral("BILLID")});
            ds->setUpdateTable(table);
            ds->setKeyFields({QStringLiteral("ITEMNO")});
        }
        engine.mDataSet = &master;
        engine.dDataSet = &lines;
        engine.SDataSet = &fees;
        engine.MasterTableName = QStringLiteral("BENCHBILLM");
        engine.DetailTableName = QStringLiteral("BENCHBILLD");
        engine.SDetailTableName = QStringLiteral("BENCHBILLS");
        engine.BillKind = TDBOperation::bkThreeTable;
        // The head opens first because the detail queries need its BILLID.
        master.open();
        lines.open();
        fees.open();
    }

    // A new bill whose lines are all entered (the last one left blank, as users do).
    void enter(int n)
    {
        // The counter runs on across all rounds and cases, so no round repeats a billid or the
        // UNIQUE code. The first bill is B0000001.
        static int bills = 0;
        const QString billId = QStringLiteral("B%1").arg(++bills, 7, 10, QLatin1Char('0'));
        // Set before NewBillThree so that the new head gets this bill's key; the lambda holds its
        // own copy of billId, and each call replaces the handler of the bill before.
        master.afterInsert = [billId](Dataset& ds) {
            ds.setValue(QStringLiteral("BILLID"), billId);
            ds.setValue(QStringLiteral("CODE"), billId);
        };
        engine.NewBillThree();
        // Runs n + 1 times: with n = 2000, rows 0 to 1999 get goods and a quantity, and row 2000
        // gets only its keys. Row 0 is written without an append, into the row the lines are
        // already on.
        for (int i = 0; i <= n; ++i) {
            if (i > 0)
                lines.append();
            lines.setValue(QStringLiteral("ITEMNO"), QStringLiteral("%1-%2").arg(billId).arg(i));
            lines.setValue(QStringLiteral("BILLID"), billId);
            if (i < n) {
                lines.setValue(QStringLiteral("GOODSID"), QStringLiteral("G%1").arg(i % 500));
                lines.setValue(QStringLiteral("QUANTITY"), QStringLiteral("%1.125").arg(i % 97));
            }
        }
        fees.setValue(QStringLiteral("ITEMNO"), billId + QStringLiteral("-S"));
        fees.setValue(QStringLiteral("BILLID"), billId);
        fees.setValue(QStringLiteral("AMT"), QStringLiteral("12.50"));
    }
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    bench::createDatabase(QStringLiteral("bench_billengine"));
    bench::exec(QStringLiteral("CREATE TABLE benchbillm (billid varchar(20) PRIMARY KEY, code varchar(30) UNIQUE, "
                               "billtype integer DEFAULT 2, flagpost integer DEFAULT 0, memo varchar(100))"));
    // The reference to benchbillm means a head must be inserted before its lines and deleted after
    // them.
    bench::exec(QStringLiteral("CREATE TABLE benchbilld (itemno varchar(30) PRIMARY KEY, billid varchar(20) REFERENCES "
                               "benchbillm, goodsid varchar(20), storeid varchar(20), goodsname varchar(40), "
                               "quantity numeric(18,3))"));
    bench::exec(QStringLiteral("CREATE TABLE benchbills (itemno varchar(30) PRIMARY KEY, billid varchar(20) REFERENCES "
                               "benchbillm, amt numeric(18,2))"));
    // the delete question is answered Yes
    TAccessDialog::setInterceptor([](const TAccessDialog::Box&) { return QMessageBox::Yes; });

    Bill bill;
    const double bare = bench::bestOf(3, [&] {
        bill.enter(lineCount());
        bill.lines.post();
        // The blank line was appended last, so the cursor must stand on the last row before the
        // remove.
        bill.lines.last();
        bill.lines.remove();   // the blank line
        TAccessDB db;
        if (!db.ApplyInTransaction({&bill.master, &bill.lines, &bill.fees}, QSqlDatabase::database()))
            std::abort();
        // The engine took no part in this save, so its flags are cleared by hand before the next
        // round enters a bill.
        bill.engine.NeedSaveFlag = bill.engine.NewMasterFlag = false;
    });
    bench::report("save a new bill of 2,000 lines: bare apply", bare);

    // Entering the bill is timed here as in the bare case, so the two figures differ by the saving
    // alone.
    const double save = bench::bestOf(3, [&] {
        bill.enter(lineCount());
        bill.engine.SaveBillThree();
        // A flag still set counts as a failed save, which must not pass for a fast one.
        if (bill.engine.NeedSaveFlag)
            std::abort();
    });
    bench::report("save a new bill of 2,000 lines: engine", save, bare);

    const double remove = bench::bestOf(3, [&] {
        // Zero-padded ids sort in order of entry, so each round deletes the newest bill left by
        // the rounds above.
        bill.master.last();
        bill.engine.DeleteBillThree();
        if (bill.engine.NeedSaveFlag)
            std::abort();
    });
    bench::report("delete a bill of 2,000 lines: engine", remove);
    return 0;
}
