// The registry of windows opened by name, and the engine opening them in the MDI area.
#include "billengine/TDBOperation.h"
#include "foundation/WindowFactory.h"
#include "support/MessageRecorder.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <QtTest>

namespace {
// The main window's side: an MDI area with a window bar that keeps one caption per child.
class MdiAreaHost : public MdiHost
{
public:
    // Members are destroyed in reverse order of declaration, so bar has to stay declared before
    // area: the destroyed handlers connected in showChild can still write to it while the area
    // deletes its children.
    QMap<QWidget*, QString> bar;   // outlives the area, whose children leave it when destroyed
    QMdiArea area;

    // Returns the inner widget, not its subwindow, which is why closeChild has to climb back
    // through parentWidget. A subwindow without a widget is skipped.
    QWidget* findChild(const QString& name) const override
    {
        for (QMdiSubWindow* sw : area.subWindowList())
            if (sw->widget() && sw->widget()->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return sw->widget();
        return nullptr;
    }
    bool closeChild(QWidget* window) override
    {
        auto* sw = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        // The subwindow passes the close on to its inner widget, so a widget that ignores its
        // close event makes this return false. A window outside any subwindow is closed directly.
        return sw ? sw->close() : window->close();
    }
    void showChild(QWidget* window) override
    {
        QMdiSubWindow* sw = area.addSubWindow(window);
        sw->setAttribute(Qt::WA_DeleteOnClose);
        // By the time destroyed is emitted only the QObject part is left, so the pointer serves as
        // a map key and must not be dereferenced. Dropping the entry also keeps a later window at
        // the same address from inheriting an old caption.
        QObject::connect(window, &QObject::destroyed, &area, [this, window] { bar.remove(window); });
        sw->showMaximized();
    }
    void setChildCaption(QWidget* window, const QString& caption) override
    {
        window->setWindowTitle(caption);
        // showChild adds no entry, so a caption reaches the bar only through here.
        bar[window] = caption;
    }
};

// A function window that notes the bill it was opened on and may refuse to close.
class ProbeWindow : public QWidget
{
public:
    explicit ProbeWindow(const WindowArgs& args) : openedOn(args.billId)
    {
        setObjectName(QStringLiteral("FormProbe"));
        setWindowTitle(QStringLiteral("探针单"));
    }
    QString openedOn;
    // Static, so a test can set it before the engine has built any window.
    static inline bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        if (refuseClose)
            e->ignore();
        else
            e->accept();
    }
};

// Closing a window only posts its deletion, and a running test slot does not return to the event
// loop that would carry it out. The null receiver covers every object.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

// The registry is static and shared by the tests, so each one registers what it needs and cleanup
// empties it again.
class TestWindowFactory : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every test function, also when a failed check returned early, so a refuseClose
    // left true cannot leak into the next test.
    void cleanup()
    {
        WindowFactory::clear();
        ProbeWindow::refuseClose = false;
    }

    void namesCompareWithoutCase()
    {
        WindowFactory::registerWindow<QWidget>(QStringLiteral("FormXSCKBILL"));
        QVERIFY(WindowFactory::contains(QStringLiteral("formxsckbill")));
        QVERIFY(!WindowFactory::contains(QStringLiteral("FormXSCK")));
        std::unique_ptr<QWidget> w(WindowFactory::create(QStringLiteral("FORMXSCKBILL")));
        QVERIFY(w);
        // a window that did not name itself gets the registered name
        QCOMPARE(w->objectName(), QStringLiteral("FormXSCKBILL"));
        // Lookup ignores case, but the spelling given at registration is the one kept.
        QCOMPARE(WindowFactory::names(), QStringList{QStringLiteral("FormXSCKBILL")});
    }

    void unknownOrRemovedNameCreatesNothing()
    {
        QVERIFY(!WindowFactory::create(QStringLiteral("FormNothing")));
        WindowFactory::registerWindow(QStringLiteral("FormA"), [] {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("FormA"));
            return w;
        });
        WindowFactory::unregisterWindow(QStringLiteral("forma"));
        QVERIFY(!WindowFactory::contains(QStringLiteral("FormA")));
        QVERIFY(!WindowFactory::create(QStringLiteral("FormA")));
    }

    void laterRegistrationReplacesEarlier()
    {
        WindowFactory::registerWindow(QStringLiteral("FormA"), [] { return new QWidget; });
        WindowFactory::registerWindow(QStringLiteral("FORMA"), [] {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("FormA"));
            w->setWindowTitle(QStringLiteral("second"));
            return w;
        });
        std::unique_ptr<QWidget> w(WindowFactory::create(QStringLiteral("FormA")));
        QCOMPARE(w->windowTitle(), QStringLiteral("second"));
        // FormA and FORMA differ only in case, so they share one entry.
        QCOMPARE(WindowFactory::names().size(), 1);
    }

    void openedOnABillReplacingTheOpenWindow()
    {
        WindowFactory::registerWindow<ProbeWindow>(QStringLiteral("FormProbe"));
        MdiAreaHost host;
        // Declared after host, so the engine goes first and its raw pointer to the host stays
        // valid throughout.
        TDBOperation engine;
        engine.fcButtonGroupMain = &host;

        QPointer<QWidget> first = engine.OpenFormByName(QStringLiteral("formprobe"), QStringLiteral("B1"), 1);
        QVERIFY(first);
        // ProbeWindow has no Q_OBJECT, so qobject_cast is not available for it.
        QCOMPARE(static_cast<ProbeWindow*>(first.data())->openedOn, QStringLiteral("B1"));
        QVERIFY(first->parentWidget()->isMaximized());
        QCOMPARE(host.bar.value(first), QStringLiteral("探针单"));

        // the menu opens the window's own list, and there is one window of the name
        QPointer<QWidget> second = engine.OpenFormByName(QStringLiteral("FormProbe"), {}, 0);
        // Until this runs, first is closed but still exists, and its QPointer and bar entry
        // remain.
        flushDeletes();
        QVERIFY(!first);
        QCOMPARE(static_cast<ProbeWindow*>(second.data())->openedOn, QString());
        QCOMPARE(host.area.subWindowList().size(), 1);
        QCOMPARE(host.bar.size(), 1);

        engine.SetChildCaption(second, QStringLiteral("探针单 B2"));
        QCOMPARE(second->windowTitle(), QStringLiteral("探针单 B2"));
        QCOMPARE(host.bar.value(second), QStringLiteral("探针单 B2"));
    }

    // The user answered Cancel to the open window's save question: it stays the one window
    // of its name, and no second one opens beside it.
    void windowThatRefusesToCloseStaysTheOnlyOne()
    {
        WindowFactory::registerWindow<ProbeWindow>(QStringLiteral("FormProbe"));
        MdiAreaHost host;
        TDBOperation engine;
        engine.fcButtonGroupMain = &host;
        ProbeWindow::refuseClose = true;
        QPointer<QWidget> first = engine.OpenFormByName(QStringLiteral("FormProbe"));
        QPointer<QWidget> second = engine.OpenFormByName(QStringLiteral("FormProbe"));
        // Without the flush, a window already scheduled for deletion would still pass the check on
        // first.
        flushDeletes();
        QVERIFY(first);
        QVERIFY(!second);
        QCOMPARE(host.area.subWindowList().size(), 1);
        ProbeWindow::refuseClose = false;
    }

    void unknownWindowNameIsReported()
    {
        MessageRecorder boxes;
        MdiAreaHost host;
        TDBOperation engine;
        engine.fcButtonGroupMain = &host;
        QVERIFY(!engine.OpenFormByName(QStringLiteral("FormNothing")));
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last(), QStringLiteral("此版本暂不提供此功能!"));
        QVERIFY(host.area.subWindowList().isEmpty());
    }
};

// Widgets need the QApplication that this main creates.
QTEST_MAIN(TestWindowFactory)
#include "tst_windowfactory.moc"
