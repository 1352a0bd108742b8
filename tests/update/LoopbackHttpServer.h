#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QThread>
#include <QUrl>

// A small HTTP/1.0 server on 127.0.0.1 for the update tests, in a thread of its own so that it
// answers while the test waits on a process. It serves the files of a folder (GET only); a
// missing file is 404; paths set to stall get no answer at all, as from a hung server, stop
// halfway through the body, close the connection halfway, or trickle their body in a byte at a
// time. Given a certificate and its key before begin(), it speaks HTTPS instead.
class LoopbackHttpServer : public QThread
{
    Q_OBJECT

public:
    explicit LoopbackHttpServer(const QString &root);
    ~LoopbackHttpServer() override;

    void useTls(const QSslCertificate &certificate, const QSslKey &key);
    // Starts listening; false when no port could be had.
    bool begin();
    quint16 port() const { return m_port; }
    QUrl url(const QString &path = QStringLiteral("/")) const;

    void stall(const QString &path);
    // The answer for path stops after its headers and half its body, the connection left open:
    // a download under way that makes no progress.
    void stallHalfway(const QString &path);
    // The answer for path announces its whole length, sends half its body and closes the
    // connection: a transfer cut off.
    void cutOff(const QString &path);
    // The answer for path announces its whole length and sends its body one byte every
    // intervalMs: never silent for long, yet never done in any reasonable time.
    void drip(const QString &path, int intervalMs);
    // A request (its path with the query, percent-decoded: "/search/shows?q=lost") is answered
    // with a file under the root; without this, the path names the file.
    void serve(const QString &request, const QString &file);
    // The next `times` requests for path get `status` with the extra header lines (each ending in
    // CRLF) and a short body; later ones are answered as before.
    void answerStatus(const QString &path, int status, const QByteArray &headers = {}, int times = 1);
    // Every path answers again.
    void stallNothing();
    // The user agents and paths of the requests so far.
    QStringList requests() const;

protected:
    void run() override;

private:
    QString m_root;
    QSslCertificate m_certificate;
    QSslKey m_key;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QSet<QString> m_stalled;
    QSet<QString> m_stalledHalfway;
    QSet<QString> m_cutOff;
    QHash<QString, int> m_dripping;
    QHash<QString, QString> m_served;
    struct StatusAnswer
    {
        int status = 0;
        QByteArray headers;
        int times = 0;
    };
    QHash<QString, StatusAnswer> m_statusAnswers;
    QStringList m_requests;
    bool m_listening = false;
};

// A self-signed certificate for 127.0.0.1 and localhost with its key, made afresh.
struct TlsIdentity
{
    QSslCertificate certificate;
    QSslKey key;
};
TlsIdentity makeSelfSignedIdentity(const QString &commonName = QStringLiteral("127.0.0.1"));

// A port on loopback where nothing listens.
quint16 closedLoopbackPort();
