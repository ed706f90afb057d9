/*
 * Keeps a row of checkable buttons in step with the open child windows through m_items, a list of
 * window and button pairs that each lookup searches. AddItem creates a pair and ties it to the
 * window's destruction, and SetCaption then gives the button its text and width. A click by the
 * user ends in ItemSelected, while SelectItem changes the checked button from code without that
 * signal. Both paths refresh the fonts, so that only the checked button is bold.
 */
#include "foundation/TWindowBar.h"

#include <algorithm>

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QToolButton>

namespace {
// wide enough for a caption in bold (the active window's), e.g. "租仓合约(零仓)"
constexpr int kMaxButtonWidth = 200;
}

TWindowBar::TWindowBar(QWidget* parent) : QWidget(parent), m_group(new QButtonGroup(this)), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("fcButtonGroup1"));
    setFixedHeight(25);
    m_group->setExclusive(true);
    m_layout->setContentsMargins(2, 2, 2, 2);
    m_layout->setSpacing(2);
    // This stretch stays the last layout item and pushes the buttons to the left.
    m_layout->addStretch(1);
    // buttonClicked comes from clicks, not from setChecked, so SelectItem cannot trigger
    // ItemSelected and loop back through the window's activation.
    connect(m_group, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* b) {
        updateFonts();
        if (QWidget* w = WindowOf(static_cast<QToolButton*>(b)))
            emit ItemSelected(w);
    });
}

QToolButton* TWindowBar::AddItem(QWidget* window)
{
    if (QToolButton* existing = ItemOf(window))
        return existing;
    auto* b = new QToolButton(this);
    b->setCheckable(true);
    b->setAutoRaise(false);
    b->setMaximumWidth(kMaxButtonWidth);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_group->addButton(b);
    // Inserts just before the stretch: with two buttons the layout counts three items, and the new
    // button goes to index 2.
    m_layout->insertWidget(m_layout->count() - 1, b);
    m_items.append({window, b});
    // By the time destroyed arrives the window is no longer a usable QWidget, so RemoveItem only
    // compares the pointer. If the item was already removed, the call finds nothing and does
    // nothing.
    connect(window, &QObject::destroyed, this, [this, window] { RemoveItem(window); });
    return b;
}

QToolButton* TWindowBar::ItemOf(const QWidget* window) const
{
    for (const auto& item : m_items)
        if (item.first == window)
            return item.second;
    return nullptr;
}

QWidget* TWindowBar::WindowOf(const QToolButton* button) const
{
    for (const auto& item : m_items)
        if (item.second == button)
            return item.first;
    return nullptr;
}

void TWindowBar::RemoveItem(QWidget* window)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first == window) {
            QToolButton* b = m_items[i].second;
            m_items.removeAt(i);
            m_group->removeButton(b);
            delete b;
            return;
        }
    }
}

void TWindowBar::SelectItem(const QWidget* window)
{
    if (QToolButton* b = ItemOf(window)) {
        b->setChecked(true);
        updateFonts();
    }
}

void TWindowBar::SetCaption(const QWidget* window, const QString& caption)
{
    if (QToolButton* b = ItemOf(window)) {
        b->setText(caption);
        b->setToolTip(caption);
        // the active window's caption is bold: leave room for that
        QFont bold = b->font();
        bold.setBold(true);
        // The width is the bold text plus 16 pixels, capped at the maximum: a 100 pixel caption
        // gives 116, a 190 pixel one gives 200 instead of 206.
        b->setMinimumWidth(std::min(kMaxButtonWidth, QFontMetrics(bold).horizontalAdvance(caption) + 16));
    }
}

QList<QToolButton*> TWindowBar::Buttons() const
{
    QList<QToolButton*> list;
    for (const auto& item : m_items)
        list << item.second;
    return list;
}

void TWindowBar::updateFonts()
{
    for (const auto& item : m_items) {
        QFont f = item.second->font();
        f.setBold(item.second->isChecked());
        item.second->setFont(f);
    }
}
