#include "documents/TFormGoodsLineBill.h"

#include "billengine/TDBOperation.h"
#include "documents/BillOpening.h"
#include "foundation/TSystemInfo.h"

#include <QLabel>

TFormGoodsLineBill::TFormGoodsLineBill(const BillKind& kind, const WindowArgs& args, QWidget* parent)
    : TFormDoubleTable(parent), m_kind(kind),
      m_openBillId(kind.list == BillList::AllNeverOne ? QString() : args.billId)
{
    setObjectName(QString::fromLatin1(kind.window));
    PrintTemplateName = QString::fromLatin1(kind.print);
    setWindowTitle(QString::fromUtf8(kind.caption));
}

void TFormGoodsLineBill::FormCreate()
{
    DBOperation1->MasterTableName = QString::fromLatin1(m_kind.master);
    DBOperation1->DetailTableName = QString::fromLatin1(m_kind.lines);
    DBOperation1->StrFlagDH = QString::fromLatin1(m_kind.prefix);
    DBOperation1->INOUTFLAG = m_kind.inOut;
    DBOperation1->GetMaxKeyVSql.clear();
    qryMaster->disableControls();
    qryDetail->disableControls();
    DefineWindowFields();
    TFormDoubleTable::FormCreate();
    Label3->setText(QString::fromUtf8(m_kind.caption));
    SetUpWindow();

    OpenBillDatasets(m_kind, m_openBillId, qryMaster, qryDetail);
    qryDetail->enableControls();
    qryMaster->enableControls();
    DBOperation1->SetControlsState();
    OnHeadStateChanged();
}
