/*
 * Describes one graphics device: a name, two text IDs and three memory sizes. A new record is
 * empty with sizes of 0, and the caller fills it through the setters before comparing it with
 * others. Only the sizes count in that comparison.
 */
#pragma once

#include <Mirtavel/IKvGPUDeviceInfo.h>

namespace Mirtavel
{
class KvGPUDeviceInfo final : public IKvGPUDeviceInfo
{
public:
    std::string Name() const override { return m_name; }
    void SetName(const std::string &name) override { m_name = name; }
    std::string VendorID() const override { return m_vendorID; }
    std::string DeviceID() const override { return m_deviceID; }
    int64_t DedicatedVideoMemory() const override { return m_dedicatedVideoMemory; }
    int64_t DedicatedSystemMemory() const override { return m_dedicatedSystemMemory; }
    int64_t SharedSystemMemory() const override { return m_sharedSystemMemory; }
    // Any record beats null, even an unfilled one, so a search for the best device can start from
    // null.
    bool IsBetterThan(std::shared_ptr<IKvGPUDeviceInfo> other) const override;
    void SetVendorID(const std::string &id) override { m_vendorID = id; }
    void SetDeviceID(const std::string &id) override { m_deviceID = id; }
    void SetDedicatedVideoMemory(int64_t bytes) override { m_dedicatedVideoMemory = bytes; }
    void SetDedicatedSystemMemory(int64_t bytes) override { m_dedicatedSystemMemory = bytes; }
    void SetSharedSystemMemory(int64_t bytes) override { m_sharedSystemMemory = bytes; }

private:
    std::string m_name;
    std::string m_vendorID;
    std::string m_deviceID;
    // Signed, and setters accept any value, negative ones included.
    int64_t m_dedicatedVideoMemory = 0;
    int64_t m_dedicatedSystemMemory = 0;
    int64_t m_sharedSystemMemory = 0;
};
} // namespace Mirtavel
