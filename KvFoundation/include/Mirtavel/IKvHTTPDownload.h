#pragma once

#include <Mirtavel/IKvError.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Mirtavel
{
// One GET into one file, with progress and cancel. Threads, the query rule and the time-out are those of
// IKvHTTPFetch.
//
// The body is written into a temporary beside the file (".<name>.kvdownload-XXXXXX", a long name cut and tagged
// with its hash; locked while it is written, so the next download of that file removes one only a crash left;
// unlocked on a volume that keeps no locks, where none is removed)
// and renamed over the file only once all of it has arrived and is on the disk, with the old file's mode, owner and
// group where this process may give them (or 0666 less the umask for a new file). A read-only file (its mode
// lets nobody write it, or this user may not) is never replaced, whoever runs the download. Every other end
// removes the temporary and leaves the file as it was.
// The body is asked for as it is; one the server encodes anyway (gzip, deflate) is decoded, must end, and is
// bounded by what it decodes to, whatever its declared length.
//
// Every start ends with exactly one completion, except a cancelled one, which ends silently:
// - the success record once every byte is written, flushed and the file in place;
// - "Failed to open file for writing: %s" when the temporary cannot be made, the file is read-only ("the file
//   is read-only"), or something other than a regular file stands at the save path (nothing is requested then);
// - "Failed to write file: %s" when a write, the flush, the close or the rename fails (the download is
//   stopped); code KvDownloadErrorNoSpace when the volume is full;
// - "Not enough disk space: N needed, M free" (code KvDownloadErrorNoSpace) when a declared length N is more
//   than the volume's free space less 64 MiB (M), or, without a declared length or for an encoded body, once
//   that space is gone (it is read again every 4 MiB written);
// - "The download was cut short: N of M bytes" (code KvDownloadErrorCutShort) when fewer bytes than declared
//   arrive, or none at all without a declared length; "The download was cut short: its encoding ends before
//   its stream does" when all declared bytes of an encoded body came but its stream does not end (an empty
//   body labelled with an encoding included);
// - "The download stalled" (code KvDownloadErrorStalled) when less than 1 KiB arrives in 60 s after the
//   headers; "No complete headers within 30 seconds" when the headers take longer than that;
// - "KvHTTPDownloadWin download error:%s" with "Connection Refused Error", "Remote Host Closed Error" or
//   "Unknown Error" (time-outs and HTTP error statuses included) for a network failure; an HTTP error status
//   has the status (400 to 599) as its code, any other network failure -1;
// - "KvHTTPDownloadWin download error:Body longer than %lld bytes" for a body past its declared length or
//   past 4 GiB without one, "... bytes once decoded" for an encoded body that decodes past 4 GiB;
//   "KvHTTPDownloadWin download error:The body decodes to more than 40 times its encoded size" for one that
//   has, once past 10 MiB decoded (a decompression bomb); "KvHTTPDownloadWin download error:" followed by
//   what is wrong for a body in an encoding not read here, or one whose encoding is damaged;
// - "KvHTTPDownloadWin has get run" (title "waring") for a download still running when the same object is
//   started again on the same thread: it is stopped and the new one starts. A start from another thread
//   while one runs is refused with that record to its own callback.
// The file is in place before the completion is called.
inline constexpr int32_t KvDownloadErrorNoSpace = 0x4E5350; // 'NSP'
inline constexpr int32_t KvDownloadErrorCutShort = 0x435554; // 'CUT'
inline constexpr int32_t KvDownloadErrorStalled = 0x53544C; // 'STL'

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
