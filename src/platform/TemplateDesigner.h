#pragma once
// The print-template designer: the template's source in an editor beside a live page preview
// filled with the window's data. Saving writes the user's copy into the data folder (never the
// program folder), and only when the caller said the user may save.
#include "platform/PrintTemplate.h"

#include <QDialog>
#include <QPrinter>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPushButton;
class QTextDocument;
class QTimer;

class TemplateDesigner : public QDialog
{
    Q_OBJECT
public:
    TemplateDesigner(const QString& templateName, const ReportData& data, bool maySave,
                     QWidget* parent = nullptr);
    ~TemplateDesigner() override;

    // Reads the template (the user's copy, else the shipped file); false with a message naming
    // the file when there is none or it cannot be read. A template with errors still opens.
    bool load(QString* error);

    // Asked before unsaved edits are dropped; true drops them. Without it the window closes.
    void setAskDiscard(const std::function<bool(const QString&)>& ask) { m_askDiscard = ask; }

    bool isModified() const;
    QString source() const;
    // The file the next save writes.
    QString savePath() const;

public slots:
    // Saves into the data folder; false (with the reason in the status line) when the user may
    // not save, the template has errors or the file cannot be written.
    bool save();
    // Fills the current source and redraws the preview; errors go to the status line.
    void refreshPreview();
    void reject() override;

private:
    void showStatus(const QString& text, bool isError);

    QString m_name;
    ReportData m_data;
    bool m_maySave;
    bool m_modified = false;
    std::function<bool(const QString&)> m_askDiscard;

    QPlainTextEdit* m_source;
    QPrintPreviewWidget* m_preview;
    QLabel* m_file;
    QLabel* m_status;
    QPushButton* m_save;
    QPushButton* m_close;
    QTimer* m_refresh;
    QPrinter m_printer;
    std::unique_ptr<QTextDocument> m_document;
};
