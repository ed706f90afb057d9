#pragma once
// What the four bill-window roots share: the head dataset and its number and date editors, the
// lines and fee-lines datasets of the roots that have them, the bill engine, the toolbar with
// its named buttons, the state label, the eight hooks, and the behaviour common to the bill
// templates (new-bill and new-line defaults, footer totals, find, printing through the bill's
// template, the action list with its shortcuts).
//
// Handlers are virtual functions named as the window definitions name them; a template or a
// window replaces one by overriding it and may call the replaced one first. FormCreate runs
// once, when the window is first shown: a window sets its engine's table names and its fields
// there before it calls the template's FormCreate, and opens its datasets after it.
#include "billengine/BillFields.h"
#include "billengine/BillRecordActions.h"
#include "data/DBGrid.h"
#include "data/SilentAbort.h"
#include "foundation/TFormRoot.h"

#include <QAbstractButton>
#include <QMap>

class DBComboDlg;
class QAction;
class QDateEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QVBoxLayout;
class TDBOperation;

class TFormBillROOT : public TFormRoot
{
    Q_OBJECT
public:
    // What a root is made of; each root passes its own.
    struct RootShape
    {
        const char* caption = nullptr;
        bool lines = true;                        // a lines dataset with its grid
        bool feeLines = false;                    // fee lines: pages for the head with goods and fee lines, and the list
        bool goodsToolbar = true;                 // the goods templates' toolbar; else the money and head-only one
        bool recordBar = false;                   // new … post on a toolbar of their own
        const char* listPanel = "PanelBILLM";     // the bill list's panel (no pages)
        const char* postWord = "记帐";            // 记帐 or 记账 on the post buttons
        const char* confirmPost = "请认真审核数据，记帐后将不能修改。确定记帐吗？";
        const char* stateField = "FLAGPOSTNAME";  // what the state label shows
    };

    ~TFormBillROOT() override;

    // ---- components
    Dataset* qryMaster;
    Dataset* qryDetail = nullptr;    // lines (not on the single-table root)
    Dataset* qrySDetail = nullptr;   // fee lines (three-table root only)
    TDBOperation* DBOperation1;
    QLabel* Label3;                  // bill kind title: red while the head is edited
    QLabel* fcLabel4;                // posting state (or the bill key)
    QLineEdit* wwDBEdit1;            // bill number
    QDateEdit* wwDBDateTimePicker1;  // bill date
    DBGrid* wwDBGrid1 = nullptr;     // lines
    DBGrid* DetailGrid = nullptr;    // bill list
    QMenu* PopupMenu1 = nullptr;     // 设置: N1 设置打印格式, N2 设置单据列
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QToolBar* ToolBar1 = nullptr;    // record buttons of the single-table root
    QToolBar* ToolBar2;
    QTabWidget* PageControl1 = nullptr;   // three-table root: 填制单据 / 单据列表
    QTabWidget* PageControl2 = nullptr;   // three-table root: 货品明细 / 费用明细
    QWidget* PanelBILLM = nullptr;        // bill list panel of the goods- and money-line roots

    QToolButton* toolButton(const QString& name) const { return m_buttons.value(name); }
    // An action of the action list, nullptr when the template has none.
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QWidget* headEditor(const QString& name) const { return m_headEditors.value(name); }
    // The caption before a head editor added by AddHeadEditors (nullptr for a check box).
    QLabel* headLabel(const QString& editorName) const { return m_headLabels.value(editorName); }

    // The print template of the window's bills; empty: the one named after the master table.
    QString PrintTemplateName;

    // Runs FormCreate unless it ran (showing the window runs it too).
    void ensureCreated();

    // ---- hooks, in their slot order; a hook that aborts stops the calling action
    virtual void BeforeSaveBill() {}
    virtual void ReservedHookAfterSave() {}
    virtual void ReservedHookBeforePost() {}
    // Asks whether to post; No aborts.
    virtual void ConfirmPostBill();
    virtual void BeforeDeleteBill() {}
    virtual void BeforeDeleteLine() {}
    virtual void BeforeEditBill() {}
    virtual void ReservedHookLast() {}

    // ---- handlers of the roots
    virtual void FormCreate();
    virtual void CloseWindow();
    // Datasets accept edits exactly while the head is edited; Label3 red meanwhile.
    virtual void OnHeadStateChanged();
    // Head row moved or its values changed; the templates write their footers.
    virtual void OnHeadDataChanged() {}
    virtual void OnLineFieldChanged(const QString& field) {}
    virtual void OnNewBill(Dataset& head) {}
    virtual void OnNewLine(Dataset& lines) {}
    virtual void CalcHeadFields(Dataset& head) {}
    virtual void CalcLineFields(Dataset& lines) {}
    virtual void OnHeadScrolled(Dataset& head) {}
    virtual void OpenDateSettings();
    virtual void OpenCalculator();

    // ---- the record actions: the engine calls the template chose for RecordActions (none:
    // they do nothing); a template or window adds its own steps by overriding one
    virtual void GoFirstBill() { RecordActions.goFirst(); }
    virtual void GoPriorBill() { RecordActions.goPrior(); }
    virtual void GoNextBill() { RecordActions.goNext(); }
    virtual void GoLastBill() { RecordActions.goLast(); }
    virtual void NewBill() { RecordActions.create(); }
    virtual void EditBill() { RecordActions.edit(); }
    virtual void DeleteBill() { RecordActions.remove(); }
    virtual void CancelEdits() { RecordActions.cancel(); }
    virtual void SaveBill() { RecordActions.save(); }
    // 保存 as the user asks for it: a save whose answer was lost is settled before the window
    // prepares anything (drops lines, writes totals, checks numbers), so that only what changed
    // since is still to save; then the window's save.
    void SaveBillAsked();
    virtual void PostBill() { RecordActions.post(); }
    virtual void UnpostBill() { RecordActions.unpost(); }
    virtual void PrintCurrentBill() {}

    // The bill engine's unsaved edits; saving them runs the template's save action.
    bool HasUnsavedEdits() const override;
    bool SaveUnsavedEdits() override;
    // The template's save (the save action where the template has the action list).
    virtual void SaveBillForClose() { SaveBill(); }

    // Texts of the common refusals and of the footer.
    static QString FooterCaption() { return QStringLiteral("      合     计"); }

protected:
    TFormBillROOT(const RootShape& shape, const WindowArgs& args, QWidget* parent);

    // The record actions; a template chooses its table shape's calls in its constructor.
    BillRecordActions RecordActions{*this};
    friend class BillRecordActions;

    void showEvent(QShowEvent* e) override;

    // ---- layout
    // Adds head editors bound to qryMaster, in reading order, three to a row; a memo takes a
    // row of its own. Answers them in order.
    QList<QWidget*> AddHeadEditors(std::initializer_list<HeadEditor> editors);
    // A toolbar button after the named one (at the end when empty or not found).
    QToolButton* AddToolButton(const QString& name, const QString& caption, const QString& after = {});
    // Shows or hides a toolbar button with its place in the toolbar.
    void SetToolButtonVisible(const QString& name, bool visible);
    // A button in the row under the lines (or under the fee lines).
    QPushButton* AddLineButton(const QString& name, const QString& caption, bool feeLines = false);
    // The row of buttons under a grid.
    QHBoxLayout* LineButtonRow(bool feeLines = false) const { return feeLines ? m_feeButtons : m_lineButtons; }
    QVBoxLayout* FeeLinesPage() const { return m_feePage; }
    QVBoxLayout* BillListPage() const { return m_listPage; }

    // ---- the clicks of named buttons: one table per template, the stored component name and
    // the handler that does the work
    template<class W>
    struct Click
    {
        const char* button;
        void (W::*handler)();
    };
    template<class W>
    void BindClicks(W* window, std::initializer_list<Click<W>> clicks)
    {
        for (const Click<W>& c : clicks) {
            auto handler = c.handler;
            connect(findChild<QAbstractButton*>(QString::fromLatin1(c.button)), &QAbstractButton::clicked, this,
                    guarded([window, handler] { (window->*handler)(); }));
        }
    }

    // ---- the action list
    struct ActionUse
    {
        const char* action;
        const char* button;   // the toolbar button that uses it
    };
    // Creates ActionList1 (captions, hints, shortcuts; the close action has no handler) and
    // lets the named buttons use their actions; an action is disabled with its button.
    void CreateActionList(std::initializer_list<ActionUse> uses);
    // The action list used by the buttons of the goods templates' toolbar: ToolButton6, 4, 5, 8
    // (first … last), ToolButtonNEW … ToolButtonPOST, ToolButton1, ToolButton2, ToolButtonPRINT.
    void CreateActionList();

    // ---- what the templates share
    // Binds the engine to the window's datasets and lines grid, for bills of the kind, and
    // the number and date editors to CODE and BILLDATE.
    void BindEngine(int billKind);
    // New head: BILLID, YYYYMM, CODE (GET_BILL_NO with the business date and the prefix; left
    // empty without drawNumber, for a window that numbers at the save), BILLDATE, MAKEMAN.
    void NewBillDefaults(Dataset& head, bool drawNumber = true);
    // New line: ITEMNO from the table's keys, BILLID of the head.
    void NewLineDefaults(Dataset& lines, const QString& table);
    // "已记帐" (or the given text) when FLAGPOST is 1, else six blanks.
    static QString FlagPostName(Dataset& head, const QString& postedText = QStringLiteral("已记帐"));
    // Footer of the field's column: the sum with thousands separators, when the grid shows it.
    static void SetFooterSum(DBGrid* grid, const QString& field, const Decimal& sum, int decimals);
    // The footer text shown under the field's column; empty when the grid does not show it.
    static QString FooterText(DBGrid* grid, const QString& field);
    // Footers follow the lines as they are typed, added or removed: `write` runs once after
    // each burst of changes.
    void FollowLineEdits(Dataset* lines, const std::function<void()>& write);
    // Places of pieces and of weights on bills, as the account set's options define them
    // (read when the window is created); the lines' quantity and weight fields show them.
    int PiecesDecimals = 2;
    int WeightDecimals = 3;
    void ApplyBillDecimals(Dataset& lines) const;
    // The engine's find dialog (that of the receipts, payments and invoices with `sfk`); on OK
    // the head (and the lines) reopen on what was found.
    void FindBills(bool withLines = true, bool sfk = false);
    // Writes what is still in an open grid cell or in the focused head editor into its field;
    // stops (silently: the box tells why) when one of them refused what it holds.
    void CommitEditors();
    // The warning and the silent abort of a refusal.
    [[noreturn]] static void Refuse(const QString& text);
    bool MasterEmpty() const;
    // "没有单据可以记帐" without a bill, "此单据已经记帐，不能重复记帐" for a posted one.
    void RequirePostable();
    bool MasterEditing() const;

    // The print variables of the goods-line templates, from the footers of wwDBGrid1 and the
    // sums of qryDetail; the layout command leaves out "重量合计".
    QMap<QString, QString> GoodsLinePrintVariables(bool design);
    // Prints through the template named after the master table: the head as "单据主表",
    // `lines` as "单据从表", `goodsLines` (bills whose report lists the fee lines) as
    // "货品明细", and the variables; `design` opens the template designer (the print-layout
    // right is checked) instead of the preview.
    void PrintBill(const QMap<QString, QString>& variables, Dataset* lines, bool design, Dataset* goodsLines = nullptr);
    // The state label shows the posting state (FLAGPOSTNAME) where the root shows the key: every
    // template calls it before FormCreate.
    void ShowPostingState() { m_stateField = "FLAGPOSTNAME"; }

private:
    void buildToolbar();
    void buildBody();
    QWidget* buildHeadArea();
    QToolButton* makeButton(const QString& name, const QString& caption);

    const RootShape m_shape;
    const char* m_stateField;
    bool m_created = false;
    QMap<QString, QToolButton*> m_buttons;
    QMap<QString, QAction*> m_actions;
    QMap<QString, QWidget*> m_headEditors;
    QMap<QString, QLabel*> m_headLabels;
    QGridLayout* m_head = nullptr;
    int m_headRow = 0;
    int m_headCol = 0;
    QHBoxLayout* m_lineButtons = nullptr;
    QHBoxLayout* m_feeButtons = nullptr;
    QVBoxLayout* m_feePage = nullptr;
    QVBoxLayout* m_listPage = nullptr;
};
