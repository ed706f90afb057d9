// The rights catalogue that ships with an account set covers the program: every main-menu item
// and every guarded component of every window registered by name has its row, so each right
// can be withdrawn in the rights editor, and every row names a component of its kind that the
// window has, so withdrawing it hides what it says. The same windows stand on templates and
// definition rows, never on one another.
#include "app/ProgramWindows.h"
#include "billengine/TFormBillROOT.h"
#include "data/ToolButtons.h"
#include "foundation/WindowFactory.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmMain.h"
#include "reports/TFormReportRoot.h"
#include "support/MainWindowFixture.h"
#include "support/TestDatabase.h"

#include <QMenuBar>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <QtTest>
#include <cstring>
#include <memory>

namespace {
// The components whose denial the rights component and the bill engine act on, with the kind
// of their catalogue row.
const QList<QPair<QString, QString>> kGuarded = {
    {QStringLiteral("ToolButtonNEW"), QStringLiteral("E")},   {QStringLiteral("ToolButtonEDIT"), QStringLiteral("E")},
    {QStringLiteral("ToolButtonDELETE"), QStringLiteral("E")}, {QStringLiteral("ToolButton1"), QStringLiteral("J")},
    {QStringLiteral("ActionAccount"), QStringLiteral("J")},    {QStringLiteral("ToolButton2"), QStringLiteral("C")},
    {QStringLiteral("ToolButtonPRINT"), QStringLiteral("P")},  {QStringLiteral("ToolButtonPrintStyle"), QStringLiteral("X")},
    {QStringLiteral("ToolButtonDataTo"), QStringLiteral("D")},
    // the money-line and single-table bills' own print, export and print layout
    {QStringLiteral("ToolButton28"), QStringLiteral("P")},     {QStringLiteral("ToolButton29"), QStringLiteral("D")},
    {QStringLiteral("ToolButton30"), QStringLiteral("X")},
};
// The report windows' toolbar reuses some of those names for other buttons (ToolButton1 closes,
// ToolButton2 designs the print layout), so theirs are a list of its own.
const QList<QPair<QString, QString>> kGuardedReport = {
    {QStringLiteral("ToolButton8"), QStringLiteral("P")}, {QStringLiteral("ToolButton2"), QStringLiteral("X")},
    {QStringLiteral("ToolButton3"), QStringLiteral("D")}, {QStringLiteral("TBsetbillcol"), QStringLiteral("X")},
};

// The components of a window that bear a right, with its kind: the toolbar names of its kind of
// window, unless the component says otherwise (an empty kind: none), and every component that
// names its right itself.
QHash<QString, QString> guardedComponents(const QWidget* w, bool report)
{
    QHash<QString, QString> kinds;
    for (const auto& [component, type] : report ? kGuardedReport : kGuarded)
        if (w->findChild<QObject*>(component))
            kinds.insert(component, type);
    for (const QObject* o : w->findChildren<QObject*>()) {
        const QVariant kind = o->property(kGuardingRight);
        if (!kind.isValid() || o->objectName().isEmpty())
            continue;
        if (kind.toString().isEmpty())
            kinds.remove(o->objectName());
        else
            kinds.insert(o->objectName(), kind.toString());
    }
    return kinds;
}

// A window as its user meets it: a bill window completes itself when first shown.
std::unique_ptr<QWidget> madeWindow(const QString& name)
{
    std::unique_ptr<QWidget> w(WindowFactory::create(name));
    if (auto* bill = qobject_cast<TFormBillROOT*>(w.get()))
        bill->ensureCreated();
    return w;
}

bool isReportWindow(const QWidget* w)
{
    // report windows beside the report root (tabs of their own) mark themselves
    return qobject_cast<const TFormReportRoot*>(w) != nullptr || w->property("reportWindow").toBool();
}

// Whether the class itself (not an ancestor) declares itself a template.
bool isTemplate(const QMetaObject* m)
{
    for (int i = m->classInfoOffset(); i < m->classInfoCount(); ++i)
        if (std::strcmp(m->classInfo(i).name(), "template") == 0)
            return true;
    return false;
}

// The template kind whose component set covers what the window has (see the kinds of
// kv_catalogue_window); components of its own go into the list of further components.
QString kindOf(const QSet<QString>& present, bool report)
{
    if (report)
        return present.contains(QStringLiteral("TBsetbillcol")) ? QStringLiteral("reportcols") : QStringLiteral("report");
    if (present.contains(QStringLiteral("ToolButton28")))
        return QStringLiteral("money");
    if (present.contains(QStringLiteral("ToolButton1")) || present.contains(QStringLiteral("ToolButton2")))
        return present.contains(QStringLiteral("ActionAccount")) ? QStringLiteral("bill") : QStringLiteral("bill3");
    if (present.contains(QStringLiteral("ToolButtonNEW")) || present.contains(QStringLiteral("ToolButtonEDIT"))
        || present.contains(QStringLiteral("ToolButtonDELETE")))
        return QStringLiteral("codes");
    return QStringLiteral("plain");
}

void collectMenu(const QList<QAction*>& actions, QStringList& out)
{
    for (QAction* a : actions) {
        if (a->isSeparator() || a->objectName().isEmpty())
            continue;
        out << a->objectName();
        if (a->menu())
            collectMenu(a->menu()->actions(), out);
    }
}
} // namespace

class TestRightsCatalogue : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<TFrmMain> main;

    QSet<QString> catalogue(const QString& type = {}) const
    {
        QSet<QString> rows;
        QSqlQuery q(QSqlDatabase::database());
        q.exec(QStringLiteral("SELECT control_owner, control_name, control_type FROM functionm WHERE program_name = 'KELVORA'"));
        while (q.next())
            if (type.isEmpty() || q.value(2).toString() == type)
                rows << q.value(0).toString().toLower() + QLatin1Char('.') + q.value(1).toString().toLower();
        return rows;
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDatabase>();
        dm = std::make_unique<TDmData>();
        RegisterProgramWindows();
        TSystemInfo login;
        login.UserID = QStringLiteral("0001");
        login.SysDate = QDate::currentDate();
        showMainWindow(main, *dm, *db, login);
    }
    void cleanupTestCase()
    {
        main.reset();
        dm.reset();
        db.reset();
    }

    void everyMenuItemHasItsRow()
    {
        QStringList items;
        collectMenu(main->menuBar()->actions(), items);
        QVERIFY(items.size() > 50);
        const QSet<QString> rows = catalogue(QStringLiteral("H"));
        QStringList missing;
        for (const QString& item : std::as_const(items))
            if (!rows.contains(QStringLiteral("frmmain.") + item.toLower()))
                missing << QStringLiteral("    ('%1', <parent item>, '%2'),").arg(item, main->MenuItem(item)->text());
        if (!missing.isEmpty())
            QFAIL(qPrintable(QStringLiteral("Main-menu items without a rights catalogue row; add them to the menu "
                                            "list of db/accountset/050_rights_catalogue.sql:\n")
                             + missing.join(QLatin1Char('\n'))));
    }

    void everyGuardedComponentOfEveryWindowHasItsRow()
    {
        const QSet<QString> rows = catalogue();
        const QStringList names = WindowFactory::names();
        QVERIFY(names.size() > 20);
        QStringList missing;
        for (const QString& name : names) {
            std::unique_ptr<QWidget> w = madeWindow(name);
            QVERIFY2(w, qPrintable(name));
            const QString owner = w->objectName();
            QSet<QString> present;
            QStringList lacking;
            const bool report = isReportWindow(w.get());
            const QHash<QString, QString> guarded = guardedComponents(w.get(), report);
            for (auto c = guarded.cbegin(); c != guarded.cend(); ++c) {
                present << c.key();
                if (!rows.contains(owner.toLower() + QLatin1Char('.') + c.key().toLower()))
                    lacking << QStringLiteral("%1 (%2)").arg(c.key(), c.value());
            }
            lacking.sort();
            if (!lacking.isEmpty()) {
                const QString item = TFrmMain::MenuItemOpening(owner);
                missing << QStringLiteral("    ('%1', %2, '%3'),   -- lacks %4")
                               .arg(owner, item.isEmpty() ? QStringLiteral("NULL") : QLatin1Char('\'') + item + QLatin1Char('\''),
                                    kindOf(present, report), lacking.join(QStringLiteral(", ")));
            }
        }
        if (!missing.isEmpty())
            QFAIL(qPrintable(QStringLiteral("Windows whose guarded components have no rights catalogue row; add "
                                            "these lines to the window list of db/accountset/050_rights_catalogue.sql:\n")
                             + missing.join(QLatin1Char('\n'))));
    }

    // A row that names a component the window lacks, or one of another kind, withdraws nothing
    // or the wrong thing (a 取消记帐 row on a button that lists all goods hides that button).
    void everyRowNamesAComponentOfItsKind()
    {
        QHash<QString, QList<QPair<QString, QString>>> rows;   // window -> (component, kind)
        QSqlQuery q(QSqlDatabase::database());
        QVERIFY(q.exec(QStringLiteral("SELECT control_owner, control_name, control_type FROM functionm "
                                      "WHERE program_name = 'KELVORA' ORDER BY 1, 2")));
        while (q.next())
            rows[q.value(0).toString()] << qMakePair(q.value(1).toString(), q.value(2).toString());
        QStringList wrong;
        QSet<QString> checked;
        for (const QString& name : WindowFactory::names()) {
            std::unique_ptr<QWidget> w = madeWindow(name);
            QVERIFY2(w, qPrintable(name));
            const QString owner = w->objectName();
            checked << owner;
            const QHash<QString, QString> guarded = guardedComponents(w.get(), isReportWindow(w.get()));
            for (const auto& [component, kind] : rows.value(owner)) {
                if (!w->findChild<QObject*>(component))
                    wrong << QStringLiteral("%1.%2 (%3): the window has no such component").arg(owner, component, kind);
                else if (guarded.value(component) != kind)
                    wrong << QStringLiteral("%1.%2 (%3): the component bears %4")
                                 .arg(owner, component, kind,
                                      guarded.contains(component) ? QStringLiteral("right ") + guarded.value(component)
                                                                  : QStringLiteral("no right"));
            }
        }
        // the main menu's rows name its items
        for (const auto& [item, kind] : rows.value(QStringLiteral("FrmMain")))
            if (!main->MenuItem(item) || kind != QLatin1String("H"))
                wrong << QStringLiteral("FrmMain.%1 (%2): no such main-menu item").arg(item, kind);
        checked << QStringLiteral("FrmMain") << QStringLiteral("DLGFormGOODSPRICE");
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            if (!checked.contains(it.key()))
                wrong << QStringLiteral("%1: no window of that name").arg(it.key());
        wrong.sort();
        if (!wrong.isEmpty())
            QFAIL(qPrintable(QStringLiteral("Rights catalogue rows that name no component of their kind; mend "
                                            "db/accountset/050_rights_catalogue.sql:\n")
                             + wrong.join(QLatin1Char('\n'))));
    }

    // Every window opened by name stands on templates and definition rows only: no window
    // class derives from the class of another window opened by name (unless that class is a
    // template that also serves rows as they are, marked by its class info "template"), so a
    // change made for one window cannot silently change another.
    void noWindowDerivesFromAnother()
    {
        QHash<QString, const QMetaObject*> classes;   // window name -> its class
        QHash<QString, QString> windowOf;              // class name -> a window of it
        for (const QString& name : WindowFactory::names()) {
            std::unique_ptr<QWidget> w(WindowFactory::create(name));
            QVERIFY2(w, qPrintable(name));
            classes.insert(name, w->metaObject());
            windowOf.insert(QString::fromLatin1(w->metaObject()->className()), name);
        }
        QVERIFY(classes.size() > 100);
        QStringList derived;
        for (auto it = classes.cbegin(); it != classes.cend(); ++it)
            for (const QMetaObject* m = it.value()->superClass(); m; m = m->superClass())
                if (const auto base = windowOf.constFind(QString::fromLatin1(m->className()));
                    base != windowOf.cend() && !isTemplate(m))
                    derived << QStringLiteral("%1 (%2) on %3 (%4)")
                                   .arg(it.key(), QString::fromLatin1(it.value()->className()), base.value(),
                                        QString::fromLatin1(m->className()));
        derived.sort();
        QVERIFY2(derived.isEmpty(), qPrintable(derived.join(QLatin1Char('\n'))));
    }

    void operatorsGetTheirRows()
    {
        // the administrator, present when the account set was made, has a row for every entry
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM functionm f WHERE NOT EXISTS "
                                           "(SELECT 1 FROM security s WHERE s.function_id = f.function_id AND s.userid = '0001')"))
                     .toInt(),
                 0);
        db->exec(QStringLiteral("INSERT INTO users (userid, user_name) VALUES ('0009', '新人')"));
        db->exec(QStringLiteral("SELECT inserttosecurity('0009')"));
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM security WHERE userid = '0009' AND canaccess = 1")).toInt(),
                 db->scalar(QStringLiteral("SELECT count(*) FROM functionm")).toInt());
    }
};

QTEST_MAIN(TestRightsCatalogue)
#include "tst_rightscatalogue.moc"
