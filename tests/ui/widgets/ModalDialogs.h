#pragma once

#include <QApplication>
#include <QTimer>

// Runs `act` on the first modal dialog of type T once it is open, as a person would answer it.
template <typename T, typename Act>
void whenModalOpens(Act act)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start();
}
