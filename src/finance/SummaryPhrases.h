#pragma once
// Voucher summary phrases: the code-table window "凭证摘要" (FormZhaiYao) that keeps them, and
// the pick list "请选择摘要" from which a voucher line takes one.
#include <QDialog>

class Dataset;
class DBGrid;
class QLineEdit;
class QWidget;

// The phrase list window, a code table.
QWidget* CreateSummaryPhraseWindow();

class TDlgFrmCW_ZhaiYao : public QDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmCW_ZhaiYao(QWidget* parent = nullptr);

    QLineEdit* Edit1;   // 助记码
    QLineEdit* Edit2;   // 凭证摘要
    DBGrid* wwDBGrid1;
    Dataset* ADQryCW_ZhaiYao;

    // 过滤: phrases whose code (or, when given, whose text) contains the typed text; the
    // phrase of the code "ZGRKCODE" is never listed by a filter.
    virtual void Button2Click();
};
