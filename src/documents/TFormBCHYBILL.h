#pragma once
// "包仓合约": whole shelf slots or a floor area rented to a client for a period at a monthly
// price; the lines list the slots it covers, the fee lines the one-off fee items at the
// contract's prices. The package-storage bills pick the client with a running contract of this
// kind; the fee run charges its rent month by month.
#include "documents/TFormStorageContract.h"

class TFormBCHYBILL : public TFormStorageContract
{
    Q_OBJECT
public:
    explicit TFormBCHYBILL(const WindowArgs& args, QWidget* parent = nullptr);

    void CalcLineFields(Dataset& lines) override;
    // ZuCangTypeName: the rental kind's name, for the list and the print.
    void CalcHeadFields(Dataset& head) override;

protected:
    void SetUpWindow() override;
    QStringList EditOnlyControls() const override;

private:
    Dataset* m_rentalKinds;
};
