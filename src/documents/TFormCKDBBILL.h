#pragma once
// "转仓单": a client's goods moved from one shelf slot to another; each line leaves a batch of
// the client's stock and enters the target slot with its storage date and tariff; fee lines
// charge the transfer.
#include "documents/TFormColdStorageBill.h"

class QComboBox;

class TFormCKDBBILL : public TFormColdStorageBill
{
    Q_OBJECT
public:
    explicit TFormCKDBBILL(const WindowArgs& args, QWidget* parent = nullptr);

    // The client (CLIENTID) from the client list.
    void PickParty() override;
    // A client chosen in the drop-down while the head is edited goes into the head with its flag.
    virtual void OnClientChosenInList(int row);
    // The target slot (INSTOREID) among the client's slots; "先选择客户" without a client.
    virtual void PickTargetSlot();

    void CalcHeadFields(Dataset& head) override;
    // The storage fields and the target slot's name; no amount.
    void CalcLineFields(Dataset& lines) override;

    QComboBox* wwDBLookupComboCLIENT = nullptr;

protected:
    void SetUpWindow() override;
    QStringList EditOnlyControls() const override;
};
