/*
 * Common creation steps for bill windows with a head and goods lines, usable both by the class
 * here and as free functions by another TFormDoubleTable window. The engine is set from the kind's
 * row and both datasets are held back; the window then builds its fields and editors, and only
 * after that are the bills opened and the controls released. SetUpGoodsLineEngine and
 * OpenGoodsLineBills therefore belong together, in that order. Later changes to a line end in
 * OnLineFieldChanged, reached from the grid for ordinary fields and from the detail dataset for
 * the goods id.
 */
#include "documents/TFormGoodsLineBill.h"

#include "billengine/TDBOperation.h"
#include "data/DBComboDlg.h"
#include "data/DBGrid.h"
#include "data/SilentAbort.h"
#include "data/FieldLink.h"
#include "foundation/LookupCache.h"
#include "documents/BillOpening.h"
#include "documents/PartyLookup.h"
#include "foundation/TSystemInfo.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

QList<GridColumn> GridColumns(std::initializer_list<std::pair<const char*, const char*>> columns)
{
    // Field names go through Latin-1 because they are plain ASCII; titles are Chinese and need
    // UTF-8.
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
    // Cleared after SetEngineFromKind, so that nothing the kind's settings may have put there
    // stays in force.
    w.DBOperation1->GetMaxKeyVSql.clear();
    // Each disableControls here is matched by one enableControls in OpenGoodsLineBills. A window
    // that calls only this function keeps both datasets cut off from their controls.
    w.qryMaster->disableControls();
    w.qryDetail->disableControls();
}

void OpenGoodsLineBills(TFormDoubleTable& w, const BillKind& kind, const QString& openBillId)
{
    w.Label3->setText(QString::fromUtf8(kind.caption));
    OpenBillDatasets(kind, openBillId, w.qryMaster, w.qryDetail);
    w.qryDetail->enableControls();
    w.qryMaster->enableControls();
    // The toolbar comes after the opening because its state depends on the bills just loaded.
    w.DBOperation1->SetControlsState();
    w.OnHeadStateChanged();
}

namespace {
// Decides whether the window shows one bill or its list. For a kind marked AllNeverOne a bill id
// in the arguments is dropped, so the window opens its list even when a caller names a bill.
QString openedOn(const BillKind& kind, const WindowArgs& args)
{
    return kind.list == BillList::AllNeverOne ? QString() : args.billId;
}
} // namespace

TFormGoodsLineBill::TFormGoodsLineBill(const BillKind& kind, const WindowArgs& args, QWidget* parent,
                                       const GoodsLineTemplate& tpl)
    : TFormDoubleTable(tpl, args, parent), m_kind(kind), m_openBillId(openedOn(kind, args))
{
    // The kind is kept by reference in m_kind, so its row must outlive the window.
    setObjectName(QString::fromLatin1(kind.window));
    PrintTemplateName = QString::fromLatin1(kind.print);
    setWindowTitle(QString::fromUtf8(kind.caption));
}

void TFormGoodsLineBill::FormCreate()
{
    SetUpGoodsLineEngine(*this, m_kind);
    DefineWindowFields();
    TFormDoubleTable::FormCreate();
    // The goods a line gets run the goods step whoever writes them: the grid, the goods
    // finder or a pulled order line. The grid's own notice of them would run it a second time.
    disconnect(wwDBGrid1, &DBGrid::fieldChanged, this, nullptr);
    // Connected after the template's creation, because the disconnect above drops every earlier
    // link from this signal to the window, including one a derived window made during its set-up.
    connect(wwDBGrid1, &DBGrid::fieldChanged, this, guarded([this](const QString& f) {
                if (!isGoodsField(f))
                    OnLineFieldChanged(f);
            }));
    // MasterEditing keeps goods ids written outside an edit from running the step. Other fields
    // that the step itself writes fail the name test and do not re-enter it; writing GOODSID from
    // within the step would.
    qryDetail->onFieldChange = [this](Field& f) {
        if (isGoodsField(f.name()) && MasterEditing())
            OnLineFieldChanged(f.name());
    };
    OpenGoodsLineBills(*this, m_kind, m_openBillId);
}

bool TFormGoodsLineBill::isGoodsField(const QString& field)
{
    return field.compare(QLatin1String("GOODSID"), Qt::CaseInsensitive) == 0;
}

void TFormGoodsLineBill::AddInvoiceKindEditor(bool issued)
{
    AddHeadEditors({
        {.name = "wwDBLookupComboINVOICEFLAG", .caption = "发票类型：", .field = "INVOICEFLAG", .kind = HeadEditor::Choice},
    });
    // only 开具发票 marks the invoice issued: the box shows it and takes no click
    if (issued) {
        defineBillFields(*qryMaster, {{.name = "STATUS", .label = nullptr, .type = Field::Unknown, .flags = BillField::ReadOnly}});
        AddHeadEditors({{.name = "wwCheckBoxSTATUS", .caption = "已开发票", .field = "STATUS", .kind = HeadEditor::CheckBox}});
    }
    // The list is bound after the editor exists, since it is found by name. Without the lookup
    // cache the box stays on its field but gets no list of types.
    if (lookups())
        FieldLink::bindLookup(findChild<QComboBox*>(QStringLiteral("wwDBLookupComboINVOICEFLAG")), qryMaster, QStringLiteral("INVOICEFLAG"),
                              lookups()->LOOK_INvoiceTYPE, QStringLiteral("INVOICEFLAG"), QStringLiteral("NAME"));
}

void TFormGoodsLineBill::ShowHeadEditor(const char* name, bool shown)
{
    const QString n = QString::fromLatin1(name);
    // Editor and caption are looked up separately, so a name without one of them is passed over
    // without an error.
    if (QWidget* w = findChild<QWidget*>(n))
        w->setVisible(shown);
    if (QLabel* label = headLabel(n))
        label->setVisible(shown);
}

// Call this after the editor has been added, because it is found by name. The picker runs inside
// the lookup's own pick call, and both the button and a click on the editor lead to the same
// routine, so a change there covers both ways in.
void TFormGoodsLineBill::BindPartyPicker(const char* editor, bool (*picker)(const WindowServices&, Dataset*, const QString&),
                                         const char* idField, const char* flagField, const char* lookupName, Dataset* list)
{
    auto* combo = findChild<DBComboDlg*>(QString::fromLatin1(editor));
    auto* lookup = new PartyLookup(combo, qryMaster,
                                   {.combo = lookupName, .idField = idField, .flagField = flagField,
                                    .list = list && lookups() ? lookups()->Ready(list) : list,
                                    .listKey = idField, .keyed = lookups() ? lookups()->keyedOf(list) : nullptr},
                                   [this] { return MasterEditing(); });
    const QString id = QString::fromLatin1(idField);
    auto pick = [this, picker, id, lookup] { lookup->pick([&] { return picker(services(), qryMaster, id); }); };
    connect(combo, &DBComboDlg::customDlg, this, guarded(pick));
    connect(combo, &DBComboDlg::clicked, this, guarded(pick));
}
