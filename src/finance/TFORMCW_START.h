#pragma once
// "启用财务帐套": starts the books with a chosen period. The server refuses a second start and
// a start whose openings do not balance.
#include "foundation/StartPeriodForm.h"

#include <QWidget>

class QSpinBox;

class TFORMCW_START : public QWidget
{
    Q_OBJECT
public:
    explicit TFORMCW_START(QWidget* parent = nullptr);

    QSpinBox* SpinYear = nullptr;
    QSpinBox* SpinMonth = nullptr;

    // The start period from the two spin edits: year and two-digit month.
    QString StartPeriod() const;
    // ButtonStart
    virtual void StartBooks();

private:
    StartPeriodForm m_form;
};
