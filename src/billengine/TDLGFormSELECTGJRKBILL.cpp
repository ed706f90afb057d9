/*
 * Lets the user pick one source bill of a partner and hands its open lines to the caller. The mode
 * selects a pair of queries, one for the bills and one for the lines; the constructor sets up both
 * datasets, links the lines to the current bill and opens them before the dialog is shown. After
 * an accepted exec() the caller reads the choice from the two datasets, which live as long as the
 * dialog.
 */
#include "billengine/TDLGFormSELECTGJRKBILL.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The heads query must take :partner and the lines query :billid, the parameters the constructor
// supplies. A null returned or finished quantity counts as 0 in them.
struct SourceTables
{
    const char* heads;
    const char* lines;
};

// Mode 0: valuation-inbound bills with lines not fully returned; mode 1: sales orders with
// lines not fully executed.
const SourceTables kModes[] = {
    {"SELECT * FROM storegjrkm WHERE billid IN (SELECT billid FROM storegjrkd WHERE quantity - coalesce(returnqty, 0) > 0) "
     "AND coalesce(status, 0) = 0 AND flagpost = 1 AND vendorid = :partner ORDER BY code",
     "SELECT * FROM storegjrkd WHERE billid = :billid AND quantity - coalesce(returnqty, 0) > 0 ORDER BY itemno"},
    {"SELECT * FROM storexsddm WHERE coalesce(sflag, 0) = 0 AND coalesce(status, 0) = 0 AND flagpost = 1 "
     "AND clientid = :partner ORDER BY code",
     "SELECT * FROM storexsddd WHERE billid = :billid AND unitqty - coalesce(wcunitqty, 0) > 0 ORDER BY itemno"},
};
} // namespace

TDLGFormSELECTGJRKBILL::TDLGFormSELECTGJRKBILL(const QString& connection, const QString& partnerId, int mode, QWidget* parent)
    : QDialog(parent), qryMaster(new Dataset(this, connection)), qryDetail(new Dataset(this, connection))
{
    setObjectName(QStringLiteral("DLGFormSELECTGJRKBILL"));
    setWindowTitle(QStringLiteral("选择估价入库单"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(560, 420);
    // Any mode but 1 falls back to entry 0, so the index stays inside kModes.
    const SourceTables& t = kModes[mode == 1 ? 1 : 0];
    qryMaster->setObjectName(QStringLiteral("qryMaster"));
    qryMaster->setReadOnly(true);
    qryMaster->setSql(QString::fromLatin1(t.heads));
    qryMaster->setParam(QStringLiteral("partner"), partnerId);
    qryDetail->setObjectName(QStringLiteral("qryDetail"));
    qryDetail->setReadOnly(true);
    qryDetail->setSql(QString::fromLatin1(t.lines));
    // Ties BILLID of the current bill to :billid in the lines query.
    qryDetail->setMaster(qryMaster, {QStringLiteral("BILLID")}, {QStringLiteral("billid")});

    auto* layout = new QVBoxLayout(this);
    wwDBGrid1 = new DBGrid(this);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setDataset(qryMaster);
    wwDBGrid1->setColumns({{.field = QStringLiteral("CODE"), .title = QStringLiteral("单据号"), .width = 25},
                           {.field = QStringLiteral("BILLDATE"), .title = QStringLiteral("单据日期"), .width = 12},
                           {.field = QStringLiteral("MAKEMAN"), .title = QStringLiteral("制单人"), .width = 10}});
    layout->addWidget(wwDBGrid1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    // This button also accepts with an empty list, so the caller has to check qryMaster before
    // using it.
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(wwDBGrid1, &QAbstractItemView::doubleClicked, this, &QDialog::accept);

    // The bills open first, so that the lines query has a current bill to take its key from.
    qryMaster->open();
    qryDetail->open();
}
