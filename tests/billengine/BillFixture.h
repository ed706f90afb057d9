/*
 * Sets up, in PostgreSQL and in Qt widgets, what a bill test needs to drive the engine from the
 * outside. The schema is created once, the login values are put into the shared SysInfo, bills are
 * stored by plain SQL, and then a window is built that opens its queries on those rows. That order
 * matters, because the constructor already reads the tables and the user name. Clicks and
 * shortcuts run through guarded actions into the engine, which works on the window's datasets, so
 * a test can compare what the window shows with what the server holds.
 */
#pragma once
// A small bill kind of the tests (heads TSTBILLM, goods lines TSTBILLD, fee lines TSTBILLS) in
// a database of the test cluster, posting functions whose answer each test can decide, and a
// bill window built on the bill engine alone: toolbar buttons and their shortcuts, head
// editors, lines, fee-lines and list grids, named as the bill windows name them.
#include "billengine/TDBOperation.h"
#include "data/DatasetModel.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "foundation/PublicRoutines.h"
#include "foundation/TSystemInfo.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QLineEdit>
#include <QMap>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace BillFixture {

inline const QString kUser = QStringLiteral("张三");

// The bill tables in dbo; the posting functions in schema kvtest, which stands first on the
// search path so that the tests decide what the server answers.
inline void createSchema(TestDatabase& db)
{
    // The order of the list counts: heads before the lines that reference them, the schema before
    // its tables, tally_answer before the function that declares a variable of its row type, and
    // tally before the two SQL wrappers that call it. Without a prepared answer, tally locks the
    // head and returns 0 for a missing bill, 1 when flagpost already has the wanted value and 2
    // when it changed it. Posting a bill twice therefore gives 2, then 1. The guard lets flagpost
    // go from 1 to 0, so undoing a posting still passes.
    const QStringList statements{
        QStringLiteral("CREATE TABLE dbo.tstbillm (billid varchar(20) PRIMARY KEY, code varchar(30) NOT NULL UNIQUE, "
                       "billtype integer NOT NULL DEFAULT 2, billdate date, yyyymm char(6), makeman varchar(50), "
                       "postman varchar(50), flagpost integer NOT NULL DEFAULT 0, memo varchar(200))"),
        QStringLiteral("CREATE TABLE dbo.tstbilld (itemno varchar(20) PRIMARY KEY, "
                       "billid varchar(20) NOT NULL REFERENCES dbo.tstbillm (billid), goodsid varchar(20), "
                       "storeid varchar(20), goodsname varchar(50), quantity numeric(18,3) CHECK (quantity >= 0), "
                       "inf_costingtypeid integer)"),
        QStringLiteral("CREATE TABLE dbo.tstbills (itemno varchar(20) PRIMARY KEY, "
                       "billid varchar(20) NOT NULL REFERENCES dbo.tstbillm (billid), zafeidjid varchar(30), "
                       "amt numeric(18,2), memo varchar(100))"),
        // a bill kind of its own: numbers are drawn only for bill tables
        QStringLiteral("INSERT INTO dbo.billkind (mastertable, linestable, feestable, prefix, inoutflag, name, closecheck) "
                       "VALUES ('tstbillm', 'tstbilld', 'tstbills', 'TS', 0, '测试单据', false)"),
        QStringLiteral("CREATE SCHEMA kvtest"),
        // every write of a head row, by anybody
        QStringLiteral("CREATE TABLE kvtest.head_writes (billid varchar(20), postman varchar(50))"),
        // calls of the posting functions, and what they answer per bill
        QStringLiteral("CREATE TABLE kvtest.tally_calls (billid varchar(20), tablename varchar(30), undo boolean)"),
        QStringLiteral("CREATE TABLE kvtest.tally_answer (billid varchar(20) PRIMARY KEY, code integer, "
                       "text varchar(60), fail boolean NOT NULL DEFAULT false, postman varchar(50))"),
        // the server refuses any change to a posted head, and its delete
        QStringLiteral(
            "CREATE FUNCTION kvtest.tstbillm_guard() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN "
            "  IF TG_OP = 'DELETE' THEN "
            "    IF old.flagpost = 1 THEN RAISE EXCEPTION '已记帐单据不能删除'; END IF; "
            "    RETURN old; "
            "  END IF; "
            "  IF old.flagpost = 1 AND new.flagpost = 1 AND to_jsonb(new) IS DISTINCT FROM to_jsonb(old) THEN "
            "    RAISE EXCEPTION '已记帐单据不能修改'; "
            "  END IF; "
            "  INSERT INTO kvtest.head_writes VALUES (new.billid, new.postman); "
            "  RETURN new; "
            "END $$"),
        QStringLiteral("CREATE TRIGGER tstbillm_guard BEFORE UPDATE OR DELETE ON dbo.tstbillm "
                       "FOR EACH ROW EXECUTE FUNCTION kvtest.tstbillm_guard()"),
        QStringLiteral(
            "CREATE FUNCTION kvtest.tally(p_billid text, p_tablename text, p_undo boolean, "
            "                             OUT r_text varchar, OUT r_code integer) LANGUAGE plpgsql AS $$ "
            "DECLARE a kvtest.tally_answer; fp integer; target integer := CASE WHEN p_undo THEN 0 ELSE 1 END; "
            "BEGIN "
            "  INSERT INTO kvtest.tally_calls VALUES (p_billid, p_tablename, p_undo); "
            "  IF upper(p_tablename) <> 'TSTBILLM' THEN RAISE EXCEPTION 'unknown bill table %', p_tablename; END IF; "
            "  SELECT * INTO a FROM kvtest.tally_answer WHERE billid = p_billid; "
            "  IF a.fail AND a.text IS NOT NULL THEN RAISE EXCEPTION USING MESSAGE = a.text, ERRCODE = '55P03'; END IF; "
            "  IF a.fail THEN RAISE EXCEPTION '服务器记帐出错'; END IF; "
            "  IF a.code IS NOT NULL THEN r_text := a.text; r_code := a.code; RETURN; END IF; "
            "  SELECT flagpost INTO fp FROM dbo.tstbillm WHERE billid = p_billid FOR UPDATE; "
            "  IF NOT FOUND THEN r_text := '单据不存在'; r_code := 0; "
            "  ELSIF fp = target THEN r_text := ''; r_code := 1; "
            "  ELSE "
            "    UPDATE dbo.tstbillm SET flagpost = target, "
            "           postman = coalesce(a.postman, postman) WHERE billid = p_billid; "
            "    r_text := ''; r_code := 2; "
            "  END IF; "
            "END $$"),
        QStringLiteral("CREATE FUNCTION kvtest.store_tally(p_billid text, p_tablename text) "
                       "RETURNS TABLE (returnstring00 varchar, flagreturn00 integer) LANGUAGE sql AS "
                       "$$ SELECT r_text, r_code FROM kvtest.tally(p_billid, p_tablename, false) $$"),
        QStringLiteral("CREATE FUNCTION kvtest.store_tally_del(p_billid text, p_tablename text) "
                       "RETURNS TABLE (returnstring00 varchar, flagreturn integer) LANGUAGE sql AS "
                       "$$ SELECT r_text, r_code FROM kvtest.tally(p_billid, p_tablename, true) $$"),
        QStringLiteral("ALTER DATABASE %1 SET search_path = kvtest, dbo, public").arg(db.name()),
        QStringLiteral("SET search_path = kvtest, dbo, public"),
    };
    // ALTER DATABASE reaches only sessions opened later, which is why the list ends by setting the
    // same path on the session that runs it.
    for (const QString& s : statements)
        db.exec(s);
    // the program's connection, open already, takes the test's procedures too
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("SET search_path = kvtest, dbo, public"));
}

// A stored bill with goods lines ({goodsid, storeid, goodsname, quantity}) and fee lines.
struct Line
{
    // The defaults let a test write just goods and store, as in {"G01", "S1"}, and get a quantity
    // of 1 and an empty name.
    Line(const QString& goods, const QString& store, const QString& name = {}, double qty = 1)
        : goodsId(goods), storeId(store), goodsName(name), quantity(qty) {}
    QString goodsId, storeId, goodsName;
    // The column's CHECK takes zero but nothing below it, so a negative value makes the insert in
    // storeBill fail.
    double quantity;
};

// Writes past the engine, so a test starts from rows the engine had no part in. The guard trigger
// fires on update and delete but not on insert, so a bill can be stored as already posted with
// flagPost 1.
inline void storeBill(TestDatabase& db, const QString& billId, const QString& code, const QList<Line>& lines,
                      int feeLines = 0, int flagPost = 0)
{
    // The head goes first because both line tables reference it. Period and postman stay null, and
    // the fixed memo is what tests expect to see again after a dropped edit.
    db.exec(QStringLiteral("INSERT INTO dbo.tstbillm (billid, code, billtype, billdate, makeman, flagpost, memo) "
                           "VALUES (?, ?, 2, current_date, ?, ?, '原备注')"),
            {billId, code, kUser, flagPost});
    // Counts up before use, so bill B1 gets the item numbers B1-1, B1-2 and so on. The window
    // sorts them as text: from ten lines on, B1-10 would come before B1-2.
    int n = 0;
    for (const Line& l : lines)
        db.exec(QStringLiteral("INSERT INTO dbo.tstbilld (itemno, billid, goodsid, storeid, goodsname, quantity) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("%1-%2").arg(billId).arg(++n), billId, l.goodsId, l.storeId, l.goodsName, l.quantity});
    // Fee lines are numbered B1-S1, B1-S2 and differ in nothing else. No foreign key stands behind
    // zafeidjid, so F01 needs no master row.
    for (int i = 1; i <= feeLines; ++i)
        db.exec(QStringLiteral("INSERT INTO dbo.tstbills (itemno, billid, zafeidjid, amt) VALUES (?, ?, 'F01', 10)"),
                {QStringLiteral("%1-S%2").arg(billId).arg(i), billId});
}

inline void loginValues()
{
    // Must run before a BillWindow is built, since the constructor hands the user name to the
    // engine and the insert hook of the heads reads all three values.
    SysInfo.UserName = kUser;
    SysInfo.SysDate = QDate::currentDate();
    // Four digits of year and two of month make exactly the six characters of the yyyymm column.
    SysInfo.StockPeriod = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
}

// The bill window. Goods-lines kind saves with SaveBill (with the goods and store checks and the
// number check of a new bill), three-table kind with SaveBillThree.
class BillWindow : public QWidget
{
public:
    enum Kind { GoodsLines, ThreeTable };

    // Builds in dependency order: datasets, engine settings, queries and insert hooks, toolbar,
    // editors and grids, and only then opens the data. The window comes up on its last bill, in
    // the browsing state.
    explicit BillWindow(Kind kind = ThreeTable, const QString& connection = {}, QWidget* parent = nullptr)
        : QWidget(parent), kind(kind)
    {
        setObjectName(QStringLiteral("FormTestBILL"));
        setWindowTitle(QStringLiteral("测试单"));
        // Has to exist before the first addTool or addGrid call, as both add their widget through
        // layout().
        auto* layout = new QVBoxLayout(this);

        qryMaster = new Dataset(this, connection);
        qryMaster->setObjectName(QStringLiteral("qryMaster"));
        qryDetail = new Dataset(this, connection);
        qryDetail->setObjectName(QStringLiteral("qryDetail"));
        qrySDetail = new Dataset(this, connection);
        qrySDetail->setObjectName(QStringLiteral("qrySDetail"));

        engine = new TDBOperation(this);
        engine->mDataSet = qryMaster;
        engine->dDataSet = qryDetail;
        // For the goods-lines kind the engine is not given the fee dataset, although the window
        // still opens it and shows it in its grid.
        if (kind == ThreeTable)
            engine->SDataSet = qrySDetail;
        engine->AConnection = connection;
        engine->mKeyFieldName = QStringLiteral("BILLID");
        engine->MasterTableName = QStringLiteral("TSTBILLM");
        engine->DetailTableName = QStringLiteral("TSTBILLD");
        engine->SDetailTableName = QStringLiteral("TSTBILLS");
        // The same prefix as in the billkind row of createSchema; numbers drawn for this bill
        // begin with it, and a test checks for "TS-".
        engine->StrFlagDH = QStringLiteral("TS");
        engine->BillKind = kind == ThreeTable ? TDBOperation::bkThreeTable : TDBOperation::bkGoodsLines;
        engine->FORMCOM = this;
        engine->USERNAME = SysInfo.UserName;
        engine->ProgName = QStringLiteral("KELVORA");

        // Read only after AConnection is set. The insert hooks keep this handle, so keys and bill
        // numbers are drawn on the connection the engine works with.
        const QSqlDatabase db = engine->connection();
        // The order by billid decides what first, prior, next and last mean: with B1 and B2
        // stored, first is B1 and last is B2.
        qryMaster->setSql(QStringLiteral("SELECT * FROM tstbillm ORDER BY billid"));
        qryMaster->setUpdateTable(QStringLiteral("tstbillm"));
        qryMaster->setKeyFields({QStringLiteral("BILLID")});
        // Runs when the head row is inserted, not when it is saved, so key and bill number can be
        // read while the bill is still unsaved. The bill type is only a start value that a test
        // may overwrite before saving.
        qryMaster->afterInsert = [db, this](Dataset& ds) {
            ds.setValue(QStringLiteral("BILLID"), GetKeyValue(engine->MasterTableName, db));
            ds.setValue(QStringLiteral("YYYYMM"), SysInfo.StockPeriod);
            ds.setValue(QStringLiteral("CODE"), GetBillNo(engine->MasterTableName, SysInfo.SysDate, engine->StrFlagDH, db));
            ds.setValue(QStringLiteral("BILLDATE"), SysInfo.SysDate);
            ds.setValue(QStringLiteral("MAKEMAN"), SysInfo.UserName);
            ds.setValue(QStringLiteral("BILLTYPE"), 2);
            ds.setValue(QStringLiteral("FLAGPOST"), 0);
        };
        // Both line tables are set up alike. The hook captures the table name by value because the
        // loop variable is gone once the turn ends.
        for (auto [lines, table] : {std::pair{qryDetail, QStringLiteral("tstbilld")}, std::pair{qrySDetail, QStringLiteral("tstbills")}}) {
            // The :billid parameter belongs to the master link set on the next line, so the
            // dataset holds the lines of the current head only.
            lines->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY itemno").arg(table));
            lines->setMaster(qryMaster, {QStringLiteral("BILLID")});
            lines->setUpdateTable(table);
            lines->setKeyFields({QStringLiteral("ITEMNO")});
            lines->afterInsert = [db, table, this](Dataset& ds) {
                ds.setValue(QStringLiteral("ITEMNO"), GetKeyValue(table.toUpper(), db));
                // Takes the key from the current head, so the head must have its BILLID before a
                // line is added. If a save gives the head another key, the lines need it as well.
                ds.setValue(QStringLiteral("BILLID"), qryMaster->value(QStringLiteral("BILLID")));
            };
        }

        // toolbar: each button runs its action; the action carries the shortcut
        addTool(QStringLiteral("ToolButton6"), QStringLiteral("第一单"), QStringLiteral("Ctrl+F5"), [this] { engine->FirstBill(); });
        addTool(QStringLiteral("ToolButton4"), QStringLiteral("前单"), QStringLiteral("F6"), [this] { engine->PriorBill(); });
        addTool(QStringLiteral("ToolButton5"), QStringLiteral("后单"), QStringLiteral("F7"), [this] { engine->NextBill(); });
        addTool(QStringLiteral("ToolButton8"), QStringLiteral("最后单"), QStringLiteral("F8"), [this] { engine->LastBill(); });
        addTool(QStringLiteral("ToolButtonNEW"), QStringLiteral("新增"), QStringLiteral("Ctrl+N"), [this] {
            // Written with this-> because the constructor's parameter of the same name hides the
            // member, and the lambda captures only the window.
            if (this->kind == ThreeTable)
                engine->NewBillThree();
            else
                engine->NewBill();
        });
        addTool(QStringLiteral("ToolButtonEDIT"), QStringLiteral("修改"), QStringLiteral("Ctrl+E"), [this] { engine->EditBill(); });
        addTool(QStringLiteral("ToolButtonDELETE"), QStringLiteral("删除"), QStringLiteral("Ctrl+D"), [this] {
            if (this->kind == ThreeTable)
                engine->DeleteBillThree();
            else
                engine->DeleteBill();
        });
        addTool(QStringLiteral("ToolButtonCANCEL"), QStringLiteral("取消"), QStringLiteral("Ctrl+C"), [this] {
            if (this->kind == ThreeTable)
                engine->CancelBillThree();
            else
                engine->CancelBill();
        });
        addTool(QStringLiteral("ToolButtonPOST"), QStringLiteral("保存"), QStringLiteral("Ctrl+S"), [this] {
            if (this->kind == ThreeTable)
                engine->SaveBillThree();
            else
                engine->SaveBill();
            // Reads the bill again after either kind of save. A save that leaves by an exception
            // skips this line, so the edits on screen are not read over.
            engine->RefreshBill();
        });
        addTool(QStringLiteral("ToolButton1"), QStringLiteral("记帐"), QStringLiteral("Ctrl+J"), [this] { engine->PostBill(); });
        addTool(QStringLiteral("ToolButton2"), QStringLiteral("取消记帐"), QStringLiteral("Ctrl+Q"), [this] { engine->UnPostBill(); });
        addTool(QStringLiteral("ToolButtonPRINT"), QStringLiteral("打印"), QStringLiteral("Ctrl+P"), [this] {
            // Stands before the counter so that a check that throws leaves printed unchanged.
            engine->CheckRight(TDBOperation::rtPrint);
            ++printed;
        });
        addTool(QStringLiteral("ToolButtonSearch"), QStringLiteral("查找"), {}, [this] {
            // the list and its lines reopen on what the find dialog found
            if (!engine->FindBill())
                return;
            // The three steps go together: new text, old parameters removed, then the found ones
            // set. Without the clearing, values of an earlier find would stay beside the new ones.
            qryMaster->setSql(engine->qryMasterSQLFIND);
            qryMaster->clearParams();
            for (auto it = engine->qryMasterFINDParams.cbegin(); it != engine->qryMasterFINDParams.cend(); ++it)
                qryMaster->setParam(it.key(), it.value());
            qryDetail->setSql(engine->qryDetailSQLFIND);
            // The heads open first because the query of the lines takes its BILLID from the
            // current head.
            qryMaster->open();
            qryDetail->open();
            engine->SetControlsState();
        });
        addTool(QStringLiteral("ToolButtonClose"), QStringLiteral("关闭"), {}, [this] { close(); });
        addTool(QStringLiteral("ButtonADD"), QStringLiteral("增加明细"), {}, [this] { engine->AppendDetailLine(); });
        addTool(QStringLiteral("ButtonDEL"), QStringLiteral("删除明细"), {}, [this] { engine->DeleteDetailLine(); });
        // a button the engine does not know by name
        addTool(QStringLiteral("ToolButtonOther"), QStringLiteral("其他"), {}, [] {});

        codeEdit = new QLineEdit(this);
        codeEdit->setObjectName(QStringLiteral("wwDBEdit1"));
        memoEdit = new QLineEdit(this);
        memoEdit->setObjectName(QStringLiteral("wwDBEdit2"));
        layout->addWidget(codeEdit);
        layout->addWidget(memoEdit);

        lineGrid = addGrid(QStringLiteral("wwDBGrid1"), qryDetail);
        feeGrid = addGrid(QStringLiteral("wwDBGrid2"), qrySDetail);
        listGrid = addGrid(QStringLiteral("DetailGrid"), qryMaster);
        // The list of bills is for choosing only; it stays without edit triggers even while a bill
        // is being edited, when the two line grids open up.
        listGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);

        qryMaster->open();
        qryDetail->open();
        qrySDetail->open();
        FieldLink::bind(codeEdit, qryMaster, QStringLiteral("CODE"));
        FieldLink::bind(memoEdit, qryMaster, QStringLiteral("MEMO"));
        // Lands on the highest billid. Tests that store B1 and B2 and want B1 therefore click
        // ToolButton6 first.
        qryMaster->last();
        // Comes last, when the buttons, editors and grids whose state it sets are in place.
        engine->SetControlsState();
    }

    // Gives null for a name that addTool never registered. The two methods below use the pointer
    // unchecked, so they need a registered name.
    QToolButton* button(const QString& name) const { return buttons.value(name); }
    // Triggering the action does not ask whether the button is enabled, which is how a test
    // reaches the engine from a shortcut while the button is off.
    QAction* shortcut(const QString& name) const { return buttons.value(name)->defaultAction(); }
    // Qt ignores click() on a disabled button, so a click at the wrong moment does nothing and
    // reports nothing; the test must check the effect.
    void click(const QString& name) const { button(name)->click(); }

    // Types into a head editor as a user would.
    // What a grid cell shows.
    static QString cell(QTableView* grid, int row, const QString& field)
    {
        // The cast holds because addGrid gives each grid of this window a DatasetModel.
        auto* model = static_cast<DatasetModel*>(grid->model());
        return model->index(row, model->columnOf(field)).data().toString();
    }
    static void type(QLineEdit* edit, const QString& text)
    {
        // setText alone does not emit editingFinished, so the signal is sent by hand to stand for
        // leaving the field.
        edit->setText(text);
        emit edit->editingFinished();
    }
    // Types into a cell of a grid; false when the grid took nothing.
    static bool typeCell(QTableView* grid, int row, const QString& field, const QVariant& value)
    {
        auto* model = static_cast<DatasetModel*>(grid->model());
        const QModelIndex ix = model->index(row, model->columnOf(field));
        // Both conditions are needed: setData on the model never asks the view for its edit
        // triggers, so without the second one a locked grid would still take the value.
        if (!(model->flags(ix) & Qt::ItemIsEditable) || grid->editTriggers() == QAbstractItemView::NoEditTriggers)
            return false;
        return model->setData(ix, value);
    }

    Kind kind;
    // The datasets, the engine and the widgets are made with the window as parent and go with it;
    // tests must not delete them.
    Dataset* qryMaster;
    Dataset* qryDetail;
    Dataset* qrySDetail;
    TDBOperation* engine;
    QLineEdit* codeEdit;
    QLineEdit* memoEdit;
    QTableView* lineGrid;
    QTableView* feeGrid;
    QTableView* listGrid;
    int printed = 0;

private:
    template<typename F>
    void addTool(const QString& name, const QString& text, const QString& keys, F f)
    {
        auto* a = new QAction(text, this);
        if (!keys.isEmpty())
            a->setShortcut(QKeySequence(keys));
        // Adding the action to the window as well lets its shortcut work through the window while
        // the button is disabled.
        addAction(a);
        // The single path for button and shortcut, so both run the same guarded code. The checked
        // flag of the signal is dropped.
        QObject::connect(a, &QAction::triggered, this, guarded([f](bool) { f(); }));
        auto* b = new QToolButton(this);
        // The name serves twice: widgets are found by it, and it is also the key in the map of
        // buttons.
        b->setObjectName(name);
        b->setDefaultAction(a);
        layout()->addWidget(b);
        buttons.insert(name, b);
    }

    QTableView* addGrid(const QString& name, Dataset* ds)
    {
        auto* grid = new QTableView(this);
        grid->setObjectName(name);
        // The grid is the parent of its model, so both are deleted together.
        auto* model = new DatasetModel(ds, grid);
        model->linkView(grid);
        layout()->addWidget(grid);
        return grid;
    }

    QMap<QString, QToolButton*> buttons;
};

} // namespace BillFixture
