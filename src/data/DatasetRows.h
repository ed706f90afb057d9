#pragma once
// The one conversion of dataset rows for printing and export: rows as field-name -> value maps
// (what print templates receive; a number of a field with places as the grids show it, with
// its separators), and a grid's shown columns as an export table.
#include "data/Dataset.h"
#include "platform/GridExport.h"

#include <QList>
#include <QVariantMap>

class QTableView;

// Every field of the row (calculated and lookup fields included) by its name.
QVariantMap datasetRow(const Dataset& ds, int row);
// All rows, in order; none when the dataset is closed.
QList<QVariantMap> datasetRows(const Dataset& ds);
// The current row as a list of one row (a bill's head); empty when there is none.
QList<QVariantMap> currentDatasetRow(const Dataset& ds);
// A field of such a row, its name without regard to case as the dataset finds its fields.
QVariant rowValue(const QVariantMap& row, const QString& field);

// The grid's shown columns in their on-screen order: titles, the rows' values and, for a
// DBGrid with its footer shown, the footer texts. The grid's model must be a DatasetModel.
ExportTable gridExportTable(const QTableView* grid);
