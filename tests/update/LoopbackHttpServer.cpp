/*
 * Runs a small HTTP or HTTPS server on the loopback address in its own thread, so that tests can
 * get answers while their own thread blocks. The test thread configures the server through
 * mutex-guarded tables of paths: stalled, cut off, dripped, mapped to other files, or answered
 * with a status. The worker thread reads those tables once for each request, records the request,
 * and then writes the chosen answer. begin() must be called after useTls() and before any request,
 * because it blocks until run() has bound a port. makeSelfSignedIdentity and closedLoopbackPort
 * are free helpers for tests that need a certificate or a port where nothing listens.
 */
#include "LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace {
// Hands begin()'s semaphore to run(), which takes no arguments; it is set only while begin()
// waits.
QSemaphore *startedSignal = nullptr;
}

LoopbackHttpServer::LoopbackHttpServer(const QString &root)
    : m_root(root)
{
}

// quit() ends the event loop of run() and wait() joins the thread, so the thread is finished
// before the members it reads are destroyed.
LoopbackHttpServer::~LoopbackHttpServer()
{
    quit();
    wait();
}

void LoopbackHttpServer::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    m_certificate = certificate;
    m_key = key;
}

// The semaphore is released by run() only after listen() has set m_port and m_listening, so both
// are final when begin() reads them. startedSignal must be set before start(), since run()
// dereferences it.
bool LoopbackHttpServer::begin()
{
    QSemaphore started;
    startedSignal = &started;
    start();
    started.acquire();
    startedSignal = nullptr;
    return m_listening;
}

QUrl LoopbackHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_certificate.isNull() ? QStringLiteral("http") : QStringLiteral("https"))
                    .arg(m_port)
                    .arg(path));
}

void LoopbackHttpServer::stall(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_stalled.insert(path);
}

void LoopbackHttpServer::serve(const QString &request, const QString &file)
{
    QMutexLocker lock(&m_mutex);
    m_served.insert(request, file);
}

void LoopbackHttpServer::answerStatus(const QString &path, int status, const QByteArray &headers, int times)
{
    QMutexLocker lock(&m_mutex);
    m_statusAnswers.insert(path, StatusAnswer{status, headers, times});
}

// Clears every fault and status answer, but leaves the file mappings from serve() and the recorded
// requests.
void LoopbackHttpServer::stallNothing()
{
    QMutexLocker lock(&m_mutex);
    m_statusAnswers.clear();
    m_stalled.clear();
    m_stalledHalfway.clear();
    m_cutOff.clear();
    m_dripping.clear();
}

void LoopbackHttpServer::cutOff(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_cutOff.insert(path);
}

void LoopbackHttpServer::drip(const QString &path, int intervalMs)
{
    QMutexLocker lock(&m_mutex);
    m_dripping.insert(path, intervalMs);
}

void LoopbackHttpServer::stallHalfway(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_stalledHalfway.insert(path);
}

QStringList LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

// The server object is made inside the worker thread, so its sockets and timers live in that
// thread and are driven by exec() at the end.
void LoopbackHttpServer::run()
{
    std::unique_ptr<QTcpServer> tcp;
    if (m_certificate.isNull()) {
        tcp = std::make_unique<QTcpServer>();
    } else {
        auto tls = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_certificate);
        configuration.setPrivateKey(m_key);
        // No client certificate is asked for; only the server proves itself.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(configuration);
        tcp = std::move(tls);
    }
    QTcpServer &server = *tcp;
    // Port 0 lets the system pick a free port, which m_port then reports to url() and port().
    m_listening = server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    // Released even on failure, so begin() never blocks forever and can return false.
    startedSignal->release();
    if (!m_listening)
        return;
    // After the TLS handshake when there is one.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // readyRead fires again as more bytes arrive, so the flag makes sure each
                // connection is answered only once.
                if (socket->property("answered").toBool())
                    return;
                // peek leaves the bytes in the socket. A head without its blank line yet waits for
                // the next readyRead.
                const QByteArray head = socket->peek(64 * 1024);
                if (!head.contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                // Lines are split on LF alone, so all but the last keep a trailing CR, which
                // trimmed() removes from the request line and from the agent value.
                const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
                const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
                // The request target, query included, is percent-decoded. For example, "GET
                // /search/shows?q=lo%20st HTTP/1.1" gives "/search/shows?q=lo st".
                const QString path = QUrl::fromPercentEncoding(request.value(1));
                QByteArray agent;
                for (const QByteArray &line : lines) {
                    if (line.toLower().startsWith("user-agent:"))
                        agent = line.mid(11).trimmed();
                }
                bool stalled, halfway, cut;
                int dripMs;
                QString served;
                StatusAnswer status;
                {
                    QMutexLocker lock(&m_mutex);
                    // Each request is recorded before any fault applies, so stalled requests show
                    // up in requests() too.
                    m_requests << QString::fromUtf8(agent) + QLatin1Char(' ') + path;
                    stalled = m_stalled.contains(path);
                    halfway = m_stalledHalfway.contains(path);
                    cut = m_cutOff.contains(path);
                    dripMs = m_dripping.value(path, 0);
                    // Without a mapping, the leading slash is dropped, so "/a/b.bin" is read from
                    // root/a/b.bin.
                    served = m_served.value(path, path.mid(1));
                    // The answer is copied before the count is lowered. With times=1, the first
                    // request sees 1 and gets the status while the table drops to 0, and later
                    // requests skip the entry and fall through to the file.
                    if (auto answer = m_statusAnswers.find(path); answer != m_statusAnswers.end() && answer->times > 0) {
                        status = *answer;
                        --answer->times;
                    }
                }
                // A stalled request gets nothing, and the socket stays open until the client
                // closes it.
                if (stalled)
                    return;
                if (status.times > 0) {
                    socket->write("HTTP/1.0 " + QByteArray::number(status.status) + " Status\r\n" + status.headers
                                  + "Content-Length: 6\r\nConnection: close\r\n\r\nStatus");
                    socket->disconnectFromHost();
                    return;
                }
                const QString file = QDir(m_root).filePath(served);
                QFile content(file);
                // A served name holding ".." is refused, as is a path that is not a regular file
                // or cannot be opened; all of these get the same 404.
                if (served.contains(QLatin1String("..")) || !QFileInfo(file).isFile() || !content.open(QIODevice::ReadOnly)) {
                    socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found");
                } else {
                    const QByteArray body = content.readAll();
                    // Content-Length always gives the full size, so a halfway or cut answer looks
                    // short to the client. A 10-byte file sends 5 bytes after a header announcing
                    // 10, and a dripped answer starts with the header alone.
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
                                  + (halfway || cut ? body.left(body.size() / 2) : dripMs > 0 ? QByteArray() : body));
                    // A halfway answer returns without disconnecting, so the connection stays open
                    // with half the body sent.
                    if (halfway)
                        return;
                    if (dripMs > 0) {
                        // The timer goes with the socket when the client gives up.
                        auto *timer = new QTimer(socket);
                        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent = qsizetype(0)]() mutable {
                            // One byte is sent per tick. After the last byte, sent equals
                            // body.size(), so the timer stops and the connection closes; a 4-byte
                            // body takes 4 ticks.
                            socket->write(body.mid(sent++, 1));
                            if (sent >= body.size()) {
                                timer->stop();
                                socket->disconnectFromHost();
                            }
                        });
                        timer->start(dripMs);
                        return;
                    }
                }
                // Reached by 404s, full answers and cut-off answers; Connection: close tells the
                // client that the body ends here.
                socket->disconnectFromHost();
            });
        }
    });
    exec();
}

// Builds an EC P-256 key and a certificate signed by that same key, then returns both converted to
// Qt types through PEM text.
TlsIdentity makeSelfSignedIdentity(const QString &commonName)
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509 *certificate = X509_new();
    if (!key || !certificate)
        qFatal("cannot make a certificate");
    // The version field is zero-based, so 2 makes an X.509 v3 certificate, which the extensions
    // below require.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from one hour before now until one day after, which covers clock skew and any test
    // run.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME *name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(commonName.toUtf8().constData()), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-signed.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    for (const auto &[nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1, DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical, CA:TRUE"}}) {
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }
    if (X509_sign(certificate, key, EVP_sha256()) == 0)
        qFatal("cannot sign the certificate");
    // Writes PEM into a memory BIO and copies the bytes out before the BIO is freed.
    const auto pem = [](const std::function<int(BIO *)> &write) {
        BIO *bio = BIO_new(BIO_s_mem());
        write(bio);
        char *data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        QByteArray bytes(data, length);
        BIO_free(bio);
        return bytes;
    };
    TlsIdentity identity;
    identity.certificate = QSslCertificate(pem([&](BIO *bio) { return PEM_write_bio_X509(bio, certificate); }));
    identity.key = QSslKey(pem([&](BIO *bio) {
                               return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
                           }),
                           QSsl::Ec);
    X509_free(certificate);
    EVP_PKEY_free(key);
    // Both conversions are checked after the OpenSSL objects are freed, which is possible because
    // the QByteArrays hold their own copies.
    if (identity.certificate.isNull() || identity.key.isNull())
        qFatal("the certificate made cannot be read back");
    return identity;
}

// Binds a port the system picks, reads it, and closes the socket, so the port has no listener when
// it is returned.
quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
