#pragma once
// Drives a modal dialog in a test: the action runs on the dialog of that type as soon as it is
// the active modal widget (the code under test is blocked in its exec() meanwhile).
#include <QApplication>
#include <QTimer>
#include <functional>

template<class D>
void whenModal(std::function<void(D&)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            action(*d);
        }
    });
    timer->start();
}
