#include "documents/TFormGoodsLineBill.h"

#include "billengine/TDBOperation.h"
#include "documents/BillOpening.h"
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
    SetEngineFromKind(*w.DBOperation1, kind);
    w.DBOperation1->GetMaxKeyVSql.clear();
    w.qryMaster->disableControls();
    w.qryDetail->disableControls();
}

void OpenGoodsLineBills(TFormDoubleTable& w, const BillKind& kind, const QString& openBillId)
{
    w.Label3->setText(QString::fromUtf8(kind.caption));
    OpenBillDatasets(kind, openBillId, w.qryMaster, w.qryDetail);
    w.qryDetail->enableControls();
    w.qryMaster->enableControls();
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
    : TFormDoubleTable(args, parent), m_kind(kind), m_openBillId(openedOn(kind, args))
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
    : TFormDoubleTable2011(args, parent), m_kind(kind), m_openBillId(openedOn(kind, args))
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
