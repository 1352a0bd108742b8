#include "update/VersionNumber.h"

#include "app/Version.h"

#include <QStringList>

namespace update {

std::optional<VersionNumber> VersionNumber::parse(const QString &text)
{
    const QStringList fields = text.split(QLatin1Char('.'));
    if (fields.size() != 4)
        return std::nullopt;
    VersionNumber version;
    for (int i = 0; i < 4; ++i) {
        const QString &field = fields.at(i);
        // Digits only: toUInt would also take "+1" or " 1".
        if (field.isEmpty() || field.size() > 5)
            return std::nullopt;
        for (QChar c : field) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        const uint value = field.toUInt();
        if (value > 65535)
            return std::nullopt;
        version.parts[size_t(i)] = value;
    }
    return version;
}

VersionNumber VersionNumber::running()
{
    // Read from the text that --version prints and the About box shows, so that the update
    // check compares the very version the program names.
    static const VersionNumber version = parse(QString::fromLatin1(ProgramVersion::Text))
                                             .value_or(VersionNumber{{quint32(ProgramVersion::Major),
                                                                      quint32(ProgramVersion::Minor),
                                                                      quint32(ProgramVersion::Release),
                                                                      quint32(ProgramVersion::Build)}});
    return version;
}

QString VersionNumber::toString() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

} // namespace update
