#include "DescriptorBudget.h"

#include "RegularFile.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// Taken and given back without a lock (every open and close of a scan passes here); the lock and the condition
// are for the waits only, so a give-back takes the lock only while a thread waits. A waiter counts itself in
// waiters under the lock before it looks at what is free, and a give-back adds to what is free before it looks
// at waiters: one of the two sees the other.
struct DescriptorBudget::Shares {
    explicit Shares(int shares)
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

DescriptorBudget::Claim DescriptorBudget::Claim::split(int n)
{
    const int moved = std::clamp(n, 0, m_count);
    m_count -= moved;
    return moved > 0 ? Claim(m_shares, moved) : Claim();
}

void DescriptorBudget::Claim::release()
{
    if (m_count > 0)
        m_shares->give(std::exchange(m_count, 0));
}

DescriptorBudget::DescriptorBudget(int spareFrom, int shares, std::function<bool()> giveBack)
    : m_spareFrom(spareFrom)
    , m_shares(std::make_shared<Shares>(shares >= 0 ? shares
              : spareFrom == INT_MAX                ? INT_MAX / 2
                                                    : std::max(spareFrom - descriptorsOpen(), 0)))
    , m_giveBack(std::move(giveBack))
{
}

DescriptorBudget::~DescriptorBudget() = default;

int DescriptorBudget::descriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > INT_MAX)
        return INT_MAX;
    return int(limit.rlim_cur);
}

void DescriptorBudget::raiseDescriptorLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int DescriptorBudget::defaultSpareFrom()
{
    const int limit = descriptorLimit();
    return limit == INT_MAX ? INT_MAX : limit - std::clamp(limit / 4, 1, 64);
}

int DescriptorBudget::descriptorsOpen()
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
    const Fd probe(::fcntl(0, F_DUPFD_CLOEXEC, 0));
    return std::max(probe.get(), 0);
}

int DescriptorBudget::capacity() const
{
    return m_shares->capacity.load();
}

DescriptorBudget::Claim DescriptorBudget::claim(int n)
{
    for (;;) {
        if (m_shares->take(n))
            return Claim(m_shares, n);
        if (!giveBack())
            return {};
    }
}

DescriptorBudget::Claim DescriptorBudget::await(int n, const std::atomic_bool *stop)
{
    // A slice of waiting: a stop flag is a plain atomic that nobody signals.
    constexpr auto slice = std::chrono::milliseconds(20);
    bool waited = false;
    Claim got;
    for (;;) {
        got = claim(n);
        if (got)
            break;
        std::unique_lock<std::mutex> lock(m_shares->mutex);
        if (m_shares->closed || n > m_shares->capacity.load() || (stop && stop->load()))
            break;
        if (!waited) {
            waited = true;
            ++m_shortfall->waits;
            ++m_shortfall->waiting;
        }
        const quint64 seen = m_shares->givenBack;
        ++m_shares->waiters;
        if (m_shares->take(n)) {
            --m_shares->waiters;
            got = Claim(m_shares, n);
            break;
        }
        m_shares->returned.wait_for(
            lock, slice, [this, seen] { return m_shares->givenBack != seen || m_shares->closed; });
        --m_shares->waiters;
    }
    if (waited)
        --m_shortfall->waiting;
    return got;
}

void DescriptorBudget::close()
{
    std::lock_guard<std::mutex> lock(m_shares->mutex);
    m_shares->closed = true;
    m_shares->returned.notify_all();
}

DescriptorBudget::Claim DescriptorBudget::shareFor(Claim *spare, bool wait, const std::atomic_bool *stop)
{
    if (spare && *spare)
        return spare->split(1);
    return wait ? await(1, stop) : claim(1);
}

void DescriptorBudget::shortOne(Claim &claim)
{
    // The share stays taken for good: the budget holds one fewer from now on. Cached descriptors go back, so
    // that the next try finds one free in the process as well as in the budget.
    claim.m_count -= 1;
    m_shares->capacity.fetch_sub(1);
    giveBack();
}

DescriptorBudget::Outcome DescriptorBudget::openFile(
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
