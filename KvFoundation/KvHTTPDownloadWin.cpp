// One GET into one file. The start routine opens the file and issues the request on the application
// thread, or inside an IKvThread task with a private loop and manager (KvHTTPShared.h). Received bytes are
// written as they arrive; every write, the flush and the close are checked, and a failure stops the reply
// and is reported once, never as a cancel. A cancel and a time-out both end the reply with Qt's cancel code,
// so the run keeps a flag: only a cancel stays silent.
#include "KvHTTPDownloadWin.h"

#include "KvHTTPShared.h"

#include <Mirtavel/IKvLogConfig.h>

#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

namespace Mirtavel
{
struct KvHTTPDownloadWin::Run {
    QThread *thread = nullptr;
    QNetworkReply *reply = nullptr;
    std::shared_ptr<QFile> file;
    CompletionCallback completion;
    QEventLoop *loop = nullptr; // the worker's private loop; null on the application thread
    QList<QMetaObject::Connection> connections;
    bool cancelled = false;
    std::shared_ptr<const IKvError> writeFailure;

    // Ends the run without a record: no handler of it runs again.
    void Stop()
    {
        for (const QMetaObject::Connection &connection : std::as_const(connections))
            QObject::disconnect(connection);
        connections.clear();
        if (reply) {
            reply->abort();
            if (!loop)
                reply->deleteLater();
            reply = nullptr;
        }
        if (loop)
            loop->quit();
        if (file)
            file->close();
        file.reset();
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
    // Opened before anything is asked of the network. Unbuffered, so every write reports its own failure.
    run->file = std::make_shared<QFile>(QFile::decodeName(QByteArray::fromStdString(m_savePath)));
    if (!run->file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        const auto error = KV_ERROR(KvErrFailure, "Error", "Failed to open file for writing: %s",
            run->file->errorString().toStdString().c_str());
        run->file.reset();
        if (completion)
            completion(error);
        return false;
    }
    QNetworkReply *reply = manager.get(KvHTTP::MakeRequest(fullUrl, timeout));
    run->reply = reply;
    {
        std::lock_guard<std::mutex> lock(m_runLock);
        m_run = run;
    }

    const std::weak_ptr<KvHTTPDownloadWin> weak = weak_from_this();
    run->connections << QObject::connect(reply, &QNetworkReply::readyRead, [weak, run] {
        const auto self = weak.lock();
        if (self && run->reply && !self->WriteReceived(*run))
            run->reply->abort(); // finished follows, with the write failure
    });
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
    run->connections << QObject::connect(reply, &QNetworkReply::finished, [weak, run] {
        std::shared_ptr<const IKvError> record;
        if (auto self = weak.lock())
            record = self->DownloadFinished(*run);
        // Nothing of the object is touched from here on: the completion may release it.
        if (record && run->completion)
            run->completion(record);
    });
    return true;
}

bool KvHTTPDownloadWin::WriteReceived(Run &run)
{
    if (!run.file || run.writeFailure)
        return !run.writeFailure;
    const QByteArray bytes = run.reply->readAll();
    if (bytes.isEmpty() || run.file->write(bytes) == bytes.size())
        return true;
    run.writeFailure
        = KV_ERROR(KvErrFailure, "Error", "Failed to write file: %s", run.file->errorString().toStdString().c_str());
    return false;
}

std::shared_ptr<const IKvError> KvHTTPDownloadWin::DownloadFinished(Run &run)
{
    if (run.loop)
        run.loop->quit();
    QNetworkReply *reply = run.reply;
    if (!reply)
        return nullptr;
    std::shared_ptr<const IKvError> record;
    const QNetworkReply::NetworkError error = reply->error();
    if (run.writeFailure) {
        record = run.writeFailure;
    } else if (error == QNetworkReply::OperationCanceledError && run.cancelled) {
        // Cancelled by the caller: no record.
    } else if (error != QNetworkReply::NoError) {
        record = KV_ERROR(KvErrFailure, "Error", "KvHTTPDownloadWin download error:%s", errorName(error));
    } else if (!WriteReceived(run)) {
        record = run.writeFailure;
    } else if (!run.file->flush()) {
        record = KV_ERROR(
            KvErrFailure, "Error", "Failed to write file: %s", run.file->errorString().toStdString().c_str());
    } else {
        run.file->close();
        record = run.file->error() == QFileDevice::NoError ? KV_SUCCEED()
                                                           : KV_ERROR(KvErrFailure, "Error", "Failed to write file: %s",
                                                               run.file->errorString().toStdString().c_str());
    }

    for (const QMetaObject::Connection &connection : std::as_const(run.connections))
        QObject::disconnect(connection);
    run.connections.clear();
    if (!run.loop) {
        reply->deleteLater();
        KvHTTP::ClearAccessCacheWhenIdle(reply);
    }
    Forget(run); // before the reply is let go: a cancel from another thread posts to it
    run.reply = nullptr;
    run.file->close();
    run.file.reset();
    return record;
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
