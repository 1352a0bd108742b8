/*
 * Builds the settings for this build from an address, taken from the environment first and the
 * build second, and computes download deadlines.
 */
#include "update/WebUpdate.h"

#include "update/UpdateBuildSettings.h"

#include <algorithm>
#include <limits>

namespace update {

WebUpdate WebUpdate::forThisBuild()
{
    WebUpdate settings;
    const QString fromEnvironment = qEnvironmentVariable("QUINDRELO_UPDATE_URL");
    const QString address = fromEnvironment.isEmpty() ? QString::fromUtf8(BuildSettings::Url) : fromEnvironment;
    if (address.isEmpty())
        return settings;
    QUrl url(address, QUrl::StrictMode);
    if (url.path().isEmpty() || url.path() == QLatin1String("/"))
        url.setPath(DescriptionPath);
    settings.URL = url;
    return settings;
}

int WebUpdate::downloadDeadlineMs(qint64 size) const
{
    // A rate of at least 1 keeps the division from reaching zero. A negative size counts as 0, and
    // the result is capped at the int maximum.
    const qint64 rate = std::max<qint64>(MinimumBytesPerSecond, 1);
    const qint64 deadline = DownloadDeadlineFloorMs + std::max<qint64>(size, 0) * 1000 / rate;
    return int(std::min<qint64>(deadline, std::numeric_limits<int>::max()));
}

QString languageIdFor(int language)
{
    static const char *const codes[] = {"PT", "DE", "EN", "SP", "FR", "IT"};
    // Numbers outside 1 to 6 give an empty code.
    return language >= 1 && language <= 6 ? QString::fromLatin1(codes[language - 1]) : QString();
}

} // namespace update
