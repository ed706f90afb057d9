#pragma once
// The statement windows as descriptor rows on one template: the profit statement, the balance
// sheet and the cash-flow statement, each with its template window (lines of letter-named text
// cells, enabled and disabled, from which the server generates a statement for a year or a
// month) and its statement window (the generated statements, recalculated by the server).
#include "billengine/TFormBillROOT.h"
#include "foundation/WindowFactory.h"

#include <vector>

class QLineEdit;

namespace Statements {

enum class Role { Template, Statement };

struct Descriptor
{
    const char* window;
    const char* caption;
    const char* master;
    const char* lines;
    Role role;
    const char* procedure;   // generation (templates) or recalculation (statements)
    std::vector<GridColumn> columns;
    std::vector<const char*> cells;   // every cell of the lines, shown or not
    std::vector<const char*> amounts = {};   // the cells a statement fills with amounts
};

const std::vector<Descriptor>& Catalogue();

// 生成报表: the year, and a month or the whole year. Answers the period text ('YYYY' or
// 'YYYYMM'), empty when cancelled.
QString AskStatementPeriod(QWidget* parent);

class TFormStatement : public TFormBillROOT
{
    Q_OBJECT
public:
    TFormStatement(const Descriptor& row, const WindowArgs& args, QWidget* parent = nullptr);

    QLineEdit* wwDBEditINVOICECODE = nullptr;   // the current cell (templates) or the company
    const Descriptor& descriptor() const { return m_row; }

    void FormCreate() override;
    // The record actions are the voucher calls, but for these two.
    // ToolButton1: enable a template; recalculate a statement.
    void PostBill() override;
    // ToolButton2: disable.
    void UnpostBill() override;
    void PrintCurrentBill() override;
    // A new head takes its number when it is first saved with lines, so a new statement that is
    // cancelled or refused for having no lines uses up no number.
    void OnNewBill(Dataset& head) override;
    void SaveBill() override;
    void OnNewLine(Dataset& lines) override;
    void CalcHeadFields(Dataset& head) override;

    // ToolButtonSearch: generate a statement (templates) for the period given, or asked when
    // empty; find statements (statements).
    void Generate(const QString& period = {});
    void Recalculate();
    void SetEnabled(bool enabled);
    // ToolButtonSX "刷新" (statements): the list read again, with statements generated since the
    // window opened, the newest shown.
    void ReopenStatements();

private:
    void bindCellEdit();

    const Descriptor& m_row;
    QString m_openBillId;
    QString m_cellField;
};

void RegisterStatementWindows();

} // namespace Statements
