#pragma once

#include <QString>

#include <functional>

class UserNotifier;

// The program's general error report: an error that escapes a command or an event handler ends
// that handler and is shown in a message box with its text; the program goes on. Handlers are
// run through it (ErrorBoundary) because an exception must never unwind through Qt's event
// dispatch; the application object reports through one of these whatever a handler lets escape.
class GeneralErrorReport
{
public:
    // caption gives the box's caption when a report is shown (the window's title).
    GeneralErrorReport(UserNotifier &notifier, std::function<QString()> caption);

    // Runs the handler; returns false when it ended with an error, which has been reported.
    bool run(const std::function<void()> &handler) noexcept;

    // Shows one error text now.
    void report(const QString &text) noexcept;

private:
    UserNotifier &m_notifier;
    std::function<QString()> m_caption;
};
