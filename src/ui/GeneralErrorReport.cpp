#include "ui/GeneralErrorReport.h"

#include "app/UserError.h"
#include "app/UserNotifier.h"

GeneralErrorReport::GeneralErrorReport(UserNotifier &notifier, std::function<QString()> caption)
    : m_notifier(notifier)
    , m_caption(std::move(caption))
{
}

bool GeneralErrorReport::run(const std::function<void()> &handler) noexcept
{
    return run(handler, [] { return true; });
}

bool GeneralErrorReport::run(const std::function<void()> &handler, const std::function<bool()> &shouldReport) noexcept
{
    QString text;
    try {
        handler();
        return true;
    } catch (const UserError &error) {
        text = error.message();
    } catch (const std::exception &error) {
        text = QString::fromLocal8Bit(error.what());
    } catch (...) {
    }
    try {
        if (shouldReport())
            report(text);
    } catch (...) {
    }
    return false;
}

void GeneralErrorReport::report(const QString &text) noexcept
{
    try {
        m_notifier.notify(UserNotifier::Icon::Error, m_caption ? m_caption() : QString(), text);
    } catch (...) {
        // A report that cannot be shown must not take the program with it.
    }
}
