#pragma once
// The bills of a stock period in the order they were posted (TFormYYYYMMBILLCX), each of
// which opens its own bill window, and the log of the cold-storage fee runs
// (TFormLengCangJiFeiLog).
#include "reports/TFormReportRoot.h"

class TFormYYYYMMBILLCX : public TFormReportRoot
{
    Q_OBJECT
public:
    explicit TFormYYYYMMBILLCX(const WindowArgs& args, QWidget* parent = nullptr);

    void Query() override;

    Dataset* ADOStoredProc1 = nullptr;
    QComboBox* ComboBox1Periods = nullptr;  // 请选择会计期间 (object name ComboBox1)

protected:
    // Fills the period list; the user's rights are not applied to this window.
    void FormShow() override;
};

class TFormLengCangJiFeiLog : public TFormReportRoot
{
    Q_OBJECT
public:
    explicit TFormLengCangJiFeiLog(const WindowArgs& args, QWidget* parent = nullptr);

    void Query() override;

    Dataset* AQrySum = nullptr;
};
