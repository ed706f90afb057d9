#pragma once
// "仓库与货架号对应关系": the storage places (a store paired with a shelf or slot) listed per
// store. The pairs are made by the server when a store or a shelf is saved; here they are
// removed one by one and ordered by their shelf's code.
#include "foundation/TFormRoot.h"

class DBGrid;
class Dataset;
class QPushButton;

class TFormSTOREHUOJIA : public TFormRoot
{
    Q_OBJECT
public:
    explicit TFormSTOREHUOJIA(const WindowArgs& args, QWidget* parent = nullptr);

    Dataset* MasterQuery;       // the stores
    Dataset* DetailQuery;       // the current store's pairs
    Dataset* HuojiaQuery;       // the shelves, for the shelf codes of the pairs
    DBGrid* MasterGrid;
    DBGrid* DetailGrid;
    QPushButton* ButtonDELETE;  // "删除一行"
    QPushButton* Button3;       // "排序刷新"
    QPushButton* Button2;       // "关闭"

protected:
    void FormShow() override;
    virtual void OpenStoresAndSlots();
    virtual void DeleteSlot();
    virtual void RefreshSlotCodes();
};
