#pragma once

#include <Mirtavel/IKvError.h>
#include <Mirtavel/IKvGPUDeviceInfo.h>

#include <memory>

namespace Mirtavel
{
// The process-wide list of graphics adapters. It is empty until EnumeratorGPUs fills it. No lock is
// taken: callers serialise an enumeration with every other use of the manager.
class KVFOUNDATION_EXPORT IKvGPUDeviceMgr
{
public:
    static std::shared_ptr<IKvGPUDeviceMgr> Shared();

    // Empties the list and lists the adapters anew, as new records (records a caller holds keep their
    // values). An empty pointer on success; a record, with the list left empty, when they cannot be listed.
    virtual std::shared_ptr<const IKvError> EnumeratorGPUs() = 0;
    virtual int GPUCount() const = 0;
    // Empty for an index outside the list.
    virtual std::shared_ptr<IKvGPUDeviceInfo> GPUAt(int index) const = 0;
    // The first of the best (IsBetterThan); empty when the list is.
    virtual std::shared_ptr<IKvGPUDeviceInfo> BestGPU() const = 0;

protected:
    ~IKvGPUDeviceMgr() = default;
};
} // namespace Mirtavel
