#pragma once
// A push button that carries its component name and is not a default button by itself.
#include <QPushButton>

inline QPushButton* namedButton(const QString& name, const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
