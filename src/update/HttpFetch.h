#pragma once

#include "app/ProgramText.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QIODevice;

namespace update {

struct WebUpdate;

// How a request ended.
struct FetchResult
{
    enum class Status {
        Ok,
        Unreachable,
        HttpError,
        TimedOut, // silent for the settings' time-out
        TooSlow,  // not done by its deadline
        CutOff,   // the connection ended before the length the server announced
        TooLarge,
        Cancelled,
        BadAddress,
        WriteFailed,
    };
    Status status = Status::Ok;
    int httpStatus = 0;
    qint64 received = 0;
    ProgramText detail; // the reason, for the log and the message

    bool ok() const { return status == Status::Ok; }
};

// One HTTP or HTTPS request of the update at a time, driven by the reply's signals: start()
// returns at once, progress() follows as bytes arrive and finished() once at the end. Nothing
// waits: the window goes on handling its events meanwhile.
//
// The body goes to a sink, never more than maxBytes of it: a larger announced length or body
// ends the request. No bytes for the settings' time-out (while connecting or receiving) end it
// too, and so does a request not done by its deadline, however steadily its bytes trickle in. A
// body shorter than the length the server announced is cut off, not complete. Redirects are followed only to addresses as safe (never from HTTPS to HTTP). Other
// schemes than http and https are refused.
class HttpFetch : public QObject
{
    Q_OBJECT

public:
    explicit HttpFetch(const WebUpdate &settings, QObject *parent = nullptr);
    ~HttpFetch() override;

    // Starts a request into sink, which must stay open until finished(). A request that cannot
    // start (a bad address) ends with finished() from the event loop, never inside start().
    void start(const QUrl &url, qint64 maxBytes, int deadlineMs, QIODevice *sink);
    // A small body into memory: body() once finished.
    void start(const QUrl &url, qint64 maxBytes, int deadlineMs);
    const QByteArray &body() const { return m_body; }

    bool isRunning() const { return m_reply != nullptr || m_pendingFailure; }
    // Ends the request that runs: finished() with Cancelled is emitted before this returns.
    void abort();

signals:
    // (received, total) as bytes arrive; total is -1 while unknown.
    void progress(qint64 received, qint64 total);
    void finished(const update::FetchResult &result);

private:
    void stop(FetchResult::Status status, const ProgramText &detail);
    void onMetaData();
    void onReadyRead();
    void complete();

    const WebUpdate &m_settings;
    QNetworkAccessManager m_network;
    QTimer m_silence;
    QTimer m_deadline;
    QPointer<QNetworkReply> m_reply;
    QIODevice *m_sink = nullptr;
    QByteArray m_body;
    QBuffer m_memory;
    qint64 m_maxBytes = 0;
    FetchResult m_result;
    QStringList m_certificateFaults;
    bool m_pendingFailure = false;
};

} // namespace update
