// Downloads from the local server on 127.0.0.1 into real files: the bytes, the progress, the three error
// names, cancels, files that cannot be opened or written, what may stand at the save path, bodies past their
// bound, the bounds a hostile server meets (free space, cut bodies, stalls, endless headers), the temporary
// that only a whole body turns into the file, bodies the server encoded unasked (decoding bombs, and what an
// encoded body decodes to against the bounds and the volume), a second download's temporary beside a running
// one's, and a second start on a running object. How a download's end reads, the reply's side and the file's, is
// checked as a table of plain values beside them. The rule the temporary keeps with the program's own writer (its
// name, lock, leftovers and the file's mode) is held against both in tst_FilesWrittenWhole.
#include "EncodedBodies.h"
#include "HTTP/KvDownloadEnd.h"
#include "KvTestSupport.h"
#include "LocalHttpServer.h"

#include <Mirtavel/IKvHTTPDownload.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Mirtavel;

namespace
{
// The completions and progress values of a download, from whatever thread they came.
struct Calls {
    IKvHTTPDownload::CompletionCallback completion()
    {
        return [this](std::shared_ptr<const IKvError> error) {
            std::lock_guard<std::mutex> lock(mutex);
            completions.append(std::move(error));
        };
    }
    IKvHTTPDownload::ProgressCallback progressCallback()
    {
        return [this](float percent) {
            std::lock_guard<std::mutex> lock(mutex);
            progress.append(percent);
        };
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return int(completions.size());
    }
    bool waitFor(int wanted) const
    {
        return LocalHttpServer::waitUntil([&] { return count() >= wanted; });
    }
    std::shared_ptr<const IKvError> at(int index) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return completions.value(index);
    }
    QList<float> progressValues() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return progress;
    }

    mutable std::mutex mutex;
    QList<std::shared_ptr<const IKvError>> completions;
    QList<float> progress;
};

std::string text(const QString &value)
{
    return value.toStdString();
}

QString describe(const std::shared_ptr<const IKvError> &error)
{
    return error ? QString::fromStdString(error->Title() + ": " + error->Text() + " in " + error->Function())
                 : QStringLiteral("no record");
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The temporaries of downloads into folder, whoever left them.
QStringList temporariesIn(const QString &folder)
{
    return QDir(folder).entryList({ "*.kvdownload-*" }, QDir::Files | QDir::Hidden | QDir::System);
}

void plant(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A download of the server's "/x" into path, started; the object must outlive its completion.
std::shared_ptr<IKvHTTPDownload> startDownload(const LocalHttpServer &server, const QString &path, Calls &calls)
{
    const auto download = IKvHTTPDownload::MallocHTTPDownload(text(server.url("/x")), text(path));
    download->Start(calls.completion(), 0);
    return download;
}

// A row of the download-end table: what the network said, what arrived, and how the file failed. A status
// of 0 is a reply without headers; the body's bound is its declared length, else 1000 bytes.
struct Ending : KvDownload::ReplyEnd {
    Ending() = default;
    Ending(QNetworkReply::NetworkError code, int httpStatus, qint64 declaredBytes, qint64 receivedBytes)
    {
        error = code;
        headersSeen = httpStatus != 0;
        status = httpStatus;
        declared = declaredBytes;
        received = receivedBytes;
        limit = declaredBytes >= 0 ? declaredBytes : 1000;
    }
    Ending &cancelled()
    {
        cancelAsked = true;
        return *this;
    }
    Ending &encodedBody()
    {
        encoded = true;
        return *this;
    }
    Ending &fileFailed(KvDownload::FileFault fault, const char *words)
    {
        file = fault;
        fileFailure = words;
        return *this;
    }
};

// Should the code under test block opening the FIFO for writing, a reader opened after two seconds sets it
// free, so the fault shows as a failure and not as a test that never ends.
class FifoRescue
{
public:
    explicit FifoRescue(const QString &fifo)
        : m_thread([this, path = QFile::encodeName(fifo)] {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_changed.wait_for(lock, std::chrono::seconds(2), [this] { return m_done; }))
                return;
            const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            m_changed.wait(lock, [this] { return m_done; });
            if (fd >= 0)
                ::close(fd);
        })
    {
    }
    ~FifoRescue()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_done = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    FifoRescue(const FifoRescue &) = delete;
    FifoRescue &operator=(const FifoRescue &) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_thread;
};
} // namespace

Q_DECLARE_METATYPE(Ending)

class tst_KvHTTPDownload : public QObject
{
    Q_OBJECT

private slots:
    void bytesArriveExactly();
    void progressOnlyWithATotal();
    void replyEnd_data();
    void replyEnd();
    void failuresKeepTheOldFile_data();
    void failuresKeepTheOldFile();
    void encodedBodyIsDecoded_data();
    void encodedBodyIsDecoded();
    void encodedBodyStopsAtTheReserve();
    void cancel();
    void fileThatCannotBeOpened();
    void savePath_data();
    void savePath();
    void bodyLongerThanItMayBe_data();
    void bodyLongerThanItMayBe();
    void liveTemporaryOfAnotherDownloadStays();
    void writeFailureIsNeverSuccess();
    void secondStartStopsTheFirst();
    void onOtherThreads();

private:
    QTemporaryDir m_dir;
};

void tst_KvHTTPDownload::bytesArriveExactly()
{
    LocalHttpServer server;
    LocalHttpServer::Response big;
    big.generatedSize = 3 * 1024 * 1024 + 17;
    server.setRoute("/installer", big);
    const QString path = m_dir.filePath("installer.exe");
    {
        QFile old(path); // an older, longer file is truncated
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4 * 1024 * 1024, 'o'));
    }
    Calls calls;
    const auto download = IKvHTTPDownload::MallocHTTPDownload(text(server.url("/installer")), text(path));
    QCOMPARE(QString::fromStdString(download->SavePath()), path);
    download->AddParameter("v", "2");
    QCOMPARE(QString::fromStdString(download->FullURL()), server.url("/installer?v=2"));
    download->SetProgressCallback(calls.progressCallback());
    const auto started = download->Start(calls.completion(), 0);
    QVERIFY(started->Succeed());
    QCOMPARE(QString::fromStdString(started->Function()), "Start");
    QVERIFY(calls.waitFor(1));
    QTest::qWait(50);
    QCOMPARE(calls.count(), 1);
    const auto done = calls.at(0);
    QVERIFY2(done->Succeed(), qPrintable(describe(done)));
    QCOMPARE(QString::fromStdString(done->Text()), "Operation was succeed");
    QCOMPARE(QString::fromStdString(done->Function()), "DownloadFinished");
    QVERIFY(contentOf(path) == LocalHttpServer::generatedBytes(0, big.generatedSize));
    QCOMPARE(temporariesIn(m_dir.path()), QStringList());
    QCOMPARE(server.requests().value(0).target, QByteArray("/installer?v=2"));
    const QList<float> progress = calls.progressValues();
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), 100.0f);
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
}

void tst_KvHTTPDownload::progressOnlyWithATotal()
{
    LocalHttpServer server;
    LocalHttpServer::Response quarter;
    quarter.body = QByteArray(2048, 'q');
    quarter.stallAfter = 512;
    server.setRoute("/quarter", quarter);
    // Without a length Qt reports a total of -1 until the end, where it knows one; an empty body has a
    // total of 0.
    LocalHttpServer::Response unknown;
    unknown.generatedSize = 2 * 1024 * 1024;
    unknown.announceLength = false;
    server.setRoute("/unknown", unknown);
    server.setBody("/empty", QByteArray());

    Calls calls;
    const auto download
        = IKvHTTPDownload::MallocHTTPDownload(text(server.url("/quarter")), text(m_dir.filePath("quarter")));
    download->SetProgressCallback(calls.progressCallback());
    download->Start(calls.completion(), 0);
    // Qt reports the progress of a stalled reply when it ends, here by the cancel.
    // The first quarter is in the temporary, the file comes only with the whole body.
    QVERIFY(LocalHttpServer::waitUntil([&] {
        const QStringList part = temporariesIn(m_dir.path()).filter(".quarter.");
        return part.size() == 1 && QFileInfo(m_dir.filePath(part.first())).size() == 512;
    }));
    QVERIFY(!QFileInfo::exists(m_dir.filePath("quarter")));
    download->Cancel();
    QCOMPARE(calls.progressValues().value(0), 25.0f);

    for (const char *route : { "/unknown", "/empty" }) {
        Calls whole;
        const QString path = m_dir.filePath(QString::fromLatin1(route + 1));
        const auto noTotal = IKvHTTPDownload::MallocHTTPDownload(text(server.url(route)), text(path));
        noTotal->SetProgressCallback(whole.progressCallback());
        noTotal->Start(whole.completion(), 0);
        QVERIFY(whole.waitFor(1));
        QVERIFY2(whole.at(0)->Succeed(), qPrintable(describe(whole.at(0))));
        QCOMPARE(QFileInfo(path).size(), qint64(route == QByteArray("/empty") ? 0 : unknown.generatedSize));
        for (const float value : whole.progressValues())
            QCOMPARE(value, 100.0f);
        if (route == QByteArray("/empty"))
            QCOMPARE(whole.progressValues().size(), 0);
    }
    QCOMPARE(calls.count(), 0); // the cancelled one stays silent
}

void tst_KvHTTPDownload::replyEnd_data()
{
    QTest::addColumn<Ending>("end");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text"); // of the record, "" for none
    using O = KvDownload::Outcome;
    const QString prefix = QStringLiteral("KvHTTPDownloadWin download error:");
    const auto none = QNetworkReply::NoError;
    const auto cancelCode = QNetworkReply::OperationCanceledError;
    const auto closed = QNetworkReply::RemoteHostClosedError;
    const qint64 undeclared = -1;

    QTest::newRow("whole, declared") << Ending(none, 200, 100, 100) << int(O::Whole) << 0 << "";
    QTest::newRow("whole, undeclared") << Ending(none, 200, undeclared, 5) << int(O::Whole) << 0 << "";
    QTest::newRow("cancel") << Ending(cancelCode, 200, 100, 10).cancelled() << int(O::Cancelled) << 0 << "";
    QTest::newRow("cancel before the headers")
        << Ending(cancelCode, 0, undeclared, 0).cancelled() << int(O::Cancelled) << 0 << "";
    QTest::newRow("cancel of a body past its bound")
        << Ending(cancelCode, 200, 100, 101).cancelled() << int(O::Cancelled) << 0 << "";
    // The same code without a cancel is Qt's time-out.
    QTest::newRow("time-out") << Ending(cancelCode, 200, 100, 10) << int(O::NetworkError) << -1
                              << prefix + "Unknown Error";
    QTest::newRow("cancel after a whole reply") << Ending(none, 200, 100, 100).cancelled() << int(O::Whole) << 0 << "";
    QTest::newRow("404") << Ending(QNetworkReply::ContentNotFoundError, 404, 17, 17) << int(O::HttpStatus) << 404
                         << prefix + "Unknown Error";
    QTest::newRow("500 cut short: the status first") << Ending(QNetworkReply::InternalServerError, 500, 100, 10)
                                                     << int(O::HttpStatus) << 500 << prefix + "Unknown Error";
    QTest::newRow("cut, the close reported")
        << Ending(closed, 200, 100, 10) << int(O::CutShort) << KvDownloadErrorCutShort
        << "The download was cut short: 10 of 100 bytes";
    QTest::newRow("cut, the close seen first")
        << Ending(none, 200, 100, 10) << int(O::CutShort) << KvDownloadErrorCutShort
        << "The download was cut short: 10 of 100 bytes";
    QTest::newRow("cut by another failure") << Ending(QNetworkReply::ProtocolFailure, 200, 100, 10)
                                            << int(O::NetworkError) << -1 << prefix + "Unknown Error";
    QTest::newRow("undeclared and empty")
        << Ending(none, 200, undeclared, 0) << int(O::CutShort) << KvDownloadErrorCutShort
        << "The download was cut short: 0 bytes of an undeclared length";
    QTest::newRow("undeclared and empty, no headers (not HTTP)")
        << Ending(none, 0, undeclared, 0) << int(O::Whole) << 0 << "";
    QTest::newRow("undeclared and empty, closed")
        << Ending(closed, 200, undeclared, 0) << int(O::NetworkError) << -1 << prefix + "Remote Host Closed Error";
    QTest::newRow("refused") << Ending(QNetworkReply::ConnectionRefusedError, 0, undeclared, 0) << int(O::NetworkError)
                             << -1 << prefix + "Connection Refused Error";
    QTest::newRow("past its bound") << Ending(none, 200, 100, 101) << int(O::TooLong) << -1
                                    << prefix + "Body longer than 100 bytes";
    // An empty body has no encoded stream in it, so none that ends.
    const QString streamCut = QStringLiteral("The download was cut short: its encoding ends before its stream does");
    QTest::newRow("encoded, declared empty")
        << Ending(none, 200, 0, 0).encodedBody() << int(O::CutShort) << KvDownloadErrorCutShort << streamCut;
    QTest::newRow("encoded, undeclared and empty")
        << Ending(none, 200, undeclared, 0).encodedBody() << int(O::CutShort) << KvDownloadErrorCutShort
        << "The download was cut short: 0 bytes of an undeclared length";
    QTest::newRow("encoded and whole") << Ending(none, 200, 10, 10).encodedBody() << int(O::Whole) << 0 << "";
    QTest::newRow("encoded, cut") << Ending(closed, 200, 10, 4).encodedBody() << int(O::CutShort)
                                  << KvDownloadErrorCutShort << "The download was cut short: 4 of 10 bytes";

    // The file's end, in the writer's words: a failure while the body comes stops the reply, one after a whole
    // body is the run's outcome.
    using F = KvDownload::FileFault;
    QTest::newRow("a failed write") << Ending(none, 200, 100, 50).fileFailed(F::Write, "File too large")
                                    << int(O::WriteFailed) << -1 << "Failed to write file: File too large";
    QTest::newRow("a failed rename, the body whole")
        << Ending(none, 200, 100, 100).fileFailed(F::Write, "Is a directory") << int(O::WriteFailed) << -1
        << "Failed to write file: Is a directory";
    QTest::newRow("a full volume") << Ending(none, 200, 100, 50).fileFailed(F::NoSpace, "No space left on device")
                                   << int(O::NoSpace) << KvDownloadErrorNoSpace
                                   << "Failed to write file: No space left on device";
    QTest::newRow("below the reserve, undeclared")
        << Ending(none, 200, undeclared, 500).fileFailed(F::NoSpace, "Not enough disk space: 8388608 needed, 0 free")
        << int(O::NoSpace) << KvDownloadErrorNoSpace << "Not enough disk space: 8388608 needed, 0 free";
    QTest::newRow("the stream does not end, declared")
        << Ending(none, 200, 100, 100).encodedBody().fileFailed(F::StreamCutShort, "The body's encoding ends")
        << int(O::CutShort) << KvDownloadErrorCutShort << streamCut;
    QTest::newRow("the stream does not end, undeclared")
        << Ending(none, 200, undeclared, 500).encodedBody().fileFailed(F::StreamCutShort, "The body's encoding ends")
        << int(O::CutShort) << KvDownloadErrorCutShort
        << "The download was cut short: 500 bytes of an undeclared length";
    QTest::newRow("a damaged encoding")
        << Ending(none, 200, 100, 60).encodedBody().fileFailed(F::BodyRefused, "The body's encoding is damaged: x")
        << int(O::BodyRefused) << -1 << prefix + "The body's encoding is damaged: x";
    QTest::newRow("a decoding bomb, the body whole")
        << Ending(none, 200, 100, 100).encodedBody().fileFailed(F::BodyRefused, "The body decodes to more")
        << int(O::BodyRefused) << -1 << prefix + "The body decodes to more";
    // The file's failure is told whatever the reply did meanwhile.
    QTest::newRow("a failed write, then a cancel")
        << Ending(cancelCode, 200, 100, 10).cancelled().fileFailed(F::Write, "Input/output error")
        << int(O::WriteFailed) << -1 << "Failed to write file: Input/output error";
    QTest::newRow("a full volume, then a cut")
        << Ending(closed, 200, 100, 10).fileFailed(F::NoSpace, "No space left on device") << int(O::NoSpace)
        << KvDownloadErrorNoSpace << "Failed to write file: No space left on device";
}

void tst_KvHTTPDownload::replyEnd()
{
    QFETCH(Ending, end);
    QFETCH(int, outcome);
    QFETCH(int, code);
    QFETCH(QString, text);
    const KvDownload::Outcome decided = KvDownload::Decide(end);
    QCOMPARE(int(decided), outcome);
    const auto record = KvDownload::RecordOf(decided, end);
    if (text.isEmpty()) {
        QVERIFY(!record);
        return;
    }
    QVERIFY(record);
    QCOMPARE(record->Code(), code);
    QCOMPARE(QString::fromStdString(record->Text()), text);
    QCOMPARE(QString::fromStdString(record->Title()), "Error");
    QCOMPARE(QString::fromStdString(record->Function()), "DownloadFinished");
}

void tst_KvHTTPDownload::failuresKeepTheOldFile_data()
{
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<QByteArray>("hook"); // "NAME=value" of a test build, or empty
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("pattern"); // of the whole text
    const auto exact = [](const QString &text) { return QRegularExpression::escape(text); };
    const QString prefix = QStringLiteral("KvHTTPDownloadWin download error:");
    const QByteArray none;

    // The network's failures, by Qt's error names.
    LocalHttpServer::Response notFound;
    notFound.status = 404;
    notFound.body = "no such installer";
    LocalHttpServer::Response slow;
    slow.body = QByteArray(4000, 's');
    slow.stallAfter = 100;
    QTest::newRow("refused") << LocalHttpServer::Response() << true << 0 << none << -1
                             << exact(prefix + "Connection Refused Error");
    LocalHttpServer::Response reset;
    reset.reset = true;
    QTest::newRow("reset before an answer")
        << reset << false << 0 << none << -1 << exact(prefix + "Remote Host Closed Error");
    QTest::newRow("404 with a body") << notFound << false << 0 << none << 404 << exact(prefix + "Unknown Error");
    // Qt ends a time-out with the cancel code: it must still be reported.
    QTest::newRow("silent, time-out 1 s") << slow << false << 1 << none << -1 << exact(prefix + "Unknown Error");

    // A body that never ends where a whole one was declared.
    LocalHttpServer::Response huge; // a few bytes, then silence: only the declared length can end it
    huge.headers = { { "Content-Length", "4611686018427387904" } };
    huge.announceLength = false;
    huge.body = "MZ";
    huge.stallAfter = 2;
    QTest::newRow("4 EiB declared") << huge << false << 0 << none << KvDownloadErrorNoSpace
                                    << "Not enough disk space: 4611686018427387904 needed, \\d+ free";
    // A reserve larger than any volume: no room left anywhere.
    const QByteArray noRoom = "KV_TEST_DOWNLOAD_RESERVE=1152921504606846976";
    LocalHttpServer::Response megabyte;
    megabyte.generatedSize = 1024 * 1024;
    QTest::newRow("1 MiB declared, no room") << megabyte << false << 0 << noRoom << KvDownloadErrorNoSpace
                                             << exact("Not enough disk space: 1048576 needed, 0 free");
    LocalHttpServer::Response endless; // far more than ever gets written before the space is read
    endless.generatedSize = qint64(1) << 40;
    endless.announceLength = false;
    QTest::newRow("endless without a length, no room")
        << endless << false << 0 << noRoom << KvDownloadErrorNoSpace << "Not enough disk space: \\d+ needed, 0 free";

    // Bodies that end before they are whole.
    LocalHttpServer::Response cut;
    cut.generatedSize = 1000000;
    cut.closeAfter = 10;
    QTest::newRow("cut after 10 of 1000000 bytes") << cut << false << 0 << none << KvDownloadErrorCutShort
                                                   << exact("The download was cut short: 10 of 1000000 bytes");
    LocalHttpServer::Response chunk; // Qt reads a chunk size it cannot parse as the last chunk
    chunk.headers = { { "Transfer-Encoding", "chunked" } };
    chunk.announceLength = false;
    chunk.body = "FFFFFFFFFFFFFFFF\r\nMZ the installer";
    QTest::newRow("malformed chunk size") << chunk << false << 0 << none << KvDownloadErrorCutShort
                                          << exact("The download was cut short: 0 bytes of an undeclared length");
    // A server that encodes the body though it was asked for it as it is, then stops halfway: the bytes on the
    // wire fall short of the declared length, or, without one, the stream never ends.
    const QByteArray gzip = compressed(halfCompressible(), 16 + MAX_WBITS);
    const qint64 half = gzip.size() / 2;
    LocalHttpServer::Response gzipCut;
    gzipCut.headers = { { "Content-Encoding", "gzip" } };
    gzipCut.body = gzip;
    gzipCut.closeAfter = half;
    QTest::newRow("gzip cut at half, its length declared")
        << gzipCut << false << 0 << none << KvDownloadErrorCutShort
        << exact(QStringLiteral("The download was cut short: %1 of %2 bytes").arg(half).arg(gzip.size()));
    gzipCut.announceLength = false;
    QTest::newRow("gzip cut at half, no length")
        << gzipCut << false << 0 << none << KvDownloadErrorCutShort
        << exact(QStringLiteral("The download was cut short: %1 bytes of an undeclared length").arg(half));
    LocalHttpServer::Response gzipHalf;
    gzipHalf.headers = { { "Content-Encoding", "gzip" } };
    gzipHalf.body = gzip.left(half);
    QTest::newRow("half a gzip stream, its length declared")
        << gzipHalf << false << 0 << none << KvDownloadErrorCutShort
        << exact("The download was cut short: its encoding ends before its stream does");
    LocalHttpServer::Response damaged;
    damaged.headers = { { "Content-Encoding", "gzip" } };
    damaged.body = gzip.left(10) + "\x07" + QByteArray(1000, 'x'); // after gzip's header, a reserved block type
    QTest::newRow("gzip damaged") << damaged << false << 0 << none << -1
                                  << exact(prefix + "The body's encoding is damaged: ") + ".+";
    LocalHttpServer::Response brotli;
    brotli.headers = { { "Content-Encoding", "br" } };
    brotli.body = "not read here";
    QTest::newRow("an encoding not read here")
        << brotli << false << 0 << none << -1 << exact(prefix + "The body is encoded as br");
    LocalHttpServer::Response emptyGzip; // "Content-Length: 0": no stream at all
    emptyGzip.headers = { { "Content-Encoding", "gzip" } };
    QTest::newRow("gzip, empty") << emptyGzip << false << 0 << none << KvDownloadErrorCutShort
                                 << exact("The download was cut short: its encoding ends before its stream does");

    // What an encoded body decodes to is bounded whatever its declared length: bombs are refused once past
    // 10 MiB decoded, with their length declared correctly. Under a 12 MiB bound the refusal is still the
    // bomb's: the decoding stopped below it.
    const QString bomb = exact(prefix + "The body decodes to more than 40 times its encoded size");
    for (const DecodingBomb &each : decodingBombs()) {
        LocalHttpServer::Response response;
        response.headers = { { "Content-Encoding", each.encoding } };
        response.body = each.body;
        QTest::newRow(each.name) << response << false << 0 << none << -1 << bomb;
        QTest::addRow("%s, 12 MiB bound", each.name)
            << response << false << 0 << QByteArray("KV_TEST_DOWNLOAD_LIMIT=12582912") << -1 << bomb;
    }
    // A body of unknown length is bounded (4 GiB, 64 KiB in the test build): an encoded one that decodes
    // past that is refused though its encoded length is declared and it is no bomb.
    LocalHttpServer::Response lowRatio;
    lowRatio.headers = { { "Content-Encoding", "gzip" } };
    lowRatio.body = compressed(LocalHttpServer::generatedBytes(0, 1024 * 1024), 16 + MAX_WBITS);
    QTest::newRow("gzip of 1 MiB that does not compress, 64 KiB bound")
        << lowRatio << false << 0 << QByteArray("KV_TEST_DOWNLOAD_LIMIT=65536") << -1
        << exact(prefix + "Body longer than 65536 bytes once decoded");

    // Servers that keep the download waiting.
    LocalHttpServer::Response drip; // 5 bytes a second, far below 1 KiB a window
    drip.body = QByteArray(100, 'd');
    drip.dripMs = 200;
    QTest::newRow("one byte every 200 ms, 2 s windows") << drip << false << 0 << QByteArray("KV_TEST_DOWNLOAD_STALL=2")
                                                        << KvDownloadErrorStalled << exact("The download stalled");
    LocalHttpServer::Response headers;
    headers.endlessHeaders = true;
    QTest::newRow("a header line without end, 1 s for headers")
        << headers << false << 0 << QByteArray("KV_TEST_DOWNLOAD_HEADERS=1") << -1
        << exact("No complete headers within 1 seconds");
}

void tst_KvHTTPDownload::failuresKeepTheOldFile()
{
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(bool, refused);
    QFETCH(int, timeout);
    QFETCH(QByteArray, hook);
    QFETCH(int, code);
    QFETCH(QString, pattern);
#ifndef KV_TEST_HOOKS
    if (!hook.isEmpty())
        QSKIP("only a test build (KV_TEST_HOOKS) shortens a bound or moves the reserve");
#endif
    const KvTest::ScopedVariable variable(hook);
    LocalHttpServer server;
    server.setRoute("/x", response);
    QTemporaryDir dir;
    const QString path = dir.filePath("installer.exe");
    plant(path, "the old installer");
    Calls calls;
    const auto download = IKvHTTPDownload::MallocHTTPDownload(
        text(refused ? LocalHttpServer::refusedUrl("/x") : server.url("/x")), text(path));
    download->Start(calls.completion(), timeout);
    QVERIFY(calls.waitFor(1));
    QTest::qWait(50);
    QCOMPARE(calls.count(), 1);
    const auto error = calls.at(0);
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(pattern))
                 .match(QString::fromStdString(error->Text()))
                 .hasMatch(),
        qPrintable(describe(error)));
    QCOMPARE(error->Code(), code);
    QCOMPARE(QString::fromStdString(error->Title()), "Error");
    QCOMPARE(QString::fromStdString(error->Function()), "DownloadFinished");
    // What arrived went with the temporary; the old file is as it was.
    QCOMPARE(contentOf(path), QByteArray("the old installer"));
    QCOMPARE(temporariesIn(dir.path()), QStringList());
    // The server hears of it: every connection is given up, not left open until the server's own end (Qt
    // asks again once after a reset).
    if (!refused)
        QVERIFY(LocalHttpServer::waitUntil([&] { return server.closedConnections() == server.requestCount(); }));
}

void tst_KvHTTPDownload::encodedBodyIsDecoded_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("announceLength");
    QTest::addColumn<QByteArray>("plain"); // what the file must hold
    QTest::addColumn<QByteArray>("hook"); // "NAME=value" of a test build, or empty
    QTest::addColumn<int>("dripMs"); // > 0: the server sends one byte at a time
    const QByteArray plain = halfCompressible();
    const QByteArray gzip = compressed(plain, 16 + MAX_WBITS);
    const QByteArray none;
    QTest::newRow("gzip, its length declared") << QByteArray("gzip") << gzip << true << plain << none << 0;
    QTest::newRow("gzip, no length") << QByteArray("gzip") << gzip << false << plain << none << 0;
    QTest::newRow("gzip in two members") << QByteArray(
        "gzip") << compressed(plain.left(1000), 16 + MAX_WBITS) + compressed(plain.mid(1000), 16 + MAX_WBITS)
                                         << true << plain << none << 0;
    QTest::newRow("deflate, zlib-wrapped")
        << QByteArray("deflate") << compressed(plain, MAX_WBITS) << true << plain << none << 0;
    QTest::newRow("deflate, raw") << QByteArray("deflate") << compressed(plain, -MAX_WBITS) << true << plain << none
                                  << 0;
    QTest::newRow("identity") << QByteArray("identity") << plain << true << plain << none << 0;
    // Past the bomb rule's 10 MiB, at the ratio of an ordinary file.
    const QByteArray large = plain.repeated(16);
    QTest::newRow("gzip, 16 MiB") << QByteArray("gzip") << compressed(large, 16 + MAX_WBITS) << true << large << none
                                  << 0;
    QTest::newRow("gzip, exactly its decoded bound")
        << QByteArray("gzip") << gzip << true << plain << "KV_TEST_DOWNLOAD_LIMIT=" + QByteArray::number(plain.size())
        << 0;
    // A server may send the first byte alone, before the one that tells a raw stream from a wrapped one.
    const QByteArray small = plain.left(400);
    QTest::newRow("deflate, raw, a byte at a time")
        << QByteArray("deflate") << compressed(small, -MAX_WBITS) << true << small << none << 2;
}

void tst_KvHTTPDownload::encodedBodyIsDecoded()
{
    // Qt, asked to decompress, would drop the declared length: the body is asked for as it is, and one a
    // server encodes anyway still arrives as the file it encodes.
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(bool, announceLength);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, hook);
#ifndef KV_TEST_HOOKS
    if (!hook.isEmpty())
        QSKIP("only a test build (KV_TEST_HOOKS) lowers the bound of what a body decodes to");
#endif
    QFETCH(int, dripMs);
    const KvTest::ScopedVariable variable(hook);
    LocalHttpServer server;
    LocalHttpServer::Response response;
    response.headers = { { "Content-Encoding", encoding } };
    response.body = body;
    response.announceLength = announceLength;
    response.dripMs = dripMs;
    server.setRoute("/x", response);
    QTemporaryDir dir;
    const QString path = dir.filePath("installer.exe");
    Calls calls;
    const auto download = startDownload(server, path, calls);
    QVERIFY(calls.waitFor(1));
    QVERIFY2(calls.at(0)->Succeed(), qPrintable(describe(calls.at(0))));
    QVERIFY(contentOf(path) == plain);
    QCOMPARE(server.requests().first().header("Accept-Encoding"), QByteArray("identity"));
    QCOMPARE(temporariesIn(dir.path()), QStringList());
}

void tst_KvHTTPDownload::encodedBodyStopsAtTheReserve()
{
    // A volume with 48 MiB to spare, and a body whose declared (encoded) length fits but which decodes to far
    // more, at a ratio no bomb has: the writer stops at the reserve, as for a body of unknown length.
#ifndef KV_TEST_HOOKS
    QSKIP("only a test build (KV_TEST_HOOKS) moves the reserve");
#endif
    // 64 gzip members of 4 MiB each, a few hundred letters in every 4 KiB of zeros: about 16 times smaller.
    QByteArray block(4 * 1024 * 1024, '\0');
    quint32 state = 2024;
    for (qsizetype at = 0; at < block.size(); at += 4096) {
        for (qsizetype i = 0; i < 400; ++i) {
            state = state * 1664525u + 1013904223u;
            block[at + i] = char('a' + (state >> 28));
        }
    }
    const QByteArray member = compressed(block, 16 + MAX_WBITS);
    QVERIFY(member.size() * 40 > block.size());
    LocalHttpServer server;
    LocalHttpServer::Response response;
    response.headers = { { "Content-Encoding", "gzip" } };
    response.body = member.repeated(64);
    server.setRoute("/x", response);
    QTemporaryDir dir;
    const QString path = dir.filePath("installer.exe");
    plant(path, "the old installer");

    // Read just before the start: whatever else uses the volume changes its free space by far less than the
    // 200 MiB the body has beyond the room left.
    struct statvfs volume;
    QVERIFY(::statvfs(QFile::encodeName(dir.path()).constData(), &volume) == 0);
    const qint64 free = qint64(volume.f_bavail) * qint64(volume.f_frsize);
    const qint64 room = 48 * 1024 * 1024;
    if (free < 2 * room)
        QSKIP("the temporary folder's volume has less than 96 MiB free");
    const KvTest::ScopedVariable reserve("KV_TEST_DOWNLOAD_RESERVE=" + QByteArray::number(free - room));
    Calls calls;
    const auto download = startDownload(server, path, calls);
    QVERIFY(calls.waitFor(1));
    const auto error = calls.at(0);
    QCOMPARE(error->Code(), KvDownloadErrorNoSpace);
    // The writer's words as it stopped the decoded bytes, not the headers' check of the declared length.
    const QRegularExpressionMatch words = QRegularExpression("^Not enough disk space: (\\d+) needed, 0 free$")
                                              .match(QString::fromStdString(error->Text()));
    QVERIFY2(words.hasMatch(), qPrintable(describe(error)));
    QVERIFY2(words.captured(1).toLongLong() != response.body.size(), qPrintable(describe(error)));
    QCOMPARE(contentOf(path), QByteArray("the old installer"));
    QCOMPARE(temporariesIn(dir.path()), QStringList());
}

void tst_KvHTTPDownload::cancel()
{
    LocalHttpServer server;
    const LocalHttpServer::Response silent = LocalHttpServer::heldResponse();
    server.setRoute("/x", silent);
    const QString path = m_dir.filePath("cancelled");
    Calls calls;
    const auto download = IKvHTTPDownload::MallocHTTPDownload(text(server.url("/x")), text(path));
    download->Cancel(); // idle: nothing
    download->Start(calls.completion(), 0);
    QVERIFY(server.waitForRequests(1));
    download->Cancel();
    download->Cancel(); // and again, idle once more
    QVERIFY(LocalHttpServer::waitUntil([&] { return server.closedConnections() == 1; }));
    QVERIFY(LocalHttpServer::waitUntil([&] { return temporariesIn(m_dir.path()).isEmpty(); }));
    QTest::qWait(100);
    QCOMPARE(calls.count(), 0);
    QVERIFY(!QFileInfo::exists(path));

    // The object can start again afterwards.
    server.setBody("/x", "again");
    download->Start(calls.completion(), 0);
    QVERIFY(calls.waitFor(1));
    QVERIFY(calls.at(0)->Succeed());
    QCOMPARE(contentOf(path), QByteArray("again"));
}

void tst_KvHTTPDownload::fileThatCannotBeOpened()
{
    LocalHttpServer server;
    server.setBody("/x", "bytes");
    Calls calls;
    const auto download
        = IKvHTTPDownload::MallocHTTPDownload(text(server.url("/x")), text(m_dir.filePath("missing/folder/file")));
    QVERIFY(download->Start(calls.completion(), 0)->Succeed());
    QCOMPARE(calls.count(), 1);
    const auto error = calls.at(0);
    QCOMPARE(error->Code(), -1);
    QCOMPARE(QString::fromStdString(error->Title()), "Error");
    QVERIFY2(error->Text().rfind("Failed to open file for writing: ", 0) == 0, error->Text().c_str());
    QCOMPARE(QString::fromStdString(error->Function()), "StartDowload");
    QTest::qWait(100);
    QCOMPARE(calls.count(), 1);
    QCOMPARE(server.requestCount(), 0); // nothing asked of the network for a file that cannot be written
}

void tst_KvHTTPDownload::savePath_data()
{
    QTest::addColumn<QString>("planted"); // what is at the save path before the start
    QTest::addColumn<bool>("downloads");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("an older regular file") << "file" << true;
    QTest::newRow("a link to a file elsewhere") << "link" << false;
    QTest::newRow("a link to nowhere") << "dangling" << false;
    QTest::newRow("a FIFO") << "fifo" << false;
    QTest::newRow("a folder") << "folder" << false;
}

void tst_KvHTTPDownload::savePath()
{
    QFETCH(QString, planted);
    QFETCH(bool, downloads);
    LocalHttpServer server;
    server.setBody("/x", "the new bytes");
    QTemporaryDir dir;
    const QString path = dir.filePath("installer.exe");
    const QString elsewhere = dir.filePath("elsewhere");
    // Another name of the old file (a hard link) and the target of a planted link keep what they held.
    QFile other(elsewhere);
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("the user's bytes") == 16);
    other.close();
    if (planted == "file")
        QVERIFY(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()) == 0);
    else if (planted == "link")
        QVERIFY(QFile::link(elsewhere, path));
    else if (planted == "dangling")
        QVERIFY(QFile::link(dir.filePath("nowhere"), path));
    else if (planted == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (planted == "folder")
        QVERIFY(QDir(dir.path()).mkdir("installer.exe"));

    Calls calls;
    const auto download = IKvHTTPDownload::MallocHTTPDownload(text(server.url("/x")), text(path));
    {
        const FifoRescue rescue(path);
        download->Start(calls.completion(), 0);
        if (!downloads)
            QCOMPARE(calls.count(), 1); // at once, without waiting for anyone
    }
    QVERIFY(calls.waitFor(1));
    QTest::qWait(50);
    QCOMPARE(calls.count(), 1);
    QCOMPARE(contentOf(elsewhere), QByteArray("the user's bytes"));
    if (downloads) {
        QVERIFY2(calls.at(0)->Succeed(), qPrintable(describe(calls.at(0))));
        QCOMPARE(contentOf(path), QByteArray("the new bytes"));
        // A second download into the same path works as well.
        download->Start(calls.completion(), 0);
        QVERIFY(calls.waitFor(2));
        QVERIFY2(calls.at(1)->Succeed(), qPrintable(describe(calls.at(1))));
        QCOMPARE(contentOf(path), QByteArray("the new bytes"));
        return;
    }
    QVERIFY2(calls.at(0)->Text().rfind("Failed to open file for writing: ", 0) == 0, calls.at(0)->Text().c_str());
    QCOMPARE(server.requestCount(), 0);
    QVERIFY(!QFileInfo::exists(dir.filePath("nowhere")));
    const QFileInfo after(path);
    QCOMPARE(after.isSymLink(), planted == "link" || planted == "dangling");
    QCOMPARE(after.isDir(), planted == "folder");
}

void tst_KvHTTPDownload::bodyLongerThanItMayBe_data()
{
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("downloads");
    // The test build stops an undeclared body after 64 KiB in place of 4 GiB; a declared length is the bound.
    QTest::newRow("1 MiB without a length") << false << false;
    QTest::newRow("1 MiB with its length") << true << true;
}

void tst_KvHTTPDownload::bodyLongerThanItMayBe()
{
#ifndef KV_TEST_HOOKS
    QSKIP("only a test build (KV_TEST_HOOKS) lowers the bound of a body without a length");
#endif
    QFETCH(bool, announced);
    QFETCH(bool, downloads);
    qputenv("KV_TEST_DOWNLOAD_LIMIT", "65536");
    const auto restore = qScopeGuard([] { qunsetenv("KV_TEST_DOWNLOAD_LIMIT"); });
    LocalHttpServer server;
    LocalHttpServer::Response big;
    big.generatedSize = 1024 * 1024;
    big.announceLength = announced;
    server.setRoute("/x", big);
    QTemporaryDir dir;
    const QString path = dir.filePath("installer.exe");
    Calls calls;
    const auto download = IKvHTTPDownload::MallocHTTPDownload(text(server.url("/x")), text(path));
    download->Start(calls.completion(), 0);
    QVERIFY(calls.waitFor(1));
    QTest::qWait(50);
    QCOMPARE(calls.count(), 1);
    if (downloads) {
        QVERIFY2(calls.at(0)->Succeed(), qPrintable(describe(calls.at(0))));
        QCOMPARE(QFileInfo(path).size(), big.generatedSize);
        return;
    }
    QCOMPARE(
        QString::fromStdString(calls.at(0)->Text()), "KvHTTPDownloadWin download error:Body longer than 65536 bytes");
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(temporariesIn(dir.path()), QStringList());
    QVERIFY(LocalHttpServer::waitUntil([&] { return server.closedConnections() == 1; }));
}

void tst_KvHTTPDownload::liveTemporaryOfAnotherDownloadStays()
{
    // Two downloads of one file: the later one's clean-up finds the earlier one's temporary locked and leaves
    // it, so both end whole.
    LocalHttpServer server;
    server.queueResponse("/x", LocalHttpServer::heldResponse("the first"));
    server.setBody("/x", "the second");
    QTemporaryDir dir;
    const QString path = dir.filePath("t");
    Calls first, second;
    const auto running = startDownload(server, path, first);
    QVERIFY(server.waitForRequests(1));
    const QStringList live = temporariesIn(dir.path());
    QCOMPARE(live.size(), 1);
    const auto later = startDownload(server, path, second);
    QVERIFY(second.waitFor(1));
    QVERIFY2(second.at(0)->Succeed(), qPrintable(describe(second.at(0))));
    QCOMPARE(temporariesIn(dir.path()), live);
    server.release();
    QVERIFY(first.waitFor(1));
    QVERIFY2(first.at(0)->Succeed(), qPrintable(describe(first.at(0))));
    QCOMPARE(contentOf(path), QByteArray("the first"));
    QCOMPARE(temporariesIn(dir.path()), QStringList());
}

void tst_KvHTTPDownload::writeFailureIsNeverSuccess()
{
    // A disk that takes nothing: with a file size limit of 0 every write fails (EFBIG, its signal ignored).
    // Sizes below and above one read's worth.
    struct rlimit before {
    };
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
    });
    struct rlimit none = before;
    none.rlim_cur = 0;
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &none) == 0);
    LocalHttpServer server;
    LocalHttpServer::Response small;
    small.body = "tiny";
    server.setRoute("/small", small);
    LocalHttpServer::Response big;
    big.generatedSize = 8 * 1024 * 1024;
    server.setRoute("/big", big);
    for (const char *route : { "/small", "/big" }) {
        Calls calls;
        const auto download = IKvHTTPDownload::MallocHTTPDownload(
            text(server.url(route)), text(m_dir.filePath(QString::fromLatin1(route + 1) + ".full")));
        download->Start(calls.completion(), 0);
        QVERIFY(calls.waitFor(1));
        QTest::qWait(50);
        QCOMPARE(calls.count(), 1);
        const auto error = calls.at(0);
        QVERIFY2(!error->Succeed(), route);
        QCOMPARE(error->Code(), -1);
        QCOMPARE(QString::fromStdString(error->Title()), "Error");
        QCOMPARE(QString::fromStdString(error->Text()), "Failed to write file: File too large");
        QCOMPARE(temporariesIn(m_dir.path()), QStringList());
    }
}

void tst_KvHTTPDownload::secondStartStopsTheFirst()
{
    LocalHttpServer server;
    const LocalHttpServer::Response held = LocalHttpServer::heldResponse("first");
    server.queueResponse("/x", held);
    server.setBody("/x", "second");
    const QString path = m_dir.filePath("twice");
    Calls first, second;
    const auto download = IKvHTTPDownload::MallocHTTPDownload(text(server.url("/x")), text(path));
    download->Start(first.completion(), 0);
    QVERIFY(server.waitForRequests(1));
    download->Start(second.completion(), 0);
    QCOMPARE(first.count(), 1); // at once, before the new download starts
    const auto refused = first.at(0);
    QCOMPARE(refused->Code(), -1);
    QCOMPARE(QString::fromStdString(refused->Title()), "waring");
    QCOMPARE(QString::fromStdString(refused->Text()), "KvHTTPDownloadWin has get run");
    QVERIFY(second.waitFor(1));
    QVERIFY(second.at(0)->Succeed());
    server.release(); // the first reply would have had more to write
    QVERIFY(LocalHttpServer::waitUntil([&] { return server.closedConnections() == 2; }));
    QTest::qWait(100);
    QCOMPARE(first.count(), 1);
    QCOMPARE(second.count(), 1);
    QCOMPARE(contentOf(path), QByteArray("second"));
}

void tst_KvHTTPDownload::onOtherThreads()
{
    LocalHttpServer server;
    LocalHttpServer::Response body;
    body.generatedSize = 300000;
    server.setRoute("/x", body);
    const QByteArray expected = LocalHttpServer::generatedBytes(0, body.generatedSize);
    Calls calls;
    const QString path = m_dir.filePath("worker");
    const auto download = IKvHTTPDownload::MallocHTTPDownload(text(server.url("/x")), text(path));
    std::thread([&] { download->Start(calls.completion(), 0); }).join();
    QVERIFY(calls.waitFor(1));
    QVERIFY2(calls.at(0)->Succeed(), qPrintable(describe(calls.at(0))));
    QVERIFY(contentOf(path) == expected);

    // The one-shot form on both threads, its object gone after the completion.
    Calls detached;
    IKvHTTPDownload::DetachHTTPDownload(text(server.url("/x")), text(m_dir.filePath("d1")), detached.completion(), 0);
    std::thread([&] {
        IKvHTTPDownload::DetachHTTPDownload(
            text(server.url("/x")), text(m_dir.filePath("d2")), detached.completion(), 0);
    }).join();
    QVERIFY(detached.waitFor(2));
    QVERIFY(detached.at(0)->Succeed() && detached.at(1)->Succeed());
    QVERIFY(contentOf(m_dir.filePath("d1")) == expected);
    QVERIFY(contentOf(m_dir.filePath("d2")) == expected);

    // A cancel from the application thread reaches a download running on a worker: no completion.
    const LocalHttpServer::Response silent = LocalHttpServer::heldResponse();
    server.setRoute("/silent", silent);
    Calls cancelled;
    const auto stalled
        = IKvHTTPDownload::MallocHTTPDownload(text(server.url("/silent")), text(m_dir.filePath("stalled")));
    std::thread([&] { stalled->Start(cancelled.completion(), 0); }).join();
    QVERIFY(server.waitForRequests(4));
    QVERIFY(LocalHttpServer::waitUntil([&] {
        stalled->Cancel();
        return server.closedConnections() == 4;
    }));
    QTest::qWait(100);
    QCOMPARE(cancelled.count(), 0);
}

QTEST_GUILESS_MAIN(tst_KvHTTPDownload)
#include "tst_KvHTTPDownload.moc"
