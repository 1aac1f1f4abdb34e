#pragma once

#include "Fd.h"

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <utility>

class RegularFile;

// The descriptors a scan may open: those the process may open beyond the ones it had when the budget was made,
// short of the last ones of its limit, which stay for the rest of the program (a thread's event loop, Qt, the
// picture module). Each descriptor of the scan holds a share of the budget (a Claim) from its open to its close:
// a folder the folder cache holds, a folder being listed, a file being read. An open takes a free share, else one
// that whoever keeps descriptors cached gives back (the folder cache: its least recently asked half at a time),
// else it waits for one that a reader, a walker or the cache gives back. A thread waits only while it holds no
// share of its own (it lets go of its folder first, and a reader that keeps several files open claims them all
// before the first, without waiting), so every share not free belongs to the cache or to a thread that gives it
// back without waiting for another: no wait lasts for ever. A wait ends without a descriptor on a stop, once the
// budget is closed, or where more are asked for than the budget holds in all; that file or folder is counted in
// shortfall(), so a scan can say that its result is not complete. An open that fails for want of descriptors all
// the same, or lands among the last ones (the rest of the program took more meanwhile), is closed, and the budget
// holds one fewer from then on. Every member may be called from any thread.
class DescriptorBudget
{
    struct Shares;

public:
    // Shares of the budget that one holder holds: given back when it goes, or by release().
    class Claim
    {
    public:
        Claim() = default;
        Claim(Claim &&other) noexcept
            : m_shares(std::move(other.m_shares))
            , m_count(std::exchange(other.m_count, 0))
        {
        }
        Claim &operator=(Claim &&other) noexcept
        {
            if (this != &other) {
                release();
                m_shares = std::move(other.m_shares);
                m_count = std::exchange(other.m_count, 0);
            }
            return *this;
        }
        Claim(const Claim &) = delete;
        Claim &operator=(const Claim &) = delete;
        ~Claim() { release(); }

        int count() const { return m_count; }
        explicit operator bool() const { return m_count > 0; }
        // n of them as a claim of their own (fewer where fewer are held): one for each file opened of several.
        Claim split(int n = 1);
        void release();

    private:
        friend class DescriptorBudget;
        Claim(std::shared_ptr<Shares> shares, int count)
            : m_shares(std::move(shares))
            , m_count(count)
        {
        }
        std::shared_ptr<Shares> m_shares;
        int m_count = 0;
    };

    // Folders and files that could not be opened for want of descriptors; and how often an open waited for
    // one, and how many wait now.
    struct Shortfall {
        std::atomic_int folders { 0 };
        std::atomic_int files { 0 };
        std::atomic_int waits { 0 };
        std::atomic_int waiting { 0 };
    };
    // Failed: gone or unreadable; Elsewhere: a link or another item stands where a folder was; Short: no
    // descriptor to be had (without waiting, where the call does not wait).
    enum Outcome { Opened, Failed, Elsewhere, Short };

    // spareFrom: the first descriptor number the scan's opens leave to the rest of the program; the budget is
    // what lies below it and is not open yet, or shares where that is given. giveBack: lets go of cached
    // descriptors (with their shares) where none is free, false when it had none; called without any lock of the
    // budget held.
    explicit DescriptorBudget(
        int spareFrom = defaultSpareFrom(), int shares = -1, std::function<bool()> giveBack = nullptr);
    DescriptorBudget(const DescriptorBudget &) = delete;
    DescriptorBudget &operator=(const DescriptorBudget &) = delete;
    ~DescriptorBudget();

    // The soft limit of open descriptors; INT_MAX when there is none.
    static int descriptorLimit();
    // Raises the soft limit to the hard one, as a program that opens many files and never uses select() may:
    // a session's soft limit (often 1024, at times far less) says nothing of what the system allows. At start,
    // before any thread opens anything.
    static void raiseDescriptorLimit();
    // The last quarter of the limit, up to 64 descriptors, stays for the rest of the program.
    static int defaultSpareFrom();
    // Descriptors the process has open now.
    static int descriptorsOpen();

    // How many descriptors the scan's opens may hold at once; it shrinks where the process turns out to have
    // fewer than it was counted (the rest of the program took some meanwhile).
    int capacity() const;

    // n shares without waiting: free ones, else what the cache gives back; empty when that is not enough.
    Claim claim(int n = 1);
    // n shares, waiting for give-backs where they are not to be had at once. The caller holds no share
    // meanwhile (it let go of its handles and claims), so the wait ends. Empty on a stop, once the budget is
    // closed, or where the budget holds fewer than n in all.
    Claim await(int n, const std::atomic_bool *stop);
    // Ends every wait, and every wait to come: a stopped scan waits for nothing.
    void close();

    // Runs open, which returns a new descriptor (none open, with errno, where it failed), with a share of the
    // budget, waiting for one as await does: the caller holds no share, and open holds nothing from one call to
    // the next (it looks up a parent it opens relative to each time). The share goes to claim. None open, with
    // errno EMFILE, where no share was had.
    template <typename Open> Fd openSparing(Open &&open, Claim &claim, const std::atomic_bool *stop)
    {
        return openShared(std::forward<Open>(open), claim, nullptr, stop, true);
    }
    // The same without waiting: the share claim holds already, else one of spare, else one claimed.
    template <typename Open> Fd openNow(Open &&open, Claim &claim, Claim *spare)
    {
        return openShared(std::forward<Open>(open), claim, spare, nullptr, false);
    }
    // A file named by the entry name in the open folder given, as RegularFile::openAt with RefuseLinks opens it:
    // the walk never reports a link, so a link there now stands in for the file it listed. Without waiting: the
    // share claim holds already (a reader's claimed ahead), else one of spare, else one claimed; Short where
    // none was had. The file's share stays in claim while it is open.
    Outcome openFile(RegularFile &file, int folder, const char *name, Claim &claim, Claim *spare = nullptr);

    Shortfall &shortfall() { return *m_shortfall; }
    // The same counts, for whoever reports them after the budget is gone.
    std::shared_ptr<Shortfall> sharedShortfall() const { return m_shortfall; }

private:
    // The descriptor's share: one of spare, else one claimed (with wait, waited for).
    Claim shareFor(Claim *spare, bool wait, const std::atomic_bool *stop);
    // open found the process short of descriptors while it held claim's share: the budget counted one too many.
    void shortOne(Claim &claim);
    template <typename Open>
    Fd openShared(Open &&open, Claim &claim, Claim *spare, const std::atomic_bool *stop, bool wait)
    {
        for (;;) {
            if (!claim)
                claim = shareFor(spare, wait, stop);
            if (!claim) {
                errno = EMFILE;
                return Fd();
            }
            Fd fd = open();
            if (fd.isOpen() && fd.get() < m_spareFrom)
                return fd;
            if (fd.isOpen()) {
                fd.reset();
            } else if (errno != EMFILE && errno != ENFILE) {
                const int err = errno;
                claim.release();
                errno = err;
                return Fd();
            }
            shortOne(claim);
        }
    }
    bool giveBack() { return m_giveBack && m_giveBack(); }

    const int m_spareFrom;
    const std::shared_ptr<Shortfall> m_shortfall = std::make_shared<Shortfall>();
    const std::shared_ptr<Shares> m_shares;
    const std::function<bool()> m_giveBack;
};
