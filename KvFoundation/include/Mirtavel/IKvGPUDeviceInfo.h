#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirtavel
{
// One graphics adapter as a plain record: every field can be set and nothing checks them. Ids are
// lower-case hexadecimal without prefix or leading zeros ("10de"); sizes are bytes. Not synchronised.
class KVFOUNDATION_EXPORT IKvGPUDeviceInfo
{
public:
    // Empty strings and zero sizes.
    static std::shared_ptr<IKvGPUDeviceInfo> MallocGPUDeviceInfo();

    virtual std::string Name() const = 0;
    virtual void SetName(const std::string &name) = 0;
    virtual std::string VendorID() const = 0;
    virtual std::string DeviceID() const = 0;
    virtual int64_t DedicatedVideoMemory() const = 0;
    virtual int64_t DedicatedSystemMemory() const = 0;
    virtual int64_t SharedSystemMemory() const = 0;
    // More dedicated video memory, then more dedicated system memory, then more shared system memory;
    // all equal is not better. Better than an empty pointer.
    virtual bool IsBetterThan(std::shared_ptr<IKvGPUDeviceInfo> other) const = 0;
    virtual void SetVendorID(const std::string &id) = 0;
    virtual void SetDeviceID(const std::string &id) = 0;
    virtual void SetDedicatedVideoMemory(int64_t bytes) = 0;
    virtual void SetDedicatedSystemMemory(int64_t bytes) = 0;
    virtual void SetSharedSystemMemory(int64_t bytes) = 0;

protected:
    ~IKvGPUDeviceInfo() = default;
};
} // namespace Mirtavel
