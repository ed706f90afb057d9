/*
 * Presents a dataset to Qt views as a table and carries edits and row moves back to it. The
 * constructor turns the dataset's signals into model notifications, and reads go from a view
 * column to a dataset field through the mapping that resolveColumns() builds. Writes go through
 * setData(), which brings the dataset to the edited row and into editing before it sets the value.
 * linkView() ties the two current rows together in both directions; m_syncing, shared by its
 * handlers and the row-change handlers, keeps a move of one side from coming back as a new move of
 * the other.
 */
#include "data/DatasetModel.h"

#include "data/DatasetError.h"
#include "data/KeyedLookup.h"
#include "data/SilentAbort.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

DatasetModel::DatasetModel(Dataset* ds, QObject* parent) : QAbstractTableModel(parent), m_ds(ds)
{
    resolveColumns();
    // While rows change, a view's own move of its current row is not passed on: the dataset
    // tells the view where its current row is once the change is done.
    connect(ds, &Dataset::aboutToReset, this, [this] { m_syncing = true; beginResetModel(); });
    connect(ds, &Dataset::rowsReset, this, [this] {
        // The columns are worked out between the begin and end of the reset, so views that ask
        // during endResetModel() already get the new count. m_syncing is cleared last because
        // endResetModel() runs the modelReset handlers, which must not move the view yet.
        resolveColumns();
        endResetModel();
        m_syncing = false;
    });
    // Appended rows come after the existing ones and shift no current row, so m_syncing is left
    // alone.
    connect(ds, &Dataset::rowsAboutToBeAppended, this, [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(ds, &Dataset::rowsAppended, this, [this] { endInsertRows(); });
    connect(ds, &Dataset::rowAboutToBeInserted, this, [this](int r) { m_syncing = true; beginInsertRows({}, r, r); });
    connect(ds, &Dataset::rowInserted, this, [this](int) { endInsertRows(); m_syncing = false; });
    connect(ds, &Dataset::rowAboutToBeRemoved, this, [this](int r) { m_syncing = true; beginRemoveRows({}, r, r); });
    connect(ds, &Dataset::rowRemoved, this, [this](int) { endRemoveRows(); m_syncing = false; });
    connect(ds, &Dataset::rowChanged, this, [this](int r) {
        // A row of -1 or a model without columns would put invalid indexes into dataChanged.
        if (r >= 0 && m_columns > 0)
            emit dataChanged(index(r, 0), index(r, m_columns - 1));
    });
    connect(ds, &Dataset::valuesChanged, this, [this] {
        if (rowCount() > 0 && m_columns > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, m_columns - 1));
    });
    // editability follows the state and the auto-edit switch
    const auto editability = [this] {
        // No value changes here; the signal makes views look at the cells again, and flags() then
        // answers from the new state.
        if (rowCount() > 0 && m_columns > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, m_columns - 1), {Qt::EditRole});
    };
    connect(ds, &Dataset::stateChanged, this, editability);
    connect(ds, &Dataset::editabilityChanged, this, editability);
}

// Changes the column count without any notice of its own, so once views are attached it must run
// inside a model reset. With listed fields A, X, B, where the dataset has A at 0 and B at 3 but
// lacks X, m_map becomes {0, 3} and m_listIndex {0, 2}: column 1 shows field 3 with the title of
// entry 2.
void DatasetModel::resolveColumns()
{
    m_map.clear();
    m_listIndex.clear();
    // Without a list the column number is the field index itself and both vectors stay empty, so
    // readers must test m_columnList before indexing them.
    if (m_columnList.isEmpty()) {
        m_columns = static_cast<int>(m_ds->fields().size());
        return;
    }
    for (int k = 0; k < m_columnList.size(); ++k) {
        const int i = m_ds->fieldIndex(m_columnList[k].field);
        if (i >= 0) {
            m_map.push_back(i);
            m_listIndex.push_back(k);
        }
    }
    m_columns = static_cast<int>(m_map.size());
}

int DatasetModel::fieldIndexAt(int column) const
{
    if (column < 0 || column >= m_columns)
        return -1;
    return m_columnList.isEmpty() ? column : m_map[column];
}

Field* DatasetModel::fieldAt(int column) const
{
    const auto& fs = m_ds->fields();
    const int i = fieldIndexAt(column);
    // The upper bound is tested again because m_columns dates from the last resolveColumns(),
    // while the field list is read live.
    return i >= 0 && i < static_cast<int>(fs.size()) ? fs[i] : nullptr;
}

QString DatasetModel::groupOf(int column) const
{
    if (m_columnList.isEmpty() || column < 0 || column >= m_columns)
        return {};
    return m_columnList[m_listIndex[column]].group;
}

int DatasetModel::columnOf(const QString& field) const
{
    const int i = m_ds->fieldIndex(field);
    // An unknown field gives -1, which is below m_columns and so is returned unchanged.
    if (i < 0 || m_columnList.isEmpty())
        return i < m_columns ? i : -1;
    const auto it = std::find(m_map.begin(), m_map.end(), i);
    return it == m_map.end() ? -1 : static_cast<int>(it - m_map.begin());
}

void DatasetModel::setDisplayLookup(const QString& field, Dataset* lookup, const QString& keyField,
                                    const QString& shownField)
{
    // Replaces an earlier lookup of the same field. The name is lowered here and again in data(),
    // so its case does not matter.
    m_lookups.insert(field.toLower(), {lookup, keyField, shownField, nullptr});
    // When the lookup is read again the shown texts may differ although this dataset's values do
    // not, so the cells are announced as changed.
    if (lookup)
        connect(lookup, &Dataset::rowsReset, this, [this] {
            if (rowCount() > 0 && m_columns > 0)
                emit dataChanged(index(0, 0), index(rowCount() - 1, m_columns - 1));
        });
}

void DatasetModel::setDisplayLookup(const QString& field, KeyedLookup* lookup, const QString& shownField)
{
    setDisplayLookup(field, lookup ? lookup->rows() : nullptr, lookup ? lookup->keyField() : QString(), shownField);
    // Has to follow the call above, which writes the whole entry with keyed as null.
    m_lookups[field.toLower()].keyed = lookup;
}

void DatasetModel::setColumns(const QList<GridColumn>& columns)
{
    // m_syncing is not set here, unlike in a dataset reset, so the modelReset handler from
    // linkView() can put the view back on the dataset's row.
    beginResetModel();
    m_columnList = columns;
    resolveColumns();
    endResetModel();
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the root has rows in a table model. m_ds becomes null when the dataset is destroyed
    // before the model.
    return !parent.isValid() && m_ds && m_ds->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        runGuarded([this] { m_ds->fetchMore(); });
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_ds ? 0 : m_ds->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    Field* f = fieldAt(index.column());
    if (!f || !index.isValid())
        return {};
    const QVariant v = m_ds->valueAt(index.row(), fieldIndexAt(index.column()));
    switch (role) {
    case Qt::DisplayRole: {
        // Nulls end here, so neither the number formatting nor the lookup ever sees one.
        if (v.isNull())
            return QString();
        if (f->type() == Field::Money || f->type() == Field::Float)
            return f->shownNumber(Decimal::fromVariant(v), true);
        if (f->type() == Field::String && f->decimals() >= 0)
            return Field::numberText(v.toString(), f->decimals());
        if (f->type() == Field::Date)
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (f->type() == Field::DateTime) {
            // most date-time columns hold days; a time is shown only where there is one
            const QDateTime dt = v.toDateTime();
            return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        // The check box from Qt::CheckStateRole shows the value, so no text is put beside it.
        if (f->type() == Field::Boolean)
            return QVariant();
        // Types that returned above do not get here: a lookup set on a money, float, date or
        // boolean field leaves its text as it is.
        if (const auto it = m_lookups.constFind(f->name().toLower()); it != m_lookups.constEnd() && it->dataset) {
            try {
                // fetchColumn() is given the dataset and the column rather than this one value, so
                // one request can serve the cells painted next.
                if (it->keyed && !it->keyed->known(it->keyField, v))
                    it->keyed->fetchColumn(it->keyField, *m_ds, fieldIndexAt(index.column()));
                const QVariant shown = it->dataset->lookupValue({it->keyField}, {v}, it->shownField);
                if (!shown.isNull())
                    return shown.toString();
            } catch (const DatasetError&) {
                // a list without that column shows the value itself
            }
        }
        return v.toString();
    }
    case Qt::EditRole:
        if (v.metaType() == QMetaType::fromType<Decimal>()) {
            // the editor gets the shown places unless they would drop digits it then writes back
            const Decimal d = v.value<Decimal>();
            // With two places, 1.5 is offered as "1.50", which equals the value; 1.234 would
            // become "1.23", which does not, so the editor gets "1.234".
            const QString shown = d.toString(f->decimals());
            return Decimal::fromString(shown) == d ? shown : d.toString();
        }
        return v;
    case Qt::CheckStateRole:
        if (f->type() == Field::Boolean)
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (f->type() == Field::Money || f->type() == Field::Float || f->type() == Field::Integer)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Field* f = fieldAt(index.column());
    if (!f || f->isReadOnly() || (role != Qt::EditRole && role != Qt::CheckStateRole))
        return false;
    QVariant v = value;
    // A partially checked state counts as false.
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    const QString name = f->name();
    bool badValue = false;
    const bool ok = runGuarded([&] {
        // setTypedValue() names no row, so the dataset must stand on the edited row first. If the
        // move fails, the guarded block ends with nothing written.
        if (index.row() != m_ds->recNo())
            m_ds->moveTo(index.row());
        if (!m_ds->isEditing()) {
            if (!m_ds->autoEdit())
                Abort();
            m_ds->edit();
        }
        try {
            m_ds->fieldByName(name).setTypedValue(v);
        } catch (const BadValueError& e) {
            // Tells a value the field refused from a failed move or edit(), since only the first
            // leads to valueRefused. The rethrown error carries the heading the user sees on the
            // column.
            badValue = true;
            throw e.forCaption(headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString());
        }
    });
    if (ok)
        emit fieldEdited(name);
    else if (badValue)
        emit valueRefused(index, value.toString());
    return ok;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        if (Field* f = fieldAt(section)) {
            if (!m_columnList.isEmpty()) {
                // fieldAt() has already checked the section against m_columns, so this index is
                // within range.
                const GridColumn& c = m_columnList[m_listIndex[section]];
                if (!c.title.isEmpty())
                    return c.title;
            }
            return f->displayLabel();
        }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    Field* f = fieldAt(index.column());
    if (f && !f->isReadOnly() && !m_ds->isReadOnly() && (m_ds->isEditing() || m_ds->autoEdit())) {
        // A boolean gets the check box flag instead of the editable one, so no text editor opens
        // on it.
        fl |= f->type() == Field::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return fl;
}

void DatasetModel::linkView(QAbstractItemView* view)
{
    // Comes first because setModel() gives the view a new selection model, and the connection
    // below is made to that one.
    view->setModel(this);
    auto applyColumns = [this, view] {
        auto* table = qobject_cast<QTableView*>(view);
        if (!table)
            return;
        const int cw = table->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        for (int c = 0; c < m_columns; ++c) {
            Field* f = fieldAt(c);
            int width = f->displayWidth();
            if (m_columnList.isEmpty()) {
                table->setColumnHidden(c, !f->isVisible());
            } else {
                table->setColumnHidden(c, false);
                if (const int w = m_columnList[m_listIndex[c]].width; w > 0)
                    width = w;
            }
            // never narrower than the caption (Chinese captions are wider than their length says)
            const int caption = table->horizontalHeader()->fontMetrics().horizontalAdvance(
                                    headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) + 16;
            // At 7 pixels a digit, a width of 10 gives 78 pixels; a caption of 90 plus 16 wins
            // with 106. Widths under 4 characters count as 4.
            table->setColumnWidth(c, std::max(std::max(4, width) * cw + 8, caption));
        }
    };
    applyColumns();
    connect(this, &QAbstractItemModel::modelReset, view, applyColumns);
    auto toView = [this, view](int row) {
        if (m_syncing || !view->selectionModel())
            return;
        m_syncing = true;
        // After a reset the view has no current index and its column is -1, so column 0 is taken.
        const int col = std::max(0, view->currentIndex().column());
        if (row >= 0 && row < rowCount())
            view->setCurrentIndex(index(row, col));
        m_syncing = false;
    };
    connect(m_ds, &Dataset::currentRowChanged, view, toView);
    // a new column list keeps the current row
    connect(this, &QAbstractItemModel::modelReset, view, [this, toView] { toView(m_ds->recNo()); });
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, view](const QModelIndex& cur, const QModelIndex&) {
                // Ignores moves made by toView() and moves to the row the dataset is already on,
                // which ends the round trip.
                if (m_syncing || !cur.isValid() || cur.row() == m_ds->recNo())
                    return;
                // Keeps toView() quiet while the dataset moves, as the view is still in the middle
                // of its own change.
                m_syncing = true;
                runGuarded([&] { m_ds->moveTo(cur.row()); });
                m_syncing = false;
                // a refused move (a row that cannot be posted) puts the view back
                if (m_ds->recNo() != cur.row())
                    QMetaObject::invokeMethod(this, [this, view] {
                        // Runs from the event loop, after the view has finished its change, so the
                        // dataset and its row are looked up afresh.
                        if (m_ds && m_ds->recNo() >= 0 && view->selectionModel())
                            view->setCurrentIndex(index(m_ds->recNo(), std::max(0, view->currentIndex().column())));
                    }, Qt::QueuedConnection);
            });
    toView(m_ds->recNo());
}
