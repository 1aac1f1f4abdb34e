#pragma once

#include <Mirtavel/IKvError.h>

#include <functional>
#include <memory>
#include <string>

namespace Mirtavel
{
// One GET into one file, with progress and cancel. Threads, the query rule and the time-out are those of
// IKvHTTPFetch.
//
// Every start ends with exactly one completion, except a cancelled one, which ends silently:
// - the success record once every byte is written, flushed and the file closed;
// - "Failed to open file for writing: %s" when the file cannot be opened (nothing is requested then);
// - "Failed to write file: %s" when a write, the flush or the close fails (the download is stopped);
// - "KvHTTPDownloadWin download error:%s" with "Connection Refused Error", "Remote Host Closed Error" or
//   "Unknown Error" (time-outs and HTTP error statuses included) for a network failure;
// - "KvHTTPDownloadWin has get run" (title "waring") for a download still running when the same object is
//   started again on the same thread: it is stopped and the new one starts. A start from another thread
//   while one runs is refused with that record to its own callback.
// The file is closed before the completion is called. A failed or cancelled download leaves in the file what
// was written so far.
class KVFOUNDATION_EXPORT IKvHTTPDownload
{
public:
    // Percent received, only when the server announced the total size.
    using ProgressCallback = std::function<void(float)>;
    using CompletionCallback = std::function<void(std::shared_ptr<const IKvError>)>;

    static std::shared_ptr<IKvHTTPDownload> MallocHTTPDownload(const std::string &url, const std::string &savePath);
    // One download on an object of its own, released after it ends and before callback is called.
    static std::shared_ptr<const IKvError> DetachHTTPDownload(
        const std::string &url, const std::string &savePath, CompletionCallback callback, int timeout);

    virtual void SetProgressCallback(ProgressCallback callback) = 0;
    virtual std::string SavePath() const = 0;
    virtual std::string URL() const = 0;
    virtual std::string FullURL() const = 0;
    virtual void AddParameter(const std::string &key, const std::string &value) = 0;
    virtual void RemoveParameter(const std::string &key) = 0;
    virtual void ClearParameters() = 0;
    // Always the success record at once.
    virtual std::shared_ptr<const IKvError> Start(CompletionCallback callback, int timeout) = 0;
    // Stops the running download without a completion; nothing when idle. Call it on the download's thread.
    virtual void Cancel() = 0;

protected:
    ~IKvHTTPDownload() = default;
};
} // namespace Mirtavel
