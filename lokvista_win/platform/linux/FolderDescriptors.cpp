#include "FolderDescriptors.h"

#include <algorithm>
#include <iterator>

#include <sys/resource.h>
#include <unistd.h>

FolderDescriptors::Folder::~Folder()
{
    ::close(m_descriptor);
}

FolderDescriptors::FolderDescriptors(int bound)
    : m_bound(std::max(bound, 1))
{
}

FolderDescriptors::~FolderDescriptors() = default;

int FolderDescriptors::defaultBound()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 256;
    return int(std::clamp<rlim_t>(limit.rlim_cur / 4, 16, 8192));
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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_index.clear();
        released.swap(m_order);
    }
}

int FolderDescriptors::held() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_order.size());
}
