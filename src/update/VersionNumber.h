#pragma once

#include <QString>

#include <array>
#include <compare>
#include <optional>

namespace update {

// A program version of four numbers (major, minor, release, build), compared number by number:
// 1.0.10.0 is newer than 1.0.9.0.
struct VersionNumber
{
    std::array<quint32, 4> parts{};

    // "1.2.3.4": exactly four decimal numbers of 0 to 65535 separated by dots, nothing else.
    static std::optional<VersionNumber> parse(const QString &text);
    // The running program's version.
    static VersionNumber running();

    QString toString() const;
    auto operator<=>(const VersionNumber &) const = default;
};

} // namespace update
