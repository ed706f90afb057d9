#pragma once
// The books' report windows as descriptor rows: the cash and bank journal, the subsidiary and
// general ledgers, the subject balance summary and the trial balance read a server function over
// the ledger's balances; the subject summary totals voucher lines of a view. One window class
// builds each from its row: filters, source parameters in order, columns, the balance direction
// and the drill-down.
#include "reports/TFormReportRoot.h"

#include <vector>

class QLabel;
class QRadioButton;
class QSpinBox;

namespace Ledger {

enum class Kind {
    Journal,          // 日记账: the cash and bank account list and the periods
    Subsidiary,       // 明细分类账: the filter dialog and the subject stepping
    Subjects,         // periods, the subject range and the level
    Periods,          // periods and the level
};

// What fills a function parameter, in the function's order.
enum class Param { Account, Subject, BeginSubject, EndSubject, BeginPeriod, EndPeriod, Level };

// How the balance direction is calculated.
enum class Direction {
    None,
    Closing,          // FangXiang and NewEAMOUNT from EAMOUNT with the side in `sideField`
    OpeningClosing,   // BFangXiang/NewBAMOUNT and EFangXiang/NewEAMOUNT, side JHD of the chart
};

enum class Drill { None, Voucher, RowType };

struct FieldSpec
{
    const char* name;
    Field::Type type = Field::String;
};

struct Descriptor
{
    const char* window;
    const char* caption;
    Kind kind;
    const char* function;
    std::vector<Param> params;
    std::vector<FieldSpec> fields;
    std::vector<GridColumn> columns;
    const char* exportWord;
    Direction direction = Direction::None;
    const char* sideField = "JHD";
    bool fillSubjects = false;       // ItemMC and JHD of the row's ItemBM from the chart
    Drill drill = Drill::None;
};

const std::vector<Descriptor>& Catalogue();

class TFormLedgerReport : public TFormReportRoot
{
    Q_OBJECT
public:
    TFormLedgerReport(const Descriptor& row, const WindowArgs& args, QWidget* parent = nullptr);

    Dataset* ADOStoredProc1 = nullptr;
    // periods
    QSpinBox* wwDBSpinEditBeginYYYY = nullptr;
    QSpinBox* wwDBSpinBeginMM = nullptr;
    QSpinBox* wwDBSpinEditENDYYYY = nullptr;
    QSpinBox* wwDBSpinENDMM = nullptr;
    // subjects and level
    QCheckBox* CheckBoxItembm = nullptr;
    QLineEdit* cxButtonEdit1 = nullptr;
    QLineEdit* cxButtonEdit2 = nullptr;
    QSpinBox* wwDBSpinEdit1 = nullptr;
    // the journal's accounts
    QComboBox* ComboBoxAccount = nullptr;
    // the subsidiary ledger's filter and stepping
    QToolButton* ToolButton22 = nullptr;
    QToolButton* ToolButton13 = nullptr;
    QToolButton* ToolButton14 = nullptr;
    QToolButton* ToolButton15 = nullptr;
    QToolButton* ToolButton16 = nullptr;
    QLineEdit* EditBegin = nullptr;
    QLineEdit* EditEnd = nullptr;
    QLineEdit* EditBeginKemu = nullptr;
    QLineEdit* EditEndKemu = nullptr;
    QLineEdit* wwDBEdit1 = nullptr;
    QLineEdit* wwDBEdit2 = nullptr;
    QLabel* LabelYYYYMM = nullptr;

    void Query() override;
    // Subsidiary ledger: the filter dialog, then the first subject.
    void Filter();
    enum class Step { First, Prior, Next, Last };
    void StepSubject(Step step);

    // 'YYYYMM' of a year and a month spin edit.
    static QString PeriodText(int year, int month);
    // The direction rule: "借" when side × balance > 0, "平" at 0, "贷" below.
    static QString DirectionText(int side, const Decimal& balance);

protected:
    void FormShow() override;
    void SetFilterVariables() override;
    void DrillDown() override;

private:
    QVariant paramValue(Param p) const;
    void calcDirections(Dataset& ds) const;

    const Descriptor& m_row;
    Dataset* m_subjects = nullptr;   // the subsidiary ledger's subject list
};

// 科目汇总表: debit and credit per first-level subject over the voucher lines.
class TFormCW_KeMuHZB : public TFormReportRoot
{
    Q_OBJECT
public:
    explicit TFormCW_KeMuHZB(const WindowArgs& args, QWidget* parent = nullptr);

    Dataset* AQrySum = nullptr;
    QRadioButton* RadioAll = nullptr;
    QRadioButton* RadioPosted = nullptr;
    QRadioButton* RadioUnposted = nullptr;
    QComboBox* wwDBLookupCredtype = nullptr;
    QSpinBox* wwDBSpinEdit1 = nullptr;
    QSpinBox* wwDBSpinEdit2 = nullptr;

    void Query() override;

protected:
    void SetFilterVariables() override;

private:
    QString m_debitTotal;
    QString m_creditTotal;
};

void RegisterLedgerReports();

} // namespace Ledger
