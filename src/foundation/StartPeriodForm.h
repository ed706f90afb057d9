#pragma once
// What the start windows of the stock and the finance account set share: the notes, the year
// and month of the start period (preset from the business date), the start button and "关闭".
#include <QString>
#include <QVariantList>

class QPushButton;
class QSpinBox;
class QWidget;

struct StartPeriodForm
{
    QSpinBox* year = nullptr;     // "SpinYear", 2003 to 9999
    QSpinBox* month = nullptr;    // "SpinMonth", 1 to 12
    QPushButton* start = nullptr; // "ButtonStart"

    // Lays the form out in the window; "关闭" ("ButtonClose") closes it.
    static StartPeriodForm build(QWidget* window, const QString& note, const QString& periodPrompt, const QString& startCaption);
    // Year and two-digit month: 201307.
    QString period() const;
    // Starts the account set: the server procedure with the start period, the business date
    // and the further arguments, under the wait window; a failure is told (the server's reason
    // when it gave one). True when the server answered issuccess 1.
    bool runStart(const QString& procedure, const QVariantList& more = {}) const;
};
