#include "lookup/TvmazeClient.h"

#include "lookup/PosterPicture.h"
#include "lookup/TvmazeJson.h"

#include <QUrlQuery>

namespace lookup {

namespace {

// A search lists at most ten full shows; a show with every episode of a long daily series is
// larger, but not by this much.
constexpr qint64 LargestSearch = 1024 * 1024;
constexpr qint64 LargestShow = 8 * 1024 * 1024;
constexpr qint64 LargestAkas = 256 * 1024;

} // namespace

TvmazeClient::TvmazeClient(LookupSettings settings, QObject *parent)
    : ShowSource(parent)
    , m_settings(std::move(settings))
{
}

TvmazeClient::~TvmazeClient()
{
    cancel();
}

QUrl TvmazeClient::address(const QString &path, const QList<std::pair<QString, QString>> &query) const
{
    QUrl url = m_settings.base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    if (!query.isEmpty()) {
        QUrlQuery items;
        for (const auto &[key, value] : query)
            items.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        url.setQuery(items);
    }
    return url;
}

LookupRequest *TvmazeClient::replace(QPointer<LookupRequest> &slot)
{
    if (slot) {
        slot->abort();
        slot->disconnect(this);
        slot->deleteLater();
    }
    slot = new LookupRequest(m_network, m_settings, name(), this);
    connect(slot, &LookupRequest::waiting, this, &ShowSource::waiting);
    return slot;
}

LookupRequest *TvmazeClient::request()
{
    if (m_akas) {
        m_akas->abort();
        m_akas->deleteLater();
    }
    LookupRequest *main = replace(m_main);
    connect(main, &LookupRequest::failed, this, [this](const ProgramText &why) { emit failed(why); });
    return main;
}

void TvmazeClient::search(const QString &name)
{
    LookupRequest *search = request();
    connect(search, &LookupRequest::finished, this, [this](const QByteArray &body) {
        try {
            emit searched(TvmazeJson::parseSearch(body));
        } catch (const LookupError &error) {
            emit failed(error.text());
        }
    });
    search->start(address(QStringLiteral("/search/shows"), {{QStringLiteral("q"), name.trimmed()}}), LargestSearch);
}

void TvmazeClient::fetchDetails(qint64 id)
{
    // The show with its seasons and episodes first, then its alternative titles.
    const QString show = QStringLiteral("/shows/%1").arg(id);
    LookupRequest *details = request();
    connect(details, &LookupRequest::finished, this, [this, show](const QByteArray &body) {
        ShowRecord record;
        try {
            record = TvmazeJson::parseShow(body);
        } catch (const LookupError &error) {
            emit failed(error.text());
            return;
        }
        LookupRequest *akas = replace(m_akas);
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
    QUrl url = address(show);
    url.setQuery(QStringLiteral("embed[]=seasons&embed[]=episodes"));
    details->start(url, LargestShow);
}

void TvmazeClient::fetchPicture(const QUrl &url, int tag)
{
    if (LookupRequest *old = m_pictures.take(tag)) {
        old->abort();
        old->deleteLater();
    }
    auto *picture = new LookupRequest(m_network, m_settings, name(), this);
    picture->setTooLargeText(ProgramText("LookupPosterTooLarge", {ProgramText::verbatim(QString::number(LargestPosterBytes / 1024))}));
    m_pictures.insert(tag, picture);
    const auto done = [this, tag, picture] {
        if (m_pictures.value(tag) == picture)
            m_pictures.remove(tag);
        picture->deleteLater();
    };
    connect(picture, &LookupRequest::finished, this, [this, tag, done](const QByteArray &body) {
        done();
        emit pictureFetched(tag, body);
    });
    connect(picture, &LookupRequest::failed, this, [this, tag, done](const ProgramText &why) {
        done();
        emit pictureFailed(tag, why);
    });
    picture->start(url, LargestPosterBytes);
}

void TvmazeClient::cancel()
{
    for (QPointer<LookupRequest> *slot : {&m_main, &m_akas}) {
        if (*slot) {
            (*slot)->abort();
            (*slot)->disconnect(this);
            (*slot)->deleteLater();
        }
        *slot = nullptr;
    }
    for (LookupRequest *picture : std::as_const(m_pictures))
        picture->abort();
    qDeleteAll(m_pictures);
    m_pictures.clear();
}

} // namespace lookup
