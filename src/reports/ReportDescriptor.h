#pragma once
// A report window as data: one descriptor row per window gives its caption, settings key,
// template, export word, source (a view with its statement parts, or a server function with its
// ordered parameters), filters from one fixed vocabulary with the report variable each writes,
// footer sums and drill-down. TFormDescribedReport builds the window from its row.
#include "foundation/FigurePlaces.h"
#include "reports/TFormReportRoot.h"

#include <optional>
#include <vector>

namespace Reports {

// The filter vocabulary. Each kind brings its controls (check box, edits, picker), the
// condition it adds on a view and the value it gives a function parameter.
enum class Filter {
    Store,        // picked store (id)
    OutStore,     // transfers: the store goods leave
    InStore,      // transfers: the store goods enter
    Client,       // picked client (id)
    Vendor,       // picked vendor (id)
    Employee,     // picked salesman or handler (id)
    Department,   // picked department (id)
    GoodsCode,    // typed, contained in the goods code
    GoodsName,    // typed, contained in the goods name
    GoodsType,    // picked goods type: the type and every type below it
    Material,     // typed, contained in the goods material
    ReceiptType,  // chosen receipt type of inbound bills (by name)
    OutboundType, // chosen outbound type (by name)
    HideDone,     // flag: hide order lines fully executed (ticked at start)
    HideStopped,  // flag: hide lines of stopped orders (ticked at start)
    Transfers,    // flag: count transfers in receipts and issues (ticked at start)
    AreaCode,     // typed area code of a party summary
    PartyCode,    // typed, contained in the party's code
    PartyName,    // typed, contained in the party's name
    ShowZero,     // flag: show the parties whose closing balance is 0 (unticked at start)
    InvoiceState, // radio: all bills, invoice issued, invoice not issued (KPFLAG 1 or 0)
    InvoiceDates, // its own box and two pickers: the invoice date range
    Carrier,      // picked transport unit (id)
    Shelf,        // always used: row, column, layer, zone and number typed apart (EditH … EditHao)
};

// What fills a server function's parameter, in the function's order.
enum class Param {
    From, To,            // the date range when ticked (always where the window has no date box), else NULL
    FromText, ToText,    // the two pickers as 'YYYY-MM-DD', always
    StoreCode,           // the store list's code ("0000" all stores)
    Period,              // the login's stock period
    Costing,             // costing method of the list (0 all, 1, 3)
    Store, Client, Vendor, Employee, Department,            // picked ids or "GGGG"
    GoodsCode, GoodsType, Material, GoodsName,               // typed or picked texts or "GGGG"
    HideDone, HideStopped, Transfers,                        // flags 0 or 1
    AreaCode, PartyCode, PartyName,                          // typed texts or "GGGG"
    ZeroFlag,            // 0 when the zero balances are shown, 1 when they are left out
    Party,               // the ledger's chosen party or account
};

// The party a ledger follows: a picked client, vendor or carrier, or an account of the list.
enum class Ledger { None, Client, Vendor, Carrier, Bank };

// The parameters shared by the functions that list bill lines (sales, purchases, orders).
inline const std::vector<Param> LineParams = {Param::From,       Param::To,        Param::Store,    Param::Client,
                                              Param::Vendor,     Param::Employee,  Param::Department,
                                              Param::GoodsCode,  Param::GoodsType, Param::Material,
                                              Param::HideDone,   Param::HideStopped};

struct FilterSpec
{
    Filter kind;
    const char* caption = nullptr;   // default: the kind's caption
    const char* column = nullptr;    // the view's column compared; default: the kind's column
    const char* variable = nullptr;  // report variable; default: the kind's variable
    const char* printVariable = nullptr;  // the variable the print step sets instead, where it differs
    // object names of the controls; default: the kind's names
    const char* box = nullptr;
    const char* code = nullptr;
    const char* name = nullptr;
    const char* button = nullptr;
};

struct Column
{
    const char* field;
    const char* title;
    int width;
    const char* group = nullptr;
    // places of a number column no footer sums (a summed one takes its total's); -1: as stored
    int decimals = -1;
    // the ledgers' money format: a zero shows as an empty cell
    bool zeroShownEmpty = false;
    // what the column's number is: its cells and its total show the account set's places for
    // it (FigurePlaces; in place of decimals)
    std::optional<Figure> figure = std::nullopt;
};

struct SumSpec
{
    const char* field;
    TFormReportRoot::Sum sum;
    int decimals;
    const char* variable = nullptr;
};

// A radio group choice of the ORDER BY line.
struct OrderChoice
{
    const char* caption;
    const char* orderBy;
};

enum class Drill { None, Button, DoubleClick };
enum class Stores { None, AllFirst, AllFirstLocked, PerStoreCosting };

struct ReportDescriptor
{
    const char* window;                  // the name menus and the map open it by
    const char* caption;
    const char* queryCaption = "查询";
    const char* settingsKey = nullptr;   // column settings key; nullptr: none
    bool applySettings = true;
    const char* templateName = nullptr;  // default: the window's name
    const char* datasetName = nullptr;
    const char* exportWord = nullptr;
    const char* printGuard = nullptr;
    // source: a view ...
    const char* view = nullptr;
    const char* select = "*";
    const char* head = nullptr;          // the bill-kind condition, where the window has one
    const char* groupBy = nullptr;
    const char* orderBy = nullptr;
    std::vector<OrderChoice> orderChoices = {};
    // ... or a server function with its parameters in order
    const char* function = nullptr;
    std::vector<Param> params = {};
    bool dateBox = true;                 // CheckBox20 turns the range on; false: always applied
    Stores stores = Stores::None;
    bool costing = false;                // ComboBox2, the costing method list
    std::vector<FilterSpec> filters = {};
    std::vector<Column> columns = {};
    std::vector<SumSpec> sums = {};
    const char* totalField = "Goodsname";  // the column whose footer carries the total caption
    Drill drill = Drill::None;
    bool html = false;                   // export as HTML instead of SYLK
    const char* fromVariable = "开始日期"; // the report variable of the range's first day
    Ledger ledger = Ledger::None;
    bool tree = false;                   // rows shown as a tree of LCODE under PREVNO
};

// The shelf code text of the five shelf edits (row, column, layer, zone, number): "1行-2列",
// "A区" …; "GGGG" when all are blank.
QString ShelfCode(const QString& row, const QString& column, const QString& layer, const QString& zone,
                  const QString& number);

// Every descriptor row, in menu order.
const std::vector<ReportDescriptor>& Catalogue();
const ReportDescriptor* Find(const QString& window);

} // namespace Reports
