#pragma once
// The bill engine that every bill window carries (as DBOperation1): bound to the window's
// head, lines and fee-lines datasets, it runs the guarded dataset steps, the bill actions and
// their toolbar state, saves a bill in one transaction, posts and un-posts it through the
// server, and opens function windows by name.
//
// Every operation runs on the user-interface thread and is called from a guarded slot: a
// refusal shows its warning box and throws SilentAbort, which ends the calling action quietly.
#include "data/Dataset.h"
#include "data/TAccessDB.h"

#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <vector>

class MdiHost;
class TZentakADOSecurity;
class QTableView;
class QWidget;

class TDBOperation : public QObject
{
    Q_OBJECT
public:
    // Which save and cancel the unsaved-edit prompt runs for the window's kind of bill.
    enum TBillKind {
        bkGoodsLines,   // SaveBill / CancelBill
        bkThreeTable,   // SaveBillThree / CancelBillThree
        bkMoneyLines,   // SaveBillByStoreID / CancelBill
        bkVoucher,      // SaveVoucherBill / CancelBill
    };
    // Actions whose right the engine checks again before it acts, whatever way they were
    // reached (button, shortcut, menu).
    enum TRight { rtPost, rtUnPost, rtDelete, rtPrint, rtExport };

    explicit TDBOperation(QObject* owner = nullptr);
    ~TDBOperation() override;

    // ---- binding (the datasets, grid and window belong to the window)
    QPointer<Dataset> mDataSet;
    QPointer<Dataset> dDataSet;
    QPointer<Dataset> SDataSet;
    // Connection name of every statement the engine runs; empty: the shared connection.
    QString AConnection;
    // The main window's MDI area and window bar; set only on the main window's engine.
    MdiHost* fcButtonGroupMain = nullptr;
    // The rights of the window the engine serves; none: nothing is refused.
    TZentakADOSecurity* Security = nullptr;
    QString mKeyFieldName;
    QString dKeyFieldName;
    QString GetMaxKeyVSql;
    int SerialLens = 4;
    int LoopCount = 3;
    QString MasterTableName;
    QString DetailTableName;
    QString SDetailTableName;
    QString StrFlagDH;
    TBillKind BillKind = bkGoodsLines;

    // ---- editing state
    bool NeedSaveFlag = false;
    bool NewMasterFlag = false;
    // BILLID of a bill deleted on screen whose lines the next save removes on the server; set
    // only once the head row is really gone from the dataset and it came from the server.
    QString CurrentDeleteBillNo;

    QString USERNAME;
    QPointer<QWidget> FORMCOM;
    QPointer<Dataset> ADOCopyRight;
    int PrintCount = 0;
    int INOUTFLAG = 0;
    QString CURRYYYYMM;
    QString ProgName;
    QPointer<QTableView> wwDBGridBill;
    QString qryMasterSQL, qryDetailSQL, qrySDetailSQL;
    // The last successful find: head query with its bound values, and the lines query.
    QString qryMasterSQLFIND;
    QVariantMap qryMasterFINDParams;
    QString qryDetailSQLFIND;
    // The lines' own statement (by :billid) where a window reads them otherwise than as stored:
    // a find reads the found bills' lines with it too.
    QString LinesSql;

    QSqlDatabase connection() const;
    TAccessDB& accessDB() { return m_db; }

    // ---- guarded dataset steps (never throw; a failure is shown in an error box)
    bool DataSetAppend(Dataset* ds);
    bool DataSetInsert(Dataset* ds);
    bool DataSetEdit(Dataset* ds);
    bool DataSetPost(Dataset* ds);
    bool DataSetCancel(Dataset* ds);
    bool DataSetDelete(Dataset* ds);
    bool DataSetClose(Dataset* ds);
    bool DataSetOpen(Dataset* ds);
    bool DataSetRefresh(Dataset* ds);
    void DataSetFirst(Dataset* ds);
    void DataSetPrior(Dataset* ds);
    void DataSetNext(Dataset* ds);
    void DataSetLast(Dataset* ds);
    bool DeleteMasterDetail(Dataset* master, Dataset* detail);
    bool DeleteMasterDetailSub(Dataset* master, Dataset* detail, Dataset* subDetail);
    // One transaction each, beforeApply first in it; true when committed (on failure every
    // edit stays pending).
    bool SaveSingleDataSet(Dataset* ds);
    bool SaveMasterDetail(const TAccessDB::BeforeApply& beforeApply = {});
    bool SaveMasterDetailSub(const TAccessDB::BeforeApply& beforeApply = {});

    // ---- saving
    // The unsaved-edit prompt: Yes saves, No cancels (with the save and cancel of BillKind),
    // Cancel aborts; it aborts too when the bill is still unsaved afterwards.
    void AskSaveBill(bool needSave);
    void AskSaveSingleBill(bool needSave);
    void SaveBill();
    void SaveBillThree();
    void SaveBillByStoreID();
    void SaveVoucherBill();
    void SaveTemplateBill() { SaveVoucherBill(); }
    void SaveSingleBill();
    void SaveAfterDelete(bool withFeeLines = false);
    void SaveSingleAfterDelete();
    // The save and the cancel of the window's kind of bill (what the prompt runs).
    void SaveBillByKind();
    void CancelBillByKind();

    // ---- posting
    void PostBill();
    void PostSingleBill();
    void UnPostBill();
    void UnPostSingleBill();

    // ---- bill actions
    void NewBill();
    void NewBillThree();
    void NewSingleBill();
    void EditBill();
    void EditBillThree() { EditBill(); }
    void EditSingleBill() { EditBill(); }
    void DeleteBill();
    void DeleteBillThree();
    void DeleteSingleBill();
    void CancelBill();
    void CancelBillThree();
    void CancelSingleBill();
    void AppendDetailLine();
    void DeleteDetailLine();
    void FirstBill();
    void PriorBill();
    void NextBill();
    void LastBill();
    void RefreshBill();
    void ReopenBill();
    void ReopenBillThree();
    void FirstSingleBill();
    void PriorSingleBill();
    void NextSingleBill();
    void LastSingleBill();
    void RefreshSingleBill();
    void ReopenSingleBill();
    // Buttons and editors of FORMCOM switched by name between browsing and editing.
    void SetControlsState();
    void SetComboDlgState();

    // ---- rights
    bool HasRight(TRight right) const;
    // Warning "您无此操作权限，请对本用户进行授权" and the silent abort when denied.
    void CheckRight(TRight right) const;

    // ---- grid column settings (SETCOL under MasterTableName and ProgName) and column sums
    // Rebuilds wwDBGridBill's columns over dDataSet from the settings rows.
    void ApplyColumnSettings();
    // The column dialog; the new layout applies to windows created afterwards.
    void ShowColumnSettings();
    // The import of a settings file.
    void ShowImportColumnSettings();
    // The field summed over every row, rounded at 0.5 to two (four) places; 0 when closed.
    Decimal SumField(Dataset* ds, const QString& field);
    Decimal SumFieldFourPlaces(Dataset* ds, const QString& field);

    // ---- windows by name and the find dialogs
    // Mode 1 opens the window on the bill billId (handed to it when it is created); any other
    // mode on its own list. An open window of that name is closed first. Answers the new
    // window, nullptr (after a warning) for a name that is not registered.
    QWidget* OpenFormByName(const QString& name, const QString& billId = {}, int mode = 0);
    QWidget* OpenThreeTableFormByName(const QString& name, const QString& billId = {}, int mode = 0);
    void SetChildCaption(QWidget* form, const QString& caption);
    // Run the find dialog of the bill kind (MasterTableName); on OK the found head query with
    // its bound values and the lines query are kept in qryMasterSQLFIND, qryMasterFINDParams
    // and qryDetailSQLFIND, and the answer is true.
    bool FindBill();
    bool FindBillSFK();

    // ---- lines of receipts, payments and invoice registers from their source bills
    // Mode 1 a client's, mode 0 a vendor's. The scratch query (ADOCopyRight, or one of the
    // engine's own) reads the server's list with the partner bound; every line is replaced by
    // one per source row (REBILLID, REBILLTYPE, REBILLSUMAMT, REBILLDISCAMT, REBILLCODE,
    // REBILLDATE). A failing query ends the loading quietly, the lines as far as they came.
    // Open bills with the partner's opening balance; none for the advance kinds 2 and 5.
    void LoadOpenBills(Dataset* head, Dataset* lines, const QString& partnerId, int mode);
    // Posted bills that want an invoice and are not fully invoiced (REBILLDISCAMT: invoiced).
    void LoadInvoiceableBills(Dataset* head, Dataset* lines, const QString& partnerId, int mode);
    // Spreads AMT + MIANAMT (invoices: AMT) over the lines in their order, each line its open
    // amount REBILL_WS_AMT until one cannot be covered, which takes the rest; an amount of 0
    // gives every line its open amount and the head their sum. Nothing for kinds 2 and 5.
    void AllocateReceipt(Dataset* head, Dataset* lines);
    void AllocateInvoice(Dataset* head, Dataset* lines);
    // "选择估价入库单": the lines of a chosen source bill copied into the bill's lines (goods,
    // store, price, pieces, discount, tax rate, the source's number and line, and the weight not
    // yet returned). Mode 0 a vendor's valuation-inbound bills, mode 1 a client's sales orders.
    // Answers whether lines were taken.
    bool SelectSourceBill(Dataset* lines, const QString& partnerId, int mode);

private:
    bool masterEditing() const;
    bool masterEmpty() const;
    bool masterPosted() const;
    QString masterBillId() const;
    void requireMaster() const;
    void requireLines() const;
    void dropBlankLines(Dataset* lines, const QString& field, bool checkStore);
    void saveKeepingFilledLines(const QString& field, bool withFeeLines);
    void newHead(bool single);
    void renewTakenBillNo();
    bool applyBill(bool withFeeLines);
    void finishSave(bool applied);
    void dropPendingEdits(const std::vector<Dataset*>& sets, const QString& keepBillId);
    [[noreturn]] static void refuse(const QString& text);
    void cancelBill(std::initializer_list<Dataset*> lineSets);
    bool confirmDelete();
    void deleteBill(bool three);
    void navigate(void (TDBOperation::*step)(Dataset*), bool single);
    void post(bool undo, bool single);
    // The bill as the server holds it after a post or un-post: its head, and its lines and fee
    // lines (what the posting wrote, or what they show of other rows it changed).
    void rereadPostedHead(const QString& billId);
    // After a post or un-post whose answer was lost with the connection: the bill's state
    // read on the regained connection says what happened, and the user is told.
    void settleLostPost(const QString& billId, bool undo, bool single);
    bool onDuplicateKey(Dataset& ds);
    // The new rows of ds whose key a stored row holds get fresh keys (a new head's copies in
    // its lines too); false when none does.
    bool renewTakenKeys(Dataset& ds);
    bool runFind(bool receiptsPaymentsInvoices);
    void loadSourceBills(Dataset* head, Dataset* lines, const QString& function, const QString& partnerId, int mode,
                         const QString& settledColumn, bool skipAdvances);
    void allocate(Dataset* head, Dataset* lines, bool withWaived);

    TAccessDB m_db;
};
