#pragma once

#include "Fd.h"

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <cerrno>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

#include <unistd.h>

class RegularFile;

// Open descriptors of the folders whose files are read one by one, so that a file is opened relative to its
// folder (RegularFile::openAt) and the kernel looks up one name instead of every folder of the path again.
// Folders are named by their bytes as the file system knows them. At most bound() descriptors are held; the
// folder asked for least recently goes first. A descriptor handed out stays open while its handle lives,
// even once the cache has let it go, so a thread never opens relative to a descriptor closed under it.
// Every member may be called from any thread.
//
// The scan's opens (the walk's folders, the readers' files) go through it and share one budget: the descriptors
// the process may open beyond those it had when the cache was made, short of the last ones of its limit, which
// stay for the rest of the program (a thread's event loop, Qt, the picture module). Each descriptor of the scan
// holds a share of the budget (a Claim) from its open to its close: a folder held here, a folder being listed,
// a file being read. An open takes a free share, else one the cache gives back (its least recently asked half
// at a time), else it waits for one that a reader, a walker or the cache gives back. A thread waits only while
// it holds no share of its own (it lets go of its folder first, and a reader that keeps several files open
// claims them all before the first, without waiting), so every share not free belongs to the cache or to a
// thread that gives it back without waiting for another: no wait lasts for ever. A wait ends without a
// descriptor on a stop, once the cache is closed, or where more are asked for than the budget holds in all;
// that file or folder is counted in shortfall(), so a scan can say that its result is not complete. An open that
// fails for want of descriptors all the same, or lands among the last ones (the rest of the program took more
// meanwhile), is closed, and the budget holds one fewer from then on.
class FolderDescriptors
{
    struct Budget;

public:
    // Shares of the budget that one holder holds: given back when it goes, or by release().
    class Claim
    {
    public:
        Claim() = default;
        Claim(Claim &&other) noexcept
            : m_budget(std::move(other.m_budget))
            , m_count(std::exchange(other.m_count, 0))
        {
        }
        Claim &operator=(Claim &&other) noexcept
        {
            if (this != &other) {
                release();
                m_budget = std::move(other.m_budget);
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
        friend class FolderDescriptors;
        Claim(std::shared_ptr<Budget> budget, int count)
            : m_budget(std::move(budget))
            , m_count(count)
        {
        }
        std::shared_ptr<Budget> m_budget;
        int m_count = 0;
    };

    class HeldFolder
    {
    public:
        // claim: the descriptor's share of the budget, given back once it is closed (the descriptor goes first,
        // as members go in reverse order); none for a descriptor opened outside the budget.
        HeldFolder(Fd descriptor, Claim claim)
            : m_claim(std::move(claim))
            , m_descriptor(std::move(descriptor))
        {
        }
        int descriptor() const { return m_descriptor.get(); }

    private:
        Claim m_claim;
        Fd m_descriptor;
    };
    using Handle = std::shared_ptr<const HeldFolder>;

    // Folders and files that could not be opened for want of descriptors; and how often an open waited for
    // one, and how many wait now.
    struct Shortfall {
        std::atomic_int folders { 0 };
        std::atomic_int files { 0 };
        std::atomic_int waits { 0 };
        std::atomic_int waiting { 0 };
    };
    // Failed: gone or unreadable; Elsewhere: a link or another item stands where the folder was; Short: no
    // descriptor to be had (without waiting, where the call does not wait).
    enum Outcome { Opened, Failed, Elsewhere, Short };

    // The default bound holds at most a quarter of the process's descriptors as folders: the readers beside it
    // hold files open too. spareFrom: the first descriptor number the scan's opens leave to the rest of the
    // program; the budget is what lies below it and is not open yet, or budget where that is given.
    explicit FolderDescriptors(int bound = defaultBound(), int spareFrom = defaultSpareFrom(), int budget = -1);
    FolderDescriptors(const FolderDescriptors &) = delete;
    FolderDescriptors &operator=(const FolderDescriptors &) = delete;
    ~FolderDescriptors();

    // The soft limit of open descriptors; INT_MAX when there is none.
    static int descriptorLimit();
    // Raises the soft limit to the hard one, as a program that opens many files and never uses select() may:
    // a session's soft limit (often 1024, at times far less) says nothing of what the system allows. At start,
    // before any thread opens anything.
    static void raiseDescriptorLimit();
    static int defaultBound();
    // The last quarter of the limit, up to 64 descriptors, stays for the rest of the program.
    static int defaultSpareFrom();
    // Descriptors the process has open now.
    static int descriptorsOpen();
    int bound() const { return m_bound; }
    // How many descriptors the scan's opens may hold at once; it shrinks where the process turns out to have
    // fewer than it was counted (the rest of the program took some meanwhile).
    int budget() const;

    // The folder's descriptor when one is held (it becomes the most recent), else null.
    Handle find(const QByteArray &folder);
    // Takes over a descriptor of folder that the caller opened, with its share of the budget; the handle keeps it
    // open for the caller. When the folder is held already, or the cache is closed, the descriptor is closed
    // once the handle goes.
    Handle adopt(const QByteArray &folder, Fd descriptor, Claim claim);
    Handle adopt(const QByteArray &folder, Fd descriptor) { return adopt(folder, std::move(descriptor), Claim()); }
    // Lets go of every descriptor, and ends every wait for one; from now on nothing is held and nothing waits,
    // so a stopped scan keeps no folder open.
    void close();
    // Descriptors held now (handed-out handles and the roots aside).
    int held() const;
    // Lets go of the least recently asked half of the descriptors held (at least one), or, with none left, of
    // the roots; false when there was nothing to let go of.
    bool giveBack();

    // n shares of the budget without waiting: free ones, else what the cache gives back; empty when that is
    // not enough.
    Claim claim(int n = 1);
    // n shares, waiting for give-backs where they are not to be had at once. The caller holds no share
    // meanwhile (it let go of its handles and claims), so the wait ends. Empty on a stop, once the cache is
    // closed, or where the budget holds fewer than n in all.
    Claim await(int n, const std::atomic_bool *stop);

    // Runs open, which returns a new descriptor (an Fd, none open with errno where it failed), with a share of the
    // budget, waiting for one as await does: the caller holds no share, and open holds nothing from one call to
    // the next (it looks up a parent it opens relative to each time). The share goes to claim. None open, with
    // errno EMFILE, where no share was had.
    template <typename Open> Fd openSparing(Open &&open, Claim &claim, const std::atomic_bool *stop)
    {
        return openShared(std::forward<Open>(open), claim, nullptr, stop, true);
    }
    // A file named by the entry name in the open folder given, as RegularFile::openAt with RefuseLinks opens it:
    // the walk never reports a link, so a link there now stands in for the file it listed. Without waiting: the
    // share claim holds already (a reader's claimed ahead), else one of spare, else one claimed; Short where
    // none was had. The file's share stays in claim while it is open.
    Outcome openFile(RegularFile &file, int folder, const char *name, Claim &claim, Claim *spare = nullptr);
    // The folder of a walked file opened again where nothing holds it: its path is root's bytes (rootLength of
    // them, with root's closing '/') and a relative part, opened without links below root, and it must be the
    // folder with the device and inode the walk listed. The folder is then held like one adopted. Without
    // waiting: its share, and the root's where that is not held, come from spare first.
    Handle reopen(const QByteArray &folder, qsizetype rootLength, quint64 device, quint64 inode, Outcome *outcome,
        Claim *spare = nullptr);

    Shortfall &shortfall() { return *m_shortfall; }
    // The same counts, for whoever reports them after the cache is gone.
    std::shared_ptr<Shortfall> sharedShortfall() const { return m_shortfall; }

private:
    Handle rootOf(const QByteArray &root, Outcome *outcome, Claim *spare);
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

    using Order = std::list<std::pair<QByteArray, Handle>>; // most recent first
    const int m_bound;
    const int m_spareFrom;
    const std::shared_ptr<Shortfall> m_shortfall = std::make_shared<Shortfall>();
    const std::shared_ptr<Budget> m_budget;
    mutable std::mutex m_mutex;
    Order m_order;
    QHash<QByteArray, Order::iterator> m_index;
    QHash<QByteArray, Handle> m_roots; // the folders walked from, held apart from the bound: one per root
    bool m_closed = false;
};
