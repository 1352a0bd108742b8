#pragma once

#include <QEventLoop>
#include <QString>
#include <QUrl>

#include <functional>

class QIODevice;

namespace update {

struct WebUpdate;

// One HTTP or HTTPS request of the update, run to its end on the calling thread.
//
// The body goes to a sink, never more than maxBytes of it: a larger announced length or body
// ends the request. No bytes for the settings' time-out (while connecting or receiving) end it
// too. Redirects are followed only to addresses as safe (never from HTTPS to HTTP). Other
// schemes than http and https are refused.
struct FetchResult
{
    enum class Status { Ok, Unreachable, HttpError, TimedOut, TooLarge, Cancelled, BadAddress, WriteFailed };
    Status status = Status::Ok;
    int httpStatus = 0;
    qint64 received = 0;
    QString detail; // the reason, for the log and the message

    bool ok() const { return status == Status::Ok; }
};

class HttpFetch
{
public:
    explicit HttpFetch(const WebUpdate &settings);

    // progress(received, total) as bytes arrive; total is -1 while unknown. cancelled() is
    // asked as bytes arrive: true ends the request.
    std::function<void(qint64, qint64)> progress;
    std::function<bool()> cancelled;
    // While waiting the thread handles events; the check excludes user input so that the
    // window does not react meanwhile, the wizard lets its Cancel button work.
    QEventLoop::ProcessEventsFlags loopFlags = QEventLoop::ExcludeUserInputEvents;

    FetchResult fetch(const QUrl &url, qint64 maxBytes, QIODevice &sink);
    // A small body into memory.
    FetchResult fetch(const QUrl &url, qint64 maxBytes, QByteArray &body);

private:
    const WebUpdate &m_settings;
};

} // namespace update
