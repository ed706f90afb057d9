#include "finance/SummaryPhrases.h"

#include "data/DBGrid.h"
#include "data/Dataset.h"
#include "data/SilentAbort.h"
#include "finance/FinanceRoutines.h"
#include "masterdata/CodeTableWindows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const CodeTableDef kZhaiYao{.formName = "FormZhaiYao", .title = "凭证摘要", .table = "cw_zhaiyao",
                            .sql = "SELECT * FROM CW_ZhaiYao ORDER BY CODE", .keyField = "CW_ZhaiYaoID",
                            .keySource = CodeTableDef::EightCharacterKey, .keyTable = "CW_ZhaiYao",
                            .nameField = "CW_ZhaiYaoNAME", .codeLabel = "助 记 码", .nameLabel = "凭证摘要",
                            .lookups = {}, .exportWord = "凭证摘要", .hidePrint = true, .hideSearch = true};

const QString kList = QStringLiteral("SELECT * FROM CW_ZhaiYao ORDER BY CODE");
} // namespace

QWidget* CreateSummaryPhraseWindow()
{
    auto* w = new TFormCodeTable(kZhaiYao);
    // the phrase is the remark: its edit and label are not shown
    w->wwDBEdit2->hide();
    w->fcLabel3->hide();
    return w;
}

TDlgFrmCW_ZhaiYao::TDlgFrmCW_ZhaiYao(QWidget* parent)
    : QDialog(parent), Edit1(new QLineEdit(this)), Edit2(new QLineEdit(this)), wwDBGrid1(new DBGrid(this)),
      ADQryCW_ZhaiYao(new Dataset(this))
{
    setObjectName(QStringLiteral("DlgFrmCW_ZhaiYao"));
    setWindowTitle(QStringLiteral("请选择摘要"));
    resize(560, 420);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2->setObjectName(QStringLiteral("Edit2"));
    ADQryCW_ZhaiYao->setObjectName(QStringLiteral("ADQryCW_ZhaiYao"));
    ADQryCW_ZhaiYao->setReadOnly(true);
    ADQryCW_ZhaiYao->setSql(kList);
    wwDBGrid1->setObjectName(QStringLiteral("wwDBGrid1"));
    wwDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    wwDBGrid1->setDataset(ADQryCW_ZhaiYao);
    wwDBGrid1->setColumns({{QStringLiteral("CODE"), QStringLiteral("助记码"), 16},
                           {QStringLiteral("CW_ZhaiYaoNAME"), QStringLiteral("凭证摘要"), 50}});
    auto* filter = new QPushButton(QStringLiteral("过滤"), this);
    filter->setObjectName(QStringLiteral("Button2"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Button1"));
    for (QPushButton* b : {filter, cancel})
        b->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("助记码"), this));
    row->addWidget(Edit1);
    row->addWidget(new QLabel(QStringLiteral("凭证摘要"), this));
    row->addWidget(Edit2);
    row->addWidget(filter);
    row->addWidget(cancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(row);
    v->addWidget(wwDBGrid1, 1);
    connect(filter, &QPushButton::clicked, this, guarded([this] { Button2Click(); }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(wwDBGrid1, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    runGuarded([this] { ADQryCW_ZhaiYao->open(); });
}

void TDlgFrmCW_ZhaiYao::Button2Click()
{
    auto filterBy = [this](const char* column, const QString& text) {
        ADQryCW_ZhaiYao->close();
        ADQryCW_ZhaiYao->setSql(QStringLiteral("select * from CW_ZhaiYao where %1 like :text AND NOT (CODE = 'ZGRKCODE') order by CODE")
                                    .arg(QLatin1String(column)));
        ADQryCW_ZhaiYao->setParam(QStringLiteral("text"), QLatin1Char('%') + text + QLatin1Char('%'));
        ADQryCW_ZhaiYao->open();
    };
    if (!Edit1->text().trimmed().isEmpty())
        filterBy("CODE", Edit1->text());
    if (!Edit2->text().trimmed().isEmpty())
        filterBy("CW_ZhaiYaoNAME", Edit2->text());
}

void SelectVoucherSummary(Dataset& rows, const QString& field, QWidget* parent)
{
    TDlgFrmCW_ZhaiYao dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    Dataset& list = *dialog.ADQryCW_ZhaiYao;
    const QVariant phrase = list.isEmpty() ? QVariant() : list.value(QStringLiteral("CW_ZhaiYaoNAME"));
    rows.setValue(field, phrase);
    if (phrase.isNull())
        rows.cancel();
}
