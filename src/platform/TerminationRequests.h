#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a terminal) into a signal on
// the event loop, so that the program can end its run properly instead of dying mid-way. A
// request that arrives while no event loop runs (a start-up step at work) is remembered and
// can be asked for; the signal follows once a loop runs.
class TerminationRequests : public QObject
{
    Q_OBJECT

public:
    explicit TerminationRequests(QObject *parent = nullptr);
    ~TerminationRequests() override;

    // Whether a termination signal has arrived since the first object was created.
    static bool wasRequested();
    // A descriptor that becomes readable when a termination signal arrives (-1 while no object
    // exists): a step that blocks outside the event loop waits on it too.
    static int wakeDescriptor();

signals:
    void requested();

private:
    QSocketNotifier *m_notifier = nullptr;
};
