#include "KvFileWriter.h"

#include "KvPosixFile.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvLogConfig.h>

#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

    // mkostemp's letters, the six that end every temporary's name.
    constexpr size_t randomLength = 6;
    bool isRandomLetter(char c)
    {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }

    // ".<name>.kvdownload-", the name shortened when the temporary's whole name would pass the folder's limit:
    // cut where a character starts and followed by a hash of the whole name, so two long names that begin
    // alike still get prefixes of their own, and the next download of the same target finds its leftovers.
    std::string temporaryPrefix(const std::string &folder, const std::string &name)
    {
        long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
        if (limit <= 0)
            limit = NAME_MAX;
        const size_t fixed = 1 + std::strlen(temporaryMark) + randomLength;
        if (name.size() + fixed <= size_t(limit))
            return "." + name + temporaryMark;
        std::uint32_t hash = 2166136261u; // FNV-1a
        for (const unsigned char c : name)
            hash = (hash ^ c) * 16777619u;
        char tag[16];
        std::snprintf(tag, sizeof tag, "~%08x", static_cast<unsigned>(hash));
        const size_t tagLength = std::strlen(tag);
        size_t keep = size_t(limit) > fixed + tagLength ? size_t(limit) - fixed - tagLength : 0;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        return "." + name.substr(0, keep) + tag + temporaryMark;
    }

    // flock of a temporary: 0, or the errno.
    int lockTemporary(int fd)
    {
#ifdef KV_TEST_HOOKS
        // Tests meet a volume without locks without mounting one.
        if (qEnvironmentVariableIsSet("KV_TEST_NO_LOCKS"))
            return ENOLCK;
#endif
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EINTR)
                return errno;
        }
        return 0;
    }

    // A volume that keeps no locks at all (NFS without its lock service, some FUSE file systems).
    bool locksUnavailable(int error)
    {
        return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
    }

    bool madeAsTemporary(const char *entry, const std::string &prefix)
    {
        const size_t length = std::strlen(entry);
        return length == prefix.size() + randomLength && std::strncmp(entry, prefix.c_str(), prefix.size()) == 0
            && std::all_of(entry + prefix.size(), entry + length, isRandomLetter);
    }

    // A running writer holds its temporary's lock: only one nobody holds was left by a download that never
    // ended (a crash, a power cut). Regular files only, and the one that was locked, not what took its name.
    void removeIfAbandoned(int folder, const char *entry)
    {
        const int fd = ::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat opened;
        struct stat named;
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && lockTemporary(fd) == 0
            && ::fstatat(folder, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino)
            ::unlinkat(folder, entry, 0);
        ::close(fd);
    }

    void removeLeftovers(const std::string &folder, const std::string &prefix)
    {
        DIR *dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent *entry = ::readdir(dir)) {
            if (madeAsTemporary(entry->d_name, prefix))
                removeIfAbandoned(::dirfd(dir), entry->d_name);
        }
        ::closedir(dir);
    }

    // Removes a temporary this writer made and cannot use; -1 with the failure's errno kept.
    int discardTemporary(int fd, const std::string &temporary)
    {
        const int error = errno;
        ::unlink(temporary.c_str());
        ::close(fd);
        errno = error;
        return -1;
    }

    // A new temporary, locked before anyone may take it for a leftover; -1 with errno set when none could be
    // made. A clean-up that got to it first removes it: one that lost its name is made again.
    int makeLockedTemporary(const std::string &pattern, std::string *temporary)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            *temporary = pattern;
            // mkostemp: O_CREAT | O_EXCL, so never through a link or into anything that was there; mode 0600.
            const int fd = ::mkostemp(temporary->data(), O_CLOEXEC);
            if (fd < 0)
                return -1;
            const int lock = lockTemporary(fd);
            // Where the volume keeps no locks, the temporary is written unlocked; the clean-ups, which cannot
            // lock it either, leave it alone.
            if (lock == 0 || locksUnavailable(lock)) {
                struct stat status;
                if (::fstat(fd, &status) != 0)
                    return discardTemporary(fd, *temporary);
                if (status.st_nlink > 0)
                    return fd;
            } else if (lock != EWOULDBLOCK) {
                errno = lock;
                return discardTemporary(fd, *temporary);
            }
            // A clean-up holds it, or has already removed it: it goes with that clean-up.
            ::close(fd);
        }
        errno = EAGAIN;
        return -1;
    }

    mode_t currentUmask()
    {
        // /proc says it without changing it; umask() can only be read by setting it, for every thread at once.
        if (FILE *status = std::fopen("/proc/self/status", "re")) {
            char line[256];
            unsigned mask = 0;
            bool found = false;
            while (!found && std::fgets(line, sizeof line, status))
                found = std::sscanf(line, "Umask: %o", &mask) == 1;
            std::fclose(status);
            if (found)
                return mode_t(mask);
        }
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return mask;
    }

    // A download that replaces a file keeps its permissions (never its set-id bits: the bytes are new); a new
    // file gets what the umask leaves of 0666, as any file a program creates.
    mode_t modeFor(const std::string &target)
    {
        struct stat status;
        if (::lstat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            return status.st_mode & 0777;
        return 0666 & ~currentUmask();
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
    const std::string prefix = temporaryPrefix(folder, name);
    removeLeftovers(folder, prefix);
    std::string temporary;
    const int fd = makeLockedTemporary(folder + "/" + prefix + "XXXXXX", &temporary);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    // A second descriptor of the same open file keeps the lock from the close until the rename or removal.
    const int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lockFd < 0) {
        *error = errno;
        ::unlink(temporary.c_str());
        ::close(fd);
        return nullptr;
    }
    return std::make_shared<KvFileWriter>(fd, lockFd, std::move(temporary), path);
}

KvFileWriter::KvFileWriter(int fd, int lockFd, std::string temporary, std::string target)
    : m_fd(fd)
    , m_lockFd(lockFd)
    , m_temporary(std::move(temporary))
    , m_target(std::move(target))
{
}

KvFileWriter::~KvFileWriter()
{
    if (m_fd >= 0) { // never started
        ::close(m_fd);
        ::unlink(m_temporary.c_str());
        ::close(m_lockFd);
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
    KvPosixFile file(std::exchange(m_fd, -1));
    bool finished = false;
    int error = WriteQueue(file.fd(), &finished);
    if (finished && ::fchmod(file.fd(), modeFor(m_target)) != 0)
        IKvLogConfig::Warning("KvFileWriter: the download's mode could not be set (%d)", errno);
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
    ::close(std::exchange(m_lockFd, -1));
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (error && m_failure.empty()) {
            char text[256];
            m_failure = strerror_r(error, text, sizeof text);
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
