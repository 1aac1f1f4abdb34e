#pragma once

#include <Mirtavel/IKvEvent.h>

#include <condition_variable>
#include <mutex>

namespace Mirtavel
{
// Mutex and condition variable: the flag stays up until one waiter takes it down.
class KvEvent final : public IKvEvent
{
public:
    int Wait(unsigned int milliseconds) override;
    void Set() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_signal;
    bool m_signalled = false;
};
} // namespace Mirtavel
