#pragma once
// The plain text buttons of the windows' tool bars, named so that rights and tests find them.
#include <QString>
#include <QToolButton>

inline QToolButton* newToolButton(QWidget* parent, const QString& name, const QString& text = {})
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

// Gives a widget its object name and hands it back, for building forms in one expression.
template<class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The kind of right (E, J, C, P, X or D, as the rights catalogue's rows) that guards a control
// whose name does not say it; an empty kind: the control bears no right, whatever its name.
// The catalogue's test reads it beside the templates' toolbar names.
inline constexpr char kGuardingRight[] = "guardingRight";
template<class O>
O* guardedBy(O* o, const char* kind)
{
    o->setProperty(kGuardingRight, QString::fromLatin1(kind));
    return o;
}
