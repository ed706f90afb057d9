#include "documents/TFormGoodsLineBill.h"

#include "billengine/TDBOperation.h"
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

    const QString master = QString::fromLatin1(m_kind.master).toLower();
    const QString lines = QString::fromLatin1(m_kind.lines).toLower();
    if (!m_openBillId.isEmpty()) {
        qryMaster->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY code").arg(master));
        qryMaster->setParam(QStringLiteral("billid"), m_openBillId);
    } else if (m_kind.list == BillList::Period) {
        qryMaster->setSql(QStringLiteral("SELECT * FROM %1 WHERE yyyymm >= :yyyymm ORDER BY code").arg(master));
        qryMaster->setParam(QStringLiteral("yyyymm"), SysInfo.StockPeriod);
    } else {
        qryMaster->setSql(QStringLiteral("SELECT * FROM %1 ORDER BY code").arg(master));
    }
    qryMaster->setUpdateTable(master);
    qryDetail->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY itemno").arg(lines));
    qryDetail->setUpdateTable(lines);
    qryMaster->open();
    qryDetail->open();
    qryDetail->enableControls();
    qryMaster->enableControls();
    DBOperation1->SetControlsState();
    OnHeadStateChanged();
}
