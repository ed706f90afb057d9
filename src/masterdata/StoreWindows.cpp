/*
 * Sets up the two code-table windows for stores and for shelves, which share one base and differ
 * in their definition, columns, server procedure and print template. The definitions tell the base
 * which table, key and labels to work with. After a save, each window passes the row's key to its
 * own procedure through a shared helper, and a second helper opens the list's print layout with
 * the current rows.
 */
#include "masterdata/StoreWindows.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/DatasetRows.h"
#include "data/ServerProc.h"
#include "data/ServerAction.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "masterdata/ListReports.h"
#include "platform/ReportPrinter.h"

#include <QLabel>
#include <QToolButton>

namespace {
// STOREID is the row's key and the value AfterSave hands to the server; CODE is the separate value
// the list is ordered by.
const CodeTableDef kStore{.formName = "FormSTORE", .title = "仓库资料", .table = "store",
                          .sql = "SELECT * FROM STORE ORDER BY CODE", .keyField = "STOREID",
                          .keySource = CodeTableDef::TwoCharacterKey, .keyTable = "STORE", .nameField = "STORENAME",
                          .codeLabel = "仓库编码", .nameLabel = "仓库名称", .lookups = {}, .exportWord = "仓库资料",
                          .hidePrint = false, .hideSearch = true};
// Built like the store definition, but the key comes from the eight-character source instead of
// the two-character one.
const CodeTableDef kHuojia{.formName = "FormHUOJIA", .title = "货架资料(或库位资料)", .table = "huojia",
                           .sql = "SELECT * FROM HUOJIA ORDER BY CODE", .keyField = "HUOJIAID",
                           .keySource = CodeTableDef::EightCharacterKey, .keyTable = "HUOJIA",
                           .nameField = "HUOJIANAME", .codeLabel = "货架号(库位)", .nameLabel = "货架名称", .lookups = {},
                           .exportWord = "货架资料(或库位资料)", .hidePrint = false, .hideSearch = true};

// The saved row's key handed to the server procedure that pairs it with the shelf slots, under
// a mark of its own: a lost answer is settled from the server and told; a refusal reaches the
// error box in the user's words.
void pairSlots(const char* proc, Dataset* ds, const char* keyField)
{
    const QString what = QStringLiteral("生成货位");
    // The key is read from the dataset's current row, so the dataset must still stand on the saved
    // row when this runs.
    const ServerActionResult r =
        runServerAction({.what = what, .proc = QString::fromLatin1(proc), .args = {ds->value(QString::fromLatin1(keyField)).toString()}});
    // Just a refusal is passed on here, with the same action name the call was made under. The row
    // itself is already saved by then, so a refusal concerns the pairing alone.
    if (r.outcome == ServerActionResult::Refused)
        r.answerOrEnd(what);
}

// The list's print template opened in the designer, filled with the list's rows.
void designListTemplate(TFormRoot* window, const QString& templateName, Dataset* ds)
{
    ReportPrinter printer(templateName);
    // The rows and the title are handed over under fixed names, which a layout uses to find them;
    // renaming either would cut existing layouts off from their data.
    printer.setDataset(QString::fromUtf8(PrintTemplates::DetailDataset), datasetRows(*ds));
    printer.setVariable(QStringLiteral("标题"), window->windowTitle());
    DesignListReport(window, printer);
}
} // namespace

TFormSTORE::TFormSTORE(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kStore, args, parent)
{
    setListColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("仓库编码"), .width = 10}, {.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称"), .width = 20}},
                   {{.field = QStringLiteral("STOREID"), .title = QStringLiteral("仓库编码"), .width = 10},
                    {.field = QStringLiteral("STORENAME"), .title = QStringLiteral("仓库名称"), .width = 20},
                    {.field = QStringLiteral("REMARK"), .title = QStringLiteral("备注"), .width = 20}});
}

// The procedure belongs to this table: it takes a STOREID, where the shelf window's counterpart
// takes a HUOJIAID.
void TFormSTORE::AfterSave()
{
    pairSlots("PRO_STORE_ins_StoreHUOJIA", ADQrySingle, "STOREID");
}

// The template name starts with "Frm" and so differs from the definition's formName, "FormSTORE";
// one cannot be derived from the other unchanged.
void TFormSTORE::DesignPrintLayout()
{
    designListTemplate(this, QStringLiteral("FrmSTORE"), ADQrySingle);
}

TFormHUOJIA::TFormHUOJIA(const WindowArgs& args, QWidget* parent) : TFormCodeTable(kHuojia, args, parent)
{
    // A hint without a field of its own. It recommends the five words 行, 列, 层, 区 and 号 because the
    // shelf pick lists filter by these parts, for example "3行-2层" for row 3 and layer 2. Nothing
    // in this constructor enforces the form.
    addField(nullptr, new QLabel(QStringLiteral("说明：为达到快速检索目的建议使用行、列、层、区、号这五个词编制货位号"), this));
    setListColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("货架号"), .width = 16}, {.field = QStringLiteral("REMARK"), .title = QStringLiteral("备注"), .width = 20}},
                   {{.field = QStringLiteral("CODE"), .title = QStringLiteral("货架号(库位)"), .width = 16},
                    {.field = QStringLiteral("HUOJIANAME"), .title = QStringLiteral("货架名称"), .width = 20},
                    {.field = QStringLiteral("REMARK"), .title = QStringLiteral("备注"), .width = 20}});
}

void TFormHUOJIA::AfterSave()
{
    pairSlots("PRO_HUOJIA_ins_StoreHUOJIA", ADQrySingle, "HUOJIAID");
}

void TFormHUOJIA::DesignPrintLayout()
{
    designListTemplate(this, QStringLiteral("FrmHUOJIA"), ADQrySingle);
}
