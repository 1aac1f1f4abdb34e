/*
 * Creates GPU records and ranks them by memory size.
 */
#include "KvGPUDeviceInfo.h"

#include <tuple>

namespace Mirtavel
{
std::shared_ptr<IKvGPUDeviceInfo> IKvGPUDeviceInfo::MallocGPUDeviceInfo()
{
    return std::make_shared<KvGPUDeviceInfo>();
}

bool KvGPUDeviceInfo::IsBetterThan(std::shared_ptr<IKvGPUDeviceInfo> other) const
{
    if (!other)
        return true;
    // Compared in order: a later size counts only when the earlier ones tie. Full equality gives
    // false.
    return std::make_tuple(m_dedicatedVideoMemory, m_dedicatedSystemMemory, m_sharedSystemMemory)
        > std::make_tuple(other->DedicatedVideoMemory(), other->DedicatedSystemMemory(), other->SharedSystemMemory());
}
} // namespace Mirtavel
