/*
 * Runs one HTTP or HTTPS GET at a time and turns the reply's signals into a single finished()
 * result. start sets up the request and two timers. onMetaData and onReadyRead check status and
 * size as data arrives and stream the body into the sink. stop records a failure and calls
 * complete, which detaches the reply, works out a final status for a result still Ok from the HTTP
 * status, the announced length and the reply's error, and emits finished. m_result carries status
 * and byte count across these calls, and a null m_reply means nothing runs, which keeps stop and
 * complete from acting twice.
 */
#include "update/HttpFetch.h"

#include "update/WebUpdate.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

namespace update {

namespace {

// Shared by the early error check in onMetaData and the late one in complete, so both give the
// same text.
ProgramText serverAnswered(int status, const QString &reason)
{
    return ProgramText("FetchServerAnswered", {ProgramText::number(status), ProgramText::verbatim(reason)});
}

} // namespace

HttpFetch::HttpFetch(const WebUpdate &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    // Restarted by every metadata or data signal, so it measures silence, not total time; the
    // interval comes from TimeoutMs when start runs.
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this] {
        stop(FetchResult::Status::TimedOut,
             ProgramText("FetchNoAnswer", {ProgramText::verbatim(QString::number(m_settings.TimeoutMs / 1000.0))}));
    });
    m_deadline.setSingleShot(true);
    // The deadline is shown rounded up to whole seconds: 2500 ms gives (2500 + 999) / 1000 = 3.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        stop(FetchResult::Status::TooSlow,
             ProgramText("FetchTooSlow", {ProgramText::number((m_deadline.interval() + 999) / 1000), ProgramText::number(m_result.received)}));
    });
}

HttpFetch::~HttpFetch()
{
    if (m_reply) {
        // Disconnected first, so that the abort's own signals cannot reach this object while it is
        // being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        delete m_reply;
    }
}

void HttpFetch::start(const QUrl &url, qint64 maxBytes, int deadlineMs)
{
    m_body.clear();
    // QBuffer::setBuffer does nothing on an open buffer, hence the close before it.
    m_memory.close();
    m_memory.setBuffer(&m_body);
    m_memory.open(QIODevice::WriteOnly);
    start(url, maxBytes, deadlineMs, &m_memory);
}

void HttpFetch::start(const QUrl &url, qint64 maxBytes, int deadlineMs, QIODevice *sink)
{
    Q_ASSERT(!isRunning());
    m_result = FetchResult();
    m_certificateFaults.clear();
    m_sink = sink;
    m_maxBytes = maxBytes;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        m_result.status = FetchResult::Status::BadAddress;
        m_result.detail = ProgramText("FetchNotHttp", {ProgramText::verbatim(url.toDisplayString())});
        // Marks a failure still to be reported: the queued lambda emits it, unless abort has
        // already reported Cancelled and cleared the flag.
        m_pendingFailure = true;
        QTimer::singleShot(0, this, [this] {
            if (!std::exchange(m_pendingFailure, false))
                return;
            emit finished(std::exchange(m_result, FetchResult()));
        });
        return;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_settings.Agent);
    // Redirects are followed at most 5 times and never to a less safe scheme; AlwaysNetwork keeps
    // a cached copy from standing in for the server.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = m_network.get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpFetch::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpFetch::onReadyRead);
    // A certificate the system does not trust ends the request; the reason is the certificate's.
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            m_certificateFaults << error.errorString();
    });
    connect(reply, &QNetworkReply::finished, this, &HttpFetch::complete);
    // The silence timer runs from the start, so a server that never connects ends the request
    // after TimeoutMs too.
    m_silence.start(m_settings.TimeoutMs);
    m_deadline.start(deadlineMs);
}

void HttpFetch::abort()
{
    // A bad address not yet reported is reported as Cancelled instead, and the queued lambda then
    // finds nothing to do.
    if (std::exchange(m_pendingFailure, false)) {
        m_result.status = FetchResult::Status::Cancelled;
        m_result.detail = ProgramText("FetchCancelled");
        emit finished(std::exchange(m_result, FetchResult()));
        return;
    }
    stop(FetchResult::Status::Cancelled, ProgramText("FetchCancelled"));
}

void HttpFetch::stop(FetchResult::Status status, const ProgramText &detail)
{
    // The first failure wins: once a status is set, a later time-out or size check changes
    // nothing.
    if (!m_reply || m_result.status != FetchResult::Status::Ok)
        return;
    m_result.status = status;
    m_result.detail = detail;
    QNetworkReply *reply = m_reply;
    // complete emits finished before returning; the reply itself is aborted later from the event
    // loop.
    complete();
    // Aborted once the reply's own signal has returned; it is no longer listened to.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

void HttpFetch::onMetaData()
{
    m_silence.start();
    // An error page is not read at all, however long the server makes it.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any status from 400 on ends the request before a byte of the body is read.
    if (status >= 400) {
        m_result.httpStatus = status;
        stop(FetchResult::Status::HttpError,
             serverAnswered(status, m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    // An announced length over the limit ends the request before any byte arrives.
    if (length.isValid() && length.toLongLong() > m_maxBytes)
        stop(FetchResult::Status::TooLarge,
             ProgramText("FetchTooLargeAnnounced", {ProgramText::number(length.toLongLong()), ProgramText::number(m_maxBytes)}));
}

void HttpFetch::onReadyRead()
{
    m_silence.start();
    if (m_result.status != FetchResult::Status::Ok)
        return;
    if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        return; // an error page: not the body asked for
    // Reads at most one byte past the limit, enough to tell it was passed: with maxBytes 100 and
    // 90 received, up to 11 bytes are read; if 11 come, received is 101 and nothing is written.
    const QByteArray chunk = m_reply->read(std::min<qint64>(m_reply->bytesAvailable(), m_maxBytes - m_result.received + 1));
    m_result.received += chunk.size();
    if (m_result.received > m_maxBytes) {
        stop(FetchResult::Status::TooLarge, ProgramText("FetchTooLarge", {ProgramText::number(m_maxBytes)}));
        return;
    }
    // A short write to the sink counts as a failure and keeps the sink's own reason.
    if (m_sink->write(chunk) != chunk.size()) {
        stop(FetchResult::Status::WriteFailed, ProgramText::verbatim(m_sink->errorString()));
        return;
    }
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    emit progress(m_result.received, length.isValid() ? length.toLongLong() : -1);
}

void HttpFetch::complete()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    m_silence.stop();
    m_deadline.stop();
    reply->disconnect(this);
    reply->deleteLater();
    // The result is taken out and m_result reset, so the next request starts clean.
    FetchResult result = std::exchange(m_result, FetchResult());
    using Status = FetchResult::Status;
    if (result.status == Status::Ok) {
        result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // Checked first: status 200 with 1000 bytes announced and 600 received is CutOff, whatever
        // error the reply reports.
        if (result.httpStatus == 200 && announced.isValid() && result.received < announced.toLongLong()) {
            // Whether the connection ended in an error or quietly, the body is not whole.
            result.status = Status::CutOff;
            result.detail = ProgramText("FetchCutOff", {ProgramText::number(result.received), ProgramText::number(announced.toLongLong())});
        } else if (reply->error() != QNetworkReply::NoError && result.httpStatus == 0) {
            result.status = Status::Unreachable;
            result.detail = m_certificateFaults.isEmpty()
                                ? ProgramText::verbatim(reply->errorString())
                                : ProgramText("FetchCertificateUntrusted",
                                              {ProgramText::verbatim(m_certificateFaults.join(QStringLiteral("; ")))});
        } else if (result.httpStatus != 200) {
            result.status = Status::HttpError;
            result.detail = serverAnswered(result.httpStatus, reason);
        } else if (reply->error() != QNetworkReply::NoError) {
            result.status = Status::Unreachable;
            result.detail = ProgramText::verbatim(reply->errorString());
        }
    }
    // Released before finished, and m_reply is already null, so a handler may start the next
    // request at once.
    m_sink = nullptr;
    emit finished(result);
}

} // namespace update
