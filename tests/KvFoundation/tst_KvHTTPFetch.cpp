// HTTP requests against the local server on 127.0.0.1 and against a port nobody listens on, with the real
// Qt Network classes, started on the application thread and from other threads.
#include "EncodedBodies.h"
#include "LocalHttpServer.h"

#include <Mirtavel/IKvHTTPFetch.h>
#include <Mirtavel/IKvHTTPUpload.h>

#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

using namespace Mirtavel;

namespace
{
// True on a thread a test started to call Start from.
thread_local bool starterThread = false;

// What the callbacks of one or more starts received, from whatever thread they ran on.
struct Answers {
    struct Answer {
        std::shared_ptr<const IKvData> data;
        std::shared_ptr<const IKvError> error;
        QThread *thread = nullptr;
        bool onStarter = false;
    };

    IKvHTTPFetch::Callback callback()
    {
        return [this](std::shared_ptr<const IKvData> data, std::shared_ptr<const IKvError> error) {
            std::lock_guard<std::mutex> lock(mutex);
            list.append({ std::move(data), std::move(error), QThread::currentThread(), starterThread });
        };
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(list.size());
    }
    bool waitFor(int wanted) const
    {
        return LocalHttpServer::waitUntil([&] { return count() >= wanted; });
    }
    Answer at(int index) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return list.value(index);
    }

    mutable std::mutex mutex;
    QList<Answer> list;
};

QByteArray bytesOf(const std::shared_ptr<const IKvData> &data)
{
    return data ? QByteArray(reinterpret_cast<const char *>(data->Bytes()), qsizetype(data->Length())) : QByteArray();
}

std::string text(const QString &value)
{
    return value.toStdString();
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
} // namespace

class tst_KvHTTPFetch : public QObject
{
    Q_OBJECT

private slots:
    void fullUrl_data();
    void fullUrl();
    void getAndPostAsTheServerSawThem();
    void emptyBodyGivesAnEmptyBuffer();
    void encodedBodies_data();
    void encodedBodies();
    void failures_data();
    void failures();
    void bounds_data();
    void bounds();
    void twoStartsTwoAnswers();
    void startsFromOtherThreads();
    void detachOnBothThreads();
    void callbackReleasesItsObject();
    void releasedObjectAbandonsItsRequest();
    void uploadIsNotAvailable();
};

void tst_KvHTTPFetch::fullUrl_data()
{
    // "k=v" adds or replaces, "-k" removes, "!" clears.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QString>("expected");
    QTest::newRow("keys in byte order, not as added")
        << "http://h/p" << QStringList { "version=4.0.0", "product_id=P", "device_id=D" }
        << "http://h/p?device_id=D&product_id=P&version=4.0.0";
    QTest::newRow("a prefix first, capitals before small letters")
        << "u" << QStringList { "ab=1", "a=2", "B=3" } << "u?B=3&a=2&ab=1";
    QTest::newRow("a URL with a query joins with &") << "u?x=0" << QStringList { "a=1" } << "u?x=0&a=1";
    QTest::newRow("no parameters: the URL as it is") << "u?x=0" << QStringList {} << "u?x=0";
    QTest::newRow("an empty URL") << "" << QStringList { "a=1" } << "?a=1";
    QTest::newRow("a key set twice keeps the second value") << "u" << QStringList { "a=1", "a=2" } << "u?a=2";
    QTest::newRow("&, =, # and a space copied unchanged") << "u" << QStringList { "q=a&b=c#d e" } << "u?q=a&b=c#d e";
    QTest::newRow("removed") << "u" << QStringList { "a=1", "b=2", "-a", "-missing" } << "u?b=2";
    QTest::newRow("cleared") << "u" << QStringList { "a=1", "b=2", "!" } << "u";
}

void tst_KvHTTPFetch::fullUrl()
{
    QFETCH(QString, url);
    QFETCH(QStringList, operations);
    QFETCH(QString, expected);
    const auto fetch = IKvHTTPFetch::MallocHTTPFetch(text(url), HTTPFetchMethodGet);
    for (const QString &operation : operations) {
        if (operation == "!")
            fetch->ClearParameters();
        else if (operation.startsWith('-'))
            fetch->RemoveParameter(text(operation.mid(1)));
        else
            fetch->AddParameter(text(operation.section('=', 0, 0)), text(operation.section('=', 1)));
    }
    QCOMPARE(QString::fromStdString(fetch->FullURL()), expected);
    QCOMPARE(QString::fromStdString(fetch->URL()), url);
}

void tst_KvHTTPFetch::getAndPostAsTheServerSawThem()
{
    LocalHttpServer server;
    QVERIFY(server.isListening());
    const QByteArray reply("binary\0reply", 12);
    server.setBody("/get", reply);
    server.setBody("/post", "posted");

    Answers answers;
    const auto get = IKvHTTPFetch::MallocHTTPFetch(text(server.url("/get")), HTTPFetchMethodGet);
    get->AddParameter("version", "4.0.0");
    get->AddParameter("product_id", "P");
    const auto started = get->Start(answers.callback(), 0);
    QCOMPARE(started->Code(), 0);
    QCOMPARE(QString::fromStdString(started->Title()), "Succeed");
    QCOMPARE(QString::fromStdString(started->Text()), "Operation was succeed");
    QCOMPARE(QString::fromStdString(started->Function()), "Start");
    QCOMPARE(answers.count(), 0); // never from inside Start
    QVERIFY(answers.waitFor(1));
    QCOMPARE(bytesOf(answers.at(0).data), reply);
    QVERIFY(answers.at(0).error->Succeed());
    QCOMPARE(answers.at(0).thread, QThread::currentThread());

    const QByteArray body("a=1&b=\0two", 10);
    const auto post = IKvHTTPFetch::MallocHTTPFetch(text(server.url("/post")), HTTPFetchMethodPost);
    QVERIFY(!post->Body());
    post->SetBody(IKvData::MallocData(reinterpret_cast<const unsigned char *>(body.constData()), body.size()));
    QCOMPARE(bytesOf(post->Body()), body);
    post->Start(answers.callback(), 0);
    QVERIFY(answers.waitFor(2));
    QCOMPARE(bytesOf(answers.at(1).data), QByteArray("posted"));

    // A method other than GET sends a POST; an unset body is an empty one.
    const auto other = IKvHTTPFetch::MallocHTTPFetch(text(server.url("/post")), HTTPFetchMethod(7));
    other->Start(answers.callback(), 0);
    QVERIFY(answers.waitFor(3));

    const auto requests = server.requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].line, QByteArray("GET /get?product_id=P&version=4.0.0 HTTP/1.1"));
    QCOMPARE(requests[0].body, QByteArray());
    QCOMPARE(requests[1].method, QByteArray("POST"));
    QCOMPARE(requests[1].body, body);
    QCOMPARE(requests[2].method, QByteArray("POST"));
    QCOMPARE(requests[2].body, QByteArray());
}

void tst_KvHTTPFetch::emptyBodyGivesAnEmptyBuffer()
{
    LocalHttpServer server;
    server.setBody("/empty", QByteArray());
    Answers answers;
    const auto fetch = IKvHTTPFetch::MallocHTTPFetch(text(server.url("/empty")), HTTPFetchMethodGet);
    fetch->Start(answers.callback(), 0);
    QVERIFY(answers.waitFor(1));
    QVERIFY(answers.at(0).data);
    QCOMPARE(answers.at(0).data->Length(), 0u);
    QVERIFY(answers.at(0).error->Succeed());
}

void tst_KvHTTPFetch::encodedBodies_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("bound"); // of the bounded fetch, 0 for the unbounded one
    QTest::addColumn<QByteArray>("plain"); // what arrives
    QTest::addColumn<QString>("failure"); // "" when it arrives
    const QByteArray plain = halfCompressible();
    const QByteArray large = plain.repeated(16); // past the bomb rule's 10 MiB, at an ordinary file's ratio
    const QString none;
    QTest::newRow("gzip") << QByteArray("gzip") << compressed(plain, 16 + MAX_WBITS) << qint64(0) << plain << none;
    QTest::newRow("deflate, raw") << QByteArray("deflate") << compressed(plain, -MAX_WBITS) << qint64(0) << plain
                                  << none;
    QTest::newRow("gzip, 16 MiB") << QByteArray("gzip") << compressed(large, 16 + MAX_WBITS) << qint64(0) << large
                                  << none;
    QTest::newRow("gzip, bounded at its decoded size")
        << QByteArray("gzip") << compressed(plain, 16 + MAX_WBITS) << qint64(plain.size()) << plain << none;
    // Past 10 MiB decoded, a body grown to more than 40 times the encoded bytes read is refused, as Qt's own
    // decoding does, with its length declared correctly and whatever the fetch's bound. Under a 12 MiB bound
    // the refusal is still the bomb's: the decoding stopped below it.
    const QString bomb = QStringLiteral("The body decodes to more than 40 times its encoded size");
    for (const DecodingBomb &each : decodingBombs()) {
        QTest::addRow("%s, unbounded", each.name) << each.encoding << each.body << qint64(0) << QByteArray() << bomb;
        QTest::addRow("%s, 12 MiB bound", each.name)
            << each.encoding << each.body << qint64(12 * 1024 * 1024) << QByteArray() << bomb;
    }
}

void tst_KvHTTPFetch::encodedBodies()
{
    // Asked for as it is, a body a server encodes anyway still arrives as what it encodes, within bounds.
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(qint64, bound);
    QFETCH(QByteArray, plain);
    QFETCH(QString, failure);
    LocalHttpServer server;
    LocalHttpServer::Response response;
    response.headers = { { "Content-Encoding", encoding } };
    response.body = body;
    server.setRoute("/x", response);
    Answers answers;
    const auto fetch = bound > 0
        ? IKvHTTPFetch::MallocBoundedHTTPFetch(text(server.url("/x")), HTTPFetchMethodGet, bound, 0)
        : IKvHTTPFetch::MallocHTTPFetch(text(server.url("/x")), HTTPFetchMethodGet);
    fetch->Start(answers.callback(), 0);
    QVERIFY(answers.waitFor(1));
    QCOMPARE(server.requests().first().header("Accept-Encoding"), QByteArray("identity"));
    const auto answer = answers.at(0);
    if (failure.isEmpty()) {
        QVERIFY2(answer.error->Succeed(), answer.error->Text().c_str());
        QVERIFY(bytesOf(answer.data) == plain);
        return;
    }
    QVERIFY(!answer.data);
    QCOMPARE(answer.error->Code(), -1);
    QCOMPARE(QString::fromStdString(answer.error->Text()), failure);
}

void tst_KvHTTPFetch::failures_data()
{
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QString>("textPart"); // a pattern found in the text
    LocalHttpServer::Response notFound;
    notFound.status = 404;
    notFound.body = "no such page";
    LocalHttpServer::Response serverError;
    serverError.status = 500;
    serverError.body = "{\"code\":201}";
    LocalHttpServer::Response stalled;
    stalled.body = QByteArray(100, 'x');
    stalled.stallAfter = 10;
    const LocalHttpServer::Response silent = LocalHttpServer::heldResponse();
    LocalHttpServer::Response reset;
    reset.reset = true;
    QTest::newRow("404") << notFound << false << 0 << "Not Found";
    QTest::newRow("500, whatever its body") << serverError << false << 0 << "Internal Server Error";
    QTest::newRow("refused port") << LocalHttpServer::Response() << true << 0 << "refused";
    QTest::newRow("stalled after 10 bytes, time-out 1 s")
        << stalled << false << 1 << "within 1 s: the request timed out";
    QTest::newRow("no answer at all, time-out 1 s") << silent << false << 1 << "within 1 s: the request timed out";
    QTest::newRow("reset") << reset << false << 0 << "closed";
    // A server that encodes the body though it was asked for it as it is, then stops halfway: the bytes on the
    // wire fall short of the declared length, or, without one, the stream never ends.
    LocalHttpServer::Response gzipCut;
    gzipCut.headers = { { "Content-Encoding", "gzip" } };
    gzipCut.body = compressed(halfCompressible(), 16 + MAX_WBITS);
    gzipCut.closeAfter = gzipCut.body.size() / 2;
    // Qt says so itself, unless it saw the closed socket first.
    LocalHttpServer::Response plainCut;
    plainCut.generatedSize = 100000;
    plainCut.closeAfter = 10;
    QTest::newRow("cut after 10 of 100000 bytes")
        << plainCut << false << 0 << "closed|The reply was cut short: 10 of 100000 bytes";
    QTest::newRow("gzip cut at half, its length declared")
        << gzipCut << false << 0 << "closed|The reply was cut short: \\d+ of \\d+ bytes";
    gzipCut.announceLength = false;
    QTest::newRow("gzip cut at half, no length")
        << gzipCut << false << 0 << "The reply was cut short: its encoding ends before its stream does";
    LocalHttpServer::Response brotli;
    brotli.headers = { { "Content-Encoding", "br" } };
    brotli.body = "not read here";
    QTest::newRow("an encoding not read here") << brotli << false << 0 << "The reply is encoded as br";
    LocalHttpServer::Response emptyGzip; // "Content-Length: 0": no stream at all
    emptyGzip.headers = { { "Content-Encoding", "gzip" } };
    QTest::newRow("gzip, empty") << emptyGzip << false << 0
                                 << "The reply was cut short: its encoding ends before its stream does";
}

void tst_KvHTTPFetch::failures()
{
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(bool, refused);
    QFETCH(int, timeout);
    QFETCH(QString, textPart);
    LocalHttpServer server;
    server.setRoute("/x", response);
    Answers answers;
    const auto fetch = IKvHTTPFetch::MallocHTTPFetch(
        text(refused ? LocalHttpServer::refusedUrl("/x") : server.url("/x")), HTTPFetchMethodGet);
    QVERIFY(fetch->Start(answers.callback(), timeout)->Succeed());
    QVERIFY(answers.waitFor(1));
    QTest::qWait(50);
    QCOMPARE(answers.count(), 1);
    const auto answer = answers.at(0);
    QVERIFY(!answer.data);
    QCOMPARE(answer.error->Code(), -1);
    QCOMPARE(QString::fromStdString(answer.error->Title()), "Error");
    QVERIFY(!answer.error->Text().empty());
    QVERIFY2(QString::fromStdString(answer.error->Text())
                 .contains(QRegularExpression(textPart, QRegularExpression::CaseInsensitiveOption)),
        answer.error->Text().c_str());
}

void tst_KvHTTPFetch::bounds_data()
{
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<bool>("onWorker");
    QTest::addColumn<QString>("failure"); // "" when the body arrives
    // Bounds of the rows: 1024 bytes and 1 second, and no time-out between bytes.
    LocalHttpServer::Response exact;
    exact.body = QByteArray(1024, 'e');
    LocalHttpServer::Response announced;
    announced.body = QByteArray(1025, 'a');
    announced.stallAfter = 1; // the headers and a byte, then nothing: the length alone refuses it
    LocalHttpServer::Response unannounced;
    unannounced.generatedSize = 4 * 1024 * 1024;
    unannounced.announceLength = false;
    LocalHttpServer::Response dripping;
    dripping.body = QByteArray(100, 'd');
    dripping.stallAfter = 10;
    const QString tooLarge = QStringLiteral("The reply is larger than 1024 bytes");
    const QString late = QStringLiteral("No answer within 1 seconds");
    QTest::newRow("exactly at the size bound") << exact << false << "";
    QTest::newRow("a length past the bound") << announced << false << tooLarge;
    QTest::newRow("4 MiB without a length") << unannounced << false << tooLarge;
    QTest::newRow("4 MiB without a length, on a worker") << unannounced << true << tooLarge;
    QTest::newRow("10 bytes, then nothing") << dripping << false << late;
    QTest::newRow("no answer at all, on a worker") << LocalHttpServer::heldResponse() << true << late;
}

void tst_KvHTTPFetch::bounds()
{
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(bool, onWorker);
    QFETCH(QString, failure);
    LocalHttpServer server;
    server.setRoute("/x", response);
    Answers answers;
    const auto fetch = IKvHTTPFetch::MallocBoundedHTTPFetch(text(server.url("/x")), HTTPFetchMethodGet, 1024, 1);
    if (onWorker)
        std::thread([&] { fetch->Start(answers.callback(), 0); }).join();
    else
        fetch->Start(answers.callback(), 0);
    QVERIFY(answers.waitFor(1));
    // The connection is given up, not left to the server. A worker's connection is closed by the network
    // thread its manager stops, which a loaded machine may run seconds late: the wait is the suite's usual one.
    QVERIFY2(LocalHttpServer::waitUntil([&] { return server.closedConnections() == 1; }),
        qPrintable(QStringLiteral("%1 connections closed").arg(server.closedConnections())));
    QCOMPARE(answers.count(), 1);
    const auto answer = answers.at(0);
    if (failure.isEmpty()) {
        QVERIFY2(answer.error->Succeed(), answer.error->Text().c_str());
        QCOMPARE(bytesOf(answer.data), response.body);
        return;
    }
    QVERIFY(!answer.data);
    QCOMPARE(answer.error->Code(), -1);
    QCOMPARE(QString::fromStdString(answer.error->Text()), failure);
}

void tst_KvHTTPFetch::twoStartsTwoAnswers()
{
    // The first answer comes while the second request still waits: forgetting the manager's connections then
    // must not strand the request in flight.
    LocalHttpServer server;
    LocalHttpServer::Response first;
    first.body = "first";
    const LocalHttpServer::Response held = LocalHttpServer::heldResponse("second");
    server.queueResponse("/x", first);
    server.queueResponse("/x", held);

    Answers one, two;
    const auto fetch = IKvHTTPFetch::MallocHTTPFetch(text(server.url("/x")), HTTPFetchMethodGet);
    fetch->Start(one.callback(), 0);
    fetch->Start(two.callback(), 0);
    QVERIFY(server.waitForRequests(2));
    QVERIFY(LocalHttpServer::waitUntil([&] { return one.count() + two.count() == 1; }));
    server.release();
    QVERIFY(one.waitFor(1));
    QVERIFY(two.waitFor(1));
    QTest::qWait(50);
    QCOMPARE(one.count(), 1);
    QCOMPARE(two.count(), 1);
    QCOMPARE(QSet<QByteArray>({ bytesOf(one.at(0).data), bytesOf(two.at(0).data) }),
        QSet<QByteArray>({ "first", "second" }));
}

void tst_KvHTTPFetch::startsFromOtherThreads()
{
    LocalHttpServer server;
    server.setBody("/x", "answer");
    Answers answers;
    const auto fetch = IKvHTTPFetch::MallocHTTPFetch(text(server.url("/x")), HTTPFetchMethodGet);
    std::thread thread([&] {
        starterThread = true;
        fetch->Start(answers.callback(), 0);
        // A second start from the same thread waits for the first request, then sends its own.
        fetch->Start(answers.callback(), 0);
    });
    thread.join();
    QVERIFY(answers.waitFor(2));
    QTest::qWait(50);
    QCOMPARE(answers.count(), 2);
    QCOMPARE(server.requestCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(bytesOf(answers.at(i).data), QByteArray("answer"));
        // On a worker of the object's own, neither the starter nor the application thread.
        QVERIFY(answers.at(i).thread != QThread::currentThread());
        QVERIFY(!answers.at(i).onStarter);
    }
}

void tst_KvHTTPFetch::detachOnBothThreads()
{
    LocalHttpServer server;
    server.setBody("/x", "answer");
    Answers answers;
    QVERIFY(
        IKvHTTPFetch::DetachHTTPFetch(text(server.url("/x")), answers.callback(), HTTPFetchMethodGet, 0)->Succeed());
    std::thread([&] {
        IKvHTTPFetch::DetachHTTPFetch(text(server.url("/x")), answers.callback(), HTTPFetchMethodGet, 0);
    }).join();
    // An empty callback is allowed: the object still goes.
    IKvHTTPFetch::DetachHTTPFetch(text(server.url("/x")), nullptr, HTTPFetchMethodGet, 0);
    QVERIFY(answers.waitFor(2));
    QVERIFY(server.waitForRequests(3));
    QTest::qWait(50);
    QCOMPARE(answers.count(), 2);
    QCOMPARE(bytesOf(answers.at(0).data), QByteArray("answer"));
    QCOMPARE(bytesOf(answers.at(1).data), QByteArray("answer"));
}

void tst_KvHTTPFetch::callbackReleasesItsObject()
{
    // The object owns the manager whose reply is still emitting finished while the callback runs; on a
    // worker it owns the very task the callback runs in. Under ASan a premature release shows, and a
    // release on the worker that waited for itself would leave that worker blocked for good.
    LocalHttpServer server;
    server.setBody("/x", "answer");
    const int threadsBefore = threadCount();
    for (const bool onWorker : { false, true }) {
        std::atomic_int calls { 0 };
        auto holder = std::make_shared<std::shared_ptr<IKvHTTPFetch>>(
            IKvHTTPFetch::MallocHTTPFetch(text(server.url("/x")), HTTPFetchMethodGet));
        const auto callback = [holder, &calls](std::shared_ptr<const IKvData>, std::shared_ptr<const IKvError>) {
            holder->reset();
            ++calls;
        };
        if (onWorker)
            std::thread([&] { (*holder)->Start(callback, 0); }).join();
        else
            (*holder)->Start(callback, 0);
        QVERIFY(LocalHttpServer::waitUntil([&] { return calls == 1; }));
        QVERIFY(!*holder);
    }
    // Every worker has ended.
    QVERIFY2(LocalHttpServer::waitUntil([&] { return threadCount() <= threadsBefore; }, 10000),
        qPrintable(QStringLiteral("%1 threads, %2 before").arg(threadCount()).arg(threadsBefore)));
    // The application thread still answers afterwards.
    Answers answers;
    IKvHTTPFetch::DetachHTTPFetch(text(server.url("/x")), answers.callback(), HTTPFetchMethodGet, 0);
    QVERIFY(answers.waitFor(1));
}

void tst_KvHTTPFetch::releasedObjectAbandonsItsRequest()
{
    LocalHttpServer server;
    const LocalHttpServer::Response held = LocalHttpServer::heldResponse("late");
    server.setRoute("/x", held);
    Answers answers;
    auto fetch = IKvHTTPFetch::MallocHTTPFetch(text(server.url("/x")), HTTPFetchMethodGet);
    fetch->Start(answers.callback(), 0);
    QVERIFY(server.waitForRequests(1));
    fetch.reset();
    server.release();
    QVERIFY(LocalHttpServer::waitUntil([&] { return server.closedConnections() == 1; }));
    QTest::qWait(100);
    QCOMPARE(answers.count(), 0);
}

void tst_KvHTTPFetch::uploadIsNotAvailable()
{
    QVERIFY(!IKvHTTPUpload::MallocHTTPUpload("http://127.0.0.1/", "/tmp/file"));
}

QTEST_GUILESS_MAIN(tst_KvHTTPFetch)
#include "tst_KvHTTPFetch.moc"
