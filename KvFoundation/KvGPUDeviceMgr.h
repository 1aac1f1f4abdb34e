#pragma once

#include <memory>
#include <vector>

namespace Mirtavel
{
class IKvGPUDeviceInfo;

// The process-wide list of graphics adapters. Made while the library loads, so it enumerates nothing
// then: the list stays empty until somebody asks for an enumeration.
class KvGPUDeviceMgr final
{
public:
    KvGPUDeviceMgr() = default;

private:
    std::vector<std::shared_ptr<IKvGPUDeviceInfo>> m_gpus; // in the system's adapter order
};
} // namespace Mirtavel
