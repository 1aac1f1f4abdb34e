#pragma once

#include <Mirtavel/IKvGPUDeviceMgr.h>

#include <memory>
#include <vector>

namespace Mirtavel
{
// The process-wide list of graphics adapters. Made while the library loads, so it enumerates nothing
// then: the list stays empty until somebody asks for an enumeration.
class KvGPUDeviceMgr final : public IKvGPUDeviceMgr
{
public:
    KvGPUDeviceMgr() = default;

    // The display devices of the PCI bus, in address order.
    std::shared_ptr<const IKvError> EnumeratorGPUs() override;
    int GPUCount() const override { return static_cast<int>(m_gpus.size()); }
    std::shared_ptr<IKvGPUDeviceInfo> GPUAt(int index) const override;
    std::shared_ptr<IKvGPUDeviceInfo> BestGPU() const override;

private:
    std::vector<std::shared_ptr<IKvGPUDeviceInfo>> m_gpus; // in the system's adapter order
};
} // namespace Mirtavel
