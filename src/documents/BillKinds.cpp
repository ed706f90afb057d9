/*
 * Holds the table of bill kinds and spreads it to the places that need it. RegisterBillKinds walks
 * the rows and hands the window factory their creators, the type names their texts and the
 * open-bill dispatcher its type-to-window entries; none of these exist before it has run. Other
 * code reads the same rows, by window name through FindBillKind or by window class through
 * BillKindOf, which compares the create pointers. The rows are constant and live as long as the
 * program, so pointers and references to them may be kept.
 */
#include "documents/BillKinds.h"

#include "foundation/WindowFactory.h"
#include "documents/TFormBCCKBILL.h"
#include "documents/TFormBCHYBILL.h"
#include "documents/TFormBCRKBILL.h"
#include "documents/TFormCGRKBILL.h"
#include "documents/TFormCKDBBILL.h"
#include "documents/TFormCKPDBILL.h"
#include "documents/TFormCSHBILL.h"
#include "documents/TFormCashBill.h"
#include "documents/TFormInvoiceRegister.h"
#include "documents/TFormMoneyLineBill.h"
#include "documents/TFormQGDBILL.h"
#include "documents/TFormQTCKBILL.h"
#include "documents/TFormReceiptPayment.h"
#include "documents/TFormXSCKBILL.h"
#include "documents/TFormZCHYBILL.h"
#include "documents/StockBillWindows.h"
#include "documents/TradeBillWindows.h"
#include "foundation/BillTypes.h"

namespace {

using enum BillList;

// The window name and the create function are the keys here and must stay unique. The bill type is
// not one: 1, 4, 31 and 201 each stand in two rows, and the prefixes RK, XK and SK repeat as well.
// Fields must be given in the order BillKind declares them, and a field left out takes its default
// there, so a row without .lines has a null table name and one without .list lists all bills.
// opensFor is separate from billType: FormQTCKBILL has type 202 but opens for 10 and 202.
const QList<BillKind> kKinds = {
    // ---- goods and fee lines
    {.window = "FormCGRKBILL", .caption = "采购入库单", .master = "STORECGRKM", .lines = "STORECGRKD", .fees = "STORECGRKS",
     .prefix = "RK", .inOut = 1, .billType = 1, .typeName = "采购入库", .opensFor = {1}, .print = "STORECGRKM",
     .contract = Contract::Package, .create = &makeBillWindow<TFormCGRKBILL>,
     .ownBusiness = true, .amountTotal = AmountTotal::GoodsAndFees, .tariff = TariffFrom::GoodsAtContract,
     .pricing = LinePricing::ToggleWeightFirst, .listTitle = "采购入库单列表"},
    {.window = "FormXSCKBILL", .caption = "销售出库单", .master = "STOREXSCKM", .lines = "STOREXSCKD", .fees = "STOREXSCKS",
     .prefix = "XK", .inOut = -1, .billType = 2, .typeName = "销售出库", .opensFor = {2}, .print = "STOREXSCKM",
     .contract = Contract::Package, .create = &makeBillWindow<TFormXSCKBILL>,
     .outDate = true, .ownBusiness = true, .amountTotal = AmountTotal::GoodsAndFees, .slotPick = SlotPick::ClientStock,
     .tariff = TariffFrom::Stock, .pricing = LinePricing::ToggleWeightFirst, .listTitle = "销售出库单列表"},
    {.window = "FormCKDBBILL", .caption = "转仓单", .master = "STORECKDBM", .lines = "STORECKDBD", .fees = "STORECKDBS",
     .prefix = "DB", .inOut = -1, .billType = 5, .typeName = "转仓单", .opensFor = {5}, .print = "STORECKDBM",
     .contract = Contract::Rented, .create = &makeBillWindow<TFormCKDBBILL>,
     .outDate = true, .slotPick = SlotPick::ClientStock, .tariff = TariffFrom::Stock, .listTitle = "转仓单列表"},
    {.window = "FormQGDBILL", .caption = "入库单(零仓)", .master = "STOREQGDM", .lines = "STOREQGDD", .fees = "STOREQGDS",
     .prefix = "QG", .inOut = 1, .billType = 201, .opensFor = {201}, .print = "STOREQGDM", .contract = Contract::Rented,
     .create = &makeBillWindow<TFormQGDBILL>},
    {.window = "FormQTCKBILL", .caption = "出库单(零仓)", .master = "STOREQTCKM", .lines = "STOREQTCKD", .fees = "STOREQTCKS",
     .prefix = "CK", .inOut = -1, .billType = 202, .opensFor = {10, 202}, .print = "STOREQTCKM",
     .contract = Contract::Rented, .create = &makeBillWindow<TFormQTCKBILL>,
     .outDate = true, .slotPick = SlotPick::ClientStock, .tariff = TariffFrom::Stock},
    // both contracts carry type 31; the dispatcher tells them apart by the table holding the bill
    {.window = "FormBCHYBILL", .caption = "包仓合约", .master = "STOREBCHYM", .lines = "STOREBCHYD", .fees = "STOREBCHYS",
     .prefix = "BY", .inOut = 1, .billType = 31, .opensFor = {31}, .print = "STOREBCHYM", .contract = Contract::Package,
     .create = &makeBillWindow<TFormBCHYBILL>, .tariff = TariffFrom::None},
    {.window = "FormZCHYBILL", .caption = "租仓合约(零仓)", .master = "STOREZCHYM", .lines = "STOREZCHYD", .fees = "STOREZCHYS",
     .prefix = "ZC", .inOut = 1, .billType = 31, .opensFor = {35, 31}, .print = "STOREZCHYM", .contract = Contract::Rented,
     .create = &makeBillWindow<TFormZCHYBILL>, .tariff = TariffFrom::None},
    {.window = "FormBCRKBILL", .caption = "包仓入库单", .master = "STOREBCRKM", .lines = "STOREBCRKD", .fees = "STOREBCRKS",
     .prefix = "BR", .inOut = 1, .billType = 32, .opensFor = {32}, .print = "STOREBCRKM", .contract = Contract::Package,
     .create = &makeBillWindow<TFormBCRKBILL>, .slotPick = SlotPick::ContractSlots, .tariff = TariffFrom::GoodsAtList},
    {.window = "FormBCCKBILL", .caption = "包仓出库单", .master = "STOREBCCKM", .lines = "STOREBCCKD", .fees = "STOREBCCKS",
     .prefix = "BC", .inOut = -1, .billType = 33, .opensFor = {33}, .print = "STOREBCCKM", .contract = Contract::Package,
     .create = &makeBillWindow<TFormBCCKBILL>, .outDate = true, .slotPick = SlotPick::ClientStock, .tariff = TariffFrom::Stock},
    // ---- goods lines
    {.window = "FormCKPDBILL", .caption = "仓库盘点单", .master = "STORECKPDM", .lines = "STORECKPDD", .prefix = "PD",
     .inOut = -1, .billType = 6, .writesType = false, .typeName = "仓库盘点", .opensFor = {6}, .print = "STORECKPDM",
     .list = Period, .create = &makeBillWindow<TFormCKPDBILL>},
    {.window = "FormCSHBILL", .caption = "库存初始化", .master = "STORECSHM", .lines = "STORECSHD", .prefix = "CS",
     .inOut = 1, .billType = -1, .writesType = false, .typeName = "库存初始", .opensFor = {-1}, .print = "STORECSHM",
     .list = AllNeverOne,
     .create = &makeBillWindow<TFormCSHBILL>},

    // the purchase inbound bill on goods lines: a second window on the purchase inbound tables
    {.window = "FormStoreDouble", .caption = "采购入库", .master = "STORECGRKM", .lines = "STORECGRKD", .prefix = "RK", .inOut = 1,
     .billType = 1, .writesType = false, .print = "STORECGRKM", .list = Period, .onServer = false,
     .create = &makeBillWindow<TFormStoreDouble>},

    // ---- the other goods-line bills, then receipts, payments, invoice registers and cash bills
    {.window = "FormCGTHBILL", .caption = "采购退货", .master = "STORECGTHM", .lines = "STORECGTHD", .prefix = "CT",
     .inOut = -1, .billType = 7, .writesType = false, .typeName = "采购退货", .opensFor = {7}, .print = "STORECGTHM",
     .list = Period, .create = &makeBillWindow<TFormCGTHBILL>},
    {.window = "FormQTRKBILL", .caption = "入库单", .master = "STOREQTRKM", .lines = "STOREQTRKD", .prefix = "QR",
     .inOut = 1, .billType = 9, .writesType = false, .typeName = "其它入库", .opensFor = {9}, .print = "STOREQTRKM",
     .list = Period, .create = &makeBillWindow<TFormQTRKBILL>},
    {.window = "FormJGDBILL", .caption = "加工单", .master = "STOREJGDM", .lines = "STOREJGDD", .prefix = "JG", .inOut = 1,
     .billType = 201, .print = "STOREJGDM", .list = Period, .create = &makeBillWindow<TFormJGDBILL>},
    {.window = "FormQGADBILL", .caption = "A型切割单", .master = "STOREQGADM", .lines = "STOREQGADD", .prefix = "QA",
     .inOut = 1, .billType = 203, .print = "STOREQGADM", .list = Period, .create = &makeBillWindow<TFormQGADBILL>},
    {.window = "FormZFDBILL", .caption = "直发单", .master = "STOREZFDM", .lines = "STOREZFDD", .prefix = "ZF", .inOut = -1,
     .billType = 106, .typeName = "直发单", .opensFor = {106}, .print = "STOREZFDM", .list = Period, .create = &makeBillWindow<TFormZFDBILL>},
    {.window = "FormXSDDBILL", .caption = "销售订单", .master = "STOREXSDDM", .lines = "STOREXSDDD", .prefix = "XD",
     .inOut = -1, .billType = 102, .writesType = false, .opensFor = {102}, .print = "STOREXSDDM", .list = Period, .create = &makeBillWindow<TFormXSDDBILL>},
    {.window = "FormCGDDBILL", .caption = "采购订单", .master = "STORECGDDM", .lines = "STORECGDDD", .prefix = "CD",
     .inOut = 1, .billType = 103, .print = "STORECGDDM", .list = Period, .create = &makeBillWindow<TFormCGDDBILL>},
    {.window = "FormXSSKBILL", .caption = "销售收款", .master = "STOREXSSKM", .lines = "STOREXSSKD", .prefix = "SK",
     .inOut = 0, .billType = 4, .typeName = "销售收款", .opensFor = {12}, .print = "STOREXSSKM", .list = Period, .create = &makeBillWindow<TFormXSSKBILL>},
    {.window = "FormCGFKBILL", .caption = "采购付款", .master = "STORECGFKM", .lines = "STORECGFKD", .prefix = "FK",
     .inOut = 0, .billType = 8, .typeName = "采购付款", .opensFor = {8}, .print = "STORECGFKM", .list = Period, .create = &makeBillWindow<TFormCGFKBILL>},
    {.window = "FormXSFPBILL", .caption = "销售发票登记", .master = "STOREXSFPM", .lines = "STOREXSFPD", .prefix = "XF",
     .inOut = 0, .billType = 22, .print = "STOREXSFPM", .list = Period, .create = &makeBillWindow<TFormXSFPBILL>},
    {.window = "FormCGFPBILL", .caption = "采购发票登记", .master = "STORECGFPM", .lines = "STORECGFPD", .prefix = "CF",
     .inOut = 0, .billType = 21, .print = "STORECGFPM", .list = Period, .create = &makeBillWindow<TFormCGFPBILL>},
    {.window = "FormStoreFYKZBILL", .caption = "费用开支", .master = "STOREFYKZM", .lines = "STOREFYKZD", .prefix = "FY",
     .inOut = 1, .billType = 13, .writesType = false, .typeName = "费用开支", .opensFor = {13}, .print = "STOREFYKZM",
     .list = Period, .create = &makeBillWindow<TFormStoreFYKZBILL>},
    {.window = "FormStoreDouble2005", .caption = "其他收入", .master = "STOREQTSRM", .lines = "STOREQTSRD", .prefix = "QS",
     .inOut = 1, .billType = 3, .writesType = false, .typeName = "其他收入", .opensFor = {3}, .print = "STOREQTSRM",
     .list = Period, .create = &makeBillWindow<TFormStoreDouble2005>},
    {.window = "FormSKDBILL", .caption = "收款单", .master = "STORESKDM", .prefix = "SK", .inOut = -1, .billType = 14,
     .writesType = false, .print = "STORESKDM", .list = Period, .create = &makeBillWindow<TFormSKDBILL>},
    {.window = "FormMOVEBILL", .caption = "银行存取款单", .master = "STOREMOVEM", .prefix = "MV", .inOut = -1, .billType = 11,
     .writesType = false, .typeName = "银行存取款", .opensFor = {11}, .print = "STOREMOVEM", .list = Period, .create = &makeBillWindow<TFormMOVEBILL>},
    {.window = "FormYunFeiFKBILL", .caption = "运费付款单", .master = "STOREYunFeiFKM", .prefix = "YF", .inOut = -1,
     .billType = 4, .writesType = false, .opensFor = {4}, .print = "STOREYunFeiFKM", .list = Period, .create = &makeBillWindow<TFormYunFeiFKBILL>},
    // the voucher: the books' own window, a bill kind of the server without stock or money
    {.window = "FormCWPingZBILL", .caption = "记账凭证", .master = "CW_PingZhengM", .lines = "CW_PingZhengD",
     .prefix = "XK", .inOut = -1, .billType = 888, .opensFor = {888}},
};

// Names of bill types that no kind of the client carries as its own.
struct TypeName
{
    // The bill type as stored in a bill, the same number space as BillKind::billType.
    int code;
    // UTF-8 text, so it has to be read with fromUtf8; Latin-1 would garble the Chinese names.
    const char* name;
};
// A code belongs here only while no row of kKinds has it as billType; a kind that gains such a
// type should bring its name in typeName, or the type would be registered twice. A name here does
// not exclude a window: type 10 gets its name from this table and its window from the opensFor of
// FormQTCKBILL.
constexpr TypeName kOtherTypeNames[] = {
    {.code = 10, .name = "其它出库"},
    {.code = 12, .name = "销售退货"},
    {.code = 205, .name = "产品进仓"},
    {.code = 213, .name = "估价入库"},
    {.code = 215, .name = "领料单"},
    {.code = 216, .name = "退料单"},
    {.code = 217, .name = "报损单"},
    {.code = 701, .name = "采购订单"},
    {.code = 702, .name = "销售订单"},
};

} // namespace

// Hands out the table itself, not a copy. It is filled while the program's static objects are
// built, so it must not be read from another file's static initialiser, which may run earlier and
// find it empty.
const QList<BillKind>& BillKinds()
{
    return kKinds;
}

// Looks through the rows in order and returns the first whose window name matches, so
// "formcgrkbill" finds the row of FormCGRKBILL. The pointer leads into the table; the caller
// neither frees it nor needs to copy the row.
const BillKind* FindBillKind(const QString& window)
{
    // Taken by reference on purpose: the address of a copy would be dangling once the function
    // returned.
    for (const BillKind& k : kKinds)
        if (window.compare(QLatin1String(k.window), Qt::CaseInsensitive) == 0)
            return &k;
    // An unknown or empty name ends here, so callers have to check for null before they read the
    // row.
    return nullptr;
}

// Turns each row into up to three kinds of registration. For FormQTCKBILL that is its creator
// under the window name, no type name since the row has none, and two dispatcher entries, 10 and
// 202, both with the master table STOREQTCKM. A new row needs no change here: what it leaves null
// or empty is skipped.
void RegisterBillKinds()
{
    for (const BillKind& k : kKinds) {
        const QString window = QString::fromLatin1(k.window);
        // The voucher's row has no creator because its window is registered elsewhere. A null one
        // must not reach the factory, but the row still goes on to the steps below, so that type
        // 888 leads to its window.
        if (k.create)
            WindowFactory::registerWindow(window, k.create);
        // Where two rows share a type, at most one carries the name: type 1 is named by
        // FormCGRKBILL, and FormStoreDouble leaves typeName null. Without the check such a row
        // would register an empty name for a type that already has one.
        if (k.typeName)
            RegisterBillTypeName(k.billType, QString::fromUtf8(k.typeName));
        // Goes by opensFor, not billType. FormStoreDouble has type 1 but an empty list, so bills
        // of type 1 lead to FormCGRKBILL alone. Type 31 is entered twice, with STOREBCHYM and with
        // STOREZCHYM; the master table is passed along because the type by itself cannot tell
        // these two contracts apart.
        for (int type : k.opensFor)
            RegisterBillTypeWindow(type, window, QString::fromLatin1(k.master));
    }
    // These types get a name only; no window is entered for them here.
    for (const TypeName& t : kOtherTypeNames)
        RegisterBillTypeName(t.code, QString::fromUtf8(t.name));
}
