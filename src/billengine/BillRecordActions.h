#pragma once
// The record actions of the bill templates (first, prior, next and last bill, new, edit,
// delete, cancel, save, post, un-post): the same steps on every template, each reaching the
// engine through the call of the template's table shape. A template names its shape's calls
// (one row) when it is created; the bill root owns the piece and its action handlers run it.
#include <functional>

class TDBOperation;
class TFormBillROOT;

class BillRecordActions
{
public:
    // The engine calls of one table shape; an action without a call, or every action before a
    // template chose its calls, does nothing.
    struct Calls
    {
        using Call = void (TDBOperation::*)();
        Call first = nullptr;
        Call prior = nullptr;
        Call next = nullptr;
        Call last = nullptr;
        Call create = nullptr;
        Call edit = nullptr;
        Call remove = nullptr;
        Call cancel = nullptr;
        Call save = nullptr;
        Call refreshAfterSave = nullptr;   // reads the saved bill again
        Call post = nullptr;
        Call unpost = nullptr;
        // The number editor takes the focus before the save, so that an editor left by it
        // writes its value first.
        bool focusNumberOnSave = false;
    };
    // Head and goods lines, and the receipts, payments and invoice registers.
    static const Calls GoodsLines;
    // Head and money lines: lines are kept by their category.
    static const Calls MoneyLines;
    // Head only.
    static const Calls SingleTable;
    // Head, goods lines and fee lines; the windows post and un-post themselves.
    static const Calls ThreeTable;
    // Vouchers and statement templates.
    static const Calls Voucher;

    explicit BillRecordActions(TFormBillROOT& window) : m_window(window) {}
    void use(const Calls& calls) { m_calls = &calls; }

    void goFirst() { run(&Calls::first); }
    void goPrior() { run(&Calls::prior); }
    void goNext() { run(&Calls::next); }
    void goLast() { run(&Calls::last); }
    void create() { run(&Calls::create); }
    // BeforeEditBill, then "没有单据可以修改" without a bill.
    void edit();
    // BeforeDeleteBill first.
    void remove();
    void cancel() { run(&Calls::cancel); }
    // The editors' values go into their fields, BeforeSaveBill, the save and, unless the bill
    // is still unsaved, the saved bill read again.
    void save();
    // A bill that is there and not posted; `checks` (a template's own) run before the post.
    void post(const std::function<void()>& checks = {});
    // "没有单据可以取消记帐" without a bill.
    void unpost();

private:
    void run(Calls::Call Calls::*which);

    TFormBillROOT& m_window;
    const Calls* m_calls = nullptr;
};
