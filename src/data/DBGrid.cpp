#include "data/DBGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

// Edits the lookup columns through a list box; other cells as usual.
class DBGridDelegate : public QStyledItemDelegate
{
public:
    struct Lookup
    {
        QPointer<Dataset> dataset;
        QString keyField;
        QStringList shownFields;
        QString editorName;
    };

    DBGridDelegate(DBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    QMap<QString, Lookup> lookups;   // by lower-case field name

    mutable QPointer<QWidget> lastEditor;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto it = lookups.constFind(m_grid->fieldOf(index.column()).toLower());
        if (it == lookups.constEnd() || !it->dataset)
            return lastEditor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setObjectName(it->editorName);
        combo->setMaxVisibleItems(12);
        Dataset* ds = it->dataset;
        combo->addItem(QString(), QVariant());
        for (int r = 0; r < ds->recordCount(); ++r) {
            QStringList parts;
            for (const QString& f : it->shownFields)
                parts << ds->valueAt(r, f).toString();
            combo->addItem(parts.join(QStringLiteral("  ")), ds->valueAt(r, it->keyField));
        }
        return lastEditor = combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const int i = combo->findData(index.data(Qt::EditRole));
            combo->setCurrentIndex(std::max(0, i));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentData());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    DBGrid* m_grid;
};

class DBGridFooter : public QWidget
{
public:
    explicit DBGridFooter(DBGrid* grid) : QWidget(grid), m_grid(grid)
    {
        setFixedHeight(fontMetrics().height() + 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().mid().color());
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (!m_grid || !m_grid->datasetModel())
            return;
        const DatasetModel* model = m_grid->datasetModel();
        // the columns start where the grid's viewport starts, wherever the bar lies
        const int origin = m_grid->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
        const QHeaderView* header = m_grid->horizontalHeader();
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(palette().buttonText().color());
        for (int c = 0; c < model->columnCount(); ++c) {
            const Field* f = model->fieldAt(c);
            if (!f || header->isSectionHidden(c))
                continue;
            const QString text = m_grid->footer(f->name());
            if (text.isEmpty())
                continue;
            const QRect cell(origin + header->sectionViewportPosition(c) + 4, 0, header->sectionSize(c) - 8, height());
            bool number = false;
            QString(text).remove(QLatin1Char(',')).toDouble(&number);
            p.drawText(cell, Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft), text);
        }
    }

private:
    QPointer<DBGrid> m_grid;
};

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent), m_delegate(new DBGridDelegate(this)), m_footer(new DBGridFooter(this))
{
    setItemDelegate(m_delegate);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit cellDoubleClicked(fieldOf(index.column())); });
    m_footer->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    auto repaint = [this] { updateFooter(); };
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
}

DBGrid::~DBGrid()
{
    delete m_footer;
}

void DBGrid::updateFooter()
{
    if (m_footer)
        m_footer->update();
}

void DBGrid::setDataset(Dataset* ds)
{
    QAbstractItemModel* old = model();
    m_model = new DatasetModel(ds, this);
    m_model->linkView(this);
    connect(m_model, &DatasetModel::fieldEdited, this, &DBGrid::fieldChanged);
    if (old && old->parent() == this)
        old->deleteLater();
    updateFooter();
}

Dataset* DBGrid::dataset() const
{
    return m_model ? m_model->dataset() : nullptr;
}

void DBGrid::setColumns(const QList<GridColumn>& columns)
{
    if (m_model)
        m_model->setColumns(columns);
    updateFooter();
}

bool DBGrid::showsField(const QString& field) const
{
    if (!m_model)
        return false;
    const int c = m_model->columnOf(field);
    return c >= 0 && !isColumnHidden(c);
}

void DBGrid::commitEdit()
{
    QWidget* editor = m_delegate->lastEditor;
    if (state() != QAbstractItemView::EditingState || !editor)
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

QString DBGrid::fieldOf(int column) const
{
    const Field* f = m_model ? m_model->fieldAt(column) : nullptr;
    return f ? f->name() : QString();
}

void DBGrid::setLookupColumn(const QString& field, Dataset* lookup, const QString& keyField,
                             const QStringList& shownFields, const QString& editorName)
{
    m_delegate->lookups.insert(field.toLower(), {lookup, keyField, shownFields, editorName});
}

QWidget* DBGrid::footerBar() const
{
    return m_footer;
}

void DBGrid::setFooterVisible(bool on)
{
    m_footerVisible = on;
    if (m_footer)
        m_footer->setVisible(on);
}

void DBGrid::setFooter(const QString& field, const QString& text)
{
    m_footers.insert(field.toLower(), text);
    updateFooter();
}

QString DBGrid::footer(const QString& field) const
{
    return m_footers.value(field.toLower());
}

void DBGrid::clearFooters()
{
    m_footers.clear();
    updateFooter();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx != 0)
        updateFooter();
}
