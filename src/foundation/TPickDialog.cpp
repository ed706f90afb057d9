/*
 * Provides the common parts of a modal dialog in which the user picks one row from a list. The
 * list must be set first, through ownList() for a dataset of the dialog's own or useList() for a
 * shared one; columns, buttons and filter edits are added as needed. pickInto() then shows the
 * dialog and copies one field of the current row into the caller's dataset. Filtering reloads the
 * list through runListQuery().
 */
#include "foundation/TPickDialog.h"

#include "data/SilentAbort.h"
#include "foundation/NamedButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

TPickDialog::TPickDialog(const QString& name, const QString& caption, const WindowServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_grid(new DBGrid(this))
{
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    resize(640, 440);
    m_grid->setObjectName(QStringLiteral("wwDBGrid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // a double-click anywhere on the list confirms, also on an empty one
    m_grid->viewport()->installEventFilter(this);

    m_layout = new QVBoxLayout(this);
    m_top = new QHBoxLayout;
    m_middle = new QHBoxLayout;
    m_buttons = new QHBoxLayout;
    m_buttons->addStretch();
    m_layout->addLayout(m_top);
    m_layout->addLayout(m_middle, 1);
    m_layout->addLayout(m_buttons);
    m_middle->addWidget(m_grid, 1);
}

TPickDialog::~TPickDialog() = default;

bool TPickDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sits on the viewport because that is where an item view gets its mouse events,
    // and indexAt() expects viewport coordinates.
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // the row under the pointer is the chosen one
        const QModelIndex at = m_grid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // Below the last row the index is invalid; the current row then stays the choice and the
        // dialog still closes as accepted.
        if (at.isValid())
            m_grid->setCurrentIndex(at);
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

Dataset* TPickDialog::ownList()
{
    // The dialog is the parent and deletes this dataset, unlike one handed to useList().
    m_own = new Dataset(this);
    m_own->setObjectName(QStringLiteral("qryList"));
    m_own->setReadOnly(true);
    m_list = m_own;
    m_grid->setDataset(m_own);
    return m_own;
}

void TPickDialog::useList(Dataset* shared)
{
    m_list = shared;
    m_grid->setDataset(shared);
}

void TPickDialog::setColumns(const QList<GridColumn>& columns)
{
    m_grid->setColumns(columns);
}

QVariant TPickDialog::currentValue(const QString& field) const
{
    // A null value stands for no choice: no list, a closed or empty one, or no current row.
    if (!m_list || !m_list->isOpen() || m_list->isEmpty() || m_list->recNo() < 0)
        return {};
    return m_list->value(field);
}

// True only for an accepted dialog with a non-null value. Accepting over an empty list sets the
// field to null and then cancels in rows; a rejected dialog leaves rows untouched.
bool TPickDialog::pickInto(Dataset& rows, const QString& field, const QString& source)
{
    if (exec() != QDialog::Accepted)
        return false;
    const QVariant chosen = currentValue(source);
    rows.setValue(field, chosen);
    if (chosen.isNull())
        rows.cancel();
    return !chosen.isNull();
}

// Needs a list from ownList() or useList(). On a shared dataset the new SQL replaces the one its
// other users see.
void TPickDialog::runListQuery(const ListQuery& query)
{
    Dataset* ds = m_list;
    ds->disableControls();
    m_grid->setEnabled(false);
    try {
        ds->close();
        ds->setSql(query.sql);
        // Clears the parameters of the last query, which would otherwise remain beside the new
        // ones when the names differ.
        ds->clearParams();
        for (auto it = query.params.begin(); it != query.params.end(); ++it)
            ds->setParam(it.key(), it.value());
        ds->open();
    } catch (...) {
        // Released on failure too, or the list would stay frozen. The former rows are gone by
        // then, since close() ran first.
        ds->enableControls();
        m_grid->setEnabled(true);
        throw;
    }
    ds->enableControls();
    m_grid->setEnabled(true);
}

void TPickDialog::addFilterEdits(const QString& codeLabel, const QString& nameLabel)
{
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("EditCode"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("EditName"));
    m_top->addWidget(new QLabel(codeLabel, this));
    m_top->addWidget(m_code);
    m_top->addWidget(new QLabel(nameLabel, this));
    m_top->addWidget(m_name);
    QPushButton* b = namedButton(QStringLiteral("ButtonFilter"), QStringLiteral("过滤"), this);
    connect(b, &QPushButton::clicked, this, guarded([this] { filter(); }));
    m_top->addWidget(b);
}

ListQuery TPickDialog::codeFilter(const QString&) const
{
    return {};
}

ListQuery TPickDialog::nameFilter(const QString&) const
{
    return {};
}

// With both edits filled, two queries run and the rows of the name query remain; with both blank
// the list stays as it is.
void TPickDialog::filter()
{
    // tested after trimming, used as typed
    if (m_code && !m_code->text().trimmed().isEmpty())
        runListQuery(codeFilter(m_code->text()));
    if (m_name && !m_name->text().trimmed().isEmpty())
        runListQuery(nameFilter(m_name->text()));
}

QPushButton* TPickDialog::addButton(const QString& name, const QString& text)
{
    QPushButton* b = namedButton(name, text, this);
    m_buttons->addWidget(b);
    return b;
}

QPushButton* TPickDialog::addOkButton()
{
    QPushButton* b = addButton(QStringLiteral("ButtonOK"), QStringLiteral("确定"));
    connect(b, &QPushButton::clicked, this, &QDialog::accept);
    return b;
}

QPushButton* TPickDialog::addCancelButton()
{
    QPushButton* b = addButton(QStringLiteral("ButtonCancel"), QStringLiteral("取消"));
    connect(b, &QPushButton::clicked, this, &QDialog::reject);
    return b;
}

void TPickDialog::hideBorderIcons()
{
    // Call this before the dialog is shown, since setWindowFlags() hides a visible window. Esc
    // still rejects the dialog without the close button.
    setWindowFlags((windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint))
                   | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}
