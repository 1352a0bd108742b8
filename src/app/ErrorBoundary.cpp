/*
 * Stops exceptions in one place: run catches everything, and currentErrorText rethrows the active
 * exception to sort it by type.
 */
#include "app/ErrorBoundary.h"

#include "app/UserError.h"

#include <exception>

namespace ErrorBoundary {

QString currentErrorText() noexcept
{
    try {
        // Outside a catch block this rethrow calls std::terminate.
        throw;
    } catch (const UserError &error) {
        return error.text().shown();
    } catch (const std::exception &error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QString();
    }
}

std::optional<QString> run(const std::function<void()> &handler) noexcept
{
    try {
        handler();
        return std::nullopt;
    } catch (...) {
        return currentErrorText();
    }
}

} // namespace ErrorBoundary
