#include "lookup/TvmazeClient.h"

#include "lookup/TvmazeJson.h"

namespace lookup {

namespace {

// A search lists at most ten full shows; a show with every episode of a long daily series is
// larger, but not by this much.
constexpr qint64 LargestSearch = 1024 * 1024;
constexpr qint64 LargestShow = 8 * 1024 * 1024;
constexpr qint64 LargestAkas = 256 * 1024;

} // namespace

TvmazeClient::TvmazeClient(LookupSettings settings, QObject *parent)
    : HttpShowSource(std::move(settings), parent)
{
}

void TvmazeClient::search(const QString &name)
{
    ask(address(QStringLiteral("/search/shows"), {{QStringLiteral("q"), name.trimmed()}}), LargestSearch,
        [this](const QByteArray &body) { emit searched(TvmazeJson::parseSearch(body)); });
}

void TvmazeClient::fetchDetails(qint64 id)
{
    // The show with its seasons and episodes first, then its alternative titles.
    const QString show = QStringLiteral("/shows/%1").arg(id);
    QUrl url = address(show);
    url.setQuery(QStringLiteral("embed[]=seasons&embed[]=episodes"));
    ask(url, LargestShow, [this, show](const QByteArray &body) {
        ShowRecord record = TvmazeJson::parseShow(body);
        LookupRequest *akas = secondRequest();
        connect(akas, &LookupRequest::failed, this, [this, record](const ProgramText &why, int status) {
            if (status == 404) // a show without alternative titles
                emit detailsFetched(record);
            else
                emit failed(why);
        });
        connect(akas, &LookupRequest::finished, this, [this, record](const QByteArray &akas) mutable {
            try {
                record.akas = TvmazeJson::parseAkas(akas);
            } catch (const LookupError &error) {
                emit failed(error.text());
                return;
            }
            emit detailsFetched(record);
        });
        akas->start(address(show + QStringLiteral("/akas")), LargestAkas);
    });
}

} // namespace lookup
