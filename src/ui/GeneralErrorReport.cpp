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
    try {
        handler();
        return true;
    } catch (const UserError &error) {
        report(error.message());
    } catch (const std::exception &error) {
        report(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        report(QString());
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
