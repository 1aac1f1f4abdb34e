#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// One kind of answer on 127.0.0.1, served from the calling thread's event loop: after a pause, the headers
// with the full length and the first bytes of the body, then nothing more while it lives. Qt reports a
// download's progress only for data that arrives 100 ms or more after the request went out, which a reply
// stalled at once never does: this one shows a download standing at a known percentage.
class PartialHttpReply
{
public:
    PartialHttpReply(qint64 total, qint64 sent, int pauseMs = 250)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, total, sent, pauseMs] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                m_sockets << socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, total, sent, pauseMs] {
                    QByteArray &request = m_requests[socket];
                    request += socket->readAll();
                    if (!request.contains("\r\n\r\n") || m_answered.contains(socket))
                        return;
                    m_answered << socket;
                    QTimer::singleShot(pauseMs, socket, [socket, total, sent] {
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                            + QByteArray::number(total) + "\r\n\r\n" + QByteArray(int(sent), 'x'));
                    });
                });
            }
        });
    }
    ~PartialHttpReply()
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_sockets)) {
            if (socket)
                socket->abort();
        }
    }
    PartialHttpReply(const PartialHttpReply &) = delete;
    PartialHttpReply &operator=(const PartialHttpReply &) = delete;

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int answered() const { return int(m_answered.size()); }

private:
    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<QTcpSocket *> m_answered;
    QHash<QTcpSocket *, QByteArray> m_requests;
};
