// The server's sockets live on its own thread; the routes, the queued responses and the record of requests
// are shared with the test's thread under one mutex. A body is written in chunks as the socket drains, so a
// generated body of any size costs a few hundred kilobytes of memory.
#include "LocalHttpServer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include <sys/socket.h>

namespace
{
// The period does not divide chunkSize (262144 % 65521 is 60), so each full chunk of a generated
// body starts 60 bytes further into the pattern than the one before, and a chunk lost or repeated
// shows up in a comparison.
constexpr qint64 patternPeriod = 65521;
constexpr qint64 chunkSize = 256 * 1024;
constexpr qint64 queueLimit = 1024 * 1024;

// Built on first use and then shared by the server's thread, which sends from it, and the test's
// thread, which compares against it. The initialisation of a local static is thread-safe, so
// neither needs the mutex.
const QByteArray &pattern()
{
    static const QByteArray bytes = [] {
        // Twice the period, so any run up to one period is one contiguous copy.
        QByteArray out(2 * patternPeriod, Qt::Uninitialized);
        // The xorshift state must start non-zero: zero maps to itself and would fill the pattern
        // with zero bytes.
        quint32 state = 2463534242u;
        for (qint64 i = 0; i < patternPeriod; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            out[i] = char(state >> 24);
        }
        std::memcpy(out.data() + patternPeriod, out.constData(), patternPeriod);
        return out;
    }();
    return bytes;
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}
} // namespace

// The first header of that name wins, whatever its case. A missing one gives an empty array, which
// read() turns into a Content-Length of 0.
QByteArray LocalHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

class LocalHttpServer::Engine : public QObject
{
    Q_OBJECT

public:
    // One accepted socket and how far its answer has got. accept() allocates it and either drop()
    // or stop() deletes it, so a pointer kept across a timer has to be looked up in m_connections
    // before use.
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        bool answered = false;
        Response response;
        qint64 bodySize = 0;
        // Body bytes handed to the socket, which may still be in its write queue; the headers are
        // not counted.
        qint64 sent = 0;
        // pump() stops when sent reaches this. It is bodySize unless closeAfter or stallAfter
        // lowers it.
        qint64 limit = 0;
        bool headersSent = false;
        // Set while stallAfter applies: the connection stays open at its limit until release().
        bool held = false;
        bool dripping = false; // a byte is out and the next one waits for its timer
    };

    explicit Engine(QThread *owner)
        : m_owner(owner)
    {
    }

    // A standard mutex, as the program's locks are (core/HandOver.h says why).
    mutable std::mutex mutex;
    std::atomic<quint16> port { 0 };
    QHash<QByteArray, Response> routes;
    // Answers used once each, in order; read() takes these before it looks at routes.
    QHash<QByteArray, QList<Response>> queued;
    QList<Request> requests;
    int closed = 0;

public slots:
    // Runs on the server's thread, so that the server and its sockets belong to that thread. If
    // listening fails, port stays 0.
    void listen()
    {
        m_server = new QTcpServer(this);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return;
        connect(m_server, &QTcpServer::newConnection, this, &Engine::accept);
        port = m_server->serverPort();
        handOver();
    }

    // The owner's blocking call (call()) waits inside Qt, where thread checkers do not look. The mutex taken last
    // here and first by the owner once the call has returned orders what this thread did before what the owner
    // does next.
    void handOver() { const std::lock_guard<std::mutex> lock(mutex); }

    void stop()
    {
        // Emptying the list first makes any drop() that still arrives find nothing, so each
        // connection is deleted once.
        const QList<Connection *> connections = std::exchange(m_connections, {});
        for (Connection *connection : connections) {
            if (connection->socket) {
                // Disconnected before the abort, so that closing here neither runs drop() nor adds
                // to closed.
                connection->socket->disconnect(this);
                connection->socket->abort();
                delete connection->socket;
            }
            delete connection;
        }
        delete m_server;
        m_server = nullptr;
        // An object can only be pushed to another thread from the one it lives in, so this has to
        // happen here, while the server's thread still runs. Afterwards the owner can destroy the
        // engine itself.
        moveToThread(m_owner);
        handOver();
    }

    void release()
    {
        // A copy, because pump() can end a connection and so change m_connections during the loop.
        const QList<Connection *> connections = m_connections;
        for (Connection *connection : connections) {
            // A connection pumped to its end may have closed and gone from the list meanwhile.
            if (!m_connections.contains(connection) || !connection->held)
                continue;
            connection->held = false;
            connection->response.stallAfter = -1;
            // The limit without the stall. With a body of 1000 bytes, stallAfter 200 and
            // closeAfter 600, answer() set the limit to 200; it becomes 600 here, and pump() sends
            // the other 400 bytes and then closes.
            connection->limit = connection->response.closeAfter >= 0
                ? std::min(connection->response.closeAfter, connection->bodySize)
                : connection->bodySize;
            pump(connection);
        }
        handOver();
    }

public:
    // Runs the slot named so on the server's thread and waits for it. By name: the call's arguments are then made
    // inside Qt, not on the caller's stack where the slot's call would read them after the slot has returned.
    void call(const char *slot)
    {
        // Must not be called on the server's own thread, which would wait for itself forever.
        QMetaObject::invokeMethod(this, slot, Qt::BlockingQueuedConnection);
        handOver();
    }

private:
    void accept()
    {
        // One newConnection signal can stand for several waiting sockets, so all of them are
        // taken.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            auto *connection = new Connection;
            connection->socket = socket;
            m_connections.append(connection);
            connect(socket, &QTcpSocket::readyRead, this, [this, connection] { read(connection); });
            connect(socket, &QTcpSocket::bytesWritten, this, [this, connection] { pump(connection); });
            connect(socket, &QTcpSocket::disconnected, this, [this, connection] { drop(connection); });
        }
    }

    void drop(Connection *connection)
    {
        // Can be called twice for one connection, the second time with a pointer already deleted.
        // Until this check has passed, the pointer is only compared and not followed.
        if (!m_connections.removeOne(connection))
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++closed;
        }
        if (connection->socket) {
            connection->socket->disconnect(this);
            // Deleted later because this usually runs inside a signal of that same socket.
            connection->socket->deleteLater();
        }
        delete connection;
    }

    // Runs for every piece that arrives and parses from the start again until the headers and the
    // whole body are in the buffer. Once answered, further bytes are ignored: a connection serves
    // one request.
    void read(Connection *connection)
    {
        connection->buffer += connection->socket->readAll();
        if (connection->answered)
            return;
        const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Request request;
        const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
        request.line = lines.value(0).trimmed();
        const QList<QByteArray> parts = request.line.split(' ');
        request.method = parts.value(0);
        request.target = parts.value(1);
        // Routes and queues are keyed by the path alone: "/a?x=1" is looked up as "/a", with "x=1"
        // kept in query.
        const qsizetype question = request.target.indexOf('?');
        request.path = question < 0 ? request.target : request.target.left(question);
        request.query = question < 0 ? QByteArray() : request.target.mid(question + 1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.append({ lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed() });
        }
        const qint64 length = request.header("Content-Length").toLongLong();
        if (connection->buffer.size() - (end + 4) < length)
            return; // the body is still on its way
        request.body = connection->buffer.mid(end + 4, length);
        connection->answered = true;

        Response response;
        {
            // Recording the request and choosing its answer happen under one lock. The request is
            // therefore counted before any byte of the answer is sent.
            std::lock_guard<std::mutex> lock(mutex);
            requests.append(request);
            QList<Response> &waiting = queued[request.path];
            if (!waiting.isEmpty())
                response = waiting.takeFirst();
            else if (routes.contains(request.path))
                response = routes.value(request.path);
            else
                response.status = 404;
        }
        // Called with the mutex released: a reset answer goes through drop(), which takes the same
        // non-recursive mutex.
        answer(connection, response);
    }

    void answer(Connection *connection, const Response &response)
    {
        if (response.reset) {
            // Linger on with a zero time: the close sends RST instead of FIN.
            const struct linger hard = { 1, 0 };
            ::setsockopt(int(connection->socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            connection->socket->abort();
            // The abort normally has run drop() through the disconnected signal already; then this
            // call finds nothing in the list and returns.
            drop(connection);
            return;
        }
        connection->response = response;
        // A generatedSize of 0 or more takes precedence over body; the negative values of it,
        // closeAfter and stallAfter mean unset.
        connection->bodySize = response.generatedSize >= 0 ? response.generatedSize : response.body.size();
        connection->limit = connection->bodySize;
        if (response.closeAfter >= 0)
            connection->limit = std::min(response.closeAfter, connection->bodySize);
        if (response.stallAfter >= 0) {
            connection->limit = std::min(response.stallAfter, connection->limit);
            connection->held = true;
            // Nothing is sent at all, not even the status line, until release() pumps the
            // connection.
            if (response.stallAfter == 0)
                return;
        }
        pump(connection);
    }

    // Carries on from where the last call stopped, as told by headersSent and sent. Called for a
    // new answer, after each bytesWritten, by release() and by the drip timer.
    void pump(Connection *connection)
    {
        QTcpSocket *socket = connection->socket;
        if (!socket || !connection->answered)
            return;
        if (connection->response.endlessHeaders) {
            pumpEndlessHeaders(connection);
            return;
        }
        if (!connection->headersSent) {
            const Response &response = connection->response;
            QByteArray head
                = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonOf(response.status) + "\r\n";
            for (const auto &pair : response.headers)
                head += pair.first + ": " + pair.second + "\r\n";
            // Announces the full size even when closeAfter cuts the body short, so the client can
            // tell that bytes are missing.
            if (response.announceLength)
                head += "Content-Length: " + QByteArray::number(connection->bodySize) + "\r\n";
            head += "Connection: close\r\n\r\n";
            socket->write(head);
            connection->headersSent = true;
        }
        if (connection->response.dripMs > 0) {
            // Writing a byte leads to bytesWritten and so back here; without the dripping flag the
            // next byte would go out at once instead of after dripMs.
            if (connection->dripping || connection->sent >= connection->limit)
                return;
            const QByteArray one = connection->response.generatedSize >= 0
                ? generatedBytes(connection->sent, 1)
                : connection->response.body.mid(connection->sent, 1);
            socket->write(one);
            ++connection->sent;
            connection->dripping = true;
            QTimer::singleShot(connection->response.dripMs, socket, [this, connection] {
                // The timer dies with its socket, but drop() only schedules that deletion, so the
                // timer can still fire after the connection is gone.
                if (!m_connections.contains(connection))
                    return;
                connection->dripping = false;
                pump(connection);
            });
            return;
        }
        // The queue is checked before each write, so it can pass queueLimit by less than one
        // chunk. The next bytesWritten resumes the loop.
        while (connection->sent < connection->limit && socket->bytesToWrite() < queueLimit) {
            const qint64 size = std::min(chunkSize, connection->limit - connection->sent);
            if (connection->response.generatedSize >= 0)
                socket->write(generatedBytes(connection->sent, size));
            else
                socket->write(connection->response.body.mid(connection->sent, size));
            connection->sent += size;
        }
        if (connection->sent < connection->limit || connection->held)
            return;
        // Closes only once the queue has drained. An empty body, for example, has its headers
        // still queued on the first call, and the bytesWritten that follows brings the call that
        // closes.
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    }

    // A header line of a kilobyte more every 10 ms, for as long as the client listens.
    void pumpEndlessHeaders(Connection *connection)
    {
        QTcpSocket *socket = connection->socket;
        if (!connection->headersSent) {
            socket->write("HTTP/1.1 200 OK\r\nX-Endless: ");
            connection->headersSent = true;
        }
        // No blank line is ever written, so the headers do not end. With a full queue no timer is
        // started; bytesWritten gets here again through pump().
        if (connection->dripping || socket->bytesToWrite() >= queueLimit)
            return;
        socket->write(QByteArray(1024, 'a'));
        connection->dripping = true;
        QTimer::singleShot(10, socket, [this, connection] {
            if (!m_connections.contains(connection))
                return;
            connection->dripping = false;
            pumpEndlessHeaders(connection);
        });
    }

    QThread *m_owner;
    QTcpServer *m_server = nullptr;
    QList<Connection *> m_connections;
};

LocalHttpServer::LocalHttpServer()
    : m_engine(std::make_unique<Engine>(QThread::currentThread()))
{
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("LocalHttpServer"));
    m_engine->moveToThread(thread);
    thread->start();
    // Blocks until the server listens, so the port is known when the constructor returns and
    // m_port can be read without a lock.
    m_engine->call("listen");
    m_port = m_engine->port;
}

LocalHttpServer::~LocalHttpServer()
{
    // Fetched before the stop, which moves the engine to the owner's thread; thread() would then
    // name the wrong one.
    QThread *thread = m_engine->thread();
    m_engine->call("stop");
    thread->quit();
    // A QThread must have finished before it is deleted.
    thread->wait();
    delete thread;
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString LocalHttpServer::url(const QString &pathAndQuery) const
{
    return baseUrl() + pathAndQuery;
}

void LocalHttpServer::setRoute(const QByteArray &path, const Response &response)
{
    std::lock_guard<std::mutex> lock(m_engine->mutex);
    m_engine->routes.insert(path, response);
}

// Used for one request, ahead of any route for the path; when the queue is empty the route applies
// again, or a 404 without one.
void LocalHttpServer::queueResponse(const QByteArray &path, const Response &response)
{
    std::lock_guard<std::mutex> lock(m_engine->mutex);
    m_engine->queued[path].append(response);
}

LocalHttpServer::Response LocalHttpServer::heldResponse(const QByteArray &body)
{
    Response response;
    response.body = body;
    response.stallAfter = 0;
    return response;
}

void LocalHttpServer::setBody(const QByteArray &path, const QByteArray &body, int status)
{
    Response response;
    response.status = status;
    response.body = body;
    setRoute(path, response);
}

// Affects the connections held at this moment; a later request for a stalling route is held anew.
// Returns once the rest is being written, not when the client has it.
void LocalHttpServer::release()
{
    m_engine->call("release");
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_engine->mutex);
    return m_engine->requests;
}

int LocalHttpServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_engine->mutex);
    return int(m_engine->requests.size());
}

void LocalHttpServer::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_engine->mutex);
    m_engine->requests.clear();
}

// Counts what went through drop(), resets included. clearRequests() leaves it as it is.
int LocalHttpServer::closedConnections() const
{
    std::lock_guard<std::mutex> lock(m_engine->mutex);
    return m_engine->closed;
}

// The count runs from the start or from the last clearRequests(), not from this call.
bool LocalHttpServer::waitForRequests(int count, int timeoutMs) const
{
    return waitUntil([this, count] { return requestCount() >= count; }, timeoutMs);
}

// Tests done before the deadline, so it is checked at least once even with a timeout of 0. The
// event loop runs in slices of 10 ms between checks, which lets a client on the calling thread
// make progress.
bool LocalHttpServer::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QByteArray LocalHttpServer::generatedBytes(qint64 offset, qint64 size)
{
    QByteArray out(size, Qt::Uninitialized);
    const char *source = pattern().constData();
    for (qint64 done = 0; done < size;) {
        // Since at is below the period and a run is at most one period, source + at + run stays
        // inside the doubled pattern. Offset 65520 and size 100000 copy 65521 bytes from 65520,
        // then the remaining 34479 from 65520 again.
        const qint64 at = (offset + done) % patternPeriod;
        const qint64 run = std::min(size - done, patternPeriod);
        std::memcpy(out.data() + done, source + at, size_t(run));
        done += run;
    }
    return out;
}

QString LocalHttpServer::refusedUrl(const QString &pathAndQuery)
{
    // A port the kernel just handed out and took back: nothing listens on it now.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port) + pathAndQuery;
}

#include "LocalHttpServer.moc"
