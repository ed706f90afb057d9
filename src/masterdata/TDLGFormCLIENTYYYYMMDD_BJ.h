#pragma once
// "应收账款报警": the clients whose receivables need attention today (beyond their credit, or
// past their reminder days since they last paid), as the server reports them in one query. It
// is shown once after login, stays on top, and closes by itself when there is nobody to list.
#include "foundation/TPickDialog.h"

class TDLGFormCLIENTYYYYMMDD_BJ : public TPickDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCLIENTYYYYMMDD_BJ(const WindowArgs& args, QWidget* parent = nullptr);

    // Reads the list for today and the current stock period.
    void fill();
    // "打印": the list through its template, in the print preview.
    void printList();

protected:
    // Filled when shown; an empty list closes the window at once.
    void showEvent(QShowEvent* e) override;
};
