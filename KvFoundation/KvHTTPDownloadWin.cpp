// One GET into one file. The start routine opens the file and issues the request on the application
// thread, or inside an IKvThread task with a private loop and manager (KvHTTPShared.h). Received bytes go
// to a writer thread (KvFileWriter), so the loop's thread never waits on the disk; the reply's buffer and
// the writer's queue are bounded, and the reply is read only while the writer has room. A run ends when
// both sides are done: the reply finished and the file closed, every write and the close checked. A write
// failure stops the reply and is reported once, never as a cancel. A cancel and a time-out both end the
// reply with Qt's cancel code, so the run keeps a flag: only a cancel stays silent.
#include "KvHTTPDownloadWin.h"

#include "KvFileWriter.h"
#include "KvHTTPShared.h"

#include <Mirtavel/IKvLogConfig.h>

#include <QEventLoop>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

#include <cerrno>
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

    // The most a reply may bring: the length it declared, else undeclaredLimit.
    qint64 bodyLimit(QNetworkReply *reply)
    {
        bool declared = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
        if (declared && length >= 0)
            return length;
#ifdef KV_TEST_HOOKS
        // Tests stop an endless body after kilobytes, not gigabytes.
        if (const qint64 limit = qEnvironmentVariable("KV_TEST_DOWNLOAD_LIMIT").toLongLong(); limit > 0)
            return limit;
#endif
        return undeclaredLimit;
    }
} // namespace

struct KvHTTPDownloadWin::Run {
    QThread *thread = nullptr;
    QNetworkReply *reply = nullptr;
    std::shared_ptr<KvFileWriter> file;
    CompletionCallback completion;
    QEventLoop *loop = nullptr; // the worker's private loop; null on the application thread
    QList<QMetaObject::Connection> connections;
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    bool cancelled = false;
    bool networkDone = false;
    bool silent = false; // cancelled: no completion
    bool ended = false;
    qint64 received = 0; // body bytes handed to the file
    std::shared_ptr<const IKvError> record; // the network's failure or the file's, once known

    // A run abandoned with its object leaves no writer waiting for bytes that never come.
    ~Run()
    {
        if (file)
            file->Stop();
    }

    void DisconnectReply()
    {
        for (const QMetaObject::Connection &connection : std::as_const(connections))
            QObject::disconnect(connection);
        connections.clear();
    }

    // Ends the run without a record: no handler of it runs again, and the writer drops what it holds.
    void Stop()
    {
        ended = true;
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
    const char *errorName(QNetworkReply::NetworkError error)
    {
        switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return "Connection Refused Error";
        case QNetworkReply::RemoteHostClosedError:
            return "Remote Host Closed Error";
        default:
            return "Unknown Error";
        }
    }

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
        char text[256];
        const auto record = KV_ERROR(
            KvErrFailure, "Error", "Failed to open file for writing: %s", strerror_r(error, text, sizeof text));
        if (completion)
            completion(record);
        return false;
    }
    QNetworkReply *reply = manager.get(KvHTTP::MakeRequest(fullUrl, timeout));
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
    const bool started = run->file->Start(std::exchange(m_lastWriter, run->file), [weak, weakRun, mailbox] {
        mailbox->Post([weak, weakRun] {
            if (const auto news = weakRun.lock())
                Advance(weak, news);
        });
    });
    run->connections << QObject::connect(reply, &QNetworkReply::readyRead, [weak, run] { Advance(weak, run); });
    run->connections << QObject::connect(
        reply, &QNetworkReply::downloadProgress, [weak](qint64 received, qint64 total) {
            if (total <= 0)
                return;
            ProgressCallback progress;
            if (const auto self = weak.lock())
                progress = self->m_progress;
            if (progress)
                progress(float(received) * 100.0f / float(total));
        });
    run->connections << QObject::connect(reply, &QNetworkReply::finished, [weak, run] { Advance(weak, run); });
    if (!started) { // no writer thread: it has ended, failed, and says so through the run
        Advance(weak, run);
        return !run->ended;
    }
    return true;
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
    if (run.ended || !run.reply)
        return nullptr;
    QNetworkReply *reply = run.reply;
    // A body past its bound: the reply stops at once and the file keeps what came before, as after an error.
    const auto tooLong = [&run, reply](qint64 more) {
        const qint64 limit = bodyLimit(reply);
        if (run.received + more <= limit)
            return false;
        run.DisconnectReply();
        reply->abort();
        run.networkDone = true;
        run.record = KV_ERROR(KvErrFailure, "Error", "KvHTTPDownloadWin download error:Body longer than %lld bytes",
            static_cast<long long>(limit));
        run.file->Finish();
        return true;
    };
    if (!run.networkDone) {
        const std::string failure = run.file->Failure();
        if (!failure.empty()) {
            // The file refused the bytes: the reply stops at once, and its abort is no cancel.
            run.DisconnectReply();
            reply->abort();
            run.networkDone = true;
            run.record = KV_ERROR(KvErrFailure, "Error", "Failed to write file: %s", failure.c_str());
        } else if (reply->isFinished()) {
            run.networkDone = true;
            const QNetworkReply::NetworkError error = reply->error();
            if (error == QNetworkReply::OperationCanceledError && run.cancelled) {
                run.silent = true;
                run.file->Stop();
            } else if (!tooLong(reply->bytesAvailable())) {
                // What came before an error stays in the file, as what came before the end.
                if (error != QNetworkReply::NoError)
                    run.record
                        = KV_ERROR(KvErrFailure, "Error", "KvHTTPDownloadWin download error:%s", errorName(error));
                run.received += reply->bytesAvailable();
                run.file->Push(reply->readAll());
                run.file->Finish();
            }
        } else {
            // While the writer has room the reply is read; otherwise the writer's news comes back here.
            while (reply->bytesAvailable() > 0 && !run.file->WantsRoom()) {
                QByteArray bytes = reply->read(chunk);
                if (tooLong(bytes.size()))
                    break;
                run.received += bytes.size();
                run.file->Push(std::move(bytes));
            }
            if (!run.networkDone)
                return nullptr;
        }
    }
    // The file is closed before anyone hears of the end; a cancel has nobody to tell.
    if (!run.silent && !run.file->Ended())
        return nullptr;
    std::shared_ptr<const IKvError> record = run.record;
    if (!record && !run.silent) {
        const std::string failure = run.file->Failure();
        record = failure.empty() ? KV_SUCCEED()
                                 : KV_ERROR(KvErrFailure, "Error", "Failed to write file: %s", failure.c_str());
    }
    EndRun(run);
    *ended = true;
    return record;
}

void KvHTTPDownloadWin::EndRun(Run &run)
{
    run.ended = true;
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
        run->cancelled = true;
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
