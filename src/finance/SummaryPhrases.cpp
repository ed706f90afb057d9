/*
 * Keeps the phrases of CW_ZhaiYao in a code-table window and offers the same rows in a pick list
 * for vouchers. The window is described by one constant and needs no class of its own. The pick
 * dialog lists the phrases when it is built and then hands TPickDialog a new query for a filter on
 * code or on text. SelectVoucherSummary runs that dialog and names the column whose text goes into
 * the caller's row.
 */
#include "finance/SummaryPhrases.h"

#include "data/Dataset.h"
#include "data/SqlUtil.h"
#include "finance/FinanceRoutines.h"
#include "masterdata/CodeTableWindows.h"

#include <QLabel>
#include <QLineEdit>


namespace {
const CodeTableDef kZhaiYao{.formName = "FormZhaiYao", .title = "凭证摘要", .table = "cw_zhaiyao",
                            .sql = "SELECT * FROM CW_ZhaiYao ORDER BY CODE", .keyField = "CW_ZhaiYaoID",
                            .keySource = CodeTableDef::EightCharacterKey, .keyTable = "CW_ZhaiYao",
                            .nameField = "CW_ZhaiYaoNAME", .codeLabel = "助 记 码", .nameLabel = "凭证摘要",
                            .lookups = {}, .exportWord = "凭证摘要", .hidePrint = true, .hideSearch = true};

const QString kList = QStringLiteral("SELECT * FROM CW_ZhaiYao ORDER BY CODE");
} // namespace

QWidget* CreateSummaryPhraseWindow(const WindowArgs& args)
{
    auto* w = new TFormCodeTable(kZhaiYao, args);
    // the phrase is the remark: its edit and label are not shown
    w->wwDBEdit2->hide();
    w->fcLabel3->hide();
    return w;
}

TDlgFrmCW_ZhaiYao::TDlgFrmCW_ZhaiYao(const WindowServices& services, QWidget* parent)
    : TPickDialog(QStringLiteral("DlgFrmCW_ZhaiYao"), QStringLiteral("请选择摘要"), services, parent)
{
    ownList()->setObjectName(QStringLiteral("ADQryCW_ZhaiYao"));
    setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("助记码"), .width = 16}, {.field = QStringLiteral("CW_ZhaiYaoNAME"), .title = QStringLiteral("凭证摘要"), .width = 50}});
    addFilterEdits(QStringLiteral("助记码"), QStringLiteral("凭证摘要"));
    codeEdit()->setObjectName(QStringLiteral("Edit1"));
    nameEdit()->setObjectName(QStringLiteral("Edit2"));
    addCancelButton();
    // The first list has no condition, so it can hold the ZGRKCODE row that both filters leave
    // out.
    runListQuery({.sql = kList, .params = {}});
}

ListQuery TDlgFrmCW_ZhaiYao::codeFilter(const QString& code) const
{
    // ILIKE ignores case, so xj also finds XJ; the typed text travels as a bound parameter, not
    // inside the SQL.
    return {.sql = QStringLiteral("select * from CW_ZhaiYao where CODE ILIKE :text AND NOT (CODE = 'ZGRKCODE') order by CODE"),
            .params = {{QStringLiteral("text"), likeContains(code)}}};
}

ListQuery TDlgFrmCW_ZhaiYao::nameFilter(const QString& name) const
{
    return {.sql = QStringLiteral("select * from CW_ZhaiYao where CW_ZhaiYaoNAME ILIKE :text AND NOT (CODE = 'ZGRKCODE') order by CODE"),
            .params = {{QStringLiteral("text"), likeContains(name)}}};
}

void SelectVoucherSummary(const WindowServices& services, Dataset& rows, const QString& field, QWidget* parent)
{
    TDlgFrmCW_ZhaiYao dialog(services, parent);
    // The phrase text is taken, not its code, so the voucher line does not depend on the phrase
    // row afterwards.
    dialog.pickInto(rows, field, QStringLiteral("CW_ZhaiYaoNAME"));
}
