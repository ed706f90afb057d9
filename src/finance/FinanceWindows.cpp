/*
 * Ties window names to the code that builds the windows, so that the factory can open them by
 * name. Classes that need nothing beyond the window arguments are registered by type, others
 * through a lambda that adds what is missing, and four modules register their own windows from
 * here.
 */
#include "finance/FinanceWindows.h"

#include "foundation/WindowFactory.h"
#include "finance/CashFlowWindows.h"
#include "finance/ChartOfAccounts.h"
#include "finance/LedgerReports.h"
#include "finance/PeriodEndDialogs.h"
#include "finance/StatementWindows.h"
#include "finance/SummaryPhrases.h"
#include "finance/TCW_FormCSH.h"
#include "finance/TFORMCW_START.h"
#include "finance/TFormCWPingZBILL.h"
#include "finance/VoucherListWindow.h"

void RegisterFinanceWindows()
{
    WindowFactory::registerWindow<TFormCWPingZBILL>(QStringLiteral("FormCWPingZBILL"));
    // One class serves two names: the mode bound in the lambda, Review here and Query below, is
    // what tells the two windows apart.
    WindowFactory::registerWindow(QStringLiteral("FormCW_PingZhengSH"), [](const WindowArgs& args) -> QWidget* { return new TFormVoucherList(TFormVoucherList::Review, args); });
    WindowFactory::registerWindow(QStringLiteral("FormCW_PingZhengCZ"), [](const WindowArgs& args) -> QWidget* { return new TFormVoucherList(TFormVoucherList::Query, args); });
    WindowFactory::registerWindow<TCW_FormCSH>(QStringLiteral("CW_FormCSH"));
    WindowFactory::registerWindow<TFORMCW_START>(QStringLiteral("FORMCW_START"));
    WindowFactory::registerWindow<TDLGFormZw_km>(QStringLiteral("DLGFormZw_km"));
    WindowFactory::registerWindow(QStringLiteral("FormZhaiYao"), [](const WindowArgs& args) { return CreateSummaryPhraseWindow(args); });
    RegisterPeriodEndDialogs();
    Ledger::RegisterLedgerReports();
    Statements::RegisterStatementWindows();
    CashFlow::RegisterCashFlowWindows();
}
