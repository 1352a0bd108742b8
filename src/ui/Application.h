#pragma once

#include <QApplication>

#include <memory>

class GeneralErrorReport;
class UserNotifier;

// The program's application object. Every event that the program's objects receive is delivered
// through notify(), timers, queued calls and deferred deletions included, so whatever exception
// a handler lets escape stops here and goes to the general error report instead of unwinding
// through Qt's event loop. Handlers still run through the report themselves; this is the net
// under them.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);
    ~Application() override;

    // Reports through notifier from now on (not owned; nullptr: errors are only logged), captioned
    // with the active window's title, or the application's display name without one.
    void setNotifier(UserNotifier *notifier);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    std::unique_ptr<GeneralErrorReport> m_errors;
};
