/*
 * Carries out a bill window's record commands by calling its TDBOperation through tables of member
 * function pointers, one table per kind of bill. The commands run the window's hooks and checks
 * first and then dispatch through run. Without a table they do nothing, and a call that a table
 * leaves out is skipped.
 */
#include "billengine/BillRecordActions.h"

#include "billengine/TDBOperation.h"
#include "billengine/TFormBillROOT.h"
#include "foundation/BillTexts.h"

#include <QLineEdit>

using T = TDBOperation;

const BillRecordActions::Calls BillRecordActions::GoodsLines = {
    .first = &T::FirstBill, .prior = &T::PriorBill, .next = &T::NextBill, .last = &T::LastBill,
    .create = &T::NewBill, .edit = &T::EditBill, .remove = &T::DeleteBill, .cancel = &T::CancelBill,
    .save = &T::SaveBill, .refreshAfterSave = &T::RefreshBill, .post = &T::PostBill, .unpost = &T::UnPostBill,
    .focusNumberOnSave = true};

// Differs from GoodsLines in its save call and in not asking for the focus change before saving.
const BillRecordActions::Calls BillRecordActions::MoneyLines = {
    .first = &T::FirstBill, .prior = &T::PriorBill, .next = &T::NextBill, .last = &T::LastBill,
    .create = &T::NewBill, .edit = &T::EditBill, .remove = &T::DeleteBill, .cancel = &T::CancelBill,
    .save = &T::SaveBillByStoreID, .refreshAfterSave = &T::RefreshBill, .post = &T::PostBill, .unpost = &T::UnPostBill};

const BillRecordActions::Calls BillRecordActions::SingleTable = {
    .first = &T::FirstSingleBill, .prior = &T::PriorSingleBill, .next = &T::NextSingleBill, .last = &T::LastSingleBill,
    .create = &T::NewSingleBill, .edit = &T::EditSingleBill, .remove = &T::DeleteSingleBill, .cancel = &T::CancelSingleBill,
    .save = &T::SaveSingleBill, .refreshAfterSave = &T::RefreshSingleBill, .post = &T::PostSingleBill,
    .unpost = &T::UnPostSingleBill};

// Has no post, unpost or refreshAfterSave: post() and unpost() return before their checks, and
// save() ends after the save itself.
const BillRecordActions::Calls BillRecordActions::ThreeTable = {
    .first = &T::FirstBill, .prior = &T::PriorBill, .next = &T::NextBill, .last = &T::LastBill,
    .create = &T::NewBillThree, .edit = &T::EditBillThree, .remove = &T::DeleteBillThree, .cancel = &T::CancelBillThree,
    .save = &T::SaveBillThree};

const BillRecordActions::Calls BillRecordActions::Voucher = {
    .first = &T::FirstBill, .prior = &T::PriorBill, .next = &T::NextBill, .last = &T::LastBill,
    .create = &T::NewBill, .edit = &T::EditBill, .remove = &T::DeleteBill, .cancel = &T::CancelBill,
    .save = &T::SaveVoucherBill, .refreshAfterSave = &T::RefreshBill, .post = &T::PostBill, .unpost = &T::UnPostBill};

// `which` picks a slot of the table, and the operation stored there is called on the window's
// DBOperation1. With the Voucher table, run(&Calls::save) calls SaveVoucherBill.
void BillRecordActions::run(Calls::Call Calls::*which)
{
    if (m_calls && m_calls->*which)
        (m_window.DBOperation1->*(m_calls->*which))();
}

void BillRecordActions::edit()
{
    if (!m_calls)
        return;
    m_window.BeforeEditBill();
    // No return follows, so only Refuse itself, by not coming back, can keep the edit from
    // starting.
    if (m_window.MasterEmpty())
        TFormBillROOT::Refuse(BillTexts::noBillToEdit());
    run(&Calls::edit);
}

void BillRecordActions::remove()
{
    if (!m_calls)
        return;
    m_window.BeforeDeleteBill();
    run(&Calls::remove);
}

void BillRecordActions::save()
{
    if (!m_calls)
        return;
    m_window.CommitEditors();
    if (m_calls->focusNumberOnSave)
        m_window.wwDBEdit1->setFocus();
    m_window.BeforeSaveBill();
    run(&Calls::save);
    // The save call returns no result, so this flag tells the outcome. Going on would refresh over
    // a bill that is not stored yet.
    if (m_window.DBOperation1->NeedSaveFlag)
        return;   // refused or failed: the bill stays in editing
    run(&Calls::refreshAfterSave);
}

// The window's own requirement comes first, then the caller's optional checks, then posting.
// Neither hands back a result, so a check can stop the posting only by throwing.
void BillRecordActions::post(const std::function<void()>& checks)
{
    if (!m_calls || !m_calls->post)
        return;
    m_window.RequirePostable();
    if (checks)
        checks();
    run(&Calls::post);
}

void BillRecordActions::unpost()
{
    // Tested before the empty-bill check, so a kind of bill without unposting gives no refusal
    // message.
    if (!m_calls || !m_calls->unpost)
        return;
    if (m_window.MasterEmpty())
        TFormBillROOT::Refuse(BillTexts::noBillToUnPost());
    run(&Calls::unpost);
}
