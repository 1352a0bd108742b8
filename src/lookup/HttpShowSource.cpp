/*
 * Shared HTTP handling for show databases: builds API addresses under the settings' base and owns
 * the requests in flight. One main request (a search or details) and one second request live in
 * QPointer slots, and each new call replaces the old request by aborting it. Posters run
 * alongside, keyed by the caller's tag, and a new fetch for a tag ends the previous one. cancel(),
 * which the destructor also runs, ends all of them.
 */
#include "lookup/HttpShowSource.h"

#include "lookup/PosterPicture.h"

#include <QUrlQuery>

namespace lookup {

HttpShowSource::HttpShowSource(LookupSettings settings, QObject *parent)
    : ShowSource(parent)
    , m_settings(std::move(settings))
{
}

HttpShowSource::~HttpShowSource()
{
    cancel();
}

QUrl HttpShowSource::address(const QString &path, const QList<std::pair<QString, QString>> &query) const
{
    QUrl url = addressUnder(m_settings.base, path);
    if (!query.isEmpty()) {
        QUrlQuery items;
        for (const auto &[key, value] : query)
            items.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        url.setQuery(items);
    }
    return url;
}

LookupRequest *HttpShowSource::replace(QPointer<LookupRequest> &slot)
{
    if (slot) {
        slot->abort();
        // Disconnecting stops the old request's late signals from reaching this source.
        // deleteLater is used rather than delete, since replacing can happen inside that request's
        // own signal.
        slot->disconnect(this);
        slot->deleteLater();
    }
    slot = new LookupRequest(m_network, m_settings, name(), this);
    connect(slot, &LookupRequest::waiting, this, &ShowSource::waiting);
    return slot;
}

LookupRequest *HttpShowSource::mainRequest()
{
    // A new main request also ends the second one. Only the main request's slot goes through
    // replace.
    if (m_second) {
        m_second->abort();
        m_second->deleteLater();
    }
    LookupRequest *main = replace(m_main);
    // Only the main request's failure becomes the source's failed signal, worded by the virtual
    // failure(). The second request's failure is left to whoever takes that request.
    connect(main, &LookupRequest::failed, this, [this](const ProgramText &why, int status) { emit failed(failure(why, status)); });
    return main;
}

LookupRequest *HttpShowSource::secondRequest()
{
    return replace(m_second);
}

void HttpShowSource::ask(const QUrl &url, qint64 maxBytes, const std::function<void(const QByteArray &)> &read)
{
    LookupRequest *request = mainRequest();
    connect(request, &LookupRequest::finished, this, [this, read](const QByteArray &body) {
        // A LookupError that read throws while parsing is caught here and becomes a failed signal,
        // so it does not propagate into Qt's signal dispatch.
        try {
            read(body);
        } catch (const LookupError &error) {
            emit failed(error.text());
        }
    });
    request->start(url, maxBytes);
}

ProgramText HttpShowSource::failure(const ProgramText &why, int) const
{
    return why;
}

void HttpShowSource::fetchPicture(const QUrl &url, int tag)
{
    if (LookupRequest *old = m_pictures.take(tag)) {
        old->abort();
        old->deleteLater();
    }
    auto *picture = new LookupRequest(m_network, m_settings, name(), this);
    picture->setTooLargeText(ProgramText("LookupPosterTooLarge", {ProgramText::number(LargestPosterBytes / 1024)}));
    m_pictures.insert(tag, picture);
    // done removes the tag's entry only while it still holds this picture, since a later fetch for
    // the same tag may already have replaced it.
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

void HttpShowSource::cancel()
{
    for (QPointer<LookupRequest> *slot : {&m_main, &m_second}) {
        if (*slot) {
            (*slot)->abort();
            (*slot)->disconnect(this);
            (*slot)->deleteLater();
        }
        *slot = nullptr;
    }
    // Pictures are aborted and then deleted at once, unlike the main slots. The hash is then
    // emptied so it keeps no deleted pointers.
    for (LookupRequest *picture : std::as_const(m_pictures))
        picture->abort();
    qDeleteAll(m_pictures);
    m_pictures.clear();
}

} // namespace lookup
