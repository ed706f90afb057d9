/*
 * Collects the date, kind and number of an invoice and has the server issue it for the bill on the
 * current row of a dataset. The dialog itself only gathers input. IssueInvoice fills its labels
 * from the bill, runs it modally, sends the values as one server action and then reads the bill
 * again unless the server refused.
 */
#include "masterdata/TDLGFormKJFP.h"

#include "data/Dataset.h"
#include "data/ServerAction.h"
#include "data/ServerProc.h"
#include "data/TAccessDialog.h"
#include "foundation/LookupCache.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

TDLGFormKJFP::TDLGFormKJFP(const WindowServices& services, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DLGFormKJFP"));
    setWindowTitle(QStringLiteral("开具发票"));
    auto* v = new QVBoxLayout(this);
    fcLabel2 = new QLabel(QStringLiteral("往来单位："), this);
    fcLabel2->setObjectName(QStringLiteral("fcLabel2"));
    fcLabel3 = new QLabel(QStringLiteral("往来单位："), this);
    fcLabel3->setObjectName(QStringLiteral("fcLabel3"));
    v->addWidget(fcLabel2);
    v->addWidget(fcLabel3);
    v->addWidget(new QLabel(QStringLiteral("请输入有关发票的信息！"), this));
    auto* form = new QFormLayout;
    DateTimePicker21 = new QDateEdit(QDate::currentDate(), this);
    DateTimePicker21->setObjectName(QStringLiteral("DateTimePicker21"));
    DateTimePicker21->setCalendarPopup(true);
    DateTimePicker21->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    wwDBLookupCombo3 = new QComboBox(this);
    wwDBLookupCombo3->setObjectName(QStringLiteral("wwDBLookupCombo3"));
    // Without this lookup the box stays empty, and IssueInvoice then sends no invoice kind.
    if (services.lookups && services.lookups->LOOK_INvoiceTYPE) {
        Dataset* kinds = services.lookups->LOOK_INvoiceTYPE;
        for (int r = 0; r < kinds->recordCount(); ++r)
            wwDBLookupCombo3->addItem(kinds->valueAt(r, QStringLiteral("NAME")).toString());
    }
    wwDBEditINVOICECODE = new QLineEdit(this);
    wwDBEditINVOICECODE->setObjectName(QStringLiteral("wwDBEditINVOICECODE"));
    form->addRow(QStringLiteral("发票日期："), DateTimePicker21);
    form->addRow(QStringLiteral("发票类型："), wwDBLookupCombo3);
    form->addRow(QStringLiteral("发票号："), wwDBEditINVOICECODE);
    v->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* issue = new QPushButton(QStringLiteral("开具发票"), this);
    issue->setObjectName(QStringLiteral("Button3"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Button4"));
    buttons->addStretch(1);
    buttons->addWidget(issue);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    connect(issue, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Master must be a valid dataset standing on the bill to invoice, since the number, id and table
// name are all taken from it. True is returned only when the server action is done.
bool IssueInvoice(const WindowServices& services, Dataset* master, Dataset* lines, int kind)
{
    Q_UNUSED(lines);
    TDLGFormKJFP dialog(services, QApplication::activeWindow());
    // A bill table may lack the name field, so a missing one gives an empty text here.
    auto text = [master](const char* field) {
        const Field* f = master->findField(QString::fromLatin1(field));
        return f ? f->asString() : QString();
    };
    // Any other kind keeps the label text set by the constructor.
    if (kind == 0)
        dialog.fcLabel2->setText(QStringLiteral("客 户：  ") + text("CLIENTNAME"));
    else if (kind == 1)
        dialog.fcLabel2->setText(QStringLiteral("供应商：  ") + text("VENDORNAME"));
    dialog.fcLabel3->setText(QStringLiteral("单  号：  ") + master->value(QStringLiteral("CODE")).toString());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString type = dialog.wwDBLookupCombo3->currentText().trimmed();
    QVariant flag;   // any other text leaves the bill's kind as it was
    // The kind is matched by its displayed text, so renaming an entry of the lookup changes what
    // is sent: "普通发票" sends 2, while an unlisted text sends an invalid value.
    if (type == QStringLiteral("收据"))
        flag = 1;
    else if (type == QStringLiteral("普通发票"))
        flag = 2;
    else if (type == QStringLiteral("增值税发票"))
        flag = 3;
    // Kept before the action, because refreshing the dataset may move it to another row and locate
    // needs the id to come back.
    const QString billId = master->value(QStringLiteral("BILLID")).toString();
    // The arguments are positional and have to follow the parameters of issue_invoice. The first
    // is the bill's table name, so one procedure can serve different kinds of bill.
    const ServerActionResult r = runServerAction({.what = QStringLiteral("开票"),
                                                  .proc = QStringLiteral("issue_invoice"),
                                                  .args = {master->updateTable(), billId, dialog.wwDBEditINVOICECODE->text(),
                                                           dialog.DateTimePicker21->date(), flag}},
                                                 master->database());
    // A refusal changed nothing, so the bill is not read again; an empty reason is replaced by a
    // general text.
    if (r.outcome == ServerActionResult::Refused) {
        const QString why = r.refusal();
        TAccessDialog::ErrorBox(why.isEmpty() ? QStringLiteral("开票没有完成，请检查后再试。") : why);
        return false;
    }
    // Neither done nor refused: the bill may or may not carry the invoice now, so it is read
    // again, but the caller is still told false.
    if (!r.done()) {
        master->refresh();   // told; the bill as the server keeps it
        master->locate(QStringLiteral("BILLID"), billId);
        return false;
    }
    master->refresh();
    master->locate(QStringLiteral("BILLID"), billId);
    return true;
}
