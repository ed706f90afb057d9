/*
 * Builds the shared start form inside a window the caller supplies and runs the server procedure
 * that starts the account set. The caller keeps the returned struct, connects the start button
 * itself and calls runStart, which reads the period from the spin boxes at that moment. The struct
 * only points to widgets the window owns, so it must not be used after the window is gone.
 */
#include "foundation/StartPeriodForm.h"

#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/TAccessDialog.h"
#include "data/Tdlgbox.h"
#include "foundation/TSystemInfo.h"

#include <QDateTime>

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

StartPeriodForm StartPeriodForm::build(QWidget* window, const QString& note, const QString& periodPrompt, const QString& startCaption)
{
    StartPeriodForm f;
    f.year = new QSpinBox(window);
    f.year->setObjectName(QStringLiteral("SpinYear"));
    f.year->setRange(2003, 9999);
    f.month = new QSpinBox(window);
    f.month->setObjectName(QStringLiteral("SpinMonth"));
    f.month->setRange(1, 12);
    // Without a valid business date the workstation's own date is the preset.
    const QDate business = SysInfo.SysDate.isValid() ? SysInfo.SysDate : QDate::currentDate();
    // The spin box clamps to its range, so a business year before 2003 shows as 2003.
    f.year->setValue(business.year());
    f.month->setValue(business.month());
    f.start = new QPushButton(startCaption, window);
    f.start->setObjectName(QStringLiteral("ButtonStart"));
    auto* close = new QPushButton(QStringLiteral("关闭"), window);
    close->setObjectName(QStringLiteral("ButtonClose"));
    // This installs the window's layout, so the window must not have one already.
    auto* v = new QVBoxLayout(window);
    v->addWidget(new QLabel(QStringLiteral("一、操作须知："), window));
    v->addWidget(new QLabel(note, window));
    v->addWidget(new QLabel(periodPrompt, window));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("年份："), f.year);
    form->addRow(QStringLiteral("月份："), f.month);
    v->addLayout(form);
    auto* row = new QHBoxLayout;
    row->addWidget(f.start);
    row->addWidget(close);
    v->addLayout(row);
    QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
    return f;
}

QString StartPeriodForm::period() const
{
    // 2013 and 7 give "2013" + "07" = "201307". The ranges keep the year at four digits, so the
    // text always has six.
    return QString::number(year->value()) + QString::number(month->value()).rightJustified(2, QLatin1Char('0'));
}

bool StartPeriodForm::runStart(const QString& procedure, const QVariantList& more) const
{
    const QDate business = SysInfo.SysDate.isValid() ? SysInfo.SysDate : QDate::currentDate();
    // refused (a bill not posted, already started, a row another workstation holds): rolled
    // back, and told with the server's reason
    const QString failed = QStringLiteral("不可知原因导致启用帐套失败，请查明后再来进行启用帐套！");
    // The procedure receives the period, then the business date at midnight (an invalid QTime
    // becomes 00:00), then the caller's further arguments; their order must match its parameters.
    const ServerActionResult a = runServerAction({.what = QStringLiteral("启用帐套"),
                                                  .proc = procedure,
                                                  .args = QVariantList{period(), QDateTime(business, QTime())} + more,
                                                  .waitText = QStringLiteral("正在进行结帐数据，请稍候......"),
                                                  .refusalIn = refusedOnZero(QStringLiteral("issuccess"), failed)});
    // a lost answer found done has been told
    if (a.done())
        return true;
    // The user has already had a message for these two outcomes, so a further box would repeat it.
    if (a.outcome == ServerActionResult::NotDone || a.outcome == ServerActionResult::Unknown)
        return false;   // told
    // What remains is told here, with the general text when the server gave no reason.
    const QString reason = a.refusal();
    TAccessDialog::WarningBox(reason.isEmpty() ? failed : reason);
    return false;
}
