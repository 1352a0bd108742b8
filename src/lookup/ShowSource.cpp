/*
 * Builds the settings a show-database lookup runs with, and drives one HTTP GET as a
 * LookupRequest. start() checks the address and calls send(), which connects the reply's signals
 * and arms the silence and deadline timers. onMetaData() and onReadyRead() restart the silence
 * timer and hold the body to maxBytes, and onFinished() settles the result: a 429 is retried
 * through m_retry, and anything else ends in finished() or fail(). fail() calls abort() before it
 * emits, so no timer or reply is left to emit afterwards. m_settings is held by reference, so the
 * settings must outlive the request.
 */
#include "lookup/ShowSource.h"

#include "app/Version.h"
#include "lookup/LookupBuildSettings.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace lookup {

LookupSettings LookupSettings::forThisBuild()
{
    LookupSettings settings;
    // An environment variable that is set and non-empty wins over the address built in; strict
    // parsing turns a malformed address into an invalid QUrl.
    const QString fromEnvironment = qEnvironmentVariable("QUINDRELO_LOOKUP_URL");
    settings.base = QUrl(fromEnvironment.isEmpty() ? QString::fromUtf8(BuildSettings::Url) : fromEnvironment, QUrl::StrictMode);
    settings.agent = QStringLiteral("Quindrelo/") + QLatin1String(ProgramVersion::Text);
    return settings;
}

LookupSettings LookupSettings::forTmdb()
{
    // Starts from forThisBuild() so the agent and the timing defaults are shared, then replaces
    // the base and sets the image address.
    LookupSettings settings = forThisBuild();
    const auto chosen = [](const char *variable, const char *built) {
        const QString fromEnvironment = qEnvironmentVariable(variable);
        return QUrl(fromEnvironment.isEmpty() ? QString::fromUtf8(built) : fromEnvironment, QUrl::StrictMode);
    };
    settings.base = chosen("QUINDRELO_TMDB_URL", BuildSettings::TmdbUrl);
    settings.imageBase = chosen("QUINDRELO_TMDB_IMAGES", BuildSettings::TmdbImages);
    return settings;
}

QUrl addressUnder(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString basePath = url.path();
    // Strips every trailing slash so that exactly one joins the two parts: base path "/api//" with
    // "/search/shows" gives "/api/search/shows"; the scheme, host and query of base are kept.
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

LookupRequest::LookupRequest(QNetworkAccessManager &network, const LookupSettings &settings, const QString &sourceName, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_settings(settings)
    , m_source(sourceName)
{
    m_silence.setSingleShot(true);
    m_deadline.setSingleShot(true);
    m_retry.setSingleShot(true);
    // Silent for too long or not done in time: either way, no answer within that many seconds.
    const auto tooSlow = [this](int ms) {
        // Rounds up to whole seconds for the message: 10000 ms gives 10 and 2500 ms gives 3.
        return [this, ms] { fail(ProgramText("LookupTimedOut", {ProgramText::verbatim(m_source), ProgramText::number((ms + 999) / 1000)})); };
    };
    connect(&m_silence, &QTimer::timeout, this, tooSlow(m_settings.silenceMs));
    connect(&m_deadline, &QTimer::timeout, this, tooSlow(m_settings.deadlineMs));
    // A retry fires send() again, which counts one more try.
    connect(&m_retry, &QTimer::timeout, this, &LookupRequest::send);
}

LookupRequest::~LookupRequest()
{
    // dropReply() disconnects before aborting, so the aborted reply's signals never reach an
    // object being destroyed.
    dropReply();
}

void LookupRequest::start(const QUrl &url, qint64 maxBytes)
{
    // Ends any earlier request first, so its reply, timers or pending failure cannot emit for this
    // one.
    abort();
    m_url = url;
    m_maxBytes = maxBytes;
    m_tries = 0;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Never from inside start(): the caller connects and returns first.
        m_pendingFailure = true;
        QTimer::singleShot(0, this, [this, url] {
            // abort() clears the flag, so if the caller aborts or restarts before this zero-delay
            // timer runs, no failure is emitted.
            if (!std::exchange(m_pendingFailure, false))
                return;
            fail(ProgramText("LookupUnreachable", {ProgramText::verbatim(m_source), ProgramText::verbatim(url.toDisplayString())}));
        });
        return;
    }
    send();
}

void LookupRequest::abort()
{
    m_pendingFailure = false;
    m_retry.stop();
    m_silence.stop();
    m_deadline.stop();
    dropReply();
}

void LookupRequest::dropReply()
{
    // m_reply is a QPointer, so it reads null once the reply is deleted.
    if (QNetworkReply *reply = m_reply) {
        // The pointer is cleared and the reply disconnected before abort(), so a finished signal
        // raised by the abort never reaches onFinished().
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void LookupRequest::send()
{
    // Counts every attempt, retries included. With retries = 3, the first four 429 answers bring
    // m_tries to 1, 2, 3 and 4; only at 4 does 4 > 3 fail, so there are three retries.
    ++m_tries;
    // A retry starts its body afresh instead of appending to the last attempt's bytes.
    m_body.clear();
    QNetworkRequest request(m_url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_settings.agent);
    request.setRawHeader("Accept", "application/json, image/*");
    // Follows at most five redirects and none that go from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    m_reply = m_network.get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &LookupRequest::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &LookupRequest::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &LookupRequest::onFinished);
    // The silence timer restarts on each metadata or read, while the deadline does not, so it
    // bounds the whole attempt; both restart on each retry.
    m_silence.start(m_settings.silenceMs);
    m_deadline.start(m_settings.deadlineMs);
}

void LookupRequest::onMetaData()
{
    m_silence.start(m_settings.silenceMs);
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Fails early only when a 200 announces a Content-Length over the limit; error pages are not
    // measured.
    if (status == 200 && length.isValid() && length.toLongLong() > m_maxBytes)
        fail(tooLarge());
}

void LookupRequest::onReadyRead()
{
    m_silence.start(m_settings.silenceMs);
    // The body of an answer other than 200 is drained and dropped, so it never reaches m_body or
    // the limit.
    if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
        m_reply->readAll(); // an error page: not kept
        return;
    }
    // Reads at most one byte past the limit, enough to detect overflow: with maxBytes 100 and 60
    // held, it reads up to 41, and 101 bytes fail.
    m_body += m_reply->read(m_maxBytes - m_body.size() + 1);
    if (m_body.size() > m_maxBytes)
        fail(tooLarge());
}

void LookupRequest::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Collects bytes still buffered in the reply; this may fail() and clear m_reply, hence the
    // check after it.
    onReadyRead();
    if (!m_reply)
        return; // failed while reading the rest
    // The reply is kept in a local and only deleted later, so its attributes can still be read
    // below.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    m_silence.stop();
    m_deadline.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 429) {
        if (m_tries > m_settings.retries) {
            fail(ProgramText("LookupTooManyRequests", {ProgramText::verbatim(m_source)}), status);
            return;
        }
        bool given = false;
        // Only a whole number of seconds is honoured; a date or a missing header uses
        // defaultWaitSeconds. A Retry-After of 30 with a longest wait of 10 waits 10 s.
        int seconds = reply->rawHeader("Retry-After").trimmed().toInt(&given);
        if (!given || seconds < 0)
            seconds = m_settings.defaultWaitSeconds;
        seconds = std::min(seconds, m_settings.longestWaitSeconds);
        emit waiting(seconds);
        m_retry.start(seconds * 1000);
        return;
    }
    // Status 0 means no HTTP answer arrived; an error with a status below 400 is also treated as
    // unreachable, while 400 and above go to the server error with their status.
    if (status == 0 || (reply->error() != QNetworkReply::NoError && status < 400)) {
        // The query may carry the user's key: never shown.
        QString reason = reply->errorString();
        if (m_url.hasQuery()) {
            // The query is replaced in all three encodings, since the error text may hold any of
            // them.
            for (const QUrl::ComponentFormattingOptions form : {QUrl::FullyEncoded, QUrl::PrettyDecoded, QUrl::FullyDecoded})
                reason.replace(m_url.query(form), QStringLiteral("…"));
        }
        fail(ProgramText("LookupUnreachable", {ProgramText::verbatim(m_source), ProgramText::verbatim(reason)}));
        return;
    }
    if (status != 200) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        // Gives e.g. "404 Not Found", trimmed when there is no reason phrase; the status goes
        // along so callers can act on it.
        fail(ProgramText("LookupServerError", {ProgramText::verbatim(m_source),
                                               ProgramText::verbatim(QStringLiteral("%1 %2").arg(status).arg(reason).trimmed())}),
             status);
        return;
    }
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // Fewer bytes than the announced length means the transfer was cut short.
    if (announced.isValid() && m_body.size() < announced.toLongLong()) {
        fail(ProgramText("LookupCutOff", {ProgramText::verbatim(m_source)}));
        return;
    }
    // Hands over the body and leaves m_body empty.
    emit finished(std::exchange(m_body, QByteArray()));
}

ProgramText LookupRequest::tooLarge() const
{
    // The default names the limit in KiB, rounded down: 512 * 1024 bytes gives 512.
    return m_tooLarge.isEmpty() ? ProgramText("LookupAnswerTooLarge", {ProgramText::verbatim(m_source), ProgramText::number(m_maxBytes / 1024)})
                                : m_tooLarge;
}

void LookupRequest::fail(const ProgramText &why, int httpStatus)
{
    // Stops everything before emitting, so a slot may call start() again without this call
    // touching the new request afterwards.
    abort();
    emit failed(why, httpStatus);
}

} // namespace lookup
