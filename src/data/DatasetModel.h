#pragma once
// A Qt item model on a dataset: one row per row, one column per field (grids show, hide and
// order them through the header). The view's current row and the dataset's current row follow
// each other when the view is linked with linkView().
#include "data/Dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

class QAbstractItemView;

class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* ds, QObject* parent = nullptr);

    Dataset* dataset() const { return m_ds; }
    int columnOf(const QString& field) const { return m_ds->fieldIndex(field); }
    Field* fieldAt(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Keeps the view's current row and the dataset's current row together, shows only visible
    // fields, with their titles and widths (in characters).
    void linkView(QAbstractItemView* view);

private:
    QPointer<Dataset> m_ds;
    int m_columns = 0;
    bool m_syncing = false;
};
