/*
 * Sends TMDB searches and show details through the base class's ask(), each with a size limit and
 * a parser that turns the body into records. withKey() appends the current interface language and
 * the trimmed key to each query, and failure() turns a 401 into a message about the key.
 */
#include "lookup/TmdbClient.h"

#include "lookup/TmdbJson.h"

namespace lookup {

namespace {

// A page of twenty results; one show without its episodes.
constexpr qint64 LargestSearch = 512 * 1024;
// One show's details are allowed 1 MiB, twice a search page's 512 KiB.
constexpr qint64 LargestShow = 1024 * 1024;

} // namespace

TmdbClient::TmdbClient(const QString &key, std::function<int()> language, LookupSettings settings, QObject *parent)
    : HttpShowSource(std::move(settings), parent)
    , m_key(key.trimmed())
    , m_language(std::move(language))
{
}

QString TmdbClient::languageCode(int language)
{
    static const QStringList codes = {QStringLiteral("pt-PT"), QStringLiteral("de-DE"), QStringLiteral("en-US"),
                                      QStringLiteral("es-ES"), QStringLiteral("fr-FR"), QStringLiteral("it-IT")};
    // Languages 1..6 map to indexes 0..5; anything outside that range, e.g. 0 or 7, falls back to
    // "pt-PT".
    return codes.value(language - 1, codes.first());
}

QList<std::pair<QString, QString>> TmdbClient::withKey(QList<std::pair<QString, QString>> query) const
{
    // The language is read at each request, so a change takes effect on the next call; with no
    // callback, language 1 is used.
    query.append({QStringLiteral("language"), languageCode(m_language ? m_language() : 1)});
    query.append({QStringLiteral("api_key"), m_key});
    return query;
}

ProgramText TmdbClient::failure(const ProgramText &why, int httpStatus) const
{
    // 401: the key is wrong or revoked; the user can mend that, unlike other errors.
    return httpStatus == 401 ? ProgramText("LookupKeyRefused", {ProgramText::verbatim(name())}) : why;
}

void TmdbClient::search(const QString &name)
{
    ask(address(QStringLiteral("/search/tv"), withKey({{QStringLiteral("query"), name.trimmed()}})), LargestSearch,
        [this](const QByteArray &body) { emit searched(TmdbJson::parseSearch(body, settings().imageBase)); });
}

void TmdbClient::fetchDetails(qint64 id)
{
    // Even with no query of its own, the details request carries the language and the key.
    ask(address(QStringLiteral("/tv/%1").arg(id), withKey({})), LargestShow,
        [this](const QByteArray &body) { emit detailsFetched(TmdbJson::parseShow(body, settings().imageBase)); });
}

} // namespace lookup
