#pragma once
// Driving a master-data window through its named widgets, as a user would.
#include "billengine/TDBOperation.h"
#include "masterdata/TFormSingleTable.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>
#include <memory>

template<class W = QWidget>
W* child(QWidget* w, const char* name)
{
    W* c = w->findChild<W*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no %s in %s", name, qPrintable(w->objectName()));
    return c;
}

inline void click(QWidget* w, const char* button)
{
    QTest::mouseClick(child<QToolButton>(w, button), Qt::LeftButton);
}

// What a user types into the edit and then leaves (key clicks carry only Latin text).
inline void type(QWidget* w, const char* edit, const QString& text)
{
    auto* e = child<QLineEdit>(w, edit);
    e->setText(text);
    emit e->editingFinished();
}

// The window as the main menu opens it: by name, through the bill engine.
template<class W = TFormSingleTable>
std::unique_ptr<W> openWindow(const QString& name)
{
    TDBOperation engine;
    auto* w = qobject_cast<W*>(engine.OpenFormByName(name));
    if (!w)
        qFatal("%s is not registered", qPrintable(name));
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return std::unique_ptr<W>(w);
}
