/*
 * Runs handlers through the error boundary and shows any error text that escapes as an error
 * notice, captioned by the caption callback at the moment of reporting.
 */
#include "ui/GeneralErrorReport.h"

#include "app/ErrorBoundary.h"
#include "app/UserNotifier.h"

GeneralErrorReport::GeneralErrorReport(UserNotifier &notifier, std::function<QString()> caption)
    : m_notifier(notifier)
    , m_caption(std::move(caption))
{
}

bool GeneralErrorReport::run(const std::function<void()> &handler) noexcept
{
    const std::optional<QString> error = ErrorBoundary::run(handler);
    if (error)
        report(*error);
    return !error;
}

void GeneralErrorReport::report(const QString &text) noexcept
{
    try {
        // An empty caption callback gives an empty caption instead of being called.
        m_notifier.notify(UserNotifier::Icon::Error, m_caption ? m_caption() : QString(), text);
    } catch (...) {
        // A report that cannot be shown must not take the program with it.
    }
}
