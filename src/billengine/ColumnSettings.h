#pragma once
// Grid column settings per window kind (table SETCOL: columns shown, their order, widths,
// titles, read-only flags and column groups, keyed by the window kind and the program key), and the engine's
// column sums, which round at 0.5.
#include "data/Decimal.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Dataset;
struct GridColumn;
class QTableView;
class QWidget;

// The settings query of a window kind, ordered by position; its values are :billname and
// :programname. Positions "01" … "99" come before "100" and later ones.
QString ColumnSettingsSql();

// Rebuilds the grid's column list from the window kind's rows. The designed columns are the
// grid's column list (or, without one, the dataset's visible fields); the rows overwrite them
// from the top in settings order: a shown row takes the next place (title, width in
// characters, the field read-only when the flag is "T", its group caption when the window
// kind uses groups), a hidden row removes the column at that place and hides its field.
// Designed columns beyond the last row stay as designed; a window kind without rows keeps its
// designed grid. The grid's model must be a DatasetModel, and the dataset's fields must exist
// (opened or defined). A row naming no field of the dataset, or more rows than columns,
// throws DatasetError after the rows before it applied.
void ApplyColumnSettings(QTableView* grid, Dataset* dataset, const QString& billName, const QString& progName,
                         const QSqlDatabase& db = QSqlDatabase::database());

// The column dialog "自定义列" over the window kind's rows, modal. The new layout applies to
// windows created afterwards.
void ShowColumnSettings(const QString& billName, const QString& progName,
                        const QSqlDatabase& db = QSqlDatabase::database(), QWidget* parent = nullptr);

// The import wizard "导入列设置参数向导", modal, for the program key.
void ShowImportColumnSettings(const QString& progName, const QSqlDatabase& db = QSqlDatabase::database(),
                              QWidget* parent = nullptr);

// Integer part toward zero, plus one when the fraction is 0.5 or more; a negative value is only
// cut toward zero.
qint64 RoundHalfUp(const Decimal& x);
// The field summed over every row (a pending edit posted first, the current row kept) and
// rounded by RoundHalfUp to two places; 0 for a closed dataset.
Decimal SumField(Dataset& ds, const QString& field);
// The same to four places.
Decimal SumFieldFourPlaces(Dataset& ds, const QString& field);

// Writes the designed columns as the window kind's rows when it has none yet, so that the
// column dialog lists them: positions "01", "02", … in the given order, each shown, its title
// and width also as the defaults. A window kind that has rows keeps them. Answers whether rows
// were written.
bool SeedColumnSettings(const QString& billName, const QString& progName, const QList<GridColumn>& designed,
                        const QSqlDatabase& db = QSqlDatabase::database());
