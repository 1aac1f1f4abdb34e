#include "KvFileWriter.h"

#include "LINUX/KvPosixFile.h"

#include <climits>

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvLogConfig.h>

#include <QString>

#include <cerrno>
#include <cstdint>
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
} // namespace

std::shared_ptr<KvFileWriter> KvFileWriter::Open(const std::string &path, int *error)
{
    // A regular file at the target is the user's old download: it stays until a whole new one replaces it.
    // Anything else (a FIFO, a folder, a device) is not ours to replace.
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
        *error = S_ISDIR(status.st_mode) ? EISDIR : EEXIST;
        return nullptr;
    }
    // A link planted there (refused), a read-only target, what an earlier download that never ended left, the
    // temporary's name, lock and mode: the rule every writer of a whole file keeps.
    wholefile::Temporary temporary;
    if ((*error = wholefile::create(path, wholefile::Links::Refuse, temporaryMark, 0666, &temporary)) != 0)
        return nullptr;
    return std::make_shared<KvFileWriter>(std::move(temporary));
}

KvFileWriter::KvFileWriter(wholefile::Temporary temporary)
    : m_temporary(std::move(temporary))
{
}

qint64 KvFileWriter::UsableBytes() const
{
    struct statvfs volume;
    if (::statvfs(folderOf(m_temporary.path()).c_str(), &volume) != 0)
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

void KvFileWriter::Decode(std::unique_ptr<KvBodyDecoder> decoder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_decoder = std::move(decoder);
}

KvFileWriter::BodyFault KvFileWriter::Fault() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bodyFault;
}

int KvFileWriter::FailForBody(BodyFault fault, std::string text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_bodyFault = fault;
    m_failure = std::move(text);
    return EPROTO;
}

int KvFileWriter::WriteBody(KvBodyDecoder *decoder, int fd, const QByteArray &bytes, qint64 *written)
{
    const auto write = [this, fd, written](const char *data, size_t length) {
        int error = KvWriteFully(fd, data, length);
        *written += qint64(length);
        if (!error && m_watchSpace && *written >= m_nextSpaceCheck) {
            m_nextSpaceCheck = *written + spaceCheckStep;
            error = CheckSpace(fd, *written);
        }
        return error;
    };
    if (!decoder)
        return write(bytes.constData(), size_t(bytes.size()));
    std::string damage;
    const int error = decoder->Feed(bytes.constData(), size_t(bytes.size()), write, &damage);
    return error < 0 ? FailForBody(BodyFault::Damaged, std::move(damage)) : error;
}

int KvFileWriter::WriteQueue(int fd, bool *finished)
{
    int error = 0;
    qint64 written = 0;
    KvBodyDecoder *decoder = nullptr;
    for (;;) {
        QByteArray bytes;
        bool notify = false;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_changed.wait(lock, [this, error] { return error || m_stopped || m_finishing || !m_queue.empty(); });
            if (error || m_stopped || m_queue.empty()) {
                *finished = !error && !m_stopped;
                break; // failed, stopped, or finished with everything written
            }
            bytes = std::move(m_queue.front());
            m_queue.pop_front();
            decoder = m_decoder.get();
        }
        error = WriteBody(decoder, fd, bytes, &written);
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
    // Every byte arrived, yet an encoded stream that never ended is a body cut short.
    if (*finished && decoder && !decoder->Ended()) {
        *finished = false;
        error = FailForBody(BodyFault::CutShort, "The body's encoding ends before its stream does");
    }
    return error;
}

void KvFileWriter::Run(std::shared_ptr<KvFileWriter> previous)
{
    if (previous) {
        previous->WaitEnded();
        previous.reset();
    }
    bool finished = false;
    int error = WriteQueue(m_temporary.fd(), &finished);
    // Flushed, the target checked again, renamed over it and closed; or removed while still locked.
    if (finished && !error)
        error = wholefile::commit(m_temporary);
    else
        wholefile::discard(m_temporary);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (error && m_failure.empty()) {
            m_failure = wholefile::describe(error);
            m_noSpace = error == ENOSPC || error == EDQUOT;
        }
        m_queue.clear();
        m_queued = 0;
        m_decoder.reset();
        m_ended = true;
        m_changed.notify_all();
    }
    if (m_notify)
        m_notify();
}
} // namespace Mirtavel
