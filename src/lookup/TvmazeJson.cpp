/*
 * Turns TVmaze JSON answers into ShowRecords and alternative titles. show() reads the fields a
 * search result and a full show share. parseShow() adds the embedded episodes, and parseAkas()
 * reads the list of alternative titles. Each one parses through document() and ends through
 * malformed(), which does not return, when the top-level shape is wrong.
 */
#include "lookup/TvmazeJson.h"

#include "lookup/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace lookup::TvmazeJson {

namespace {

using namespace json;

const QString Source = QStringLiteral("TVmaze");

[[noreturn]] void malformed(const QString &why)
{
    json::malformed(Source, why);
}

QJsonDocument document(const QByteArray &answer)
{
    return json::document(answer, Source);
}

// Accepts only an address that parses strictly and uses http or https; a relative value, another
// scheme or a missing field gives an empty QUrl.
QUrl address(const QJsonObject &object, const char *key)
{
    const QUrl url(text(object, key), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) ? url : QUrl();
}

ShowRecord show(const QJsonObject &object)
{
    ShowRecord record;
    record.source = Source;
    const QJsonValue id = object.value(QLatin1String("id"));
    // The id must be a number from 1 to 9e15, below 2^53, so the double holds a whole id exactly.
    if (!id.isDouble() || id.toDouble() < 1 || id.toDouble() > 9e15)
        malformed(QStringLiteral("a show without its id"));
    record.id = qint64(id.toDouble());
    record.name = text(object, "name");
    record.type = text(object, "type");
    record.language = text(object, "language");
    for (const QJsonValue genre : object.value(QLatin1String("genres")).toArray()) {
        // Genres are trimmed; values that are blank or not strings are skipped.
        if (genre.isString() && !genre.toString().trimmed().isEmpty())
            record.genres << genre.toString().trimmed();
    }
    record.status = text(object, "status");
    record.runtime = whole(object, "runtime");
    record.averageRuntime = whole(object, "averageRuntime");
    record.premiered = date(object, "premiered");
    record.ended = date(object, "ended");
    const QJsonObject network = object.value(QLatin1String("network")).toObject();
    record.network = text(network, "name");
    // A missing network or country object reads as empty, so both fields stay empty.
    record.networkCountry = text(network.value(QLatin1String("country")).toObject(), "code");
    record.webChannel = text(object.value(QLatin1String("webChannel")).toObject(), "name");
    const QJsonObject image = object.value(QLatin1String("image")).toObject();
    record.imageMedium = address(image, "medium");
    record.imageOriginal = address(image, "original");
    // The summary is kept as the HTML that arrives, the form the synopsis writer reads.
    record.summaryHtml = text(object, "summary");
    const QJsonObject externals = object.value(QLatin1String("externals")).toObject();
    record.imdb = text(externals, "imdb");
    // thetvdb is set only when a whole number is present.
    if (const std::optional<int> tvdb = whole(externals, "thetvdb"))
        record.thetvdb = *tvdb;
    record.url = address(object, "url");
    return record;
}

} // namespace

QList<ShowRecord> parseSearch(const QByteArray &answer)
{
    const QJsonDocument parsed = document(answer);
    if (!parsed.isArray())
        malformed(QStringLiteral("the search did not answer with a list"));
    QList<ShowRecord> records;
    for (const QJsonValue result : parsed.array()) {
        // Each search entry must wrap an object under "show"; one entry without it fails the whole
        // search.
        const QJsonValue found = result.toObject().value(QLatin1String("show"));
        if (!found.isObject())
            malformed(QStringLiteral("a search result without its show"));
        records << show(found.toObject());
    }
    return records;
}

ShowRecord parseShow(const QByteArray &answer)
{
    const QJsonDocument parsed = document(answer);
    if (!parsed.isObject())
        malformed(QStringLiteral("the show is not an object"));
    ShowRecord record = show(parsed.object());
    const QJsonObject embedded = parsed.object().value(QLatin1String("_embedded")).toObject();
    for (const QJsonValue value : embedded.value(QLatin1String("episodes")).toArray()) {
        const QJsonObject episode = value.toObject();
        // Episodes without a whole season number are skipped.
        const std::optional<int> season = whole(episode, "season");
        if (!season)
            continue;
        EpisodeEntry entry;
        entry.season = *season;
        // Older answers mark a special by a missing number only.
        const QString type = text(episode, "type");
        // With a type present, only "regular" counts; with none, an episode is regular exactly
        // when it has a number.
        entry.regular = type.isEmpty() ? whole(episode, "number").has_value() : type == QLatin1String("regular");
        entry.airdate = date(episode, "airdate");
        record.episodes << entry;
    }
    record.hasDetails = true;
    return record;
}

QList<AlternativeTitle> parseAkas(const QByteArray &answer)
{
    const QJsonDocument parsed = document(answer);
    if (!parsed.isArray())
        malformed(QStringLiteral("the alternative titles are not a list"));
    QList<AlternativeTitle> titles;
    for (const QJsonValue value : parsed.array()) {
        const QJsonObject aka = value.toObject();
        // The country code is upper-cased and is empty without a country; titles without a name
        // are dropped.
        AlternativeTitle title{text(aka, "name"), text(aka.value(QLatin1String("country")).toObject(), "code").toUpper()};
        if (!title.name.isEmpty())
            titles << title;
    }
    return titles;
}

} // namespace lookup::TvmazeJson
