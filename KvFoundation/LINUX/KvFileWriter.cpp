#include "KvFileWriter.h"

#include "KvPosixFile.h"

#include <Mirtavel/IKvLogConfig.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Mirtavel
{
namespace
{
    // Enough to keep the disk busy while the network fills the queue again; little enough that a stalled
    // disk holds back only this much memory (the reply's own buffer is bounded too).
    constexpr qint64 highMark = 8 * 1024 * 1024;
    constexpr qint64 lowMark = 2 * 1024 * 1024;
} // namespace

std::shared_ptr<KvFileWriter> KvFileWriter::Open(const std::string &path, int *error)
{
    // A regular file already there is the user's old download: it goes, and the bytes land in a new one.
    // Anything else (a link planted there, a FIFO that would block this thread in open(), a folder, a
    // device) is not ours to write through; nor is whatever appears between the check and the open.
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) {
            *error = S_ISDIR(status.st_mode) ? EISDIR : S_ISLNK(status.st_mode) ? ELOOP : EEXIST;
            return nullptr;
        }
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
            *error = errno;
            return nullptr;
        }
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    return std::make_shared<KvFileWriter>(fd);
}

KvFileWriter::KvFileWriter(int fd)
    : m_fd(fd)
{
}

KvFileWriter::~KvFileWriter()
{
    if (m_fd >= 0) // never started
        ::close(m_fd);
}

bool KvFileWriter::Start(std::shared_ptr<KvFileWriter> previous, std::function<void()> notify)
{
    m_notify = std::move(notify);
    try {
        std::thread([self = shared_from_this(), previous = std::move(previous)]() mutable {
            self->Run(std::move(previous));
        }).detach();
        return true;
    } catch (const std::system_error &error) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_failure = error.what();
        m_ended = true;
        return false;
    }
}

void KvFileWriter::Push(QByteArray bytes)
{
    if (bytes.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_stopped || m_finishing || !m_failure.empty())
        return;
    m_queued += bytes.size();
    m_queue.push_back(std::move(bytes));
    m_changed.notify_all();
}

bool KvFileWriter::WantsRoom()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_queued < highMark)
        return false;
    m_roomWanted = true;
    return true;
}

void KvFileWriter::Finish()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_finishing = true;
    m_changed.notify_all();
}

void KvFileWriter::Stop()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_stopped = true;
    m_queue.clear();
    m_queued = 0;
    m_changed.notify_all();
}

bool KvFileWriter::Ended() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ended;
}

std::string KvFileWriter::Failure() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_failure;
}

void KvFileWriter::WaitEnded()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_ended; });
}

void KvFileWriter::Run(std::shared_ptr<KvFileWriter> previous)
{
    if (previous) {
        previous->WaitEnded();
        previous.reset();
    }
    KvPosixFile file(std::exchange(m_fd, -1));
    // Emptied as an open with O_TRUNC would: only a regular file has anything to cut.
    struct stat status;
    int error = ::fstat(file.fd(), &status) == 0 ? 0 : errno;
    if (!error && S_ISREG(status.st_mode) && ::ftruncate(file.fd(), 0) != 0)
        error = errno;
    for (;;) {
        QByteArray bytes;
        bool notify = false;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [this, error] { return error || m_stopped || m_finishing || !m_queue.empty(); });
            if (error || m_stopped || m_queue.empty())
                break; // failed, stopped, or finished with everything written
            bytes = std::move(m_queue.front());
            m_queue.pop_front();
        }
        error = KvWriteFully(file.fd(), bytes.constData(), size_t(bytes.size()));
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_queued -= bytes.size();
            if (m_roomWanted && m_queued < lowMark) {
                m_roomWanted = false;
                notify = true;
            }
        }
        if (notify && !error && m_notify)
            m_notify();
    }
    const int closeError = file.close();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!error)
            error = closeError;
        if (error && m_failure.empty()) {
            char text[256];
            m_failure = strerror_r(error, text, sizeof text);
        }
        m_queue.clear();
        m_queued = 0;
        m_ended = true;
        m_changed.notify_all();
    }
    if (m_notify)
        m_notify();
}
} // namespace Mirtavel
