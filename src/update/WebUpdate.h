#pragma once

#include <QString>
#include <QUrl>

namespace update {

// The settings of the update component.
struct WebUpdate
{
    QUrl URL;                                        // the update description's address
    QString Agent = QStringLiteral("TWebUpdate");    // the client name sent with each request
    QString LogFileName = QStringLiteral("WUPDATE.LOG");
    QString DateFormat = QStringLiteral("dd/mm/yyyy");
    QString DateSeparator = QStringLiteral("/");
    QString TimeFormat = QStringLiteral("hh:nn");
    QString TimeSeparator = QStringLiteral(":");
    bool ExtractCAB = true;
    bool AutoRestart = true;
    QString LanguageID;                              // PT DE EN SP FR IT; empty until the command sets it
    // No bytes for this long (connecting or receiving) ends a request. The run at start keeps it
    // short so that the window appears quickly when the server is slow or down.
    int TimeoutMs = 4000;
    // A server that keeps sending a byte now and then never falls silent: every request also has
    // a deadline for the whole of it. The description's is short, as it is small and the check at
    // start must end soon; a download's grows with the file's size from a floor, for a connection
    // no slower than MinimumBytesPerSecond.
    int DescriptionDeadlineMs = 30000;
    int DownloadDeadlineFloorMs = 60000;
    qint64 MinimumBytesPerSecond = 16 * 1024;

    // The deadline of a download of `size` bytes.
    int downloadDeadlineMs(qint64 size) const;

    // The settings of this build: the address from QUINDRELO_UPDATE_URL in the environment
    // (tests, a maker's staging server) or else the build's; empty when neither is set. An
    // address without a path gets the description's path /wuQuindrelo/Quindrelo.INF.
    static WebUpdate forThisBuild();
    bool hasServer() const { return URL.isValid() && !URL.isEmpty(); }
};

inline const QString DescriptionPath = QStringLiteral("/wuQuindrelo/Quindrelo.INF");

// The language code of a language number (1 Portuguese ... 6 Italian): "SP" for Spanish.
QString languageIdFor(int language);

} // namespace update
