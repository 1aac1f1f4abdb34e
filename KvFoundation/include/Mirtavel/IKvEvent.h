#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <memory>

namespace Mirtavel
{
// An auto-reset event, created not signalled: each Set releases exactly one wait, now or later.
class KVFOUNDATION_EXPORT IKvEvent
{
public:
    static std::shared_ptr<IKvEvent> MallocEvent();

    // KvErrSuccess when signalled (which resets the event), KvErrTimeout when the time ran out.
    // KvInfiniteTimeOut waits without limit; 0 only tests.
    virtual int Wait(unsigned int milliseconds) = 0;
    virtual void Set() = 0;

protected:
    ~IKvEvent() = default;
};
} // namespace Mirtavel
