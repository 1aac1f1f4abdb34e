#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <functional>
#include <memory>

namespace Mirtavel
{
// A function run once in the background, on a worker thread without an event loop of its own.
// Releasing the last reference to a started thread blocks until the function has returned. An exception
// the function throws is kept and reaches nobody.
class KVFOUNDATION_EXPORT IKvThread
{
public:
    static std::shared_ptr<IKvThread> MallocThread(void (*function)(void *), void *argument);
    static std::shared_ptr<IKvThread> MallocThread(std::function<void()> function);
    static void Sleep(unsigned int milliseconds);

    // Runs the function at most once in the object's life; a second Start only logs.
    virtual void Start() = 0;
    virtual bool IsStarted() const = 0;
    virtual bool IsFinished() const = 0;
    // KvErrSuccess when the function has returned, KvErrTimeout when the time ran out, KvErrFailure when
    // never started. The time-out is a plain count: KvInfiniteTimeOut is about 49.7 days, not unlimited.
    virtual int Wait(unsigned int milliseconds) const = 0;

protected:
    ~IKvThread() = default;
};
} // namespace Mirtavel
