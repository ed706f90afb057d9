#include "documents/TFormGoodsLineBill.h"

#include "billengine/TDBOperation.h"
#include "foundation/TSystemInfo.h"

#include <QDateEdit>
#include <QLabel>

QList<GridColumn> GridColumns(std::initializer_list<std::pair<const char*, const char*>> columns)
{
    QList<GridColumn> out;
    for (const auto& [field, title] : columns)
        out.append({QString::fromLatin1(field), QString::fromUtf8(title)});
    return out;
}

void AllowEmptyDate(QWidget* window, const char* editor)
{
    if (auto* e = window->findChild<QDateEdit*>(QString::fromLatin1(editor)))
        e->setSpecialValueText(QStringLiteral(" "));
}

void SetUpGoodsLineEngine(TFormDoubleTable& w, const BillKind& kind)
{
    w.DBOperation1->MasterTableName = QString::fromLatin1(kind.master);
    w.DBOperation1->DetailTableName = QString::fromLatin1(kind.lines);
    w.DBOperation1->StrFlagDH = QString::fromLatin1(kind.prefix);
    w.DBOperation1->INOUTFLAG = kind.inOut;
    w.DBOperation1->GetMaxKeyVSql.clear();
    w.qryMaster->disableControls();
    w.qryDetail->disableControls();
}

void OpenGoodsLineBills(TFormDoubleTable& w, const BillKind& kind, const QString& openBillId)
{
    w.Label3->setText(QString::fromUtf8(kind.caption));
    Dataset* head = w.qryMaster;
    Dataset* lines = w.qryDetail;
    const QString master = QString::fromLatin1(kind.master).toLower();
    const QString linesTable = QString::fromLatin1(kind.lines).toLower();
    if (!openBillId.isEmpty()) {
        head->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY code").arg(master));
        head->setParam(QStringLiteral("billid"), openBillId);
    } else if (kind.list == BillList::Period) {
        head->setSql(QStringLiteral("SELECT * FROM %1 WHERE yyyymm >= :yyyymm ORDER BY code").arg(master));
        head->setParam(QStringLiteral("yyyymm"), SysInfo.StockPeriod);
    } else {
        head->setSql(QStringLiteral("SELECT * FROM %1 ORDER BY code").arg(master));
    }
    head->setUpdateTable(master);
    lines->setSql(QStringLiteral("SELECT * FROM %1 WHERE billid = :billid ORDER BY itemno").arg(linesTable));
    lines->setUpdateTable(linesTable);
    head->open();
    lines->open();
    lines->enableControls();
    head->enableControls();
    w.DBOperation1->SetControlsState();
    w.OnHeadStateChanged();
}

namespace {
QString openedOn(const BillKind& kind, const WindowArgs& args)
{
    return kind.list == BillList::AllNeverOne ? QString() : args.billId;
}
} // namespace

TFormGoodsLineBill::TFormGoodsLineBill(const BillKind& kind, const WindowArgs& args, QWidget* parent)
    : TFormDoubleTable(parent), m_kind(kind), m_openBillId(openedOn(kind, args))
{
    setObjectName(QString::fromLatin1(kind.window));
    PrintTemplateName = QString::fromLatin1(kind.print);
    setWindowTitle(QString::fromUtf8(kind.caption));
}

void TFormGoodsLineBill::FormCreate()
{
    SetUpGoodsLineEngine(*this, m_kind);
    DefineWindowFields();
    TFormDoubleTable::FormCreate();
    SetUpWindow();
    OpenGoodsLineBills(*this, m_kind, m_openBillId);
}

TFormGoodsLineBill2011::TFormGoodsLineBill2011(const BillKind& kind, const WindowArgs& args, QWidget* parent)
    : TFormDoubleTable2011(parent), m_kind(kind), m_openBillId(openedOn(kind, args))
{
    setObjectName(QString::fromLatin1(kind.window));
    PrintTemplateName = QString::fromLatin1(kind.print);
    setWindowTitle(QString::fromUtf8(kind.caption));
}

void TFormGoodsLineBill2011::FormCreate()
{
    SetUpGoodsLineEngine(*this, m_kind);
    DefineWindowFields();
    TFormDoubleTable2011::FormCreate();
    SetUpWindow();
    OpenGoodsLineBills(*this, m_kind, m_openBillId);
}
