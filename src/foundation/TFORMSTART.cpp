/*
 * Lets the user start the account set in a chosen period. The constructor takes its controls from
 * StartPeriodForm, and the click first looks for unposted bills, then runs the start procedure,
 * and only on success reports it, closes the window and follows the server's periods.
 */
#include "foundation/TFORMSTART.h"

#include "data/Reconnect.h"
#include "data/SilentAbort.h"
#include "data/SqlError.h"
#include "data/TAccessDialog.h"
#include "foundation/ServerPeriods.h"
#include "foundation/SettingsReaders.h"
#include "foundation/StartPeriodForm.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"

#include <QPushButton>
#include <QSqlQuery>

TFORMSTART::TFORMSTART(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FORMSTART"));
    setWindowTitle(QStringLiteral("启用帐套"));
    m_form = StartPeriodForm::build(this, QStringLiteral("只有做好库存初始化后才能启用帐套！"),
                                    QStringLiteral("二、请输入启用帐套的会计期间："), QStringLiteral("启用帐套"));
    SpinYear = m_form.year;
    SpinMonth = m_form.month;
    connect(m_form.start, &QPushButton::clicked, this, guarded([this] { ButtonStartClick(); }));
}

QString TFORMSTART::StartPeriod() const
{
    return m_form.period();
}

// One row is enough for the answer, so the result is not read further. A failed query throws
// instead of passing as "none".
bool TFORMSTART::HasUnpostedOpeningBills()
{
    QSqlQuery q(Reconnect::connection());
    if (!q.exec(QStringLiteral("SELECT DISTINCT code, billdate FROM viewbill WHERE flagpost = 0")))
        throw SqlError(q.lastError());
    return q.next();
}

void TFORMSTART::ButtonStartClick()
{
    if (HasUnpostedOpeningBills()) {
        TAccessDialog::WarningBox(QStringLiteral("库存初始化单据有未记帐的，不能启用帐套"));
        return;
    }
    // A false result ends the click here, with the window still open and the periods not read
    // again.
    if (!m_form.runStart(QStringLiteral("SM_Data_START"), {0}))
        return;
    TAccessDialog::WarningBox(QStringLiteral("启用帐套成功，将退出！"));
    close();
    FollowServerPeriods();
}
