#include "documents/PartyLookup.h"

#include "data/DBComboDlg.h"
#include "data/Dataset.h"
#include "data/DatasetError.h"
#include "data/FieldLink.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>

PartyLookup::PartyLookup(DBComboDlg* picker, Dataset* head, const Spec& spec, std::function<bool()> editing)
    : QObject(picker), m_head(head), m_id(QString::fromLatin1(spec.idField)), m_flag(QString::fromLatin1(spec.flagField)),
      m_editing(std::move(editing))
{
    // a list of one kind of party holds no flag: its rows are all of that kind; the lists read
    // by key are the views of both kinds
    m_flagged = spec.keyed || (spec.list && spec.list->fieldIndex(m_flag) >= 0);
    m_list = spec.keyed ? LookupList::of(spec.keyed, {QStringLiteral("NAME")}, m_flagged ? m_flag : QString())
                        : LookupList{.rows = spec.list, .keyed = nullptr, .keyField = QString::fromLatin1(spec.listKey),
                                     .shownFields = {QStringLiteral("NAME")}, .tagField = m_flagged ? m_flag : QString(), .values = {}};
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
        // the caption names the combo, where the user types
        for (QLabel* l : box->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->buddy() == picker)
                l->setBuddy(m_combo);
    }
    if (!m_list.isValid())
        return;
    FieldLink::bindLookup(m_combo, m_head, m_id, m_list);
    connect(m_combo, &QComboBox::activated, this, [this](int row) {
        try {
            choose(row);
        } catch (const DatasetError& e) {
            // told as every failed read is: a lost connection in Chinese, and regained
            runGuarded([&] { throw e; });
        }
    });
    for (auto signal : {&Dataset::rowChanged, &Dataset::currentRowChanged})
        connect(m_head, signal, this, [this] { showHeadRow(); });
    for (auto signal : {&Dataset::rowsReset, &Dataset::valuesChanged})
        connect(m_head, signal, this, [this] { showHeadRow(); });
}

int PartyLookup::rowOf(const QString& id, int flag)
{
    if (id.isEmpty())
        return -1;
    for (int r = 0; r < m_combo->count(); ++r)
        if (m_combo->itemData(r).toString() == id && (!m_flagged || m_combo->itemData(r, LookupList::TagRole).toInt() == flag))
            return r;
    // a long list lists the first parties: the head's party is read by key and added
    KeyedLookup::Entry e;
    try {
        e = m_list.entryOf(id, m_flagged ? QVariant(flag) : QVariant());
    } catch (const DatasetError&) {
        return -1;
    }
    if (e.key.isNull() || (m_flagged && e.tag.toInt() != flag))
        return -1;
    const QSignalBlocker quiet(m_combo);
    return LookupList::add(m_combo, e);
}

void PartyLookup::choose(int row)
{
    if (!m_editing() || row < 0)
        return;
    m_head->setValue(m_flag, m_flagged ? m_combo->itemData(row, LookupList::TagRole) : QVariant(1));
    // a party of the other kind may carry the same key: the combo stays on the row chosen
    const QSignalBlocker quiet(m_combo);
    m_combo->setCurrentIndex(row);
}

void PartyLookup::takePicked()
{
    if (!m_list.isValid())
        return;
    const int row = rowOf(m_head->value(m_id).toString(), 1);
    if (row >= 0)
        choose(row);
}

void PartyLookup::pick(const std::function<bool()>& picker)
{
    if (!m_editing() || !picker())
        return;
    m_head->setValue(m_flag, 1);
    takePicked();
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
