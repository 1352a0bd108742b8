/*
 * Runs each event delivery inside the error boundary. An error goes to the GeneralErrorReport made
 * by setNotifier or, without one, to the log, and the event then counts as unhandled.
 */
#include "ui/Application.h"

#include "app/ErrorBoundary.h"
#include "ui/GeneralErrorReport.h"

#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcApplication, "quindrelo.application")

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

Application::~Application() = default;

void Application::setNotifier(UserNotifier *notifier)
{
    if (!notifier) {
        m_errors.reset();
        return;
    }
    // The caption function reads the active window when it is called, not when the notifier is
    // set.
    m_errors = std::make_unique<GeneralErrorReport>(*notifier, [] {
        const QWidget *window = QApplication::activeWindow();
        return window ? window->windowTitle() : QApplication::applicationDisplayName();
    });
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    const std::optional<QString> error = ErrorBoundary::run([&] { result = QApplication::notify(receiver, event); });
    if (!error)
        return result;
    if (m_errors)
        m_errors->report(*error);
    else
        qCWarning(lcApplication) << "An event handler ended with an error:" << *error;
    // After an error the event is reported as not handled.
    return false;
}
