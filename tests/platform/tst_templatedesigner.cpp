// The template designer: opens the template beside its preview, saves only into the data
// folder and only with the right, refuses a broken template, and asks before dropping edits.
#include "platform/PrintTemplate.h"
#include "platform/ReportPrinter.h"
#include "platform/TemplateDesigner.h"
#include "support/WaitFor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An empty array stands for a file that could not be opened; a SHA-256 digest has 32 bytes, so the
// two cannot be confused.
QByteArray fileHash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// One head row and one detail row, enough to fill a section that repeats over a dataset. The
// variable set first is the one the save test expects to find in its printed heading.
ReportData sampleData()
{
    ReportData data;
    data.setVariable(QStringLiteral("公司名称"), QStringLiteral("岚舟冷链物流有限公司"));
    QVariantMap head{{QStringLiteral("code"), QStringLiteral("RK001")}};
    data.setDataset(PrintTemplates::MasterDataset, {head});
    data.setDataset(PrintTemplates::DetailDataset,
                    {QVariantMap{{QStringLiteral("goodsname"), QStringLiteral("冻虾")}, {QStringLiteral("amt"), 10}}});
    return data;
}

} // namespace

// Each test builds its own designer, and what they share is the data folder on disk. Since that is
// emptied after every test, none may count on a template saved by another.
class TestTemplateDesigner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_data;
    const QString m_name = QStringLiteral("BillDefault");

    // Spells out the file name that m_name stands for, so the two have to change together.
    QString shippedPath() const { return PrintTemplates::shippedFolder() + QStringLiteral("/BillDefault.html"); }

private slots:
    // Qt Test runs this once before the first test, so the variable is set before any designer or
    // printer exists.
    void initTestCase() { qputenv("KELVORA_DATA_DIR", m_data.path().toLocal8Bit()); }
    // Runs after each test, a failed one too. A copy left by the saving test would upset the later
    // checks that nothing was saved.
    void cleanup() { QDir(PrintTemplates::userFolder()).removeRecursively(); }

    void opensAndSavesToDataFolder()
    {
        // Taken before the designer exists, so the comparison further down covers loading as well
        // as saving.
        const QByteArray shippedBefore = fileHash(shippedPath());
        TemplateDesigner designer(m_name, sampleData(), true);
        QString error;
        QVERIFY2(designer.load(&error), qPrintable(error));
        designer.show();

        auto* source = designer.findChild<QPlainTextEdit*>(QStringLiteral("editSource"));
        auto* pages = designer.findChild<QPrintPreviewWidget*>(QStringLiteral("previewPages"));
        auto* file = designer.findChild<QLabel*>(QStringLiteral("labelFile"));
        auto* save = designer.findChild<QPushButton*>(QStringLiteral("buttonSave"));
        // findChild gives null when the object name or the type does not match, so this has to
        // come before the pointers are used.
        QVERIFY(source && pages && file && save);
        // The section marker is still there, so the editor holds the template's source and not the
        // filled-in page.
        QVERIFY(source->toPlainText().contains(QStringLiteral("{{#单据从表}}")));
        QCOMPARE(file->text(), QDir::toNativeSeparators(shippedPath()));
        KV_TRY_VERIFY(pages->pageCount() >= 1);

        source->setPlainText(QStringLiteral("<h1>{{公司名称}} 入库单</h1>"));
        QVERIFY(designer.isModified());
        // Clicks the button instead of calling save(), so its connection and enabled state are
        // tested too.
        QTest::mouseClick(save, Qt::LeftButton);

        const QString saved = PrintTemplates::userFolder() + QStringLiteral("/BillDefault.html");
        QFile f(saved);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("<h1>{{公司名称}} 入库单</h1>"));
        QCOMPARE(fileHash(shippedPath()), shippedBefore);
        QVERIFY(!designer.isModified());
        QCOMPARE(file->text(), QDir::toNativeSeparators(saved));

        // Printing now uses the saved copy.
        ReportPrinter printer(m_name);
        printer.data() = sampleData();
        QString html;
        QVERIFY(printer.render(&html, &error));
        // {{公司名称}} has become the sample company name and the rest is unchanged, which the shipped
        // template would not give.
        QCOMPARE(html, QStringLiteral("<h1>岚舟冷链物流有限公司 入库单</h1>"));
    }

    void savingNeedsTheRight()
    {
        TemplateDesigner designer(m_name, sampleData(), false);
        QString error;
        QVERIFY(designer.load(&error));
        auto* save = designer.findChild<QPushButton*>(QStringLiteral("buttonSave"));
        QVERIFY(!save->isEnabled());
        // Gives save() an edit to write, so the refusal below cannot be put down to unchanged
        // text.
        designer.findChild<QPlainTextEdit*>(QStringLiteral("editSource"))->setPlainText(QStringLiteral("x"));
        // Also refused where the save runs, not only by the disabled button.
        QVERIFY(!designer.save());
        QVERIFY(!QFile::exists(designer.savePath()));
        QVERIFY(!designer.findChild<QLabel*>(QStringLiteral("labelStatus"))->text().isEmpty());
    }

    void brokenTemplateIsShownNotSaved()
    {
        TemplateDesigner designer(m_name, sampleData(), true);
        QString error;
        QVERIFY(designer.load(&error));
        auto* source = designer.findChild<QPlainTextEdit*>(QStringLiteral("editSource"));
        auto* status = designer.findChild<QLabel*>(QStringLiteral("labelStatus"));
        source->setPlainText(QStringLiteral("{{#单据从表}} never closed"));
        // Called directly so that the status can be checked on the next line without waiting.
        designer.refreshPreview();
        QVERIFY2(status->text().contains(QStringLiteral("有错误")), qPrintable(status->text()));
        // This designer was given the right to save, so it is the unclosed section that stops it.
        QVERIFY(!designer.save());
        QVERIFY(!QFile::exists(designer.savePath()));
        // The edits stay in the editor for the user to mend.
        QCOMPARE(source->toPlainText(), QStringLiteral("{{#单据从表}} never closed"));
    }

    void asksBeforeDroppingEdits()
    {
        TemplateDesigner designer(m_name, sampleData(), true);
        QString error;
        QVERIFY(designer.load(&error));
        QStringList asked;
        bool drop = false;
        // Answers in place of a dialog, which would hold up the test. Both variables are captured
        // by reference, so setting drop later changes the next answer.
        designer.setAskDiscard([&](const QString& q) { asked << q; return drop; });
        designer.show();

        // Unchanged: closes without a question.
        designer.reject();
        QVERIFY(asked.isEmpty());
        QVERIFY(!designer.isVisible());

        // The reject() above hid the window; it must be showing again for the later visibility
        // checks to mean anything.
        designer.show();
        designer.findChild<QPlainTextEdit*>(QStringLiteral("editSource"))->appendPlainText(QStringLiteral("<p>x</p>"));
        QTest::mouseClick(designer.findChild<QPushButton*>(QStringLiteral("buttonClose")), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        // drop is still false: the question was asked once and the refusal kept the window open.
        QVERIFY(designer.isVisible());
        drop = true;
        designer.reject();
        QVERIFY(!designer.isVisible());
    }

    void missingTemplateDoesNotOpen()
    {
        TemplateDesigner designer(QStringLiteral("FormNOSUCHWINDOW"), sampleData(), true);
        QString error;
        QVERIFY(!designer.load(&error));
        // The message must name the file looked for, which is the template's name plus .html.
        QVERIFY2(error.contains(QStringLiteral("FormNOSUCHWINDOW.html")), qPrintable(error));
    }
};

// Supplies main() with the application object that the widgets need, and runs the tests in the
// order declared.
QTEST_MAIN(TestTemplateDesigner)
#include "tst_templatedesigner.moc"
