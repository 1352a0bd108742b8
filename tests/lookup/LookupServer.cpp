/*
 * Runs a local HTTP server with canned answers for the lookup client's tests. The constructor
 * hands the loopback server the temporary root directory. begin() then copies the JSON answers
 * from the test data directory into that root, with @BASE@ replaced by the server's own address,
 * maps request paths to those files and writes generated posters; it must succeed before anything
 * is served. answer() adds answers later under numbered file names, and the static helpers build
 * client settings, show documents with their episodes, and the request path of a show lookup.
 */
#include "LookupServer.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

namespace {

// Creates missing parent directories first. A failed open or a short write aborts the test run, so
// callers need no error check.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// Client settings aimed at base with a fixed test agent. Silence and deadline are in milliseconds
// and waits in seconds; the default and longest waits are both one second.
lookup::LookupSettings LookupServer::clientSettings(const QUrl &base)
{
    lookup::LookupSettings settings;
    settings.base = base;
    settings.agent = QStringLiteral("Quindrelo/test");
    settings.silenceMs = 1500;
    settings.deadlineMs = 5000;
    settings.defaultWaitSeconds = 1;
    settings.longestWaitSeconds = 1;
    return settings;
}

QByteArray LookupServer::dataFile(const char *name)
{
    // Reads straight from the test data directory and aborts if the file is absent. @BASE@ becomes
    // a fixed host here, not the server's address as in the copies begin() writes.
    QFile file(QStringLiteral(LOOKUP_TEST_DATA "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no test file %s", name);
    return file.readAll().replace("@BASE@", "https://static.example");
}

LookupServer::LookupServer()
    : m_http(std::make_unique<LoopbackHttpServer>(m_root.path()))
{
}

QJsonArray LookupServer::season(int number, int count, QDate first)
{
    QJsonArray episodes;
    // Builds count regular episodes numbered from 1, each airing seven days after the one before;
    // the third airs on first.addDays(14).
    for (int i = 0; i < count; ++i) {
        episodes.append(QJsonObject{{QStringLiteral("season"), number}, {QStringLiteral("number"), i + 1},
                                    {QStringLiteral("type"), QStringLiteral("regular")},
                                    {QStringLiteral("airdate"), first.addDays(7 * i).toString(Qt::ISODate)}});
    }
    return episodes;
}

QByteArray LookupServer::show(qint64 id, const QString &status, const QList<QJsonArray> &seasons)
{
    QJsonArray episodes;
    // Flattens the seasons into one episode list, keeping the order given.
    for (const QJsonArray &one : seasons) {
        for (const QJsonValue episode : one)
            episodes.append(episode);
    }
    // A special among them, never counted.
    episodes.append(QJsonObject{{QStringLiteral("season"), 1}, {QStringLiteral("number"), QJsonValue()},
                                {QStringLiteral("type"), QStringLiteral("significant_special")}, {QStringLiteral("airdate"), QStringLiteral("2020-12-24")}});
    // The show is named "Show <id>", and its episodes sit under _embedded.episodes; the result is
    // compact JSON.
    const QJsonObject object{{QStringLiteral("id"), id},
                             {QStringLiteral("name"), QStringLiteral("Show %1").arg(id)},
                             {QStringLiteral("status"), status},
                             {QStringLiteral("_embedded"), QJsonObject{{QStringLiteral("episodes"), episodes}}}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString LookupServer::showRequest(qint64 id)
{
    // The same path begin() maps for shows 101 and 102; tests can pass it to answer() for other
    // ids.
    return QStringLiteral("/shows/%1?embed[]=episodes").arg(id);
}

void LookupServer::answer(const QString &request, const QByteArray &body)
{
    // The counter starts at 1 and grows with each call, so every answer gets its own file
    // (answers/1.json, answers/2.json, and so on). The request is mapped to that path relative to
    // the root.
    const QString file = QStringLiteral("answers/%1.json").arg(++m_answers);
    write(QDir(m_root.path()).filePath(file), body);
    m_http->serve(request, file);
}

QByteArray LookupServer::pngPoster(QSize size)
{
    // A solid image whose top-left quarter has a second colour, so the picture is not uniform; it
    // is returned PNG-encoded.
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 120));
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), QColor(230, 200, 40));
    painter.end();
    return encodedImage(image, "PNG");
}

bool LookupServer::begin()
{
    // Fails when the temporary root could not be created or the server did not start; nothing is
    // copied then.
    if (!m_root.isValid() || !m_http->begin())
        return false;
    // The answers name the server's own address for their pictures.
    const QByteArray base = m_http->url(QStringLiteral("")).toString().toUtf8();
    QDir data(QStringLiteral(LOOKUP_TEST_DATA));
    // Only *.json files at the top of the data directory are copied. Each keeps its name, which
    // the serve() calls below refer to.
    for (const QString &name : data.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(data.filePath(name));
        file.open(QIODevice::ReadOnly);
        write(QDir(m_root.path()).filePath(name), file.readAll().replace("@BASE@", base));
    }
    LoopbackHttpServer &http = *m_http;
    http.serve(QStringLiteral("/search/shows?q=harbour"), QStringLiteral("search-harbour.json"));
    http.serve(QStringLiteral("/search/shows?q=nothing at all"), QStringLiteral("search-none.json"));
    http.serve(QStringLiteral("/search/shows?q=broken"), QStringLiteral("search-malformed.json"));
    for (const char *id : {"101", "102"}) {
        http.serve(QStringLiteral("/shows/%1?embed[]=seasons&embed[]=episodes").arg(QLatin1String(id)),
                   QStringLiteral("show-%1.json").arg(QLatin1String(id)));
    }
    http.serve(QStringLiteral("/shows/101/akas"), QStringLiteral("akas-101.json"));
    // What a check for news asks: the shows alone with their episodes, and which changed lately.
    for (const char *id : {"101", "102"})
        http.serve(showRequest(QByteArray(id).toLongLong()), QStringLiteral("show-%1.json").arg(QLatin1String(id)));
    for (const char *period : {"day", "week", "month"})
        http.serve(QStringLiteral("/updates/shows?since=") + QLatin1String(period), QStringLiteral("updates-shows.json"));
    // Show 102 has no alternative titles: its akas answer 404.

    for (const char *language : {"de", "en"}) {
        // "de" asks for de-DE and any other language for en-US, with the key from TmdbKey; the
        // same query ends both the search path and the show path.
        const QString query = QStringLiteral("language=%1-%2&api_key=%3")
                                  .arg(QLatin1String(language), QLatin1String(language == QByteArrayView("de") ? "DE" : "US"),
                                       QLatin1String(TmdbKey));
        http.serve(QStringLiteral("/3/search/tv?query=harbour&") + query, QStringLiteral("tmdb-search-harbour-%1.json").arg(QLatin1String(language)));
        http.serve(QStringLiteral("/3/tv/9101?") + query, QStringLiteral("tmdb-show-9101-%1.json").arg(QLatin1String(language)));
    }
    // Written under the served root beside the answers, at the path given here.
    write(QDir(m_root.path()).filePath(QStringLiteral("t/p/w185/9101.png")), pngPoster(QSize(185, 278)));

    const QString posters = QDir(m_root.path()).filePath(QStringLiteral("posters"));
    write(posters + QStringLiteral("/101-medium.png"), pngPoster(QSize(210, 295)));
    write(posters + QStringLiteral("/103-medium.png"), pngPoster(QSize(60, 90)));
    QImage photo(QSize(400, 300), QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    const QByteArray jpeg = encodedImage(photo, "JPEG");
    // Keeps the first half of a valid JPEG, so the data starts as a JPEG but stops partway.
    write(posters + QStringLiteral("/truncated.jpg"), jpeg.left(jpeg.size() / 2));
    // 6 MB that start as a PNG does.
    write(posters + QStringLiteral("/huge.png"), pngPoster(QSize(64, 64)) + QByteArray(6 * 1024 * 1024, '\x7f'));
    return true;
}
