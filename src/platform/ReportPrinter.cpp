#include "platform/ReportPrinter.h"

#include "platform/TemplateDesigner.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

ReportPrinter::ReportPrinter(const QString& templateName)
    : m_name(templateName)
{
}

QString ReportPrinter::documentName() const
{
    // offered as the PDF's file name: no folder separators or characters file names refuse
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|.]+"));
    QString name = (m_documentName.isEmpty() ? m_name : m_documentName).trimmed();
    name.replace(unsafe, QStringLiteral("_"));
    return name;
}

bool ReportPrinter::usesFallback() const
{
    return !m_fallback.isEmpty() && !templateExists();
}

bool ReportPrinter::templateExists() const
{
    return !PrintTemplates::locate(m_name).isEmpty();
}

QString ReportPrinter::templatePath() const
{
    const QString path = PrintTemplates::locate(m_name);
    return path.isEmpty() ? PrintTemplates::expectedPath(m_name) : path;
}

bool ReportPrinter::render(QString* html, QString* error) const
{
    const RenderResult result = usesFallback()
                                    ? renderTemplateText(m_fallback, m_data, m_name)
                                    : renderTemplate(m_name, m_data);
    if (!result.ok) {
        if (error)
            *error = result.error;
        return false;
    }
    if (html)
        *html = result.html;
    return true;
}

std::unique_ptr<QTextDocument> ReportPrinter::layout(const QString& html, bool wholeWords)
{
    auto document = std::make_unique<QTextDocument>();
    // A simplified-Chinese face first. WenQuanYi Zen Hei leads because the text of PDFs set in
    // it reads back as written; with Noto CJK some characters come back as radicals and digits
    // next to Latin letters are lost, which breaks searching and copying from the PDF.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* wanted : {"WenQuanYi Zen Hei", "Noto Sans CJK SC", "Noto Serif CJK SC"}) {
            if (families.contains(QLatin1String(wanted)))
                return QString::fromLatin1(wanted);
        }
        return QString();
    }();
    if (!family.isEmpty())
        document->setDefaultFont(QFont(family, 10));
    if (wholeWords) {
        // no word broken inside: a column too narrow widens the table, and fitPage then
        // turns or scales the page
        QTextOption option = document->defaultTextOption();
        option.setWrapMode(QTextOption::WordWrap);
        document->setDefaultTextOption(option);
    }
    // Table header rows (<thead>) become the table's header rows, which repeat on every page.
    document->setHtml(html);
    return document;
}

QPageLayout::Orientation ReportPrinter::orientation(const QString& html)
{
    static const QRegularExpression landscape(
        QStringLiteral("<meta\\s+name\\s*=\\s*\"page-orientation\"\\s+content\\s*=\\s*\"landscape\""),
        QRegularExpression::CaseInsensitiveOption);
    return landscape.match(html).hasMatch() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

namespace {
constexpr qreal kUnbounded = 100000;

// Whether the document fits the width: laid out at it, a table that cannot shrink further
// makes the document wider than it (by more than a document of any width overflows).
bool fitsWidth(QTextDocument* document, qreal width)
{
    const auto overflow = [document](qreal w) {
        document->setTextWidth(w);
        return document->documentLayout()->documentSize().width() - w;
    };
    // a hair over (rounding of borders and padding) goes into the margin
    return overflow(width) <= overflow(width * 4) + width / 100;
}

// The width the document takes with no line wrapped; 0 when it stretches to any width (a
// table of width 100%, as bill templates have), which has no such width.
qreal naturalWidth(QTextDocument* document)
{
    document->setTextWidth(kUnbounded);
    const qreal w = document->idealWidth();
    return w > kUnbounded / 2 ? 0 : w;
}
} // namespace

void ReportPrinter::fitPage(QTextDocument* document, QPrinter* printer)
{
    // The page's width inside the 2 cm margins the print keeps, in the document's units.
    const qreal dpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchX() : 96.0;
    const auto widthOf = [&](QPageLayout::Orientation o) {
        QPageLayout page = printer->pageLayout();
        page.setOrientation(o);
        return (page.fullRect(QPageLayout::Millimeter).width() - 40.0) / 25.4 * dpi;
    };
    // A table of its own width should keep its lines whole down to seven points; below that
    // it may wrap its texts, and only a table that cannot fit even so is set smaller still,
    // never below six points.
    QFont font = document->defaultFont();
    const auto tooWide = [&](qreal width) {
        const qreal natural = naturalWidth(document);
        if (natural > 0 && font.pointSizeF() > 7.0)
            return natural > width * 1.01;
        return !fitsWidth(document, width);
    };
    const qreal portrait = widthOf(QPageLayout::Portrait);
    if (!tooWide(portrait)) {
        document->setTextWidth(-1);
        return;
    }
    // A wide report turns the page, and what still does not fit is set smaller.
    printer->setPageOrientation(QPageLayout::Landscape);
    const qreal across = widthOf(QPageLayout::Landscape);
    while (font.pointSizeF() > 6.0 && tooWide(across)) {
        const qreal natural = naturalWidth(document);
        document->setTextWidth(across);
        const qreal needed = natural > 0 && font.pointSizeF() > 7.0 ? natural : document->documentLayout()->documentSize().width();
        const qreal floor = natural > 0 && font.pointSizeF() > 7.0 ? 7.0 : 6.0;
        // at least half a point smaller each round
        font.setPointSizeF(std::max(floor, std::min(font.pointSizeF() - 0.5, std::floor(font.pointSizeF() * across / needed * 2.0) / 2.0)));
        document->setDefaultFont(font);
    }
    document->setTextWidth(-1);
}

void ReportPrinter::printDocument(QTextDocument* document, QPrinter* printer)
{
    // Without a page size of its own the document is paginated for the printer's page and
    // numbered at the foot of each page.
    document->print(printer);
}

bool ReportPrinter::printToPdf(const QString& pdfPath, QString* error) const
{
    QString html;
    if (!render(&html, error))
        return false;
    const auto document = layout(html, usesFallback());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation(html));
    printer.setDocName(documentName());
    fitPage(document.get(), &printer);
    QFile::remove(pdfPath);
    printDocument(document.get(), &printer);
    if (!QFileInfo(pdfPath).isFile() || QFileInfo(pdfPath).size() == 0) {
        if (error)
            *error = QStringLiteral("不能写入文件：%1").arg(QDir::toNativeSeparators(pdfPath));
        return false;
    }
    return true;
}

QPrintPreviewDialog* ReportPrinter::createPreview(QWidget* parent, QString* error) const
{
    QString html;
    if (!render(&html, error))
        return nullptr;
    auto* dialog = new QPrintPreviewDialog(parent);
    dialog->setObjectName(QStringLiteral("PrintPreviewDialog"));
    // named after the window that prints (the bill's or the report's name), not the file
    const QString what = parent && !parent->windowTitle().isEmpty() ? parent->windowTitle()
                                                                     : QFileInfo(templatePath()).completeBaseName();
    dialog->setWindowTitle(QStringLiteral("打印预览 - %1").arg(what));
    dialog->printer()->setPageSize(QPageSize(QPageSize::A4));
    dialog->printer()->setPageOrientation(orientation(html));
    dialog->printer()->setDocName(documentName());
    QTextDocument* document = layout(html, usesFallback()).release();
    fitPage(document, dialog->printer());
    document->setParent(dialog);
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [document](QPrinter* printer) { printDocument(document, printer); });
    return dialog;
}

bool ReportPrinter::preview(QWidget* parent, QString* error) const
{
    QPrintPreviewDialog* dialog = createPreview(parent, error);
    if (!dialog)
        return false;
    dialog->exec();
    delete dialog;
    return true;
}

bool ReportPrinter::design(QWidget* parent, bool maySave, QString* error,
                           const std::function<bool(const QString&)>& askDiscard) const
{
    TemplateDesigner designer(m_name, m_data, maySave, parent);
    if (!designer.load(error))
        return false;
    designer.setAskDiscard(askDiscard);
    designer.exec();
    return true;
}
