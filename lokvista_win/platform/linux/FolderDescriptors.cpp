#include "FolderDescriptors.h"

#include "Beneath.h"
#include "RegularFile.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <iterator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
} // namespace

// The shares of the descriptors the scan may hold. Taken and given back without a lock (every open and close of
// a scan passes here); the lock and the condition are for the waits only, so a give-back takes the lock only
// while a thread waits. A waiter counts itself in waiters under the lock before it looks at what is free, and a
// give-back adds to what is free before it looks at waiters: one of the two sees the other.
struct FolderDescriptors::Budget {
    explicit Budget(int shares)
        : capacity(shares)
        , free(shares)
    {
    }

    bool take(int n)
    {
        int now = free.load();
        while (now >= n) {
            if (free.compare_exchange_weak(now, now - n))
                return true;
        }
        return false;
    }
    void give(int n)
    {
        free.fetch_add(n);
        if (waiters.load() > 0) {
            std::lock_guard<std::mutex> lock(mutex);
            ++givenBack;
            returned.notify_all();
        }
    }

    std::atomic_int capacity; // shares in all
    std::atomic_int free;
    std::atomic_int waiters { 0 };
    std::mutex mutex; // guards givenBack and closed
    std::condition_variable returned;
    quint64 givenBack = 0; // give-backs seen by a waiter: its wait ends on the next
    bool closed = false;
};

FolderDescriptors::Claim FolderDescriptors::Claim::split(int n)
{
    const int moved = std::clamp(n, 0, m_count);
    m_count -= moved;
    return moved > 0 ? Claim(m_budget, moved) : Claim();
}

void FolderDescriptors::Claim::release()
{
    if (m_count > 0)
        m_budget->give(std::exchange(m_count, 0));
}

FolderDescriptors::FolderDescriptors(int bound, int spareFrom, int budget)
    : m_bound(std::max(bound, 1))
    , m_spareFrom(spareFrom)
    , m_budget(std::make_shared<Budget>(budget >= 0 ? budget
              : spareFrom == INT_MAX                ? INT_MAX / 2
                                                    : std::max(spareFrom - descriptorsOpen(), 0)))
{
}

FolderDescriptors::~FolderDescriptors() = default;

int FolderDescriptors::descriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > INT_MAX)
        return INT_MAX;
    return int(limit.rlim_cur);
}

void FolderDescriptors::raiseDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int FolderDescriptors::defaultBound()
{
    // No floor: under a low limit a floor would leave the rest of the program nothing.
    return std::clamp(descriptorLimit() / 4, 1, 8192);
}

int FolderDescriptors::defaultSpareFrom()
{
    const int limit = descriptorLimit();
    return limit == INT_MAX ? INT_MAX : limit - std::clamp(limit / 4, 1, 64);
}

int FolderDescriptors::descriptorsOpen()
{
    // The entries of /proc/self/fd, less the one that lists them.
    if (DIR *fds = ::opendir("/proc/self/fd")) {
        int count = 0;
        while (const dirent *entry = ::readdir(fds)) {
            if (entry->d_name[0] != '.')
                ++count;
        }
        ::closedir(fds);
        return std::max(count - 1, 0);
    }
    // Without /proc: the lowest free number, which is the count where nothing below it was closed.
    const int probe = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (probe < 0)
        return 0;
    ::close(probe);
    return probe;
}

int FolderDescriptors::budget() const
{
    return m_budget->capacity.load();
}

FolderDescriptors::Claim FolderDescriptors::claim(int n)
{
    for (;;) {
        if (m_budget->take(n))
            return Claim(m_budget, n);
        if (!giveBack())
            return {};
    }
}

FolderDescriptors::Claim FolderDescriptors::await(int n, const std::atomic_bool *stop)
{
    // A slice of waiting: a stop flag is a plain atomic that nobody signals.
    constexpr auto slice = std::chrono::milliseconds(20);
    bool waited = false;
    Claim got;
    for (;;) {
        got = claim(n);
        if (got)
            break;
        std::unique_lock<std::mutex> lock(m_budget->mutex);
        if (m_budget->closed || n > m_budget->capacity.load() || (stop && stop->load()))
            break;
        if (!waited) {
            waited = true;
            ++m_shortfall->waits;
            ++m_shortfall->waiting;
        }
        const quint64 seen = m_budget->givenBack;
        ++m_budget->waiters;
        if (m_budget->take(n)) {
            --m_budget->waiters;
            got = Claim(m_budget, n);
            break;
        }
        m_budget->returned.wait_for(
            lock, slice, [this, seen] { return m_budget->givenBack != seen || m_budget->closed; });
        --m_budget->waiters;
    }
    if (waited)
        --m_shortfall->waiting;
    return got;
}

FolderDescriptors::Claim FolderDescriptors::shareFor(Claim *spare, bool wait, const std::atomic_bool *stop)
{
    if (spare && *spare)
        return spare->split(1);
    return wait ? await(1, stop) : claim(1);
}

void FolderDescriptors::shortOne(Claim &claim)
{
    // The share stays taken for good: the budget holds one fewer from now on. Cached descriptors go back, so
    // that the next try finds one free in the process as well as in the budget.
    claim.m_count -= 1;
    m_budget->capacity.fetch_sub(1);
    giveBack();
}

FolderDescriptors::Handle FolderDescriptors::find(const QByteArray &folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_index.constFind(folder);
    if (it == m_index.cend())
        return {};
    m_order.splice(m_order.begin(), m_order, it.value());
    return it.value()->second;
}

FolderDescriptors::Handle FolderDescriptors::adopt(const QByteArray &folder, Fd descriptor, Claim claim)
{
    const Handle handle = std::make_shared<const HeldFolder>(std::move(descriptor), std::move(claim));
    Order evicted; // closed once the lock is let go
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closed)
        return handle;
    const auto it = m_index.constFind(folder);
    if (it != m_index.cend()) {
        // One descriptor per folder is enough: the caller's goes with its handle.
        m_order.splice(m_order.begin(), m_order, it.value());
        return handle;
    }
    m_order.emplace_front(folder, handle);
    m_index.insert(folder, m_order.begin());
    while (m_order.size() > size_t(m_bound)) {
        m_index.remove(m_order.back().first);
        evicted.splice(evicted.end(), m_order, std::prev(m_order.end()));
    }
    return handle;
}

void FolderDescriptors::close()
{
    Order released; // closed once the lock is let go
    QHash<QByteArray, Handle> roots;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_index.clear();
        roots.swap(m_roots);
        released.swap(m_order);
    }
    std::lock_guard<std::mutex> lock(m_budget->mutex);
    m_budget->closed = true;
    m_budget->returned.notify_all();
}

int FolderDescriptors::held() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_order.size());
}

bool FolderDescriptors::giveBack()
{
    Order released; // closed once the lock is let go
    QHash<QByteArray, Handle> roots;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_order.empty()) {
        // The roots last: one open each brings them back.
        roots.swap(m_roots);
        return !roots.isEmpty();
    }
    for (size_t n = std::max<size_t>(m_order.size() / 2, 1); n > 0; --n) {
        m_index.remove(m_order.back().first);
        released.splice(released.end(), m_order, std::prev(m_order.end()));
    }
    return true;
}

FolderDescriptors::Outcome FolderDescriptors::openFile(
    RegularFile &file, int folder, const char *name, Claim &claim, Claim *spare)
{
    for (;;) {
        if (!claim)
            claim = shareFor(spare, false, nullptr);
        if (!claim)
            return Short;
        if (file.openAt(folder, name, RegularFile::RefuseLinks)) {
            if (file.descriptor() < m_spareFrom)
                return Opened;
            file.close();
        } else if (file.error() != EMFILE && file.error() != ENFILE) {
            claim.release();
            return Failed;
        }
        shortOne(claim);
    }
}

FolderDescriptors::Handle FolderDescriptors::rootOf(const QByteArray &root, Outcome *outcome, Claim *spare)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_roots.constFind(root);
        if (it != m_roots.cend())
            return it.value();
    }
    // The root as the user chose it: links on its way are followed, as the walk followed them.
    Claim claim;
    Fd fd = openShared([&root] { return Fd(::open(root.constData(), folderFlags)); }, claim, spare, nullptr, false);
    if (!fd.isOpen()) {
        *outcome = errno == EMFILE ? Short : Failed;
        return {};
    }
    const Handle handle = std::make_shared<const HeldFolder>(std::move(fd), std::move(claim));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_closed)
        m_roots.insert(root, handle);
    return handle;
}

FolderDescriptors::Handle FolderDescriptors::reopen(
    const QByteArray &folder, qsizetype rootLength, quint64 device, quint64 inode, Outcome *outcome, Claim *spare)
{
    const Handle root = rootOf(folder.left(rootLength), outcome, spare);
    if (!root)
        return {};
    QByteArray relative = folder.mid(rootLength);
    while (relative.endsWith('/'))
        relative.chop(1);
    Claim claim;
    // An empty relative part opens the root itself again.
    Fd fd = openShared(
        [&] { return beneath::openFolder(root->descriptor(), relative.constData()); }, claim, spare, nullptr, false);
    if (!fd.isOpen()) {
        // ELOOP: a link on the way; ENOTDIR: a file where a folder was; EXDEV: a way out of root.
        const int err = errno;
        *outcome = err == EMFILE ? Short : (err == ELOOP || err == ENOTDIR || err == EXDEV) ? Elsewhere : Failed;
        return {};
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || quint64(st.st_dev) != device || quint64(st.st_ino) != inode) {
        *outcome = Elsewhere;
        return {};
    }
    *outcome = Opened;
    return adopt(folder, std::move(fd), std::move(claim));
}
