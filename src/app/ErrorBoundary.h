#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where an exception stops. Every handler that the event loop reaches runs through here, either
// directly (a widget that reports through a signal of its own) or through the general error
// report; the application object's notify() is the last net. An exception of any type must never
// unwind through Qt's event dispatch.
namespace ErrorBoundary {

// The text of the exception being handled (call it inside a catch block): a UserError's text in
// the language the user reads, a standard exception's what(), empty for anything else.
QString currentErrorText() noexcept;

// Runs handler and stops any exception it throws. Returns the exception's text
// (currentErrorText), or nothing when the handler ended normally.
std::optional<QString> run(const std::function<void()> &handler) noexcept;

} // namespace ErrorBoundary
