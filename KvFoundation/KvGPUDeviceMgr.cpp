/*
 * Keeps the list of graphics adapters that a scan of the display devices fills and that lookups by
 * index or by rank read. EnumeratorGPUs has to run first; until then GPUAt and BestGPU return
 * null.
 */
#include "KvGPUDeviceMgr.h"

#include "KvGPUDeviceInfo.h"
#include "KvGlobals.h"
#include "LINUX/KvPciDevicesLinux.h"
#include "LINUX/KvSystemFiles.h"

namespace Mirtavel
{
std::shared_ptr<IKvGPUDeviceMgr> IKvGPUDeviceMgr::Shared()
{
    return KvGlobals::GPUDeviceMgr();
}

std::shared_ptr<const IKvError> KvGPUDeviceMgr::EnumeratorGPUs()
{
    // Cleared before the scan, so a repeated call replaces the list and a failed one leaves it
    // empty.
    m_gpus.clear();
    std::vector<KvPciDisplayDevice> devices;
    if (!KvListDisplayDevices(KvSystemRoot(), &devices))
        return KV_ERROR(-1, "Error", "%s", "Failed to create DXGI factory");
    for (const KvPciDisplayDevice &device : devices) {
        auto info = std::make_shared<KvGPUDeviceInfo>();
        info->SetName(device.name);
        info->SetVendorID(device.vendorID);
        info->SetDeviceID(device.deviceID);
        info->SetDedicatedVideoMemory(device.videoMemory);
        m_gpus.push_back(std::move(info));
    }
    return nullptr;
}

std::shared_ptr<IKvGPUDeviceInfo> KvGPUDeviceMgr::GPUAt(int index) const
{
    // The negative test also guards the cast below, where -1 would become a huge index.
    if (index < 0 || index >= GPUCount())
        return nullptr;
    return m_gpus[static_cast<size_t>(index)];
}

std::shared_ptr<IKvGPUDeviceInfo> KvGPUDeviceMgr::BestGPU() const
{
    // The first adapter stands until a later one beats it.
    std::shared_ptr<IKvGPUDeviceInfo> best = m_gpus.empty() ? nullptr : m_gpus.front();
    for (const auto &gpu : m_gpus)
        if (gpu->IsBetterThan(best))
            best = gpu;
    return best;
}
} // namespace Mirtavel
