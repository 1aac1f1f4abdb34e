#include "KvFileWriter.h"

#include "KvPosixFile.h"

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvLogConfig.h>

#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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
    constexpr char temporaryMark[] = ".kvdownload-";

    qint64 reserve()
    {
#ifdef KV_TEST_HOOKS
        // Tests make any volume too full without filling one.
        if (const qint64 bytes = qEnvironmentVariable("KV_TEST_DOWNLOAD_RESERVE").toLongLong(); bytes > 0)
            return bytes;
#endif
        return KvFileWriter::reserveBytes;
    }

    qint64 usable(const struct statvfs &volume)
    {
        const unsigned long long free = static_cast<unsigned long long>(volume.f_bavail) * volume.f_frsize;
        const qint64 bytes = free > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : qint64(free);
        return bytes > reserve() ? bytes - reserve() : 0;
    }

    // The folder a path names its file in: "." for a bare name.
    std::string folderOf(const std::string &path)
    {
        const std::string folder = IKvFileProvider::RemoveLastPathComponent(path);
        return folder.empty() ? "." : folder;
    }

    // What a download that never ended (a crash, a power cut) left beside its target: regular files only.
    // A download of the same target still running elsewhere loses its temporary and fails at its rename.
    void removeLeftovers(const std::string &folder, const std::string &prefix)
    {
        DIR *dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent *entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
                continue;
            struct stat status;
            if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
                ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
        ::closedir(dir);
    }
} // namespace

std::shared_ptr<KvFileWriter> KvFileWriter::Open(const std::string &path, int *error)
{
    // A regular file at the target is the user's old download: it stays until a whole new one replaces it.
    // Anything else (a link planted there, a FIFO, a folder, a device) is not ours to replace.
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        *error = S_ISDIR(status.st_mode) ? EISDIR : S_ISLNK(status.st_mode) ? ELOOP : EEXIST;
        return nullptr;
    }
    // A path that ends in a separator (or is empty) names a folder, never a file.
    const std::string name = IKvFileProvider::LastPathComponent(path);
    if (name.empty() || name.back() == '/') {
        *error = EISDIR;
        return nullptr;
    }
    const std::string folder = folderOf(path);
    const std::string prefix = "." + name + temporaryMark;
    removeLeftovers(folder, prefix);
    // mkostemp: O_CREAT | O_EXCL, so never through a link or into anything that was there; mode 0600.
    std::string temporary = folder + "/" + prefix + "XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    return std::make_shared<KvFileWriter>(fd, std::move(temporary), path);
}

KvFileWriter::KvFileWriter(int fd, std::string temporary, std::string target)
    : m_fd(fd)
    , m_temporary(std::move(temporary))
    , m_target(std::move(target))
{
}

KvFileWriter::~KvFileWriter()
{
    if (m_fd >= 0) { // never started
        ::close(m_fd);
        ::unlink(m_temporary.c_str());
    }
}

qint64 KvFileWriter::UsableBytes() const
{
    struct statvfs volume;
    if (::statvfs(folderOf(m_temporary).c_str(), &volume) != 0)
        return -1;
    return usable(volume);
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

bool KvFileWriter::FailedForSpace() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_noSpace;
}

void KvFileWriter::WaitEnded()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_ended; });
}

std::string KvFileWriter::NoSpaceText(qint64 needed, qint64 free)
{
    return "Not enough disk space: " + std::to_string(needed) + " needed, " + std::to_string(free) + " free";
}

int KvFileWriter::CheckSpace(int fd, qint64 written)
{
    struct statvfs volume;
    if (::fstatvfs(fd, &volume) != 0)
        return 0; // a volume that cannot say goes on until a write fails
    const qint64 room = usable(volume);
    if (room > 0)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    m_failure = NoSpaceText(written + spaceCheckStep, room);
    m_noSpace = true;
    return ENOSPC;
}

void KvFileWriter::Run(std::shared_ptr<KvFileWriter> previous)
{
    if (previous) {
        previous->WaitEnded();
        previous.reset();
    }
    KvPosixFile file(std::exchange(m_fd, -1));
    int error = 0;
    bool finished = false;
    qint64 written = 0;
    qint64 nextSpaceCheck = spaceCheckStep;
    for (;;) {
        QByteArray bytes;
        bool notify = false;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [this, error] { return error || m_stopped || m_finishing || !m_queue.empty(); });
            if (error || m_stopped || m_queue.empty()) {
                finished = !error && !m_stopped;
                break; // failed, stopped, or finished with everything written
            }
            bytes = std::move(m_queue.front());
            m_queue.pop_front();
        }
        error = KvWriteFully(file.fd(), bytes.constData(), size_t(bytes.size()));
        written += bytes.size();
        if (!error && m_watchSpace && written >= nextSpaceCheck) {
            nextSpaceCheck = written + spaceCheckStep;
            error = CheckSpace(file.fd(), written);
        }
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
    // On the disk before it has the target's name: a crash never leaves a target with a hole in it.
    if (finished && ::fsync(file.fd()) != 0)
        error = errno;
    const int closeError = file.close();
    if (!error)
        error = closeError;
    if (finished && !error && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        error = errno;
    if (!finished || error)
        ::unlink(m_temporary.c_str());
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (error && m_failure.empty()) {
            char text[256];
            m_failure = strerror_r(error, text, sizeof text);
            m_noSpace = error == ENOSPC || error == EDQUOT;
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
