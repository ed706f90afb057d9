#pragma once
// Export of the tree lists of the goods, vendor and client windows: an Excel workbook (.xls,
// see BiffSheet.h), text or HTML, through the save dialog and the replace question of the
// grid exports (GridExportDialog.h).
#include "data/DatasetModel.h"

#include <QString>

class Dataset;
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
