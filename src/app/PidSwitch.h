#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The "pid" switch: the program waits for that process (an updater that is replacing its
// files) before it touches them. Recognised forms: -pid:4711, -pid4711, /PID:4711, -pid 4711.
struct PidSwitch
{
    bool present = false;
    QString value; // may be empty: "-pid -x" gives an empty value

    // arguments without the program name
    static PidSwitch parse(const QStringList &arguments);

    // The process identifier, or nothing when the value is not an integer.
    std::optional<qint64> processId() const;
};
