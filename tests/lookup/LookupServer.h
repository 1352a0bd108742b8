#pragma once

#include "LoopbackHttpServer.h"
#include "lookup/ShowSource.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <memory>

// A loopback stand-in for the show database: the hand-written answers of tests/lookup/data (their
// picture addresses pointed at this server), served at the paths the client asks for, and posters
// made on the spot: a whole one, one cut short and one of 6 MB. TMDB's answers (tmdb-*.json) are
// served under /3 for German and English, its poster of show 9101 (185 × 278) under /t/p/w185.
class LookupServer
{
public:
    LookupServer();

    bool begin();
    LoopbackHttpServer &http() { return *m_http; }
    // The API's address, for LookupSettings::base or QUINDRELO_LOOKUP_URL.
    QUrl base() const { return m_http->url(QStringLiteral("")); }

    // TMDB's API and posters on the same server, and the key its answers are served for (a
    // request with another key is answered 404).
    QUrl tmdbBase() const { return m_http->url(QStringLiteral("/3")); }
    QUrl tmdbImages() const { return m_http->url(QStringLiteral("/t/p/w185")); }
    static constexpr char TmdbKey[] = "0123456789abcdef0123456789abcdef";

    // A test's own hand-written answer for a request (its path with the query, percent-decoded).
    void answer(const QString &request, const QByteArray &body);

    // Hand-written TVmaze answers of a show with its episodes (and one special, never counted),
    // made of seasons whose episodes air one a week from their first.
    static QJsonArray season(int number, int count, QDate first);
    static QByteArray show(qint64 id, const QString &status, const QList<QJsonArray> &seasons);
    // The request that fetches a show with its episodes alone.
    static QString showRequest(qint64 id);

    // Settings for a client of this server: short waits, agent "Quindrelo/test".
    static lookup::LookupSettings clientSettings(const QUrl &base);

    // A hand-written answer of tests/lookup/data, its picture addresses on https://static.example.
    static QByteArray dataFile(const char *name);

    // A poster of the given size as PNG bytes; the one served for show 101 is 210 × 295.
    static QByteArray pngPoster(QSize size);

private:
    QTemporaryDir m_root;
    std::unique_ptr<LoopbackHttpServer> m_http;
    int m_answers = 0;
};
