#pragma once
// "会计科目初始化": the opening data of every subject when the books start (balance at the start
// of the first period, the year's debits and credits before it, profit and loss so far), each
// row written when it is posted. The server prepares the rows, sums a subject with
// sub-subjects from them, checks the balance (试算平衡) and builds the trial table.
#include "foundation/TFormRoot.h"

class Dataset;
class DBGrid;
class QCheckBox;
class QLabel;
class QStackedWidget;

class TCW_FormCSH : public TFormRoot
{
    Q_OBJECT
public:
    explicit TCW_FormCSH(const WindowArgs& args, QWidget* parent = nullptr);

    QStackedWidget* PageControl1;
    Dataset* ADOQuery1;          // cw_initbala
    Dataset* ADOStoredProc2;     // the trial table
    DBGrid* wwDBGrid1;
    DBGrid* wwDBGrid2;
    QLabel* Label1;
    QLabel* LabelNianJie;
    QLabel* LabelNianDai;
    QLabel* LabelLeiJie;
    QLabel* LabelleiDai;
    QLabel* LabelQiJie;
    QLabel* LabelQiDai;
    QCheckBox* CheckBox1;

    // Button1 试算平衡: true when the openings balance.
    virtual bool CheckBalance();
    virtual void ShowTrialTable();    // Button3 查看试算平衡表
    virtual void BackToOpenings();    // Button2 返回会计科目初始化
    virtual void ExportOpenings();    // Button4 导出Excel
    virtual void CheckTrialTable();   // Button6 试算平衡 on the trial page

protected:
    void FormShow() override;

private:
    void reloadTrial();
};
