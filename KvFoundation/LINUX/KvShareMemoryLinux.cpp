#include "KvShareMemoryLinux.h"

#include <Mirtavel/IKvLogConfig.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace Mirtavel
{
namespace
{
    constexpr unsigned int waitFailed = 0xFFFFFFFF;

    // Test builds give every process its own load-time block ($KV_SHM_SUFFIX), so parallel tests never
    // meet in it. Read once, by the first block made, which is the load-time one.
    const std::string &testSuffix()
    {
#ifdef KV_TEST_HOOKS
        static const std::string suffix = [] {
            std::string text;
            if (const char *value = std::getenv("KV_SHM_SUFFIX"); value && *value) {
                text = ".";
                for (const char *c = value; *c; ++c)
                    text += std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' || *c == '_' ? *c : '_';
            }
            return text;
        }();
#else
        static const std::string suffix;
#endif
        return suffix;
    }

    // "Local\Name" → "Name": the session prefix has no meaning here; separators would make a path.
    std::string stemOf(const std::string &name)
    {
        std::string stem = name;
        for (const char *prefix : { "Local\\", "Global\\" }) {
            if (stem.compare(0, std::strlen(prefix), prefix) == 0) {
                stem.erase(0, std::strlen(prefix));
                break;
            }
        }
        std::replace(stem.begin(), stem.end(), '/', '_');
        std::replace(stem.begin(), stem.end(), '\\', '_');
        return stem;
    }

    std::string perUser(const std::string &stem)
    {
        return "/" + stem + "." + std::to_string(geteuid()) + testSuffix();
    }

    // Opens the object, or creates it (0600 whatever the umask, length bytes long). One that exists must
    // be a regular file of ours at 0600: anybody else could have made it in advance, to read or forge
    // the bytes or to hold the lock for ever. Returns the descriptor or -errno.
    int openPrivate(const std::string &name, off_t length, bool *created)
    {
        *created = false;
        int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            *created = true;
            if (::fchmod(fd, 0600) != 0 || (length > 0 && ::ftruncate(fd, length) != 0)) {
                const int error = errno;
                ::close(fd);
                shm_unlink(name.c_str());
                return -error;
            }
            return fd;
        }
        if (errno != EEXIST)
            return -errno;
        fd = shm_open(name.c_str(), O_RDWR, 0);
        if (fd < 0)
            return -errno;
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 07777) != 0600) {
            ::close(fd);
            return -EACCES;
        }
        return fd;
    }

    off_t sizeOf(int fd)
    {
        struct stat st;
        return ::fstat(fd, &st) == 0 ? st.st_size : -1;
    }

    // Serialises setting up and releasing a name between processes and between objects of one process
    // (an open-file-description lock, dropped by the kernel when its holder dies).
    void setUpLock(int fd, short type)
    {
        struct flock range {
        };
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = 0;
        range.l_len = 1;
        while (::fcntl(fd, F_OFD_SETLKW, &range) != 0 && errno == EINTR) { }
    }

    // The words of a process-shared semaphore as this C library lays them out: its count (0 or 1 here,
    // counted as a Windows semaphore of maximum 1), then the waiters, then the futex flags, which a fresh
    // semaphore shows. Other bytes there make the library abort the process, or wait for nothing.
    bool plausibleLock(const sem_t *semaphore)
    {
#if defined(__GLIBC__) && defined(__x86_64__)
        static const uint32_t flags = [] {
            sem_t fresh;
            std::memset(&fresh, 0, sizeof fresh);
            sem_init(&fresh, 1, 1);
            uint32_t word = 0;
            std::memcpy(&word, reinterpret_cast<const unsigned char *>(&fresh) + 8, sizeof word);
            sem_destroy(&fresh);
            return word;
        }();
        // Read as the library changes them, atomically: other threads may be waiting on it meanwhile.
        const auto *words = reinterpret_cast<const uint32_t *>(semaphore);
        const auto word = [words](int i) { return __atomic_load_n(words + i, __ATOMIC_RELAXED); };
        return word(0) <= 1 && word(1) < 0x10000 && word(2) == flags;
#else
        (void)semaphore;
        return true;
#endif
    }

    void *mapShared(int fd, size_t length)
    {
        void *view = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        return view == MAP_FAILED ? nullptr : view;
    }
} // namespace

std::shared_ptr<IKvShareMemory> IKvShareMemory::MallocShareMemory(const std::string &name, unsigned int size)
{
    auto memory = std::make_shared<KvShareMemoryLinux>(name, size);
    return memory->Size() != 0 ? memory : nullptr;
}

KvShareMemoryLinux::KvShareMemoryLinux(std::string name, unsigned int size)
    : m_name(std::move(name))
{
    if (!open(size))
        close();
}

KvShareMemoryLinux::~KvShareMemoryLinux()
{
    close();
}

bool KvShareMemoryLinux::open(unsigned int size)
{
    const std::string stem = stemOf(m_name);
    if (size == 0 || stem.empty()) {
        IKvLogConfig::Info("KvShareMemoryWin::Could not create file mapping object (%d)\n", EINVAL);
        return false;
    }
    m_blockName = perUser(stem);
    m_lockName = perUser(stem + "Semaphore");
    bool first = false;
    if (!registerUser(&first))
        return false;
    if (!mapBlock(size, first) || !mapSemaphore(size, first))
        return false;
    setUpLock(m_register, F_UNLCK);
    m_size = size;
    return true;
}

bool KvShareMemoryLinux::registerUser(bool *first)
{
    bool created = false;
    for (;;) {
        m_register = openPrivate(m_blockName + ".lock", 0, &created);
        if (m_register < 0) {
            IKvLogConfig::Info("KvShareMemoryWin::Could not create file mapping object (%d)\n", -m_register);
            return false;
        }
        setUpLock(m_register, F_WRLCK);
        // The last user of the name may have removed this register while we waited: start again on the
        // one that stands under the name now, or every user would not see every other one.
        struct stat st;
        if (::fstat(m_register, &st) == 0 && st.st_nlink > 0)
            break;
        ::close(m_register);
    }
    m_registeredBy = getpid();
    // Nobody else registered: whatever stands under these names was left by users that died.
    *first = ::flock(m_register, LOCK_EX | LOCK_NB) == 0;
    if (*first) {
        shm_unlink(m_blockName.c_str());
        shm_unlink(m_lockName.c_str());
    }
    while (::flock(m_register, LOCK_SH) != 0 && errno == EINTR) { }
    return true;
}

bool KvShareMemoryLinux::failOpen(const char *format, int error, bool first)
{
    IKvLogConfig::Info(format, error);
    if (first) {
        shm_unlink(m_blockName.c_str());
        shm_unlink(m_lockName.c_str());
    }
    setUpLock(m_register, F_UNLCK);
    return false;
}

bool KvShareMemoryLinux::mapBlock(unsigned int size, bool first)
{
    bool created = false;
    const int block = openPrivate(m_blockName, off_t(size), &created);
    if (block < 0)
        return failOpen("KvShareMemoryWin::Could not create file mapping object (%d)\n", -block, first);
    // Touching a page past the end of the object would kill the process: a block smaller than asked is
    // refused before it is mapped.
    if (sizeOf(block) < off_t(size)) {
        ::close(block);
        return failOpen("KvShareMemoryWin::Could not map view of file(%d)\n", EINVAL, first);
    }
    m_view = static_cast<unsigned char *>(mapShared(block, size));
    const int mapError = errno;
    if (!m_view) {
        ::close(block);
        return failOpen("KvShareMemoryWin::Could not map view of file(%d)\n", mapError, first);
    }
    m_blockFd = block;
    return true;
}

bool KvShareMemoryLinux::mapSemaphore(unsigned int size, bool first)
{
    bool created = false;
    const int lock = openPrivate(m_lockName, off_t(sizeof(sem_t)), &created);
    if (lock < 0 || sizeOf(lock) < off_t(sizeof(sem_t))) {
        if (lock >= 0)
            ::close(lock);
        ::munmap(m_view, size);
        m_view = nullptr;
        return failOpen("KvShareMemoryWin::Could not create semaphore(%d)\n", lock < 0 ? -lock : EINVAL, first);
    }
    m_semaphore = static_cast<sem_t *>(mapShared(lock, sizeof(sem_t)));
    const int semaphoreError = errno;
    m_lockFd = lock;
    if (!m_semaphore || (created && sem_init(m_semaphore, 1, 1) != 0)) {
        const int error = m_semaphore ? errno : semaphoreError;
        if (m_semaphore)
            ::munmap(m_semaphore, sizeof(sem_t));
        m_semaphore = nullptr;
        ::munmap(m_view, size);
        m_view = nullptr;
        return failOpen("KvShareMemoryWin::Could not create semaphore(%d)\n", error, first);
    }
    return true;
}

void KvShareMemoryLinux::close()
{
    if (m_view)
        ::munmap(m_view, m_size);
    if (m_semaphore)
        ::munmap(m_semaphore, sizeof(sem_t));
    m_view = nullptr;
    m_semaphore = nullptr;
    m_size = 0;
    for (int *fd : { &m_blockFd, &m_lockFd }) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    if (m_register < 0)
        return;
    if (m_registeredBy == getpid()) {
        setUpLock(m_register, F_WRLCK);
        // The last user takes everything along. A process that opened the register meanwhile waits for
        // the set-up lock, then sees it unlinked and starts again.
        if (::flock(m_register, LOCK_EX | LOCK_NB) == 0) {
            shm_unlink(m_blockName.c_str());
            shm_unlink(m_lockName.c_str());
            shm_unlink((m_blockName + ".lock").c_str());
        }
    }
    ::close(m_register); // drops the flock and the set-up lock
    m_register = -1;
}

bool KvShareMemoryLinux::Usable()
{
    if (!m_view || !m_semaphore || m_unusable)
        return false;
    const char *fault = nullptr;
    if (sizeOf(m_blockFd) < off_t(m_size))
        fault = "the block was shrunk";
    else if (sizeOf(m_lockFd) < off_t(sizeof(sem_t)))
        fault = "its lock was shrunk";
    else if (!plausibleLock(m_semaphore))
        fault = "its lock was overwritten";
    if (!fault)
        return true;
    if (!m_unusable.exchange(true))
        IKvLogConfig::Warning("KvShareMemoryWin::%s is unusable: %s; it is no longer used", m_name.c_str(), fault);
    return false;
}

unsigned int KvShareMemoryLinux::Lock()
{
    if (!Usable())
        return waitFailed;
    while (sem_wait(m_semaphore) != 0) {
        if (errno != EINTR)
            return waitFailed;
    }
    return 0;
}

bool KvShareMemoryLinux::LockWithin(unsigned int milliseconds)
{
    if (!Usable())
        return false;
    // The monotonic clock: a change of the wall clock must neither shorten nor stretch the wait.
    struct timespec deadline;
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += long(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000L;
    }
    while (sem_clockwait(m_semaphore, CLOCK_MONOTONIC, &deadline) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

int KvShareMemoryLinux::Unlock()
{
    // A Windows semaphore of maximum count 1 refuses a second release; a POSIX one would count on.
    int value = 0;
    if (!Usable() || sem_getvalue(m_semaphore, &value) != 0 || value >= 1)
        return 0;
    return sem_post(m_semaphore) == 0 ? 1 : 0;
}

bool KvShareMemoryLinux::TryLock()
{
    if (!Usable())
        return false;
    if (sem_trywait(m_semaphore) == 0)
        return true;
    return errno != EAGAIN;
}

unsigned int KvShareMemoryLinux::Write(const void *data, unsigned int count)
{
    if (!Usable())
        return 0;
    const unsigned int n = std::min(count, m_size - m_position);
    if (n > 0)
        std::memcpy(m_view + m_position, data, n);
    m_position += n;
    return n;
}

unsigned int KvShareMemoryLinux::Read(void *buffer, unsigned int count)
{
    if (!Usable())
        return 0;
    const unsigned int n = std::min(count, m_size - m_position);
    if (n > 0)
        std::memcpy(buffer, m_view + m_position, n);
    m_position += n;
    return n;
}

void KvShareMemoryLinux::Seek(unsigned int offset)
{
    m_position = std::min(offset, m_size);
}
} // namespace Mirtavel
