#include "FolderDescriptors.h"

#include "Beneath.h"
#include "RegularFile.h"

#include <algorithm>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
} // namespace

FolderDescriptors::FolderDescriptors(int bound, int spareFrom, int shares)
    : m_bound(std::max(bound, 1))
    , m_budget(spareFrom, shares, [this] { return giveBack(); })
{
}

FolderDescriptors::~FolderDescriptors() = default;

int FolderDescriptors::defaultBound()
{
    // No floor: under a low limit a floor would leave the rest of the program nothing.
    return std::clamp(DescriptorBudget::descriptorLimit() / 4, 1, 8192);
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
    m_budget.close();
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
    Fd fd = m_budget.openNow([&root] { return Fd(::open(root.constData(), folderFlags)); }, claim, spare);
    if (!fd.isOpen()) {
        *outcome = errno == EMFILE ? DescriptorBudget::Short : DescriptorBudget::Failed;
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
    Fd fd
        = m_budget.openNow([&] { return beneath::openFolder(root->descriptor(), relative.constData()); }, claim, spare);
    if (!fd.isOpen()) {
        // ELOOP: a link on the way; ENOTDIR: a file where a folder was; EXDEV: a way out of root.
        const int err = errno;
        *outcome = err == EMFILE                               ? DescriptorBudget::Short
            : (err == ELOOP || err == ENOTDIR || err == EXDEV) ? DescriptorBudget::Elsewhere
                                                               : DescriptorBudget::Failed;
        return {};
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0 || quint64(st.st_dev) != device || quint64(st.st_ino) != inode) {
        *outcome = DescriptorBudget::Elsewhere;
        return {};
    }
    *outcome = DescriptorBudget::Opened;
    return adopt(folder, std::move(fd), std::move(claim));
}

Fd FolderDescriptors::openBeneathRoot(const QByteArray &root, const char *relative)
{
    Outcome outcome = DescriptorBudget::Failed;
    if (const Handle held = rootOf(root, &outcome, nullptr))
        return beneath::openFolder(held->descriptor(), relative);
    if (outcome != DescriptorBudget::Short)
        return Fd();
    // Every share is held, by threads that give them back without waiting: the root for this open alone.
    const Fd transient(::open(root.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return transient.isOpen() ? beneath::openFolder(transient.get(), relative) : Fd();
}
