#pragma once

// A scripted HTTP/1.1 server on 127.0.0.1 for tests and benchmarks of network code: no other host is ever
// contacted. It listens on a port of its own choosing (port 0) and serves on a thread of its own, so a test
// may block its own thread (waiting for a worker, say) without starving the server, and a benchmark's
// event loop does none of the server's work.
//
// Each path (the request target without its query) has a scripted response; a path without one gets
// 404 and an empty body. Responses queued for a path are served first, one per request, in order. Every
// response carries "Connection: close" and the connection closes after it. Every request is recorded.
//
//     LocalHttpServer server;
//     LocalHttpServer::Response stalled;
//     stalled.generatedSize = 2048;
//     stalled.stallAfter = 512;             // headers with the full length, 512 bytes, then silence
//     server.setRoute("/file", stalled);
//     fetch(server.url("/file"));
//     server.waitForRequests(1);
//     server.requests().first().line;        // "GET /file HTTP/1.1"
//     server.release();                      // the other 1536 bytes go out

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class LocalHttpServer
{
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Response {
        int status = 200;
        Headers headers; // sent as given, before Content-Length and Connection
        QByteArray body;
        qint64 generatedSize = -1; // >= 0: that many bytes of generatedBytes() in place of body
        bool announceLength = true; // false: no Content-Length; the body ends when the connection closes
        qint64 closeAfter = -1; // >= 0: the full length is announced, this many body bytes sent, then closed
        qint64 stallAfter = -1; // >= 0: this many body bytes sent, then nothing until release(); with 0 not
                                // even the status line is sent
        bool reset = false; // the connection is reset (RST) as soon as the request has been read
        int dripMs = 0; // > 0: the body goes out one byte every dripMs milliseconds
        bool endlessHeaders = false; // the status line, then one header line that never ends
    };

    struct Request {
        QByteArray method;
        QByteArray target; // path and query as sent: "/a?b=1"
        QByteArray path;
        QByteArray query; // without "?"
        QByteArray line; // "GET /a?b=1 HTTP/1.1"
        Headers headers;
        QByteArray body;
        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    };

    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    QString url(const QString &pathAndQuery) const;

    void setRoute(const QByteArray &path, const Response &response);
    void queueResponse(const QByteArray &path, const Response &response);
    // An answer held back whole (stallAfter 0) until release(): a request in flight for as long as a test
    // needs.
    static Response heldResponse(const QByteArray &body = {});
    // A plain 200 answer with this body, for the common case.
    void setBody(const QByteArray &path, const QByteArray &body, int status = 200);
    // Stalled responses (stallAfter) go on with the rest of their bytes, and close.
    void release();

    QList<Request> requests() const;
    int requestCount() const;
    void clearRequests();
    // Runs the calling thread's event loop until count requests have been read; false after timeoutMs.
    bool waitForRequests(int count, int timeoutMs = 20000) const;
    // Runs the calling thread's event loop until done() holds, checking at every request and connection end
    // and every 10 ms; false after timeoutMs.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);
    // Connections the server has closed or seen closed so far (a client that gave up counts too).
    int closedConnections() const;

    // The bytes a generated body holds from offset on: a fixed pattern whose period (65521) is no power
    // of two, so a chunk written at the wrong place never matches by chance.
    static QByteArray generatedBytes(qint64 offset, qint64 size);
    // A loopback URL with a port on which nothing listens: connections to it are refused.
    static QString refusedUrl(const QString &pathAndQuery = QStringLiteral("/"));

    class Engine;

private:
    std::unique_ptr<Engine> m_engine;
    quint16 m_port = 0;
};

Q_DECLARE_METATYPE(LocalHttpServer::Response)
