#pragma once
// The pick list "请选择现金流量项目" of the cash-flow items: filtered by code or name, a
// double-click takes the item, "取消" leaves. SelectCashFlowItem (FinanceRoutines.h) opens it.
#include "foundation/TPickDialog.h"

class TDlgFrmCW_Cash : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDlgFrmCW_Cash(const WindowServices& services, QWidget* parent = nullptr);

protected:
    // 过滤: the items whose code, or (when given) whose name, contains the typed text.
    ListQuery codeFilter(const QString& code) const override;
    ListQuery nameFilter(const QString& name) const override;
};
