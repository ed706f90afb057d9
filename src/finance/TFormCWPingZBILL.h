#pragma once
// "记 账 凭 证": the accountant enters, corrects, audits and prints vouchers here: a head with
// voucher word, voucher number, sequence number, date and attachments, and lines of summary,
// subject, debit and credit. Debit equals credit at save, the numbers stay unique and without
// gaps, and an audited voucher is no longer changed. Opened on one voucher (bill type 888) it
// shows that voucher only.
#include "finance/TFormDoublePing.h"
#include "foundation/WindowFactory.h"

class QComboBox;

class TFormCWPingZBILL : public TFormDoublePing
{
    Q_OBJECT
public:
    explicit TFormCWPingZBILL(const WindowArgs& args, QWidget* parent = nullptr);

    QComboBox* wwDBLookupCredtype = nullptr;

    void FormCreate() override;
    void SaveBill() override;
    void EditBill() override;
    void DeleteBill() override;
    // Not offered: vouchers are booked by 凭证登帐; points the user there.
    void PostBill() override;
    // 反审核 (also Ctrl+Q).
    void UnpostBill() override;
    void PrintCurrentBill() override;
    void OnLineFieldChanged(const QString& field) override;
    void CalcHeadFields(Dataset& head) override;
    // A new voucher starts with the first voucher word in use and its next numbers.
    void OnNewBill(Dataset& head) override;

    virtual void AuditVoucher();          // ToolButton1 审核
    virtual void SwapDebitAndCredit();    // ToolButtonJieDai: of the line
    virtual void BalanceOnLine();         // ToolButtonZhaoPing: the voucher balances on the line
    virtual void OnVoucherWordChosen();   // wwDBLookupCredtype: numbers for the voucher word
    virtual void PickSubject();           // AABBDBLookupCombo1: subject from the chart
    virtual void PickSummary();           // wwDBComboDlg1: summary from the phrase list

protected:
    void FormShow() override;

private:
    void setAudit(bool audited);

    QString m_openBillId;
    QString m_lastSummary;
};
