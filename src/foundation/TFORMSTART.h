#pragma once
// "启用帐套": starts the stock account set with a chosen period, once every opening-stock bill
// is posted. The server refuses a second start; the start re-reads the stock period into the
// login values and the status bar.
#include "foundation/StartPeriodForm.h"

#include <QWidget>

class QSpinBox;

class TFORMSTART : public QWidget
{
    Q_OBJECT
public:
    explicit TFORMSTART(QWidget* parent = nullptr);

    QSpinBox* SpinYear = nullptr;
    QSpinBox* SpinMonth = nullptr;

    // The start period from the two spin edits: year and two-digit month.
    QString StartPeriod() const;
    // True while an opening-stock bill is not posted.
    static bool HasUnpostedOpeningBills();
    void ButtonStartClick();

private:
    StartPeriodForm m_form;
};
