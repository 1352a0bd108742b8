#include "LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
QSemaphore *startedSignal = nullptr;
}

LoopbackHttpServer::LoopbackHttpServer(const QString &root)
    : m_root(root)
{
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    quit();
    wait();
}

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
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void LoopbackHttpServer::stall(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_stalled.insert(path);
}

QStringList LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void LoopbackHttpServer::run()
{
    QTcpServer server;
    m_listening = server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    startedSignal->release();
    if (!m_listening)
        return;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (socket->property("answered").toBool())
                    return;
                const QByteArray head = socket->peek(64 * 1024);
                if (!head.contains("\r\n\r\n"))
                    return;
                socket->setProperty("answered", true);
                const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
                const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
                const QString path = QUrl::fromPercentEncoding(request.value(1));
                QByteArray agent;
                for (const QByteArray &line : lines) {
                    if (line.toLower().startsWith("user-agent:"))
                        agent = line.mid(11).trimmed();
                }
                bool stalled;
                {
                    QMutexLocker lock(&m_mutex);
                    m_requests << QString::fromUtf8(agent) + QLatin1Char(' ') + path;
                    stalled = m_stalled.contains(path);
                }
                if (stalled)
                    return;
                const QString file = QDir(m_root).filePath(path.mid(1));
                QFile content(file);
                if (path.contains(QLatin1String("..")) || !QFileInfo(file).isFile() || !content.open(QIODevice::ReadOnly)) {
                    socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot found");
                } else {
                    const QByteArray body = content.readAll();
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                }
                socket->disconnectFromHost();
            });
        }
    });
    exec();
}

quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
