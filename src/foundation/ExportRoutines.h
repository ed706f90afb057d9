#pragma once
// Exports of lists to files: the tree lists of the goods, vendor and client windows (Excel
// sheet written record by record, text or HTML) and the grids of the pick dialogs (SYLK
// whatever file type is chosen). Each asks for the file in the save dialog, proposes the
// prefix followed by today's year, month and day, and replaces an existing file only after
// the question "已经存在" / "确认要替换吗？".
#include "data/DatasetModel.h"

#include <QString>

class Dataset;
class QTableView;
class QWidget;

enum TreeListExportKind { ExportXls = 0, ExportText = 1, ExportHtml = 2 };

// The sheet of a list: the columns' captions in row 0 when asked, then per row of the dataset
// the columns' field values: integer fields as integer cells, float and money fields as number
// cells, every other field as text. Written whole or not at all; false with the reason.
bool ExportTreeListToXls(const QString& fileName, bool withCaptions, Dataset& ds, const QList<GridColumn>& columns,
                         QString* error);

// The export command of the tree lists. A cancelled dialog, a refused replace or a file that
// cannot be removed writes nothing; a failed write shows the error box.
void ExportTreeList(Dataset& ds, const QList<GridColumn>& columns, TreeListExportKind kind, const QString& prefix,
                    QWidget* parent = nullptr);

// "导出数据" of the pick dialogs: the grid's shown columns and rows as SYLK.
void ExportGridToFile(QTableView* grid, const QString& prefix, QWidget* parent = nullptr);
