#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <memory>

namespace Mirtavel
{
// A re-entrant lock: the owning thread may enter again and leaves as often as it entered.
class KVFOUNDATION_EXPORT IKvCriticalSection
{
public:
    static std::shared_ptr<IKvCriticalSection> MallocCriticalSection();

    // True at once when the lock is free or already held by the calling thread.
    virtual bool TryEnter() = 0;
    virtual void Enter() = 0;
    virtual void Leave() = 0;

protected:
    ~IKvCriticalSection() = default;
};
} // namespace Mirtavel
