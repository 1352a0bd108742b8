#include "update/HttpFetch.h"

#include "update/WebUpdate.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTimer>

namespace update {

HttpFetch::HttpFetch(const WebUpdate &settings)
    : m_settings(settings)
{
}

FetchResult HttpFetch::fetch(const QUrl &url, qint64 maxBytes, QByteArray &body)
{
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    return fetch(url, maxBytes, buffer);
}

FetchResult HttpFetch::fetch(const QUrl &url, qint64 maxBytes, QIODevice &sink)
{
    using Status = FetchResult::Status;
    FetchResult result;
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        result.status = Status::BadAddress;
        result.detail = QStringLiteral("'%1' is no HTTP or HTTPS address").arg(url.toDisplayString());
        return result;
    }

    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, m_settings.Agent);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = network.get(request);

    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(m_settings.TimeoutMs);
    const auto stop = [&](Status status, const QString &detail) {
        if (result.status != Status::Ok)
            return;
        result.status = status;
        result.detail = detail;
        reply->abort();
    };
    QObject::connect(&silence, &QTimer::timeout, &loop, [&] {
        stop(Status::TimedOut, QStringLiteral("no answer within %1 seconds").arg(m_settings.TimeoutMs / 1000.0));
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        silence.start();
        // An error page is not read at all, however long the server makes it.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 400) {
            stop(Status::HttpError, QStringLiteral("the server answered %1 %2")
                                        .arg(status)
                                        .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
            result.httpStatus = status;
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            stop(Status::TooLarge, QStringLiteral("the server announces %1 bytes, more than the %2 expected")
                                       .arg(length.toLongLong())
                                       .arg(maxBytes));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        silence.start();
        if (result.status != Status::Ok)
            return;
        const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (httpStatus != 200)
            return; // an error page: not the body asked for
        const QByteArray chunk = reply->read(std::min<qint64>(reply->bytesAvailable(), maxBytes - result.received + 1));
        result.received += chunk.size();
        if (result.received > maxBytes) {
            stop(Status::TooLarge, QStringLiteral("the server sends more than the %1 bytes expected").arg(maxBytes));
            return;
        }
        if (sink.write(chunk) != chunk.size()) {
            stop(Status::WriteFailed, sink.errorString());
            return;
        }
        if (progress) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            progress(result.received, length.isValid() ? length.toLongLong() : -1);
        }
        if (cancelled && cancelled())
            stop(Status::Cancelled, QStringLiteral("cancelled"));
    });
    // A certificate the system does not trust ends the request; the reason is the certificate's.
    QStringList certificateFaults;
    QObject::connect(reply, &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &errors) {
        for (const QSslError &error : errors)
            certificateFaults << error.errorString();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    silence.start();
    if (!reply->isFinished())
        loop.exec(loopFlags);

    if (result.status == Status::Ok) {
        result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError && result.httpStatus == 0) {
            result.status = Status::Unreachable;
            result.detail = certificateFaults.isEmpty()
                                ? reply->errorString()
                                : QStringLiteral("the server's certificate is not trusted: %1")
                                      .arg(certificateFaults.join(QStringLiteral("; ")));
        } else if (result.httpStatus != 200) {
            result.status = Status::HttpError;
            result.detail = QStringLiteral("the server answered %1 %2")
                                .arg(result.httpStatus)
                                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        } else if (reply->error() != QNetworkReply::NoError) {
            result.status = Status::Unreachable;
            result.detail = reply->errorString();
        }
    }
    delete reply;
    return result;
}

} // namespace update
