#include "finance/TFORMCW_START.h"

#include "data/ServerProc.h"
#include "data/SilentAbort.h"
#include "data/TAccessDialog.h"
#include "foundation/SettingsReaders.h"
#include "foundation/TFrmMain.h"
#include "foundation/TSystemInfo.h"

#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFORMCW_START::TFORMCW_START(QWidget* parent) : QWidget(parent), SpinYear(new QSpinBox(this)), SpinMonth(new QSpinBox(this))
{
    setObjectName(QStringLiteral("FORMCW_START"));
    setWindowTitle(QStringLiteral("启用财务帐套"));
    SpinYear->setObjectName(QStringLiteral("SpinYear"));
    SpinYear->setRange(2003, 9999);
    SpinMonth->setObjectName(QStringLiteral("SpinMonth"));
    SpinMonth->setRange(1, 12);
    const QDate business = SysInfo.SysDate.isValid() ? SysInfo.SysDate : QDate::currentDate();
    SpinYear->setValue(business.year());
    SpinMonth->setValue(business.month());
    auto* start = new QPushButton(QStringLiteral("启用财务帐套"), this);
    start->setObjectName(QStringLiteral("ButtonStart"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("ButtonClose"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("一、操作须知："), this));
    v->addWidget(new QLabel(QStringLiteral("只有做好账务初始化初始化后才能启用帐套！"), this));
    v->addWidget(new QLabel(QStringLiteral("二、请输入启用财务帐套的会计期间："), this));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("年份："), SpinYear);
    form->addRow(QStringLiteral("月份："), SpinMonth);
    v->addLayout(form);
    auto* row = new QHBoxLayout;
    row->addWidget(start);
    row->addWidget(close);
    v->addLayout(row);
    connect(start, &QPushButton::clicked, this, guarded([this] { StartBooks(); }));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

QString TFORMCW_START::StartPeriod() const
{
    return QString::number(SpinYear->value()) + QString::number(SpinMonth->value()).rightJustified(2, QLatin1Char('0'));
}

void TFORMCW_START::StartBooks()
{
    const QDate business = SysInfo.SysDate.isValid() ? SysInfo.SysDate : QDate::currentDate();
    const ProcResult r = callProc(QStringLiteral("CW_Data_START"), {StartPeriod(), QDateTime(business, QTime())});
    if (!r.ok || r.toInt(QStringLiteral("issuccess")) != 1) {
        // the server's reason when it gave one
        const QString reason = r.ok ? r.text(QStringLiteral("returnstring")) : QString();
        TAccessDialog::WarningBox(reason.isEmpty() ? QStringLiteral("不可知原因导致启用帐套失败，请查明后再来进行启用帐套！") : reason);
        return;
    }
    TAccessDialog::WarningBox(QStringLiteral("启用帐套成功，将退出！"));
    SysInfo.FinancePeriod = GetOptionCWYYYYMM();
    if (FrmMain)
        FrmMain->ShowFinancePeriod(SysInfo.FinancePeriod);
    close();
}
