#pragma once
// Printing through a template (see PrintTemplate.h for the template files and tags): a window
// keeps one ReportPrinter, sets its named variables and datasets, and then previews, prints
// to a PDF file or opens the template designer. Failures come back as message texts that name
// the file; the caller shows them in its error box. Nothing here shows a message box.
//
// A bill window prints like this:
//   ReportPrinter printer(masterTableName);
//   printer.setVariable("数量合计", footerText);          // one per report variable
//   printer.setDataset(PrintTemplates::MasterDataset, headRows);
//   printer.setDataset(PrintTemplates::DetailDataset, lineRows);
//   QString error;
//   if (!printer.preview(this, &error)) TAccessDialog::ErrorBox(error);
#include "platform/PrintTemplate.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>

class QPrintPreviewDialog;
class QPrinter;
class QTextDocument;
class QWidget;

class ReportPrinter
{
public:
    explicit ReportPrinter(const QString& templateName = {});

    // Template name without folder and extension: a master table or "Form" + window name.
    void setTemplateName(const QString& name) { m_name = name; }
    QString templateName() const { return m_name; }

    // Sets a named variable, creating it when missing; it keeps its value until set again.
    void setVariable(const QString& name, const QString& value) { m_data.setVariable(name, value); }
    QString variable(const QString& name) const { return m_data.variables.value(name); }
    void setDataset(const QString& name, const QList<QVariantMap>& rows) { m_data.setDataset(name, rows); }
    ReportData& data() { return m_data; }
    const ReportData& data() const { return m_data; }

    // The document's name, which the print dialog offers as the PDF's file name (default: the
    // template name); characters a file name cannot hold become "_".
    void setDocumentName(const QString& name) { m_documentName = name; }
    QString documentName() const;

    // Template text used when the template file does not exist (empty: none, the missing
    // file is an error).
    void setFallbackSource(const QString& source) { m_fallback = source; }

    // Whether the template file exists (the user's copy or the shipped file).
    bool templateExists() const;
    // The file the template is read from; the expected shipped path when it is missing.
    QString templatePath() const;

    // Fills the template; false with the message in *error.
    bool render(QString* html, QString* error) const;
    // Writes the filled template to a PDF file (A4) without any dialog.
    bool printToPdf(const QString& pdfPath, QString* error) const;
    // The modal print preview, from which the user prints.
    bool preview(QWidget* parent, QString* error) const;
    // The preview dialog, ready but not shown (the caller owns it; preview() runs it modally).
    QPrintPreviewDialog* createPreview(QWidget* parent, QString* error) const;
    // The template designer on this template and data, modal. `maySave` is the user's right to
    // save templates; `askDiscard` asks before unsaved edits are dropped (true: drop them).
    bool design(QWidget* parent, bool maySave, QString* error,
                const std::function<bool(const QString&)>& askDiscard = {}) const;

    // Lays filled HTML out as a printable document (CJK font, table headers repeated on
    // every page); with wholeWords a line breaks only between words, never inside a number.
    static std::unique_ptr<QTextDocument> layout(const QString& html, bool wholeWords = false);
    // The page orientation filled HTML asks for: landscape when its head carries
    // <meta name="page-orientation" content="landscape"> (a wide table), else portrait.
    static QPageLayout::Orientation orientation(const QString& html);
    // Fits a document to the printer's page: a document wider than a portrait page turns the
    // page to landscape, and its text is set smaller until it fits the width.
    static void fitPage(QTextDocument* document, QPrinter* printer);
    // Prints a laid-out document on a printer or PDF writer, with page numbers.
    static void printDocument(QTextDocument* document, QPrinter* printer);

private:
    // Whether the fallback text stands in for a missing template (the generic report layout).
    bool usesFallback() const;

    QString m_name;
    QString m_fallback;
    QString m_documentName;
    ReportData m_data;
};
