#pragma once
// The amount cells of the voucher lines: an amount is drawn in twelve digit cells (ten before
// the decimal point, jiao and fen after it) with the thousands and the point lines in blue, and
// edited in a plain line edit that keeps it exact (at most two decimals). Typing a digit on a
// cell starts the edit with that digit, as in a plain cell; Tab and Enter leave it.
#include <QStyledItemDelegate>

class DigitCellAmount : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int DigitCells = 12;

    explicit DigitCellAmount(QObject* parent = nullptr);

    // The digits of the amount as the twelve cells show them (blank for leading cells; empty
    // for a zero or missing amount); more digits than cells are shown as they are.
    static QString cellDigits(const QVariant& amount);
    // Paints the amount's digit cells into the rectangle.
    static void paintAmount(QPainter* painter, const QRect& rect, const QVariant& amount, const QColor& text);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
