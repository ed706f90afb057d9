/*
 * Lets the user start the books at a chosen period: StartPeriodForm builds the controls and runs
 * the server's start, and this class adds the texts, the procedure name and what follows a
 * success.
 */
#include "finance/TFORMCW_START.h"

#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/ServerPeriods.h"
#include "foundation/SettingsReaders.h"
#include "foundation/StartPeriodForm.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"

#include <QPushButton>

TFORMCW_START::TFORMCW_START(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FORMCW_START"));
    setWindowTitle(QStringLiteral("启用财务帐套"));
    m_form = StartPeriodForm::build(this, QStringLiteral("只有做好账务初始化初始化后才能启用帐套！"),
                                    QStringLiteral("二、请输入启用财务帐套的会计期间："), QStringLiteral("启用财务帐套"));
    SpinYear = m_form.year;
    SpinMonth = m_form.month;
    connect(m_form.start, &QPushButton::clicked, this, guarded([this] { StartBooks(); }));
}

QString TFORMCW_START::StartPeriod() const
{
    return m_form.period();
}

void TFORMCW_START::StartBooks()
{
    // the wait window the stock start shows, too
    if (!m_form.runStart(QStringLiteral("CW_Data_START")))
        return;
    // Reached only after a successful start; otherwise the window stays open with the chosen
    // period for another try.
    TAccessDialog::WarningBox(QStringLiteral("启用帐套成功，将退出！"));
    close();
    FollowServerPeriods();
}
