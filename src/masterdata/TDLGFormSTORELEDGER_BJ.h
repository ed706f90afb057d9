#pragma once
// "库存报警": goods of the current stock period below their minimum or above their maximum stock,
// with the export of the list and a purchase order for what runs short. It ends by itself when
// there is nothing to report.
#include "foundation/TPickDialog.h"

class TDLGFormSTORELEDGER_BJ : public TPickDialog
{
    Q_OBJECT
public:
    enum Alarm { Low = 1, High = 2, Both = 3 };

    explicit TDLGFormSTORELEDGER_BJ(const WindowArgs& args, QWidget* parent = nullptr);

    // Runs the whole alarm first: an empty result ends the dialog without showing it.
    int exec() override;

    // The alarm buttons (and the first run): the list of that kind; an empty one ends the dialog.
    void showAlarm(Alarm alarm);
    // "生成采购订单": the server's purchase order for the goods that run short, and its text.
    void createPurchaseOrder();
};
