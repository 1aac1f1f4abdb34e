#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Mirtavel
{
// Writes a download's bytes into its file on a thread of its own, so the thread that runs the download's
// event loop (the GUI thread, most often) never waits on the disk. Bytes are written in the order pushed,
// every write and the close checked; the first failure drops what is queued. The thread holds the writer
// until it has closed the file, so the owner may let go of it at any time without waiting.
class KvFileWriter : public std::enable_shared_from_this<KvFileWriter>
{
public:
    // Creates path anew for writing: a regular file there is removed first; a link, FIFO, folder or device
    // there is refused. Null with *error set (errno).
    static std::shared_ptr<KvFileWriter> Open(const std::string &path, int *error);
    explicit KvFileWriter(int fd);
    KvFileWriter(const KvFileWriter &) = delete;
    KvFileWriter &operator=(const KvFileWriter &) = delete;
    ~KvFileWriter();

    // Starts the thread. It first waits for previous (an earlier writer of the same file) to end, so two
    // writers never write into one file, then empties the file and writes what is pushed. notify is called on
    // the writer's thread when room was wanted and the queue fell below its low mark, when a write fails, and
    // once when the writer has ended. False when no thread could be made (the writer then has ended, failed).
    bool Start(std::shared_ptr<KvFileWriter> previous, std::function<void()> notify);

    void Push(QByteArray bytes);
    // True when the queue is at its high mark: the caller should wait for notify before pushing more.
    bool WantsRoom();
    // The rest is written, then the file closed.
    void Finish();
    // What is queued is dropped, then the file closed.
    void Stop();

    bool Ended() const;
    // The text of the first failure (strerror), "" while none.
    std::string Failure() const;

private:
    void Run(std::shared_ptr<KvFileWriter> previous);
    void WaitEnded();

    int m_fd;
    std::function<void()> m_notify;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    qint64 m_queued = 0;
    bool m_roomWanted = false;
    bool m_finishing = false;
    bool m_stopped = false;
    bool m_ended = false;
    std::string m_failure;
};
} // namespace Mirtavel
