#include "foundation/TDMSystem.h"

#include "data/SilentAbort.h"

#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QStyledItemDelegate>
#include <QHash>
#include <QHeaderView>
#include <QTreeView>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <algorithm>

TDMSystem* DMSystem = nullptr;

namespace {
// The texts of the file dialogs' file types, which Qt's own Chinese translation lacks.
class FileTypeTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> texts{
            {"Folder", QStringLiteral("文件夹")},   {"File", QStringLiteral("文件")},
            {"%1 File", QStringLiteral("%1 文件")}, {"Drive", QStringLiteral("驱动器")},
            {"Shortcut", QStringLiteral("快捷方式")}, {"Alias", QStringLiteral("别名")},
            {"Unknown", QStringLiteral("未知")},
        };
        return texts.value(QByteArray(source));
    }
};
// The file dialogs' modification dates as the program writes dates ("2026-12-15 09:30"),
// whatever the locale of the environment would make of them ("15 Dec 2026").
class FileDateDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const auto* files = qobject_cast<const QFileSystemModel*>(index.model()))
            if (const QDateTime t = files->lastModified(index); t.isValid())
                option->text = t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
};

// Fits the detail columns of every file dialog as it opens.
class FileDialogColumns : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        auto* tree = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (!tree)
            return false;
        QHeaderView* header = tree->header();
        // column 3 of the file list: the modification date
        if (!tree->itemDelegateForColumn(3))
            tree->setItemDelegateForColumn(3, new FileDateDelegate(tree));
        for (int c = 1; c < header->count(); ++c)
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        if (dialog->width() < 760)
            dialog->resize(760, std::max(dialog->height(), 420));
        return false;
    }
};
} // namespace

void InstallFileDialogLayout(QCoreApplication* app)
{
    app->installEventFilter(new FileDialogColumns(app));
}

void PreferChineseDates()
{
    // Read by Qt's system locale when the application starts (the file dialogs' dates); a
    // locale set for everything (LC_ALL) is left alone.
    if (qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LC_TIME", "zh_CN.UTF-8");
}

bool InstallQtChineseTexts(QCoreApplication* app)
{
    // dates, month names and calendars of the program's own widgets
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QCoreApplication::installTranslator(new FileTypeTexts(app));
    auto* qt = new QTranslator(app);
    if (qt->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return QCoreApplication::installTranslator(qt);
    delete qt;
    return false;
}

KelvoraApplication::KelvoraApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    InstallQtChineseTexts(this);
    InstallFileDialogLayout(this);
}

bool KelvoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        TDMSystem::ApplicationEventsException(std::current_exception());
        return false;
    }
}

TDMSystem::TDMSystem(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMSystem"));
    DMSystem = this;
}

TDMSystem::~TDMSystem()
{
    if (DMSystem == this)
        DMSystem = nullptr;
}

void TDMSystem::ApplicationEventsException(std::exception_ptr e)
{
    // The guard of the actions shows an exception the same way (and keeps the silent abort
    // silent).
    runGuarded([&] { std::rethrow_exception(e); });
}
