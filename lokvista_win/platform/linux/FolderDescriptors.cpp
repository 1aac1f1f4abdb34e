#include "FolderDescriptors.h"

#include "Beneath.h"
#include "RegularFile.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
} // namespace

FolderDescriptors::Folder::~Folder()
{
    ::close(m_descriptor);
}

FolderDescriptors::FolderDescriptors(int bound, int spareFrom)
    : m_bound(std::max(bound, 1))
    , m_spareFrom(spareFrom)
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

FolderDescriptors::Handle FolderDescriptors::find(const QByteArray &folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_index.constFind(folder);
    if (it == m_index.cend())
        return {};
    m_order.splice(m_order.begin(), m_order, it.value());
    return it.value()->second;
}

FolderDescriptors::Handle FolderDescriptors::adopt(const QByteArray &folder, int descriptor)
{
    Handle handle;
    try {
        handle = std::make_shared<const Folder>(descriptor);
    } catch (...) {
        ::close(descriptor);
        throw;
    }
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
}

int FolderDescriptors::held() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_order.size());
}

bool FolderDescriptors::giveBack()
{
    Order released; // closed once the lock is let go
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_order.empty())
        return false;
    for (size_t n = std::max<size_t>(m_order.size() / 2, 1); n > 0; --n) {
        m_index.remove(m_order.back().first);
        released.splice(released.end(), m_order, std::prev(m_order.end()));
    }
    return true;
}

FolderDescriptors::Outcome FolderDescriptors::openFile(RegularFile &file, int folder, const char *name)
{
    for (;;) {
        if (file.openAt(folder, name, RegularFile::RefuseLinks)) {
            if (file.descriptor() < m_spareFrom)
                return Opened;
            file.close();
        } else if (file.error() != EMFILE && file.error() != ENFILE) {
            return Failed;
        }
        if (!giveBack())
            return Short;
    }
}

FolderDescriptors::Handle FolderDescriptors::rootOf(const QByteArray &root, Outcome *outcome)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_roots.constFind(root);
        if (it != m_roots.cend())
            return it.value();
    }
    // The root as the user chose it: links on its way are followed, as the walk followed them.
    const int fd = openSparing([&root] { return ::open(root.constData(), folderFlags); });
    if (fd < 0) {
        *outcome = errno == EMFILE ? Short : Failed;
        return {};
    }
    Handle handle;
    try {
        handle = std::make_shared<const Folder>(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_closed)
        m_roots.insert(root, handle);
    return handle;
}

FolderDescriptors::Handle FolderDescriptors::reopen(
    const QByteArray &folder, qsizetype rootLength, quint64 device, quint64 inode, Outcome *outcome)
{
    const Handle root = rootOf(folder.left(rootLength), outcome);
    if (!root)
        return {};
    QByteArray relative = folder.mid(rootLength);
    while (relative.endsWith('/'))
        relative.chop(1);
    const int fd = openSparing([&] {
        return relative.isEmpty() ? ::openat(root->descriptor(), ".", folderFlags)
                                  : beneath::openFolder(root->descriptor(), relative.constData());
    });
    if (fd < 0) {
        // ELOOP: a link on the way; ENOTDIR: a file where a folder was; EXDEV: a way out of root.
        const int err = errno;
        *outcome = err == EMFILE ? Short : (err == ELOOP || err == ENOTDIR || err == EXDEV) ? Elsewhere : Failed;
        return {};
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || quint64(st.st_dev) != device || quint64(st.st_ino) != inode) {
        ::close(fd);
        *outcome = Elsewhere;
        return {};
    }
    *outcome = Opened;
    return adopt(folder, fd);
}
