/*
 * Lays the stored column settings of a window kind over its designed grid, writes such settings
 * for a kind that has none, and sums dataset columns with the engine's rounding.
 * ApplyColumnSettings works on a list of entries taken from the grid or the dataset, changes it
 * row by row, and hands it to applyEntries, which sets the grid's columns and the read-only flags.
 * The TDBOperation methods pass the engine's own grid, lines dataset, table name and program key
 * to the free functions.
 */
#include "billengine/ColumnSettings.h"

#include "data/Dataset.h"
#include "data/DatasetError.h"
#include "data/DatasetModel.h"
#include "data/SqlUtil.h"
#include "data/Transaction.h"
#include "foundation/MoneyRoutines.h"
#include "billengine/TDBOperation.h"

#include <QTableView>

#include <algorithm>

namespace {

// One place of the layout being built. fromRow marks a place taken by a settings row; a designed
// place never changes the read-only state of its field.
struct Entry
{
    GridColumn column;
    bool fromRow = false;
    QString readOnly;
};

// The grid's designed columns: its column list, or else the dataset's visible fields.
QList<Entry> designedColumns(DatasetModel* model, Dataset* ds)
{
    QList<Entry> out;
    if (model && !model->columns().isEmpty()) {
        for (const GridColumn& c : model->columns())
            out.append(Entry{c, false, {}});
        return out;
    }
    // Hidden fields are left out so that the entries match the places a grid would show; title and
    // width stay unset.
    for (Field* f : ds->fields())
        if (f->isVisible())
            out.append(Entry{GridColumn{f->name(), {}, 0}, false, {}});
    return out;
}

// Needed because a settings row can repeat a field that still stands further down. With designed
// columns A, B, C and one shown row for C the entries are C, B, C; the second C is dropped and the
// grid shows C, B.
void applyEntries(DatasetModel* model, Dataset* ds, const QList<Entry>& entries)
{
    QList<GridColumn> columns;
    QStringList shown;
    for (const Entry& e : entries) {
        Field& f = ds->fieldByName(e.column.field);
        // a grid shows a field once: at its first place
        if (shown.contains(f.name(), Qt::CaseInsensitive))
            continue;
        shown << f.name();
        columns << e.column;
        // The flag can only lock a field. With any other value the field keeps the state it was
        // designed with.
        if (e.fromRow && e.readOnly.trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0)
            f.setReadOnly(true);
    }
    if (model)
        model->setColumns(columns);
}

// Scales up, rounds to a whole number and scales back: at two places 12.345 becomes 1234.5, then
// 1235, then 12.35, while -12.345 ends as -12.34. The scaled sum has to fit a qint64.
Decimal sumRounded(Dataset& ds, const QString& field, int places)
{
    qint64 scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;
    return Decimal(RoundHalfUp(SumFieldValues(ds, field) * Decimal(scale))) / Decimal(scale);
}

} // namespace

QString ColumnSettingsSql()
{
    // ID is text, so the length comes first; in plain text order "100" would stand before "11".
    return QStringLiteral("SELECT * FROM SETCOL WHERE BILLNAME = :billname AND PROGRAMNAME = :programname "
                          "ORDER BY length(ID), ID");
}

void ApplyColumnSettings(QTableView* grid, Dataset* dataset, const QString& billName, const QString& progName,
                         const QSqlDatabase& db)
{
    // Null without a grid or with another kind of model; then the rows still hide and lock fields,
    // but no column list is written.
    auto* model = grid ? qobject_cast<DatasetModel*>(grid->model()) : nullptr;
    Dataset rows(nullptr, db.connectionName());
    rows.setReadOnly(true);
    rows.setSql(ColumnSettingsSql());
    rows.setParam(QStringLiteral("billname"), billName);
    rows.setParam(QStringLiteral("programname"), progName);
    rows.open();
    if (rows.isEmpty())
        return;

    QList<Entry> entries = designedColumns(model, dataset);
    // groups are a setting of the window kind, carried by its rows (the first one decides,
    // as in the column dialog)
    const bool grouped = rows.fieldByName(QStringLiteral("HAVEGROUP")).asInteger() == 1;
    // Holds the message of the first bad row, so that the rows before it are applied before the
    // exception leaves.
    QString error;
    int i = 0;
    // Places below i are settled, and each row uses up one entry. With designed A, B, C, D and the
    // rows B shown, A hidden, C shown, B overwrites A, the hidden row removes the entry at place
    // 1, C lands on C, and the result is B, C, D.
    for (rows.first(); !rows.eof(); rows.next()) {
        const QString field = rows.fieldByName(QStringLiteral("FEILDNAME")).asString().trimmed();
        Field* f = dataset->findField(field);
        if (!f) {
            error = QStringLiteral("%1: 没有字段 %2").arg(dataset->objectName(), field);
            break;
        }
        if (i >= entries.size()) {
            error = QStringLiteral("列设置超出表格的列数：%1").arg(field);
            break;
        }
        if (rows.fieldByName(QStringLiteral("SHOWFLAG")).asInteger() == 1) {
            bool ok = false;
            // A blank, non-numeric or negative LEN gives width 0, the same value an entry without
            // a set width has.
            const int width = rows.fieldByName(QStringLiteral("LEN")).asString().trimmed().toInt(&ok);
            const QString group = grouped ? rows.fieldByName(QStringLiteral("FGROUP")).asString().trimmed() : QString();
            entries[i] = Entry{GridColumn{field, rows.fieldByName(QStringLiteral("CHINESENAME")).asString().trimmed(),
                                          ok && width > 0 ? width : 0, group},
                               true, rows.fieldByName(QStringLiteral("FABC")).asString()};
            ++i;
        } else {
            // i stays where it is, because the next entry moves into the freed place.
            entries.removeAt(i);
            f->setVisible(false);
        }
    }
    applyEntries(model, dataset, entries);
    if (!error.isEmpty())
        throw DatasetError(error);
}

qint64 RoundHalfUp(const Decimal& x)
{
    qint64 n = x.toInt64Truncated();
    // A negative x has no positive fraction and never gets here: 2.5 gives 3, -2.7 gives -2.
    if (x.fraction() >= Decimal::fromString(QStringLiteral("0.5")))
        ++n;
    return n;
}

Decimal SumField(Dataset& ds, const QString& field)
{
    return sumRounded(ds, field, 2);
}

Decimal SumFieldFourPlaces(Dataset& ds, const QString& field)
{
    return sumRounded(ds, field, 4);
}

// ---- the bill engine's column operations

void TDBOperation::ApplyColumnSettings()
{
    // The free function takes the dataset as given and uses it at once, so a missing one is
    // reported here under the name of the bill table.
    if (!dDataSet)
        throw DatasetError(QStringLiteral("%1: 没有明细数据集").arg(MasterTableName));
    ::ApplyColumnSettings(wwDBGridBill, dDataSet, MasterTableName, ProgName, connection());
}

void TDBOperation::ShowColumnSettings()
{
    ::ShowColumnSettings(MasterTableName, ProgName, connection(), FORMCOM);
}

void TDBOperation::ShowImportColumnSettings()
{
    ::ShowImportColumnSettings(ProgName, connection(), FORMCOM);
}

Decimal TDBOperation::SumField(Dataset* ds, const QString& field)
{
    // A missing dataset sums to zero. The leading :: is needed, since inside the class the plain
    // name finds this method.
    return ds ? ::SumField(*ds, field) : Decimal();
}

Decimal TDBOperation::SumFieldFourPlaces(Dataset* ds, const QString& field)
{
    return ds ? ::SumFieldFourPlaces(*ds, field) : Decimal();
}

bool SeedColumnSettings(const QString& billName, const QString& progName, const QList<GridColumn>& designed,
                        const QSqlDatabase& db)
{
    if (designed.isEmpty())
        return false;
    const QString countSql = QStringLiteral("SELECT count(*) FROM setcol WHERE billname = ? AND programname = ?");
    if (sqlScalar(countSql, {billName, progName}, db).toInt() > 0)
        return false;
    // One grouped column turns groups on for all rows, so the reader may take the setting from
    // whichever row comes first.
    const bool grouped = std::any_of(designed.cbegin(), designed.cend(), [](const GridColumn& c) { return !c.group.isEmpty(); });
    // The rows go in together because a partial set would count as existing settings at the next
    // call and never be completed.
    Transaction tx(db);
    // two workstations seeding at once write the same rows; the second one's are dropped
    const QString insert = QStringLiteral(
        "INSERT INTO setcol (billname, programname, id, feildname, len, chinesename, showflag, fabc, fgroup, havegroup, "
        "qslen, qschinesename, qsshowflag) VALUES (?, ?, ?, ?, ?, ?, 1, 'F', ?, ?, ?, ?, 1) ON CONFLICT DO NOTHING");
    QStringList seen;
    int n = 0;
    for (const GridColumn& c : designed) {
        // Skipped columns do not advance n, so the positions have no gaps. A field named twice
        // keeps its first place.
        if (c.field.isEmpty() || seen.contains(c.field, Qt::CaseInsensitive))
            continue;
        seen << c.field;
        ++n;
        // Pads to two digits and does not cut longer numbers: 7 gives "07", 100 stays "100".
        const QString id = QString::number(n).rightJustified(2, QLatin1Char('0'));
        const QString len = c.width > 0 ? QString::number(c.width) : QString();
        const QString title = c.title.isEmpty() ? c.field : c.title;
        sqlExec(insert, {billName, progName, id, c.field, len, title, c.group, grouped ? 1 : 0, len, title}, db);
    }
    tx.commit();
    return n > 0;
}
