#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

// A loopback stand-in for the show database: the hand-written answers of tests/lookup/data (their
// picture addresses pointed at this server), served at the paths the client asks for, and posters
// made on the spot: a whole one, one cut short and one of 6 MB.
class LookupServer
{
public:
    LookupServer();

    bool begin();
    LoopbackHttpServer &http() { return *m_http; }
    // The API's address, for LookupSettings::base or QUINDRELO_LOOKUP_URL.
    QUrl base() const { return m_http->url(QStringLiteral("")); }

    // A poster of the given size as PNG bytes; the one served for show 101 is 210 × 295.
    static QByteArray pngPoster(QSize size);
    // A picture encoded in a format ("PNG", "JPEG").
    static QByteArray encoded(const QImage &image, const char *format);

private:
    QTemporaryDir m_root;
    std::unique_ptr<LoopbackHttpServer> m_http;
};
