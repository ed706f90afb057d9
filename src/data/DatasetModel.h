#pragma once
// A Qt item model on a dataset: one row per row, one column per field (grids show, hide and
// order them through the header), or, once a column list is set, one column per listed field
// in the list's order with the list's titles. The view's current row and the dataset's current
// row follow each other when the view is linked with linkView().
#include "data/Dataset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>

class KeyedLookup;
class QAbstractItemView;

// One column of a grid: the field, its title (empty: the field's label), its width in
// characters (0: the field's width) and the caption of its column group (empty: none).
struct GridColumn
{
    QString field;
    QString title;
    int width = 0;
    QString group = QString();   // default given so brace lists may leave it out
};

class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit DatasetModel(Dataset* ds, QObject* parent = nullptr);

    Dataset* dataset() const { return m_ds; }
    // Column of the field, -1 when the grid does not show it.
    int columnOf(const QString& field) const;
    Field* fieldAt(int column) const;

    // Shows the listed fields in this order (a field the dataset lacks is left out until it
    // has it); an empty list shows every field again.
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columnList; }
    // The field's cells show the lookup's shownField of the row whose keyField holds the value
    // (a goods code in place of the goods' key); a value the lookup lacks is shown as it is.
    void setDisplayLookup(const QString& field, Dataset* lookup, const QString& keyField, const QString& shownField);
    // The same from a list read by key: the keys of the whole column not yet read are read in
    // one go when the first of them is shown.
    void setDisplayLookup(const QString& field, KeyedLookup* lookup, const QString& shownField);
    // Group caption of a column, empty when it has none or no column list is set.
    QString groupOf(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A dataset read in pages gives a view its next page as it scrolls to the end.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Keeps the view's current row and the dataset's current row together, shows only visible
    // fields, with their titles and widths (in characters).
    void linkView(QAbstractItemView* view);

signals:
    // A value entered in a view was written into the field.
    void fieldEdited(const QString& field);
    // Text entered in a view is no value of the field (its box has been asked for); the field
    // keeps its value.
    void valueRefused(const QModelIndex& index, const QString& typed);

private:
    void resolveColumns();
    int fieldIndexAt(int column) const;

    QPointer<Dataset> m_ds;
    int m_columns = 0;
    QList<GridColumn> m_columnList;
    std::vector<int> m_map;         // column -> field index, when a column list is set
    std::vector<int> m_listIndex;   // column -> entry of the column list
    bool m_syncing = false;
    struct DisplayLookup
    {
        QPointer<Dataset> dataset;
        QString keyField;
        QString shownField;
        QPointer<KeyedLookup> keyed;
    };
    QHash<QString, DisplayLookup> m_lookups;   // by lower-case field name
};
