// Answers the next modal dialog of a test: `act` runs on it once it shows,
// from the dialog's own event loop.
#pragma once

#include <functional>

#include <QApplication>
#include <QDialog>
#include <QTimer>

inline void onDialog(std::function<void(QDialog&)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}
