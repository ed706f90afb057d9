#include "documents/PartyLookup.h"

#include "data/DBComboDlg.h"
#include "data/Dataset.h"
#include "data/DatasetError.h"
#include "data/FieldLink.h"
#include "data/TAccessDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

PartyLookup::PartyLookup(DBComboDlg* picker, Dataset* head, const Spec& spec, std::function<bool()> editing)
    : QObject(picker), m_head(head), m_list(spec.list), m_id(QString::fromLatin1(spec.idField)),
      m_flag(QString::fromLatin1(spec.flagField)), m_key(QString::fromLatin1(spec.listKey)), m_editing(std::move(editing))
{
    QGridLayout* grid = nullptr;
    for (QGridLayout* g : picker->parentWidget()->findChildren<QGridLayout*>())
        if (g->indexOf(picker) >= 0)
            grid = g;
    auto* box = new QWidget(picker->parentWidget());
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    m_combo = new QComboBox(box);
    m_combo->setObjectName(QString::fromLatin1(spec.combo));
    m_combo->setMinimumWidth(180);
    line->addWidget(m_combo, 1);
    if (grid) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(picker), &row, &column, &rows, &columns);
        // the picker shows only its button at the combo's right end
        picker->setFixedWidth(picker->button()->sizeHint().width() + 4);
        line->addWidget(picker);
        grid->addWidget(box, row, column, rows, columns);
    }
    if (!m_list)
        return;
    FieldLink::bindLookup(m_combo, m_head, m_id, m_list, m_key, QStringLiteral("NAME"));
    connect(m_combo, &QComboBox::activated, this, [this](int row) {
        try {
            choose(row);
        } catch (const DatasetError& e) {
            TAccessDialog::ErrorBox(e.text());
        }
    });
    for (auto signal : {&Dataset::rowChanged, &Dataset::currentRowChanged})
        connect(m_head, signal, this, [this] { showHeadRow(); });
    for (auto signal : {&Dataset::rowsReset, &Dataset::valuesChanged})
        connect(m_head, signal, this, [this] { showHeadRow(); });
}

bool PartyLookup::listHasFlag() const
{
    return m_list->fieldIndex(m_flag) >= 0;
}

int PartyLookup::rowOf(const QString& id, int flag) const
{
    const bool flagged = listHasFlag();
    for (int r = 0; r < m_list->recordCount(); ++r)
        if (m_list->valueAt(r, m_key).toString() == id && (!flagged || m_list->valueAt(r, m_flag).toInt() == flag))
            return r;
    return -1;
}

void PartyLookup::choose(int row)
{
    if (!m_editing() || row < 0)
        return;
    // a list of one kind of party holds no flag: its rows are all of that kind
    m_head->setValue(m_flag, listHasFlag() ? m_list->valueAt(row, m_flag) : QVariant(1));
    // a party of the other kind may carry the same key: the combo stays on the row chosen
    const QSignalBlocker quiet(m_combo);
    m_combo->setCurrentIndex(row);
}

void PartyLookup::takePicked()
{
    if (!m_list)
        return;
    const int row = rowOf(m_head->value(m_id).toString(), 1);
    if (row >= 0)
        choose(row);
}

void PartyLookup::showHeadRow()
{
    if (!m_head->isOpen() || m_head->recNo() < 0)
        return;
    const QVariant flag = m_head->value(m_flag);
    const int row = rowOf(m_head->value(m_id).toString(), flag.isNull() ? 1 : flag.toInt());
    if (row >= 0 && m_combo->currentIndex() != row) {
        const QSignalBlocker quiet(m_combo);
        m_combo->setCurrentIndex(row);
    }
}
