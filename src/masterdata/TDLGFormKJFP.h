#pragma once
// "开具发票": records that an invoice was issued for a posted bill (number, date, kind); the
// server writes it into the bill once and refuses a second invoice for the same bill.
#include "foundation/WindowServices.h"

#include <QDialog>

class Dataset;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;

class TDLGFormKJFP : public QDialog
{
    Q_OBJECT
public:
    explicit TDLGFormKJFP(const WindowServices& services, QWidget* parent = nullptr);

    QLabel* fcLabel2;      // the counterparty
    QLabel* fcLabel3;      // the bill number
    QDateEdit* DateTimePicker21;
    QComboBox* wwDBLookupCombo3;
    QLineEdit* wwDBEditINVOICECODE;
};

// Opens the dialog for the current bill of Master (kind 0 names a client, 1 a vendor) and, on
// "开具发票", has the server issue the invoice for it; the bill is read again afterwards. A
// refusal of the server is shown and nothing changes. Answers whether the invoice was issued.
// Lines is not used.
bool IssueInvoice(const WindowServices& services, Dataset* master, Dataset* lines, int kind);
