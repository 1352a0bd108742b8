#pragma once

#include <QObject>

class MessageBoxNotifier;
class TerminationRequests;

// What a termination request (SIGTERM, SIGINT, SIGHUP: a logout, a shutdown, Ctrl+C) does to a
// run, at any moment after it starts, dialogs open or not: every open dialog is dismissed without
// an answer (as Esc would), later notices go to the standard error output instead of a box, and
// every running event loop is left. main() then ends the run the normal way (settings saved,
// files sealed, work folder removed) and the process exits; a request that arrives while no loop
// runs is seen through requested() at each step of the start.
class TerminationResponse : public QObject
{
    Q_OBJECT

public:
    TerminationResponse(TerminationRequests &requests, MessageBoxNotifier &notifier, QObject *parent = nullptr);

    // Whether the run has been asked to end. Once true, no more boxes are shown.
    bool requested();

private:
    void respond();

    MessageBoxNotifier &m_notifier;
};
