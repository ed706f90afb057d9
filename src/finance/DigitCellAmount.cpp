#include "finance/DigitCellAmount.h"

#include "data/Decimal.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QValidator>

namespace {
// Keeps an amount within the cells: no more digits than they have before the point, no third
// after it. Anything else typed (letters) is let in, and refused with a box when the cell is
// written, so that the user is told rather than finding keys swallowed.
class AmountShape : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        static const QRegularExpression tooMany(QStringLiteral("^\\s*[-+]?(\\d{13,}|\\d*\\.\\d{3,})"));
        return tooMany.match(input).hasMatch() ? Invalid : Acceptable;
    }
};
} // namespace

DigitCellAmount::DigitCellAmount(QObject* parent) : QStyledItemDelegate(parent) {}

QString DigitCellAmount::cellDigits(const QVariant& amount)
{
    if (!amount.isValid() || amount.isNull())
        return {};
    bool ok = false;
    const Decimal d = Decimal::fromVariant(amount, &ok);
    if (!ok || d.isZero())
        return {};
    QString digits = d.abs().toString(2);
    digits.remove(QLatin1Char('.'));
    if (d.isNegative())
        digits.prepend(QLatin1Char('-'));
    return digits.size() >= DigitCells ? digits : digits.rightJustified(DigitCells, QLatin1Char(' '));
}

void DigitCellAmount::paintAmount(QPainter* painter, const QRect& rect, const QVariant& amount, const QColor& text)
{
    const QString digits = cellDigits(amount);
    painter->save();
    const int n = qMax<int>(DigitCells, digits.size());
    const double w = double(rect.width()) / n;
    for (int i = 1; i < n; ++i) {
        // cells counted from the right: 2 is the point, 5, 8, 11 the thousands
        const int fromRight = n - i;
        const bool point = fromRight == 2;
        const bool thousands = fromRight > 2 && (fromRight - 2) % 3 == 0;
        painter->setPen(point ? QColor(200, 0, 0) : thousands ? QColor(0, 0, 220) : QColor(210, 220, 235));
        const int x = rect.left() + int(i * w);
        painter->drawLine(x, rect.top(), x, rect.bottom());
    }
    painter->setPen(text);
    for (int i = 0; i < digits.size(); ++i)
        painter->drawText(QRectF(rect.left() + i * w, rect.top(), w, rect.height()), Qt::AlignCenter, digits.mid(i, 1));
    painter->restore();
}

void DigitCellAmount::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    opt.text.clear();
    // the cell's background and selection, without its text
    QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    const QColor text = (option.state & QStyle::State_Selected) ? option.palette.highlightedText().color()
                                                                 : option.palette.text().color();
    paintAmount(painter, option.rect.adjusted(1, 1, -1, -1), index.data(Qt::EditRole), text);
}

QWidget* DigitCellAmount::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QStringLiteral("sncDBCurrencyInplaceEdit"));
    e->setFrame(false);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setValidator(new AmountShape(e));
    e->setStyleSheet(QStringLiteral("background: white;"));
    return e;
}

void DigitCellAmount::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* e = static_cast<QLineEdit*>(editor);
    bool ok = false;
    const Decimal d = Decimal::fromVariant(index.data(Qt::EditRole), &ok);
    e->setText(ok && !d.isZero() ? d.toString(2) : QString());
    e->selectAll();
}

void DigitCellAmount::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
    bool ok = false;
    const Decimal d = Decimal::fromString(text.isEmpty() || text == QLatin1String("-") ? QStringLiteral("0") : text, &ok);
    // text that is no amount goes to the field as typed: the field refuses it with its box, the
    // cell keeps its amount and the grid opens the editor again on the text
    model->setData(index, ok ? d.rounded(2).toVariant() : QVariant(text), Qt::EditRole);
}

QSize DigitCellAmount::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setWidth(qMax(s.width(), option.fontMetrics.horizontalAdvance(QLatin1Char('0')) * DigitCells * 2));
    return s;
}
