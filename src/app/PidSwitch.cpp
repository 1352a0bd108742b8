/*
 * Finds the first pid switch among the arguments and keeps its value, either attached to the
 * switch or taken from the next argument; processId turns that value into a number only when
 * asked.
 */
#include "app/PidSwitch.h"

namespace {

bool isSwitch(const QString &argument)
{
    return argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/'));
}

} // namespace

PidSwitch PidSwitch::parse(const QStringList &arguments)
{
    static const QString name = QStringLiteral("pid");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Only the three letters after the sign are compared, so "-pidfile" matches too and leaves
        // "file" as its value.
        if (!isSwitch(argument) || argument.mid(1, name.size()).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        PidSwitch result;
        result.present = true;
        if (argument.size() > 1 + name.size()) {
            QString rest = argument.mid(1 + name.size());
            if (rest.startsWith(QLatin1Char(':')))
                rest.remove(0, 1);
            result.value = rest;
        } else if (i + 1 < arguments.size() && !isSwitch(arguments[i + 1])) {
            result.value = arguments[i + 1];
        }
        return result;
    }
    return {};
}

std::optional<qint64> PidSwitch::processId() const
{
    bool ok = false;
    const qint64 id = value.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}
