#pragma once

#include "DescriptorBudget.h"
#include "Fd.h"

#include <QByteArray>
#include <QHash>

#include <list>
#include <memory>
#include <mutex>
#include <utility>

// Open descriptors of the folders whose files are read one by one, so that a file is opened relative to its
// folder (RegularFile::openAt) and the kernel looks up one name instead of every folder of the path again.
// Folders are named by their bytes as the file system knows them. At most bound() descriptors are held; the
// folder asked for least recently goes first. A descriptor handed out stays open while its handle lives,
// even once the cache has let it go, so a thread never opens relative to a descriptor closed under it.
// Every member may be called from any thread.
//
// The scan's opens (the walk's folders, the readers' files) go through the cache's budget (DescriptorBudget),
// which the cache's descriptors hold shares of like any other; short of shares, the budget has the cache give
// back its least recently asked half.
class FolderDescriptors
{
public:
    using Claim = DescriptorBudget::Claim;
    using Outcome = DescriptorBudget::Outcome;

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

    // The default bound holds at most a quarter of the process's descriptors as folders: the readers beside it
    // hold files open too. spareFrom and shares make the budget (DescriptorBudget's).
    explicit FolderDescriptors(
        int bound = defaultBound(), int spareFrom = DescriptorBudget::defaultSpareFrom(), int shares = -1);
    FolderDescriptors(const FolderDescriptors &) = delete;
    FolderDescriptors &operator=(const FolderDescriptors &) = delete;
    ~FolderDescriptors();

    static int defaultBound();
    int bound() const { return m_bound; }
    // The shares the scan's opens draw on; the cache's descriptors hold theirs.
    DescriptorBudget &budget() { return m_budget; }
    const DescriptorBudget &budget() const { return m_budget; }

    // The folder's descriptor when one is held (it becomes the most recent), else null.
    Handle find(const QByteArray &folder);
    // Takes over a descriptor of folder that the caller opened, with its share of the budget; the handle keeps it
    // open for the caller. When the folder is held already, or the cache is closed, the descriptor is closed
    // once the handle goes.
    Handle adopt(const QByteArray &folder, Fd descriptor, Claim claim);
    Handle adopt(const QByteArray &folder, Fd descriptor) { return adopt(folder, std::move(descriptor), Claim()); }
    // Lets go of every descriptor, and ends every wait of the budget; from now on nothing is held and nothing
    // waits, so a stopped scan keeps no folder open.
    void close();
    // Descriptors held now (handed-out handles and the roots aside).
    int held() const;
    // Lets go of the least recently asked half of the descriptors held (at least one), or, with none left, of
    // the roots; false when there was nothing to let go of.
    bool giveBack();

    // The folder of a walked file opened again where nothing holds it: its path is root's bytes (rootLength of
    // them, with root's closing '/') and a relative part, opened without links below root, and it must be the
    // folder with the device and inode the walk listed. The folder is then held like one adopted. Without
    // waiting: its share, and the root's where that is not held, come from spare first.
    Handle reopen(const QByteArray &folder, qsizetype rootLength, quint64 device, quint64 inode, Outcome *outcome,
        Claim *spare = nullptr);

    // A folder below root (its bytes with the closing '/'), opened without links beneath the descriptor of root
    // that the cache holds for reopen(): the walk's way where no parent of the folder is held. Where the root is
    // not held, it is opened with a share of the budget, without waiting; where none is to be had, for this open
    // alone. None open, with errno, where the folder (or the root) cannot be opened.
    Fd openBeneathRoot(const QByteArray &root, const char *relative);

private:
    Handle rootOf(const QByteArray &root, Outcome *outcome, Claim *spare);

    using Order = std::list<std::pair<QByteArray, Handle>>; // most recent first
    const int m_bound;
    DescriptorBudget m_budget;
    mutable std::mutex m_mutex;
    Order m_order;
    QHash<QByteArray, Order::iterator> m_index;
    QHash<QByteArray, Handle> m_roots; // the folders walked from, held apart from the bound: one per root
    bool m_closed = false;
};
