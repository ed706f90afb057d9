#pragma once
// "仓库盘点单": per goods and store the counted pieces and weight beside the book stock that the
// server reports, and the differences. Posting books the differences.
#include "documents/TFormGoodsLineBill.h"

class TFormCKPDBILL : public TFormGoodsLineBill
{
    Q_OBJECT
public:
    explicit TFormCKPDBILL(const WindowArgs& args, QWidget* parent = nullptr);

    DBComboDlg* wwDBComboDlg2 = nullptr;   // department

    void CalcLineFields(Dataset& lines) override;
    void OnLineFieldChanged(const QString& field) override;
    virtual void PickDepartment();

protected:
    void DefineWindowFields() override;
    void SetUpWindow() override;
};
