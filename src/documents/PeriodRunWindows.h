#pragma once
// The period runs of the stock side: month-end closing and its undoing, the cost
// recalculation of the open period and the cold-storage fee run. Each is a small stay-on-top
// window with one check, one server call behind the wait window and one message; the main
// window opens each once and shows it again while it lives.
#include "data/ServerAction.h"
#include "data/TAccessDialog.h"

#include <QWidget>

class Dataset;
class DBGrid;
class QLabel;
class QPushButton;
class QVBoxLayout;

class TFrmPeriodRun : public QWidget
{
    Q_OBJECT
public:
    QLabel* Label5;          // the stock period as "2013年07月"
    QPushButton* Button1;    // the run
    QPushButton* Button2;    // "关闭"

protected:
    TFrmPeriodRun(const QString& name, const QString& caption, const QString& runCaption,
                  const QStringList& notes, QWidget* parent);
    void showEvent(QShowEvent* e) override;
    // The run behind Button1; refusals and failures leave the window open.
    virtual void Run() = 0;
    // After a successful stock-period run: the message, the period as the server left it
    // into the login values and the status bar, then the window closes.
    void PeriodRunDone(const QString& message);
    // The run's last message (a warning unless another kind is named), shown with the window
    // out of the way, and the window closes.
    void ClosingMessage(const QString& message, int kind = TAccessDialog::Warning);
    // A message with the window out of the way; the window stays.
    void TellAside(const QString& text, int kind);
    // The run's server call through the marked path. Answers the server's answer; a refusal
    // (failureText with the server's reason), a lost answer (told; found done, the window
    // closes) or an unknown outcome ends the run.
    ServerActionResult RunOnServer(ServerAction action, const QString& failureText);

    // The stock period shown in Label5, the one the run works on.
    const QString& ShownPeriod() const { return m_shownPeriod; }
    // Shows the program's stock period again (after it moved on under the window).
    virtual void ShowPeriod();

    QVBoxLayout* m_body;
    // Shown again after a message aside: what it told is not asked again at once.
    bool m_backFromAside = false;
    // The run in the user's words, as its server call names it ("月末结帐"): a click that
    // finds that call done by the settling before it ends there.
    QString m_what;
    // The run works on the stock period the window shows: one that moved on under the window
    // is shown, not run.
    bool m_onShownPeriod = false;

private:
    void ButtonRunClick();

    QString m_shownPeriod;
};

// "月 末 结 帐"
class TFrmYueJie : public TFrmPeriodRun
{
    Q_OBJECT
public:
    explicit TFrmYueJie(QWidget* parent = nullptr);
    ~TFrmYueJie() override;

    DBGrid* DetailGrid;      // the period's unposted bills, as loaded when the window was shown
    Dataset* qryList;

protected:
    void showEvent(QShowEvent* e) override;
    void Run() override;
    void ShowPeriod() override;

private:
    void LoadList();
};

// "取 消 月 末 结 帐"
class TFrmYueJieDel : public TFrmPeriodRun
{
    Q_OBJECT
public:
    explicit TFrmYueJieDel(QWidget* parent = nullptr);

protected:
    void Run() override;
};

// "重算本期成本"
class TFrmSTORE_Calculate_Aprice : public TFrmPeriodRun
{
    Q_OBJECT
public:
    explicit TFrmSTORE_Calculate_Aprice(QWidget* parent = nullptr);

protected:
    void Run() override;
};

// "执行冷藏计费"
class TFrmLengCangJiFei : public TFrmPeriodRun
{
    Q_OBJECT
public:
    explicit TFrmLengCangJiFei(QWidget* parent = nullptr);
    // The longest the fee run may take on the server.
    static constexpr int TimeoutSeconds = 1500;

protected:
    void Run() override;
};

// Registers the four windows by the names the main menu uses.
void RegisterPeriodRunWindows();
