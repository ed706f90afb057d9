// Every window the program opens by name stands on templates and definition rows only: no
// window class derives from the class of another window opened by name (unless that class is
// a template that also serves rows as they are, marked by its class info "template"), so a
// change made for one window cannot silently change another.
#include "app/ProgramWindows.h"
#include "foundation/TDmData.h"
#include "foundation/TFrmMain.h"
#include "foundation/WindowFactory.h"
#include "support/MainWindowFixture.h"
#include "support/TestDatabase.h"

#include <QHash>
#include <QtTest>
#include <cstring>
#include <memory>

namespace {
// Whether the class itself (not an ancestor) declares itself a template.
bool isTemplate(const QMetaObject* m)
{
    for (int i = m->classInfoOffset(); i < m->classInfoCount(); ++i)
        if (std::strcmp(m->classInfo(i).name(), "template") == 0)
            return true;
    return false;
}
} // namespace

class TestWindowClasses : public QObject
{
    Q_OBJECT
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDmData> dm;
    std::unique_ptr<TFrmMain> main;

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
};

QTEST_MAIN(TestWindowClasses)
#include "tst_windowclasses.moc"
