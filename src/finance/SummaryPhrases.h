#pragma once
// Voucher summary phrases: the code-table window "凭证摘要" (FormZhaiYao) that keeps them, and
// the pick list "请选择摘要" from which a voucher line takes one.
#include "foundation/TPickDialog.h"

class Dataset;
class QWidget;

// The phrase list window, a code table.
QWidget* CreateSummaryPhraseWindow(const WindowArgs& args);

class TDlgFrmCW_ZhaiYao : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmCW_ZhaiYao(const WindowServices& services, QWidget* parent = nullptr);

protected:
    // 过滤: phrases whose code (or, when given, whose text) contains the typed text; the
    // phrase of the code "ZGRKCODE" is never listed by a filter.
    ListQuery codeFilter(const QString& code) const override;
    ListQuery nameFilter(const QString& name) const override;
};
