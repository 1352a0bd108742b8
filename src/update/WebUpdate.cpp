#include "update/WebUpdate.h"

#include "update/UpdateBuildSettings.h"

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

QString languageIdFor(int language)
{
    static const char *const codes[] = {"PT", "DE", "EN", "SP", "FR", "IT"};
    return language >= 1 && language <= 6 ? QString::fromLatin1(codes[language - 1]) : QString();
}

} // namespace update
