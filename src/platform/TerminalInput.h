#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Whether standard input is a terminal (a person can be asked there).
bool inputIsTerminal();

// Shows prompt on standard error and reads one line from standard input without echoing it.
// Returns the line without its line end; nothing at the end of input or when input is not a
// terminal. The caller wipes the bytes it was given.
std::optional<QByteArray> readHiddenLine(const QString &prompt);

} // namespace platform
