#pragma once

// The name is the design's; Qt Network makes the class the same on every platform.

#include "KvHTTPShared.h"

#include <Mirtavel/IKvDictionary.h>
#include <Mirtavel/IKvHTTPDownload.h>
#include <Mirtavel/IKvThread.h>

#include <memory>
#include <mutex>

class QEventLoop;
class QNetworkAccessManager;

namespace Mirtavel
{
class KvFileWriter;

class KvHTTPDownloadWin final : public IKvHTTPDownload, public std::enable_shared_from_this<KvHTTPDownloadWin>
{
public:
    KvHTTPDownloadWin(std::string url, std::string savePath);
    KvHTTPDownloadWin(const KvHTTPDownloadWin &) = delete;
    KvHTTPDownloadWin &operator=(const KvHTTPDownloadWin &) = delete;
    // A download still running is abandoned without a completion.
    ~KvHTTPDownloadWin();

    void SetProgressCallback(ProgressCallback callback) override { m_progress = std::move(callback); }
    std::string SavePath() const override { return m_savePath; }
    std::string URL() const override { return m_url; }
    std::string FullURL() const override { return KvHTTP::QueryURL(m_url, *m_parameters); }
    void AddParameter(const std::string &key, const std::string &value) override
    {
        m_parameters->SetString(key, value);
    }
    void RemoveParameter(const std::string &key) override { m_parameters->Remove(key); }
    void ClearParameters() override { KvHTTP::ClearParameters(*m_parameters); }
    std::shared_ptr<const IKvError> Start(CompletionCallback callback, int timeout) override;
    void Cancel() override;

private:
    struct Run;

    // Opens the file and issues the request; true when a reply is coming.
    bool StartDowload(const std::string &fullUrl, const CompletionCallback &completion, int timeout,
        QNetworkAccessManager &manager, QEventLoop *loop);
    // The reply's and the timers' handlers. Each holds the object only weakly and the run it serves, never
    // the object itself: a completion may release the object while its reply is still emitting.
    static void ConnectReply(const std::weak_ptr<KvHTTPDownloadWin> &weak, const std::shared_ptr<Run> &run);
    static void OnWriterNews(const std::weak_ptr<KvHTTPDownloadWin> &object, const std::weak_ptr<Run> &run);
    static void OnProgress(const std::weak_ptr<KvHTTPDownloadWin> &object, qint64 received, qint64 total);
    static void OnHeaders(const std::weak_ptr<KvHTTPDownloadWin> &object, const std::shared_ptr<Run> &run);
    static void OnHeadersTimeout(const std::weak_ptr<KvHTTPDownloadWin> &object, const std::shared_ptr<Run> &run);
    static void OnStallTick(const std::weak_ptr<KvHTTPDownloadWin> &object, const std::shared_ptr<Run> &run);
    // Runs DownloadFinished on the run's thread and calls the completion when the run has ended.
    static void Advance(const std::weak_ptr<KvHTTPDownloadWin> &object, const std::shared_ptr<Run> &run);
    // Moves the run on after news of its reply or its file. When the run has ended, *ended is set and the
    // record to report is returned (null after a cancel).
    std::shared_ptr<const IKvError> DownloadFinished(Run &run, bool *ended);
    // The reply has finished, or the file failed while it ran: the end, as KvDownloadEnd's table reads it,
    // moves the run on to its file's end.
    static void EndReply(Run &run);
    void EndRun(Run &run);
    std::shared_ptr<Run> RunningRun() const;
    void Forget(const Run &run);

    std::string m_savePath;
    std::string m_url;
    std::shared_ptr<IKvDictionary> m_parameters;
    ProgressCallback m_progress;
    // The running download (its reply, file and completion), null when idle. Guarded by m_runLock only so
    // that a start or cancel from another thread can see that one runs; the run itself is touched on its
    // own thread.
    mutable std::mutex m_runLock;
    std::shared_ptr<Run> m_run;
    // The file writer of the latest run: the next one waits for it before it touches the file.
    std::shared_ptr<KvFileWriter> m_lastWriter;
    std::shared_ptr<IKvThread> m_worker;
    std::shared_ptr<QNetworkAccessManager> m_manager;
};
} // namespace Mirtavel
