#include "billengine/TDlgFrmTxtInToDBSETCOL.h"

#include "billengine/ColumnSettings.h"
#include "data/SilentAbort.h"
#include "data/SqlUtil.h"
#include "data/TAccessDialog.h"
#include "data/Transaction.h"
#include "foundation/NamedButton.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
// Files written by the earlier system are in the Chinese code page; newer ones in UTF-8.
QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb.decode(bytes);
    return QString::fromLocal8Bit(bytes);
}
} // namespace

QString ColumnSettingsBillName(const QString& path)
{
    QString name = path;
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    return name.chopped(std::min<qsizetype>(4, name.size()));
}

int ImportColumnSettings(const QString& path, const QString& progName, const QSqlDatabase& db)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("不能打开文件 %1：%2").arg(path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("不能读取文件 %1：%2").arg(path, file.errorString()).toStdString());
    const QString billName = ColumnSettingsBillName(path);

    static const QRegularExpression tabs(QStringLiteral("\t+"));
    QList<QStringList> lines;
    bool grouped = false;
    for (QString line : decodeText(bytes).split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        line.replace(tabs, QStringLiteral("\t"));
        while (line.startsWith(QLatin1Char('\t')))
            line.remove(0, 1);
        QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.value(0).trimmed().isEmpty())
            continue;   // an empty line has no column to give
        if (fields.last().isEmpty())
            fields.removeLast();
        grouped = grouped || fields.size() >= 5;
        lines << fields;
    }

    // The old rows go only together with the new ones stored.
    Transaction tx(db);
    sqlExec(QStringLiteral("DELETE FROM setcol WHERE billname = ?"), {billName}, db);
    int n = 0;
    for (const QStringList& line : lines) {
        const auto f = [&line](int i) { return line.value(i).isNull() ? QStringLiteral("") : line.value(i); };
        const QString id = QString::number(++n).rightJustified(2, QLatin1Char('0'));
        sqlExec(QStringLiteral("INSERT INTO setcol (billname, programname, id, feildname, len, chinesename, showflag, "
                               "fabc, fgroup, qslen, qschinesename, qsshowflag) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, 1)"),
                {billName, progName, id, f(0), f(1), f(2), f(3), f(4), f(1), f(2)},
                db);
    }
    if (grouped)
        sqlExec(QStringLiteral("UPDATE setcol SET havegroup = 1 WHERE billname = ? AND programname = ?"),
                {billName, progName}, db);
    tx.commit();
    return n;
}

TDlgFrmTxtInToDBSETCOL::TDlgFrmTxtInToDBSETCOL(const QString& progName, const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      m_progName(progName), m_db(db)
{
    setObjectName(QStringLiteral("DlgFrmTxtInToDBSETCOL"));
    setWindowTitle(QStringLiteral("导入列设置参数向导"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("请选择外部文件名称："), this));
    auto* fileRow = new QHBoxLayout;
    EditFileName = new QLineEdit(this);
    EditFileName->setObjectName(QStringLiteral("EditFileName"));
    ButtonBrowse = namedButton(QStringLiteral("ButtonBrowse"), QStringLiteral("浏览..."), this);
    fileRow->addWidget(EditFileName);
    fileRow->addWidget(ButtonBrowse);
    l->addLayout(fileRow);
    l->addWidget(new QLabel(QStringLiteral("导入的文本文件格式应该如下："), this));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->addItems({QStringLiteral("货品编号,数量,单价"), QStringLiteral("111,12.3,34.5"),
                        QStringLiteral("333,11.9,97.1"), QStringLiteral("216,5.1,1.5")});
    l->addWidget(ListBox1);
    auto* buttons = new QHBoxLayout;
    ButtonImport = namedButton(QStringLiteral("ButtonImport"), QStringLiteral("导入数据库"), this);
    ButtonClose = namedButton(QStringLiteral("ButtonClose"), QStringLiteral("关闭"), this);
    buttons->addStretch();
    buttons->addWidget(ButtonImport);
    buttons->addWidget(ButtonClose);
    l->addLayout(buttons);

    connect(ButtonBrowse, &QPushButton::clicked, this, [this] {
        const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("请选择外部文件名"), EditFileName->text(),
                                                          QStringLiteral("文本文件(*.txt)"));
        if (!name.isEmpty())
            EditFileName->setText(name);
    });
    connect(ButtonImport, &QPushButton::clicked, this, guarded([this](bool) { import(); }));
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
}

void TDlgFrmTxtInToDBSETCOL::import()
{
    const QString path = EditFileName->text().trimmed();
    if (path.isEmpty()) {
        TAccessDialog::WarningBox(QStringLiteral("请先选择外部文件"));
        return;
    }
    ImportColumnSettings(path, m_progName, m_db);
    TAccessDialog::InfoBox(QStringLiteral("成功导入"));
}

void ShowImportColumnSettings(const QString& progName, const QSqlDatabase& db, QWidget* parent)
{
    TDlgFrmTxtInToDBSETCOL dlg(progName, db, parent ? parent : QApplication::activeWindow());
    dlg.exec();
}
