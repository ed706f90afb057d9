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
    WindowFactory::registerWindow(QStringLiteral("FormCW_PingZhengSH"), [] { return new TFormVoucherList(TFormVoucherList::Review); });
    WindowFactory::registerWindow(QStringLiteral("FormCW_PingZhengCZ"), [] { return new TFormVoucherList(TFormVoucherList::Query); });
    WindowFactory::registerWindow<TCW_FormCSH>(QStringLiteral("CW_FormCSH"));
    WindowFactory::registerWindow<TFORMCW_START>(QStringLiteral("FORMCW_START"));
    WindowFactory::registerWindow<TDLGFormZw_km>(QStringLiteral("DLGFormZw_km"));
    WindowFactory::registerWindow(QStringLiteral("FormZhaiYao"), [] { return CreateSummaryPhraseWindow(); });
    RegisterPeriodEndDialogs();
    Ledger::RegisterLedgerReports();
    Statements::RegisterStatementWindows();
    CashFlow::RegisterCashFlowWindows();
}
