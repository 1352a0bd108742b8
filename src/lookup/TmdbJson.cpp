/*
 * Turns TMDB JSON answers into ShowRecords. object() parses the answer and requires a top-level
 * object, and show() reads the fields that search results and details share. parseShow() adds
 * genre names, the network, the runtime and the aired seasons and episodes. Every structural
 * problem goes through malformed(), which does not return, so a bad answer yields no partial
 * record.
 */
#include "lookup/TmdbJson.h"

#include "lookup/JsonFields.h"
#include "lookup/ShowSource.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace lookup::TmdbJson {

namespace {

const QString Source = QStringLiteral("TMDB");

using namespace json;

[[noreturn]] void malformed(const QString &why)
{
    json::malformed(Source, why);
}

QJsonObject object(const QByteArray &answer, const char *what)
{
    const QJsonDocument parsed = document(answer, Source);
    if (!parsed.isObject())
        malformed(QString::fromLatin1(what));
    return parsed.object();
}

// The overview is plain text: as the little HTML the synopsis writer reads, its lines kept.
QString overviewHtml(const QString &overview)
{
    // Escaped so that text such as "a<b" stays text, with each newline made a line break: "a\nb<c"
    // becomes "a<br>b&lt;c".
    return overview.isEmpty() ? QString() : overview.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// A poster path ("/abc.jpg") under the image address; nothing for anything else.
QUrl poster(const QJsonObject &object, const QUrl &imageBase)
{
    const QString path = text(object, "poster_path");
    static const QRegularExpression plainPath(QStringLiteral("^/[A-Za-z0-9_.-]+$"));
    // The pattern allows one segment of letters, digits, "_", "." and "-", which still lets "/.."
    // through, hence the second test. "/abc.jpg" is accepted; "/a/b.jpg" or a full address gives
    // an empty QUrl.
    if (!plainPath.match(path).hasMatch() || path.contains(QLatin1String("..")))
        return {};
    return addressUnder(imageBase, path);
}

ShowRecord show(const QJsonObject &object, const QUrl &imageBase)
{
    ShowRecord record;
    record.source = Source;
    const QJsonValue id = object.value(QLatin1String("id"));
    // The id must be a whole number from 1 to 9e15, below 2^53, so the double holds it exactly;
    // 12.5 or a string is rejected.
    if (!id.isDouble() || id.toDouble() < 1 || id.toDouble() > 9e15 || id.toDouble() != std::floor(id.toDouble()))
        malformed(QStringLiteral("a show without its id"));
    record.id = qint64(id.toDouble());
    record.name = text(object, "name");
    record.originalName = text(object, "original_name");
    record.language = text(object, "original_language");
    record.premiered = date(object, "first_air_date");
    record.summaryHtml = overviewHtml(text(object, "overview"));
    record.imageMedium = poster(object, imageBase);
    record.url = QUrl(QStringLiteral("https://www.themoviedb.org/tv/%1").arg(record.id));
    // A search names its genres by code only; the details name them too.
    for (const QJsonValue code : object.value(QLatin1String("genre_ids")).toArray()) {
        if (const std::optional<int> number = whole(code))
            record.genres << QString::number(*number);
    }
    return record;
}

} // namespace

QList<ShowRecord> parseSearch(const QByteArray &answer, const QUrl &imageBase)
{
    const QJsonValue results = object(answer, "the search did not answer with an object").value(QLatin1String("results"));
    if (!results.isArray())
        malformed(QStringLiteral("the search did not answer with a list of results"));
    QList<ShowRecord> records;
    // A single result that is not an object fails the whole search instead of being skipped.
    for (const QJsonValue result : results.toArray()) {
        if (!result.isObject())
            malformed(QStringLiteral("a search result that is not a show"));
        records << show(result.toObject(), imageBase);
    }
    return records;
}

ShowRecord parseShow(const QByteArray &answer, const QUrl &imageBase, const QDate &today)
{
    const QJsonObject details = object(answer, "the show is not an object");
    ShowRecord record = show(details, imageBase);
    record.type = text(details, "type");
    record.status = text(details, "status");
    // The end date is kept only when the status is exactly "Ended".
    record.ended = record.status == QLatin1String("Ended") ? date(details, "last_air_date") : QDate();
    // Codes already taken from genre_ids are not added twice; a name, when present, is mapped from
    // its code.
    for (const QJsonValue value : details.value(QLatin1String("genres")).toArray()) {
        const std::optional<int> code = whole(value.toObject(), "id");
        if (!code)
            continue;
        const QString key = QString::number(*code);
        if (!record.genres.contains(key))
            record.genres << key;
        if (const QString name = text(value.toObject(), "name"); !name.isEmpty())
            record.genreNames.insert(key, name);
    }
    const QJsonArray networks = details.value(QLatin1String("networks")).toArray();
    if (!networks.isEmpty()) {
        // Only the first network listed is used, with its country code upper-cased.
        record.network = text(networks.first().toObject(), "name");
        record.networkCountry = text(networks.first().toObject(), "origin_country").toUpper();
    }

    // The usual length of an episode: the mean of those listed, else the last episode's.
    const QJsonObject last = details.value(QLatin1String("last_episode_to_air")).toObject();
    int total = 0, counted = 0;
    for (const QJsonValue minutes : details.value(QLatin1String("episode_run_time")).toArray()) {
        if (const std::optional<int> value = whole(minutes); value && *value > 0) {
            total += *value;
            ++counted;
        }
    }
    // The mean is rounded half up: runtimes 42 and 45 give (87 + 1) / 2 = 44. Only one of the two
    // runtime fields is ever set.
    if (counted > 0)
        record.averageRuntime = (total + counted / 2) / counted;
    else
        record.runtime = whole(last, "runtime");

    // Aired regular episodes: the seasons (season 0 holds the specials) up to the one of the last
    // episode aired, that one counted to that episode; a season whose first airing is still to come
    // is not counted.
    const std::optional<int> lastSeason = whole(last, "season_number");
    const std::optional<int> lastEpisode = whole(last, "episode_number");
    int seasons = 0, episodes = 0;
    for (const QJsonValue value : details.value(QLatin1String("seasons")).toArray()) {
        const QJsonObject season = value.toObject();
        const std::optional<int> number = whole(season, "season_number");
        const std::optional<int> count = whole(season, "episode_count");
        const QDate aired = date(season, "air_date");
        // Skips the specials (season 0), seasons with no episode count or none at all, and seasons
        // with no air date or one after today.
        if (!number || *number == 0 || !count || *count == 0 || !aired.isValid() || aired > today)
            continue;
        if (lastSeason && *number > *lastSeason)
            continue;
        // Last aired S3E5 with season 3 listing 10 episodes counts 5; with seasons 1 and 2 at 8
        // each, that gives 3 seasons and 21 episodes.
        const int airedHere = lastSeason && lastEpisode && *number == *lastSeason ? std::min(*count, *lastEpisode) : *count;
        if (airedHere > 0) {
            ++seasons;
            episodes += airedHere;
        }
    }
    // When nothing counts, both totals keep the record's defaults.
    if (episodes > 0) {
        record.airedSeasons = seasons;
        record.airedEpisodes = episodes;
    }
    record.hasDetails = true;
    return record;
}

} // namespace lookup::TmdbJson
