// The registry of windows opened by name.
#include "billengine/WindowFactory.h"

#include <QWidget>
#include <QtTest>

class TestWindowFactory : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { WindowFactory::clear(); }

    void namesCompareWithoutCase()
    {
        WindowFactory::registerWindow<QWidget>(QStringLiteral("FormXSCKBILL"));
        QVERIFY(WindowFactory::contains(QStringLiteral("formxsckbill")));
        QVERIFY(!WindowFactory::contains(QStringLiteral("FormXSCK")));
        std::unique_ptr<QWidget> w(WindowFactory::create(QStringLiteral("FORMXSCKBILL")));
        QVERIFY(w);
        // a window that did not name itself gets the registered name
        QCOMPARE(w->objectName(), QStringLiteral("FormXSCKBILL"));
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
        QCOMPARE(WindowFactory::names().size(), 1);
    }
};

QTEST_MAIN(TestWindowFactory)
#include "tst_windowfactory.moc"
