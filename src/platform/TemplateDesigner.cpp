/*
 * Lets a user edit a print template and see the pages it gives. load() fills the editor and
 * renders at once; after that each change of the text restarts m_refresh, and its timeout calls
 * refreshPreview(), which renders the text with m_data, lays the HTML out into m_document and asks
 * the preview to repaint. The repaint draws m_document on m_printer, so both must be set before it
 * is asked for. save() renders the text once more and writes it only when that succeeds.
 * m_modified follows the edits and decides whether reject() asks first. The editor stays empty
 * until load() is called.
 */
#include "platform/TemplateDesigner.h"

#include "platform/GridExport.h"
#include "platform/ReportPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

TemplateDesigner::TemplateDesigner(const QString& templateName, const ReportData& data, bool maySave,
                                   QWidget* parent)
    : QDialog(parent)
    , m_name(templateName)
    , m_data(data)
    , m_maySave(maySave)
    , m_printer(QPrinter::ScreenResolution)
{
    setObjectName(QStringLiteral("TemplateDesigner"));
    setWindowTitle(QStringLiteral("报表编辑器 - %1").arg(PrintTemplates::fileName(templateName)));
    resize(1200, 800);
    m_printer.setPageSize(QPageSize(QPageSize::A4));

    m_file = new QLabel(this);
    m_file->setObjectName(QStringLiteral("labelFile"));
    m_file->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_source = new QPlainTextEdit(this);
    m_source->setObjectName(QStringLiteral("editSource"));
    m_source->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_source->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("previewPages"));
    m_preview->fitToWidth();

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splitterDesigner"));
    splitter->addWidget(m_source);
    splitter->addWidget(m_preview);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({600, 600});

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("labelStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_save = new QPushButton(QStringLiteral("保存"), this);
    m_save->setObjectName(QStringLiteral("buttonSave"));
    m_save->setEnabled(maySave);
    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("buttonClose"));
    // Buttons in a dialog are auto-default unless told otherwise, and Enter would then press one
    // of them; with both off, Enter neither closes nor saves.
    m_close->setAutoDefault(false);
    m_save->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_file);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // The preview follows the typing after a short pause, not on every key.
    m_refresh = new QTimer(this);
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(400);
    connect(m_refresh, &QTimer::timeout, this, &TemplateDesigner::refreshPreview);
    // Starting a running timer restarts it: keys at 0 and 300 ms give one render at 700 ms.
    connect(m_source, &QPlainTextEdit::textChanged, m_refresh, qOverload<>(&QTimer::start));
    connect(m_source, &QPlainTextEdit::textChanged, this, [this] { m_modified = true; });

    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        // Empty until the first good render; a repaint before that draws nothing.
        if (m_document)
            ReportPrinter::printDocument(m_document.get(), printer);
    });
    connect(m_save, &QPushButton::clicked, this, &TemplateDesigner::save);
    connect(m_close, &QPushButton::clicked, this, &TemplateDesigner::reject);
}

TemplateDesigner::~TemplateDesigner()
{
    // The preview draws on m_printer: it goes first.
    delete m_preview;
}

bool TemplateDesigner::load(QString* error)
{
    const QString path = PrintTemplates::locate(m_name);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("找不到打印模板文件：%1")
                         .arg(QDir::toNativeSeparators(PrintTemplates::expectedPath(m_name)));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("不能读取打印模板文件：%1\n%2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    m_source->setPlainText(QString::fromUtf8(file.readAll()));
    // setPlainText() has just emitted textChanged, which set this flag and started the timer. Both
    // are undone after it, so a freshly loaded template does not count as edited.
    m_modified = false;
    // Set before refreshPreview(), which hands this label's text to the renderer.
    m_file->setText(QDir::toNativeSeparators(path));
    m_refresh->stop();
    refreshPreview();
    return true;
}

bool TemplateDesigner::isModified() const
{
    return m_modified;
}

QString TemplateDesigner::source() const
{
    return m_source->toPlainText();
}

QString TemplateDesigner::savePath() const
{
    return PrintTemplates::userPath(m_name);
}

void TemplateDesigner::showStatus(const QString& text, bool isError)
{
    m_status->setText(text);
    m_status->setStyleSheet(isError ? QStringLiteral("color: red;") : QString());
}

void TemplateDesigner::refreshPreview()
{
    const RenderResult result = renderTemplateText(source(), m_data, m_file->text());
    if (!result.ok) {
        // The last good pages stay in view while the error is shown.
        showStatus(result.error, true);
        return;
    }
    m_document = ReportPrinter::layout(result.html);
    // the pages as the print lays them out, across the page where the template asks for it
    m_printer.setPageOrientation(ReportPrinter::orientation(result.html));
    showStatus({}, false);
    // Makes the preview emit paintRequested, so the new document and the page orientation have to
    // be in place by now.
    m_preview->updatePreview();
}

bool TemplateDesigner::save()
{
    // The button is disabled already, but save() is a public slot and can be called without it.
    if (!m_maySave) {
        showStatus(QStringLiteral("您无权保存打印格式。"), true);
        return false;
    }
    const QString path = savePath();
    // Rendered afresh, because the preview can lag behind the last keys by the timer's pause.
    const RenderResult check = renderTemplateText(source(), m_data, path);
    if (!check.ok) {
        showStatus(QStringLiteral("模板有错误，没有保存。\n") + check.error, true);
        return false;
    }
    QString error;
    // The folder may not exist yet; mkpath() also succeeds when it does. If it fails, writeFile()
    // is not called and error stays empty, hence the general message below.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())
        || !GridExport::writeFile(path, source().toUtf8(), &error)) {
        showStatus(error.isEmpty() ? QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(path)) : error,
                   true);
        return false;
    }
    m_modified = false;
    m_file->setText(QDir::toNativeSeparators(path));
    showStatus(QStringLiteral("已保存：%1").arg(QDir::toNativeSeparators(path)), false);
    return true;
}

// Esc, the close button and the window's own close box all come through here; a false answer keeps
// the window open.
void TemplateDesigner::reject()
{
    if (isModified() && m_askDiscard && !m_askDiscard(QStringLiteral("打印格式已修改，是否放弃修改？")))
        return;
    QDialog::reject();
}
