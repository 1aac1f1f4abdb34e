// One GET into one file. The start routine prepares a temporary beside the target and issues the request on
// the application thread, or inside an IKvThread task with a private loop and manager (KvHTTPShared.h).
// Received bytes go to a writer thread (KvFileWriter), so the loop's thread never waits on the disk; the
// reply's buffer and the writer's queue are bounded, and the reply is read only while the writer has room.
// A run ends when both sides are done: the reply finished and the file renamed over the target (or removed),
// every write and the close checked. Only a whole body reaches the target: a write failure, a full volume, a
// body cut short or past its bound, a stall, headers that never end and a cancel all remove the temporary.
// The body is asked for as it is: Qt, asked to decompress, drops the declared length the cut check needs. A
// server that encodes it anyway has it decoded by the writer, whose stream must end. A failure is reported
// once, never as a cancel; how a run ends, the reply's side and the file's, is KvDownloadEnd's table.
#include "KvHTTPDownloadWin.h"

#include "KvDownloadEnd.h"
#include "KvErrorAt.h"
#include "KvFileWriter.h"
#include "KvHTTPShared.h"
#include "WholeFile.h"

#include <QEventLoop>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace Mirtavel
{
namespace
{
    // Where news from the writer's thread goes: a call queued to an object of the run's thread, while the
    // run lasts. Closed before that object goes, so nothing is ever queued to a deleted object.
    struct Mailbox {
        std::mutex lock;
        QObject *target = nullptr;

        void Post(std::function<void()> call)
        {
            std::lock_guard<std::mutex> guard(lock);
            if (target)
                QMetaObject::invokeMethod(target, std::move(call), Qt::QueuedConnection);
        }
        void Close()
        {
            std::lock_guard<std::mutex> guard(lock);
            target = nullptr;
        }
    };

    constexpr qint64 replyBuffer = 4 * 1024 * 1024;
    constexpr qint64 chunk = 1024 * 1024;
    // Far above any installer: a body that never ends stops here.
    constexpr qint64 undeclaredLimit = qint64(4) * 1024 * 1024 * 1024;
    // Qt bounds neither the bytes nor the time of the headers: a server that never ends them is given up.
    constexpr int headersSeconds = 30;
    // A body that brings less than stallBytes in any window of stallSeconds has stalled.
    constexpr int stallSeconds = 60;
    constexpr qint64 stallBytes = 1024;

    // Seconds of a time bound; a test build takes a shorter one from the variable.
    std::chrono::seconds timeBound([[maybe_unused]] const char *variable, int seconds)
    {
#ifdef KV_TEST_HOOKS
        if (const int shorter = qEnvironmentVariableIntValue(variable); shorter > 0)
            seconds = shorter;
#endif
        return std::chrono::seconds(seconds);
    }

    // The length the server declared, -1 when none.
    qint64 declaredLength(QNetworkReply *reply)
    {
        bool declared = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
        return declared && length >= 0 ? length : -1;
    }

    // The writer's failure, as the table reads it. Its words are read first: the kind is set with them.
    void fileEnd(const KvFileWriter &file, KvDownload::ReplyEnd *end)
    {
        end->fileFailure = file.Failure();
        if (end->fileFailure.empty())
            return;
        switch (file.Fault()) {
        case KvFileWriter::BodyFault::CutShort:
            end->file = KvDownload::FileFault::StreamCutShort;
            return;
        case KvFileWriter::BodyFault::Damaged:
            end->file = KvDownload::FileFault::BodyRefused;
            return;
        case KvFileWriter::BodyFault::None:
            break;
        }
        end->file = file.FailedForSpace() ? KvDownload::FileFault::NoSpace : KvDownload::FileFault::Write;
    }

    // The most a body of unknown length may bring, on the wire or decoded: undeclaredLimit.
    qint64 undeclaredBound()
    {
#ifdef KV_TEST_HOOKS
        // Tests stop an endless body after kilobytes, not gigabytes.
        if (const qint64 limit = qEnvironmentVariable("KV_TEST_DOWNLOAD_LIMIT").toLongLong(); limit > 0)
            return limit;
#endif
        return undeclaredLimit;
    }

    // The most a reply may bring on the wire: the length it declared, else undeclaredBound().
    qint64 bodyLimit(QNetworkReply *reply)
    {
        if (const qint64 length = declaredLength(reply); length >= 0)
            return length;
        return undeclaredBound();
    }
} // namespace

struct KvHTTPDownloadWin::Run {
    // Where a run stands; each handler looks here first, as every step of the run moves it on.
    enum class Phase {
        AwaitingHeaders, // the request is out
        Receiving, // headers seen: the body is read while the writer has room
        CancelAsked, // Cancel() aborts the reply: its end is silent
        Finishing, // the reply has ended or was given up: the writer renames or removes the temporary
        Cancelled, // ended by the cancel: the writer removes the temporary, nobody is told
        Ended,
    };

    QThread *thread = nullptr;
    QNetworkReply *reply = nullptr;
    std::shared_ptr<KvFileWriter> file;
    CompletionCallback completion;
    QEventLoop *loop = nullptr; // the worker's private loop; null on the application thread
    QList<QMetaObject::Connection> connections;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    Phase phase = Phase::AwaitingHeaders;
    qint64 received = 0; // body bytes handed to the file
    qint64 receivedAtTick = 0; // what had arrived at the stall timer's last tick
    QTimer *headersTimer = nullptr; // children of the reply
    QTimer *stallTimer = nullptr;
    std::shared_ptr<const IKvError> record; // the network's failure or the file's, once known

    // A run abandoned with its object leaves no writer waiting for bytes that never come.
    ~Run()
    {
        if (file)
            file->Stop();
    }

    bool NetworkDone() const { return phase == Phase::Finishing || phase == Phase::Cancelled || phase == Phase::Ended; }

    void DisconnectReply()
    {
        for (const QMetaObject::Connection &connection : std::as_const(connections))
            QObject::disconnect(connection);
        connections.clear();
    }

    // The reply stops at once and the temporary goes: the run ends with failure once the writer is done.
    void Abandon(std::shared_ptr<const IKvError> failure)
    {
        DisconnectReply();
        reply->abort();
        phase = Phase::Finishing;
        record = std::move(failure);
        file->Stop();
    }

    // A body past its bound: the reply stops at once and the temporary goes, as after an error.
    bool PastLimit(qint64 more)
    {
        const qint64 limit = bodyLimit(reply);
        if (received + more <= limit)
            return false;
        Abandon(KvDownload::TooLong(limit));
        return true;
    }

    // The body's encoding when it is to be decoded, "" when it goes to the file as it is: an error status's
    // body is dropped whatever its encoding. Read with the body, not with the first headers, which may be a
    // redirect's.
    std::string BodyEncoding() const
    {
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
            return std::string();
        return KvBodyDecoder::EncodingOf(*reply);
    }

    // How the run ends as far as it is known now, the reply's side and the file's, for KvDownloadEnd's table.
    KvDownload::ReplyEnd Ending() const
    {
        KvDownload::ReplyEnd end;
        end.error = reply->error();
        end.cancelAsked = phase == Phase::CancelAsked;
        end.headersSeen = phase != Phase::AwaitingHeaders;
        end.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        end.declared = declaredLength(reply);
        end.received = received + reply->bytesAvailable();
        end.limit = bodyLimit(reply);
        end.encoded = !BodyEncoding().empty();
        fileEnd(*file, &end);
        return end;
    }

    // Before the body's first byte goes to the file. A body the server encoded though it was asked for it as
    // it is gets decoded, and nobody knows its decoded length: what it decodes to is bounded as a body of
    // unknown length is. False when abandoned.
    bool BeginBody()
    {
        const std::string encoding = BodyEncoding();
        if (encoding.empty())
            return true;
        std::unique_ptr<KvBodyDecoder> decoder = KvBodyDecoder::ForEncoding(encoding);
        if (!decoder) {
            Abandon(KvDownload::DownloadError(
                KvErrFailure, "KvHTTPDownloadWin download error:The body is encoded as " + encoding));
            return false;
        }
        const qint64 most = undeclaredBound();
        decoder->Bound(uint64_t(most), "Body longer than " + std::to_string(most) + " bytes once decoded");
        file->Decode(std::move(decoder));
        file->WatchSpace();
        return true;
    }

    // Ends the run without a record: no handler of it runs again, and the writer drops what it holds.
    void Stop()
    {
        phase = Phase::Ended;
        mailbox->Close();
        DisconnectReply();
        if (reply) {
            reply->abort();
            if (!loop)
                reply->deleteLater();
            reply = nullptr;
        }
        if (loop)
            loop->quit();
        if (file)
            file->Stop();
    }
};

namespace
{
    std::shared_ptr<const IKvError> alreadyRunning()
    {
        return KV_ERROR(KvErrFailure, "waring", "%s", "KvHTTPDownloadWin has get run");
    }
} // namespace

std::shared_ptr<IKvHTTPDownload> IKvHTTPDownload::MallocHTTPDownload(
    const std::string &url, const std::string &savePath)
{
    return std::make_shared<KvHTTPDownloadWin>(url, savePath);
}

std::shared_ptr<const IKvError> IKvHTTPDownload::DetachHTTPDownload(
    const std::string &url, const std::string &savePath, CompletionCallback callback, int timeout)
{
    auto download = std::make_shared<KvHTTPDownloadWin>(url, savePath);
    // The wrapper owns the object until the completion: the cycle through the object's run ends there.
    auto owner = std::make_shared<std::shared_ptr<KvHTTPDownloadWin>>(download);
    return download->Start(
        [owner, callback = std::move(callback)](std::shared_ptr<const IKvError> error) {
            owner->reset();
            if (callback)
                callback(std::move(error));
        },
        timeout);
}

KvHTTPDownloadWin::KvHTTPDownloadWin(std::string url, std::string savePath)
    : m_savePath(std::move(savePath))
    , m_url(std::move(url))
    , m_parameters(IKvDictionary::MallocDictionary())
{
}

KvHTTPDownloadWin::~KvHTTPDownloadWin()
{
    // A worker's task holds the object, so a run here is one of the application thread. Released on that
    // thread (a completion or progress callback may do it), the run stops now; released elsewhere, its
    // handlers find the object gone and the reply goes with the manager.
    if (const std::shared_ptr<Run> run = RunningRun(); run && run->thread == QThread::currentThread())
        run->Stop();
}

std::shared_ptr<KvHTTPDownloadWin::Run> KvHTTPDownloadWin::RunningRun() const
{
    std::lock_guard<std::mutex> lock(m_runLock);
    return m_run;
}

void KvHTTPDownloadWin::Forget(const Run &run)
{
    std::lock_guard<std::mutex> lock(m_runLock);
    if (m_run.get() == &run)
        m_run.reset();
}

std::shared_ptr<const IKvError> KvHTTPDownloadWin::Start(CompletionCallback callback, int timeout)
{
    // The completion of a download this start replaces may release the object.
    const std::shared_ptr<KvHTTPDownloadWin> self = shared_from_this();
    const std::string fullUrl = FullURL();
    if (KvHTTP::OnApplicationThread()) {
        if (!m_manager)
            m_manager = KvHTTP::MakeApplicationManager();
        StartDowload(fullUrl, callback, timeout, *m_manager, nullptr);
        return KV_SUCCEED();
    }
    if (const std::shared_ptr<Run> running = RunningRun(); running && running->thread != QThread::currentThread()) {
        // Its reply belongs to another thread's loop and cannot be stopped from here.
        if (callback)
            callback(alreadyRunning());
        return KV_SUCCEED();
    }
    if (m_worker && KvHTTP::InWorkerOf(this))
        KvHTTP::ReleaseElsewhere(std::move(m_worker));
    m_worker.reset(); // waits for an earlier task of this object to end
    m_worker = KvHTTP::StartWorker(weak_from_this(),
        [this, fullUrl, callback = std::move(callback), timeout](QEventLoop &loop, QNetworkAccessManager &manager) {
            return StartDowload(fullUrl, callback, timeout, manager, &loop);
        });
    return KV_SUCCEED();
}

bool KvHTTPDownloadWin::StartDowload(const std::string &fullUrl, const CompletionCallback &completion, int timeout,
    QNetworkAccessManager &manager, QEventLoop *loop)
{
    if (const std::shared_ptr<Run> previous = RunningRun()) {
        if (previous->thread != QThread::currentThread()) {
            if (completion)
                completion(alreadyRunning());
            return false;
        }
        // Never two replies into one file: the running one stops, and hears of it once.
        Forget(*previous);
        previous->Stop();
        if (previous->completion)
            previous->completion(alreadyRunning());
    }

    auto run = std::make_shared<Run>();
    run->thread = QThread::currentThread();
    run->completion = completion;
    run->loop = loop;
    // Opened before anything is asked of the network; emptied by the writer once an earlier writer of
    // this object has let go of the file.
    int error = 0;
    run->file = KvFileWriter::Open(m_savePath, &error);
    if (!run->file) {
        const auto record = KV_ERROR_AT("StartDowload", KvErrFailure, "Error", "Failed to open file for writing: %s",
            wholefile::describe(error).c_str());
        if (completion)
            completion(record);
        return false;
    }
    QNetworkRequest request = KvHTTP::MakeRequest(fullUrl, timeout);
    QNetworkReply *reply = manager.get(request);
    reply->setReadBufferSize(replyBuffer);
    run->reply = reply;
    run->mailbox->target = reply;
    {
        std::lock_guard<std::mutex> lock(m_runLock);
        m_run = run;
    }

    const std::weak_ptr<KvHTTPDownloadWin> weak = weak_from_this();
    const std::weak_ptr<Run> weakRun = run;
    const std::shared_ptr<Mailbox> mailbox = run->mailbox;
    const bool started = run->file->Start(std::exchange(m_lastWriter, run->file),
        [weak, weakRun, mailbox] { mailbox->Post([weak, weakRun] { OnWriterNews(weak, weakRun); }); });
    ConnectReply(weak, run);
    if (!started) { // no writer thread: it has ended, failed, and says so through the run
        Advance(weak, run);
        return run->phase != Run::Phase::Ended;
    }
    return true;
}

void KvHTTPDownloadWin::ConnectReply(const std::weak_ptr<KvHTTPDownloadWin> &weak, const std::shared_ptr<Run> &run)
{
    QNetworkReply *reply = run->reply;
    run->connections << QObject::connect(reply, &QNetworkReply::readyRead, [weak, run] { Advance(weak, run); });
    run->connections << QObject::connect(reply, &QNetworkReply::downloadProgress,
        [weak](qint64 received, qint64 total) { OnProgress(weak, received, total); });
    run->connections << QObject::connect(reply, &QNetworkReply::finished, [weak, run] { Advance(weak, run); });
    run->connections << QObject::connect(reply, &QNetworkReply::metaDataChanged, [weak, run] { OnHeaders(weak, run); });

    // From the request to complete headers.
    run->headersTimer = new QTimer(reply);
    run->headersTimer->setSingleShot(true);
    run->connections << QObject::connect(
        run->headersTimer, &QTimer::timeout, [weak, run] { OnHeadersTimeout(weak, run); });
    run->headersTimer->start(timeBound("KV_TEST_DOWNLOAD_HEADERS", headersSeconds));
    // From the headers on, a window in which too little arrived ends the body.
    run->stallTimer = new QTimer(reply);
    run->stallTimer->setInterval(timeBound("KV_TEST_DOWNLOAD_STALL", stallSeconds));
    run->connections << QObject::connect(run->stallTimer, &QTimer::timeout, [weak, run] { OnStallTick(weak, run); });
}

void KvHTTPDownloadWin::OnWriterNews(const std::weak_ptr<KvHTTPDownloadWin> &object, const std::weak_ptr<Run> &run)
{
    if (const std::shared_ptr<Run> news = run.lock())
        Advance(object, news);
}

void KvHTTPDownloadWin::OnProgress(const std::weak_ptr<KvHTTPDownloadWin> &object, qint64 received, qint64 total)
{
    if (total <= 0)
        return;
    ProgressCallback progress;
    if (const auto self = object.lock())
        progress = self->m_progress;
    if (progress)
        progress(float(received) * 100.0f / float(total));
}

void KvHTTPDownloadWin::OnHeaders(const std::weak_ptr<KvHTTPDownloadWin> &object, const std::shared_ptr<Run> &run)
{
    if (run->phase != Run::Phase::AwaitingHeaders)
        return;
    run->phase = Run::Phase::Receiving;
    run->headersTimer->stop();
    run->receivedAtTick = run->received;
    run->stallTimer->start();
    // A declared length is checked against the volume before its first byte is written; without one the
    // writer reads the free space again as the body grows.
    const qint64 declared = declaredLength(run->reply);
    if (declared < 0) {
        run->file->WatchSpace();
        return;
    }
    const qint64 usable = run->file->UsableBytes();
    if (usable >= 0 && declared > usable) {
        run->Abandon(KvDownload::DownloadError(KvDownloadErrorNoSpace, KvFileWriter::NoSpaceText(declared, usable)));
        Advance(object, run);
    }
}

void KvHTTPDownloadWin::OnHeadersTimeout(
    const std::weak_ptr<KvHTTPDownloadWin> &object, const std::shared_ptr<Run> &run)
{
    if (run->phase != Run::Phase::AwaitingHeaders)
        return;
    const std::chrono::seconds bound = timeBound("KV_TEST_DOWNLOAD_HEADERS", headersSeconds);
    run->Abandon(KvDownload::DownloadError(
        KvErrFailure, "No complete headers within " + std::to_string(bound.count()) + " seconds"));
    Advance(object, run);
}

void KvHTTPDownloadWin::OnStallTick(const std::weak_ptr<KvHTTPDownloadWin> &object, const std::shared_ptr<Run> &run)
{
    if (run->NetworkDone())
        return;
    const qint64 arrived = run->received + run->reply->bytesAvailable();
    // Bytes held back by a writer without room are the disk's delay, not the server's.
    if (arrived - run->receivedAtTick < stallBytes && !run->file->WantsRoom()) {
        run->Abandon(KvDownload::DownloadError(KvDownloadErrorStalled, "The download stalled"));
        Advance(object, run);
        return;
    }
    run->receivedAtTick = arrived;
}

void KvHTTPDownloadWin::Advance(const std::weak_ptr<KvHTTPDownloadWin> &object, const std::shared_ptr<Run> &run)
{
    bool ended = false;
    std::shared_ptr<const IKvError> record;
    if (auto self = object.lock())
        record = self->DownloadFinished(*run, &ended);
    // Nothing of the object is touched from here on: the completion may release it.
    if (ended && record && run->completion)
        run->completion(record);
}

std::shared_ptr<const IKvError> KvHTTPDownloadWin::DownloadFinished(Run &run, bool *ended)
{
    *ended = false;
    if (run.phase == Run::Phase::Ended || !run.reply)
        return nullptr;
    QNetworkReply *reply = run.reply;
    if (!run.NetworkDone()) {
        if (!run.file->Failure().empty() || reply->isFinished()) {
            EndReply(run);
        } else {
            // While the writer has room the reply is read; otherwise the writer's news comes back here.
            while (reply->bytesAvailable() > 0 && !run.file->WantsRoom()) {
                QByteArray bytes = reply->read(chunk);
                if (run.PastLimit(bytes.size()) || (run.received == 0 && !run.BeginBody()))
                    break;
                run.received += bytes.size();
                run.file->Push(std::move(bytes));
            }
            if (!run.NetworkDone())
                return nullptr;
        }
    }
    // The file is closed before anyone hears of the end; a cancel has nobody to tell.
    const bool silent = run.phase == Run::Phase::Cancelled;
    if (!silent && !run.file->Ended())
        return nullptr;
    std::shared_ptr<const IKvError> record = run.record;
    if (!record && !silent) {
        // The reply brought its body whole: how its file ended decides.
        const KvDownload::ReplyEnd end = run.Ending();
        const KvDownload::Outcome outcome = KvDownload::Decide(end);
        record = outcome == KvDownload::Outcome::Whole ? KV_SUCCEED_AT("DownloadFinished")
                                                       : KvDownload::RecordOf(outcome, end);
    }
    EndRun(run);
    *ended = true;
    return record;
}

void KvHTTPDownloadWin::EndReply(Run &run)
{
    QNetworkReply *reply = run.reply;
    const KvDownload::ReplyEnd end = run.Ending();
    const KvDownload::Outcome outcome = KvDownload::Decide(end);
    switch (outcome) {
    case KvDownload::Outcome::Cancelled:
        run.phase = Run::Phase::Cancelled;
        run.file->Stop();
        return;
    case KvDownload::Outcome::TooLong:
    case KvDownload::Outcome::WriteFailed:
    case KvDownload::Outcome::NoSpace:
    case KvDownload::Outcome::BodyRefused:
        // The reply stops at once, should it still run, and its abort is no cancel.
        run.Abandon(KvDownload::RecordOf(outcome, end));
        return;
    case KvDownload::Outcome::Whole: {
        QByteArray rest = reply->readAll();
        if (run.received == 0 && !rest.isEmpty() && !run.BeginBody())
            return;
        run.phase = Run::Phase::Finishing;
        run.received = end.received;
        run.file->Push(std::move(rest));
        run.file->Finish();
        return;
    }
    default:
        run.phase = Run::Phase::Finishing;
        run.record = KvDownload::RecordOf(outcome, end);
        run.file->Stop();
        return;
    }
}

void KvHTTPDownloadWin::EndRun(Run &run)
{
    run.phase = Run::Phase::Ended;
    Forget(run); // before the reply is let go: a cancel from another thread posts to it
    run.mailbox->Close();
    run.DisconnectReply();
    if (run.loop) {
        run.loop->quit(); // the worker's manager takes the reply with it
    } else {
        run.reply->deleteLater();
        KvHTTP::ClearAccessCacheWhenIdle(run.reply);
    }
    run.reply = nullptr;
}

void KvHTTPDownloadWin::Cancel()
{
    const auto cancel = [](const std::shared_ptr<Run> &run) {
        if (!run->reply)
            return;
        // A reply that already ended otherwise keeps its outcome: its abort does nothing.
        const bool running = !run->reply->isFinished() || run->reply->error() == QNetworkReply::OperationCanceledError;
        if (running && (run->phase == Run::Phase::AwaitingHeaders || run->phase == Run::Phase::Receiving))
            run->phase = Run::Phase::CancelAsked;
        run->reply->abort();
    };
    std::shared_ptr<Run> run;
    {
        std::lock_guard<std::mutex> lock(m_runLock);
        if (!m_run)
            return;
        run = m_run;
        if (run->thread != QThread::currentThread()) {
            // The reply's own thread does it. While the run is current its reply lives; a reply deleted before
            // the call is delivered takes the call with it.
            QMetaObject::invokeMethod(
                run->reply, [run, cancel] { cancel(run); }, Qt::QueuedConnection);
            return;
        }
    }
    cancel(run);
}
} // namespace Mirtavel
