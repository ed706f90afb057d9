#pragma once
// Cash flow: the code table of the cash-flow items, the list of vouchers that move cash with
// the allocation of the current one, and the two dialogs that edit this workstation's scratch
// rows of one voucher's allocation or of the opening data.
#include "masterdata/TFormSingleTable.h"
#include "reports/TFormReportRoot.h"

#include <QDialog>

class QLabel;

namespace CashFlow {

// 现金流量代码设置: the user types each item's code (levels 2-2-2-3-3).
class TFormCW_XianJINLXM : public TFormSingleTable
{
    Q_OBJECT
public:
    explicit TFormCW_XianJINLXM(const WindowArgs& args, QWidget* parent = nullptr);
    Dataset* ADQrySingle = nullptr;
    QComboBox* DCFlagBox = nullptr;   // 流动方向

protected:
    void ExportRows() override;
    void closeEvent(QCloseEvent* e) override;
};

// The allocation dialog (BILLID of a voucher) and the opening-data dialog ('11111111'): the
// scratch rows prepared on the server, their inflows and outflows edited.
class TDLGFormCW_XianJinLLFP : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString PeriodText MEMBER m_periodText)
public:
    enum class Mode { Allocation, Opening };
    explicit TDLGFormCW_XianJinLLFP(Mode mode, QWidget* parent = nullptr);

    Dataset* ADOQuery1 = nullptr;
    DBGrid* wwDBGrid1 = nullptr;
    QLabel* Label3 = nullptr;   // the voucher's cash difference, or the opening period

    void Confirm();

protected:
    void showEvent(QShowEvent* e) override;

private:
    Mode m_mode;
    QString m_periodText;
};

// 现金流量金额分配: the vouchers that need an allocation, each voucher's allocation below.
class TFormCW_XianJIN : public TFormReportRoot
{
    Q_OBJECT
public:
    explicit TFormCW_XianJIN(const WindowArgs& args, QWidget* parent = nullptr);

    Dataset* AQryMaster = nullptr;
    Dataset* AQryItems = nullptr;
    DBGrid* wwDBGrid1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLineEdit* Edit3 = nullptr;

    void Query() override;
    // 现金流量 on the current row.
    void Allocate();
    void ShowAllocation();

protected:
    void SetFilterVariables() override;
};

void RegisterCashFlowWindows();

} // namespace CashFlow
