#pragma once
// A report window built from its descriptor row: the filter controls of its vocabulary, the
// query on its view (conditions with bound values) or on its server function (parameters in
// order), the footer sums and the drill-down.
#include "reports/ReportDescriptor.h"

class QButtonGroup;
class ReportTreeList;
class QDateTimeEdit;

class TFormDescribedReport : public TFormReportRoot
{
    Q_OBJECT
public:
    TFormDescribedReport(const Reports::ReportDescriptor& descriptor, const WindowArgs& args, QWidget* parent = nullptr);

    void Query() override;
    // The statement the query step sends and its bound values.
    QString Statement(QVariantMap* params) const;
    const Reports::ReportDescriptor& descriptor() const { return m_d; }

    QComboBox* ComboBox2 = nullptr;        // costing method, where the window has one
    QButtonGroup* RadioGroup1 = nullptr;   // ORDER BY choice, where the window has one

protected:
    void SetFilterVariables() override;

private:
    struct Controls
    {
        Reports::FilterSpec spec;
        QCheckBox* box = nullptr;
        QLineEdit* code = nullptr;   // picked id or typed text
        QLineEdit* name = nullptr;   // picked item's name
        QComboBox* choice = nullptr; // receipt or outbound type
        QButtonGroup* radio = nullptr;                              // invoice state
        QDateTimeEdit* from = nullptr;                              // invoice date range
        QDateTimeEdit* to = nullptr;
        QList<QLineEdit*> shelf = {};                                  // EditH, EditL, EditC, EditQ, EditHao
    };
    void addFilter(const Reports::FilterSpec& spec, int row, int& column);
    const Controls* controls(Reports::Filter kind) const;
    // The filter's value when its box is ticked and its edit is not blank; null otherwise.
    QVariant value(Reports::Filter kind) const;
    bool ticked(Reports::Filter kind) const;
    QVariant param(Reports::Param p) const;

    const Reports::ReportDescriptor& m_d;
    std::vector<Controls> m_controls;
    Dataset* m_data = nullptr;
    QLineEdit* m_partyId = nullptr;     // a ledger's picked party (Edit2, hidden)
    QLineEdit* m_partyName = nullptr;   // its name (Edit8)
    QComboBox* m_accounts = nullptr;    // a cash and bank ledger's accounts (ComboBox1)
    ReportTreeList* m_tree = nullptr;
    bool m_querying = false;  // the query step sets the variables (else the print step)
};

// Registers every descriptor row's window by its name.
void RegisterDescribedReports();
