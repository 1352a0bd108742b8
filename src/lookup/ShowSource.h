#pragma once

#include "app/ProgramText.h"
#include "lookup/ShowRecord.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QNetworkReply>

namespace lookup {

// How the program talks to a show database.
struct LookupSettings
{
    QUrl base;                  // the API's address, without a trailing path
    QUrl imageBase;             // where pictures named by a path alone are (TMDB)
    QString agent;              // "Quindrelo/<version>"
    int silenceMs = 10000;      // no bytes for this long (connecting or receiving) ends a request
    int deadlineMs = 20000;     // the whole of one request, however its bytes trickle in
    int retries = 3;            // answers "too many requests" waited out and tried again
    int longestWaitSeconds = 10; // the longest a Retry-After is obeyed
    int defaultWaitSeconds = 2;  // when the answer does not say how long
    int callsPerWindow = 20;     // a run of many calls makes at most this many in any window
    int windowMs = 10000;

    // The settings of this build: the address from QUINDRELO_LOOKUP_URL in the environment (a
    // test's loopback server) or else the build's.
    static LookupSettings forThisBuild();
    // TMDB's, the same way: its API from QUINDRELO_TMDB_URL, its posters from
    // QUINDRELO_TMDB_IMAGES, else the build's.
    static LookupSettings forTmdb();
};

// The address of path ("/search/shows") under base, however many slashes base's path ends with.
QUrl addressUnder(const QUrl &base, const QString &path);

// One GET of a show database, driven by the reply's signals. An answer "too many requests" (429)
// is waited out (its Retry-After, within limits) and the request made again, a few times;
// waiting() says so. finished() or failed() comes once, never from inside start().
class LookupRequest : public QObject
{
    Q_OBJECT

public:
    LookupRequest(QNetworkAccessManager &network, const LookupSettings &settings, const QString &sourceName, QObject *parent = nullptr);
    ~LookupRequest() override;

    void start(const QUrl &url, qint64 maxBytes);
    void abort(); // nothing more is emitted
    // What failed() says of an answer over maxBytes; by default that the answer is too large.
    void setTooLargeText(const ProgramText &text) { m_tooLarge = text; }
    bool isRunning() const { return m_reply || m_retry.isActive(); }
    const QUrl &url() const { return m_url; }

signals:
    void finished(const QByteArray &body);
    void failed(const ProgramText &why, int httpStatus);
    void waiting(int seconds);

private:
    void send();
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void fail(const ProgramText &why, int httpStatus = 0);
    // What failed() says of an answer over maxBytes.
    ProgramText tooLarge() const;
    void dropReply();

    QNetworkAccessManager &m_network;
    const LookupSettings &m_settings;
    QString m_source;
    QUrl m_url;
    qint64 m_maxBytes = 0;
    int m_tries = 0;
    bool m_pendingFailure = false;
    QByteArray m_body;
    ProgramText m_tooLarge;
    QPointer<QNetworkReply> m_reply;
    QTimer m_silence;
    QTimer m_deadline;
    QTimer m_retry;
};

// A show database behind one interface: search by name, a show's details, a picture. Each call
// ends in its signal or in failed(); a new search or details call replaces the one that runs
// (its answer never comes). Pictures run side by side, each under its tag.
class ShowSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString name() const = 0;   // "TVmaze", "TMDB": for the credit and the stored link
    virtual QUrl homePage() const = 0;   // for the credit
    virtual void search(const QString &name) = 0;
    virtual void fetchDetails(qint64 id) = 0;
    virtual void fetchPicture(const QUrl &url, int tag) = 0;
    // Ends every request; no signal follows.
    virtual void cancel() = 0;

signals:
    void searched(const QList<lookup::ShowRecord> &records);
    void detailsFetched(const lookup::ShowRecord &record);
    void pictureFetched(int tag, const QByteArray &encoded);
    void pictureFailed(int tag, const ProgramText &why);
    // The search or the details failed: why, in words for the user.
    void failed(const ProgramText &why);
    // The database asked us to slow down: the next try comes in `seconds`.
    void waiting(int seconds);
};

} // namespace lookup
