#pragma once
// The two list windows over voucher lines: 凭证审核 (FormCW_PingZhengSH), where the auditor lists
// the vouchers of a period and audits them one by one or all at once, and 凭证查找
// (FormCW_PingZhengCZ), which finds vouchers by period or date, state, number range, subject
// range and amounts. One row per voucher line; both print, export and open the voucher of a
// row; the lines of a voucher are grouped. One class, two kinds.
#include "foundation/TFormRoot.h"

class Dataset;
class DBGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QSpinBox;
class QToolButton;
class ReportPrinter;

class TFormVoucherList : public TFormRoot
{
    Q_OBJECT
public:
    enum Kind { Review, Query };
    TFormVoucherList(Kind kind, const WindowArgs& args, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }

    Dataset* AQryMaster;
    DBGrid* DetailGrid;
    QSpinBox* wwDBSpinEditBeginYYYY;
    QSpinBox* wwDBSpinBeginMM;
    QCheckBox* CheckBox20;
    QDateEdit* DateTimePicker21;
    QDateEdit* DateTimePicker22;
    QCheckBox* CheckBoxCredNO;
    QSpinBox* wwDBSpinEdit1;
    QSpinBox* wwDBSpinEdit2;
    // review window
    QCheckBox* CheckBoxFlagCheck = nullptr;
    // query window
    QComboBox* RadioGroupFlagCheck = nullptr;   // 全部凭证, 已审核, 未审核
    QComboBox* RadioGroupFlagPost = nullptr;    // 全部凭证, 已登帐, 未登帐
    QCheckBox* CheckBoxItembm = nullptr;
    QLineEdit* cxButtonEdit1 = nullptr;
    QLineEdit* cxButtonEdit2 = nullptr;
    QCheckBox* CheckBoxDebit = nullptr;
    QComboBox* RadioGroupDebit = nullptr;       // =, <, >
    QLineEdit* cxCurrencyEditDebit = nullptr;
    QCheckBox* CheckBoxCredit = nullptr;
    QComboBox* RadioGroupCredit = nullptr;
    QLineEdit* cxCurrencyEditCredit = nullptr;

    virtual void FindVouchers();   // ToolButton5 查找
    virtual void AuditAll();       // 成批审核
    virtual void AuditOne();       // 单个审核
    virtual void ShowVoucher();    // 显示凭证
    virtual void PrintList();      // ToolButton8 打印
    virtual void DesignPrintLayout();   // ToolButton2 打印格式
    virtual void ExportRows();     // ToolButton3 导出数据

private:
    // The window's template with the listed rows and the filter's variables.
    void prepareReport(ReportPrinter& printer) const;
    QString periodText() const;

    Kind m_kind;
    bool m_dateRange = false;
};
