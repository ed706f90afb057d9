#pragma once
// The skeleton every report window stands on: a tool bar, a filter panel, one grid over one
// result dataset with a totals footer, printing through the window's template, the grid's
// export, column settings and sums through the bill engine, and opening the source bill of a
// row. A window adds its filters, its source and its footer.
#include "foundation/GridExportDialog.h"
#include "data/DatasetModel.h"
#include "data/Decimal.h"
#include "foundation/TFormRoot.h"
#include "platform/ReportPrinter.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

class DBGrid;
class Dataset;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QGridLayout;
class QLineEdit;
class QToolButton;
class TDBOperation;

class TFormReportRoot : public TFormRoot
{
    Q_OBJECT
public:
    // What a window table gives of the skeleton.
    struct Setup
    {
        QString caption;
        QString queryCaption = QStringLiteral("查询");
        QString settingsKey = QString();  // column settings key; empty: no 设置列 and no engine settings
        bool applyColumnSettings = true;  // at creation
        QString templateName = QString(); // empty: no print and no print layout
        QString datasetName = QString();  // the result dataset's name in the template
        // where that stored name is another window's: the window's own name for the same rows,
        // which the shipped template uses (the stored name still serves older templates)
        QString ownDatasetName = QString();
        QString exportWord;
        GridExportDialog::Format exportFormat = GridExportDialog::Format::Sylk;
        QString printGuard = QString();   // shown when printing before the first query; empty: none
        bool drillDown = false;           // 单据 button and double click
        bool dateRange = false;           // CheckBox20 with DateTimePicker21 and DateTimePicker22
        QString dateCaption = QStringLiteral("制单日期");
    };

    // How a footer total is summed.
    enum class Sum { Values, TwoPlaces, FourPlaces, Rounded4 };
    struct FooterSum
    {
        QString field;
        Sum sum;
        int decimals;
        QString variable = QString(); // the report variable that gets the footer text; empty: none
    };

    // All stores first (optionally locked unless stores are costed apart), one item "全部仓库"
    // unless stores are costed apart, or the stores alone.
    enum class StoreList { AllStoresFirst, AllStoresFirstLocked, PerStoreCosting, StoresOnly };

    TFormReportRoot(const Setup& setup, const WindowArgs& args, QWidget* parent = nullptr);
    ~TFormReportRoot() override;

    // The caption of the goods-name column's footer.
    static QString TotalCaption();
    // A total as the footer shows it: thousands separators and the decimals; 11 or more
    // integer digits in exponent form.
    static QString FooterText(const Decimal& value, int decimals);

    QFrame* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;   // 关闭
    QToolButton* ToolButton5 = nullptr;   // query
    QToolButton* ToolButton8 = nullptr;   // 打印
    QToolButton* ToolButton2 = nullptr;   // 打印格式
    QToolButton* ToolButton3 = nullptr;   // 导出数据
    QToolButton* TBsetbillcol = nullptr;  // 设置列
    QToolButton* ToolButton4 = nullptr;   // 单据
    QFrame* Panel1 = nullptr;
    QCheckBox* CheckBox20 = nullptr;
    QDateTimeEdit* DateTimePicker21 = nullptr;
    QDateTimeEdit* DateTimePicker22 = nullptr;
    QComboBox* ComboBox1 = nullptr;       // store list, where the window has one
    DBGrid* DetailGrid = nullptr;
    Dataset* ADOQuery1 = nullptr;         // scratch row of the pickers (nothing is saved)
    Dataset* ADOQBumen = nullptr;         // the stores of ComboBox1
    TDBOperation* DBOperation1 = nullptr;
    ReportPrinter AcReport1;

    // The result dataset (AQrySum or ADOStoredProc1, named by the window).
    Dataset* result() const { return m_result; }

    // ---- steps of the tool bar (public so callers and tests run them as a click does)
    virtual void Query() = 0;
    void Print();
    // The print step writing the report to a PDF file instead of the preview (no guard message:
    // false with the reason in *error).
    bool PrintToPdf(const QString& path, QString* error);
    void PrintLayout();
    void Export();
    void ColumnSettings();
    void OpenSourceBill();

protected:
    // The window's result dataset and its default columns; the column settings apply at once
    // when the window table says so (the fields must be defined).
    void setResult(Dataset* ds, const QList<GridColumn>& columns);
    // Filter controls in the panel, in rows of label-less cells.
    QCheckBox* addCheck(const char* name, const QString& caption, int row, int column);
    QLineEdit* addEdit(const char* name, int row, int column, bool typed = true);
    QToolButton* addPicker(const char* name, int row, int column);
    QComboBox* addStoreList(StoreList kind, int row, int column);
    QGridLayout* filterLayout() const { return m_filters; }

    // The store code of the selected item: its first four characters, trimmed.
    QString StoreCode() const;
    // The typed or picked filter value passed to a procedure: the edit's text when the box is
    // ticked and the edit is not blank, else "GGGG".
    static QString ProcFilter(const QCheckBox* box, const QLineEdit* edit);
    // The picker step on the scratch row: the picked id into the code edit, its name into the
    // name edit (both empty when the list was cancelled or confirmed empty).
    void Pick(bool (*picker)(const WindowServices&, Dataset*, const QString&), const QString& column, QLineEdit* code, QLineEdit* name,
              const std::function<QString(const QString&)>& lookup);

    // Opens the result dataset on a server procedure with the values bound in order; the grid
    // is disabled during the call and enabled again in every case.
    void OpenProc(const QString& proc, const QVariantList& args);
    // Opens the result dataset on a composed statement with its bound values.
    void OpenSql(const QString& sql, const QVariantMap& params);

    // The totals footer; each total's footer text also goes into its report variable.
    void WriteFooter(const QList<FooterSum>& sums);
    // The filter variables of the print step, set again from the controls.
    virtual void SetFilterVariables() {}
    // The result rows the print receives: all of them with every field, unless the window
    // leaves out what it does not show the operator (cost prices without the cost right).
    virtual QList<QVariantMap> PrintRows() const;
    // BILLTYPE and BILLID of the current row handed to the open-bill dispatcher.
    virtual void DrillDown();

    void FormShow() override;

    Setup m_setup;

private:
    Decimal sum(const FooterSum& s);
    // Sets the variables and the rows for printing; a window without a template of its own gets
    // the generic layout of its visible columns, captions, filters and totals.
    void PreparePrint();
    // The result rows under the template's dataset names.
    void SetPrintRows();
    QString GenericLayout() const;

    Dataset* m_result = nullptr;
    // the window's default columns, which the column dialog starts from
    QList<GridColumn> m_designed;
    QGridLayout* m_filters = nullptr;
    bool m_settingsApplied = false;
};
