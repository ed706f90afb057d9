#pragma once
// The six modal dialogs of the finance period's server work: booking the period's vouchers to
// the ledger and taking them off again, un-auditing a range, carrying profit and loss forward,
// closing the period and reopening it. Each shows the period, runs one server call on 确定,
// reports the answer and closes; the main window's finance commands open them by name and pass
// the period as the properties "Year" and "Month" (and "UserName").
#include <QDialog>
#include <QString>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

// The frame every period dialog shares: its notes, the two period edits where it has them, and
// the buttons Button3 确定 and Button4 取消.
class TFinancePeriodDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString Year READ year WRITE setYear)
    Q_PROPERTY(QString Month READ month WRITE setMonth)
    Q_PROPERTY(QString UserName MEMBER m_userName)
public:
    struct Setup
    {
        const char* name;
        const char* caption;
        QStringList notes = {};
        bool periodEdits = true;
        const char* yearCaption = "当前会计年度";
        const char* monthCaption = "当前会计月份";
    };
    explicit TFinancePeriodDialog(const Setup& setup, QWidget* parent = nullptr);

    QString year() const;
    void setYear(const QString& y);
    QString month() const;
    void setMonth(const QString& m);
    // The period as 'YYYYMM'.
    QString period() const;

    QLineEdit* Edit1 = nullptr;   // year
    QLineEdit* Edit2 = nullptr;   // month
    QPushButton* Button3 = nullptr;
    QPushButton* Button4 = nullptr;

    // 确定: the dialog's server call.
    virtual void Confirm() = 0;

protected:
    QVBoxLayout* body() const { return m_body; }
    QString m_userName;

private:
    QVBoxLayout* m_body = nullptr;
};

// 凭证登帐.
class TDLGFormCW_DengZhang : public TFinancePeriodDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCW_DengZhang(QWidget* parent = nullptr);
    void Confirm() override;
};

// 反登帐.
class TDLGFormCW_FanDengZhang : public TFinancePeriodDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCW_FanDengZhang(QWidget* parent = nullptr);
    void Confirm() override;
};

// 反审核: unposted vouchers of a period from a date and within a range of sequence numbers.
class TDLGFormCW_FanShenHe : public TFinancePeriodDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCW_FanShenHe(QWidget* parent = nullptr);
    void Confirm() override;
    void showEvent(QShowEvent* e) override;

    QSpinBox* wwDBSpinEditBeginYYYY = nullptr;
    QSpinBox* wwDBSpinBeginMM = nullptr;
    QDateEdit* DateTimePicker21 = nullptr;
    QSpinBox* wwDBSpinEdit1 = nullptr;
    QSpinBox* wwDBSpinEdit2 = nullptr;
};

// 结转本期损益.
class TDLGFormCW_JieZhuanSY : public TFinancePeriodDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCW_JieZhuanSY(QWidget* parent = nullptr);
    void Confirm() override;

    QRadioButton* RadioPositive = nullptr;   // 损益科目结转金额始终以正数表示
    QRadioButton* RadioOpposite = nullptr;   // 损益科目结转方向与会计科目中定义的余额方向相反
    QCheckBox* CheckBox1 = nullptr;
};

// 期末结账.
class TDLGFormCW_QiMoJieZhang : public TFinancePeriodDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCW_QiMoJieZhang(QWidget* parent = nullptr);
    void Confirm() override;
};

// 反结账.
class TDLGFormCW_FanQiMoJieZhang : public TFinancePeriodDialog
{
    Q_OBJECT
public:
    explicit TDLGFormCW_FanQiMoJieZhang(QWidget* parent = nullptr);
    void Confirm() override;

    QCheckBox* CheckBox1 = nullptr;
};

void RegisterPeriodEndDialogs();
